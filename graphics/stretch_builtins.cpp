// The stretch, effect-copy and mosaic built-ins: grp_modcopy,
// fuchidori_copy and make_mosaic. Each check runs in the order of its
// message; the first that fails is reported and ends the call, and every
// call pushes 0.
#include "graphics/stretch_builtins.h"

#include <algorithm>

#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/inline_builtins.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "graphics/dirty_tiles.h"
#include "graphics/page_arguments.h"
#include "graphics/pages.h"
#include "graphics/stretch_copy.h"

namespace {

int Finish() {
    PushInt(0);
    return 0;
}

int Fail(const char* message) {
    // The message is the format itself; none holds a '%'.
    ReportScriptError(message);
    return Finish();
}

// The first 256 entries of an int-array argument; false for a shorter
// array or a value of another type.
bool TableArgument(int argumentCount, int k, uint32_t table[kFuchidoriTableSize]) {
    if (k >= argumentCount || CurrentFrame->stackPointer - 1 - k < 0) return false;
    const TScriptValue* value = TopValue() - k;
    if (value->type != kTypeIntArray || value->arr == nullptr ||
        ArrayElementCount(value->arr) < kFuchidoriTableSize)
        return false;
    const TArrayElement* elements = ArrayElements(value->arr);
    for (int i = 0; i < kFuchidoriTableSize; ++i) table[i] = static_cast<uint32_t>(elements[i].i);
    return true;
}

bool SameRect(const TRect& a, const TRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// grp_modcopy (src, sx, sy, sw, sh, dst, dx, dy, dw, dh): the stretch, then
// the alpha pages over the same two rectangles when both pages have one.
int GrpModCopy(int argumentCount) {
    TPage* src = PageArgument(argumentCount, 0);
    TPage* dst = PageArgument(argumentCount, 5);
    if (src == nullptr) return Fail("grp_modcopy : 転送元ページが存在しません");
    if (dst == nullptr) return Fail("grp_modcopy : 転送先ページが存在しません");
    const TRect srcRect = RectArgument(argumentCount, 1);
    const TRect dstRect = RectArgument(argumentCount, 6);
    TRect drawn{};
    TRect alphaDrawn{};
    StretchCopyRect(src, srcRect, dst, dstRect, &drawn);
    if (src->alphaPage != nullptr && dst->alphaPage != nullptr)
        StretchCopyRect(src->alphaPage, srcRect, dst->alphaPage, dstRect, &alphaDrawn);
    // A 24 -> 8 stretch leaves the pixels but may still change the alpha.
    if (drawn.w > 0) MarkPageRect(dst, drawn);
    if (alphaDrawn.w > 0 && !SameRect(alphaDrawn, drawn)) MarkPageRect(dst, alphaDrawn);
    return Finish();
}

// fuchidori_copy (src, dst, index page, dx, dy, table): the source from
// (0, 0) over what both the source and the index page hold.
int FuchidoriCopy(int argumentCount) {
    TPage* src = PageArgument(argumentCount, 0);
    TPage* dst = PageArgument(argumentCount, 1);
    TPage* indexPage = PageArgument(argumentCount, 2);
    if (src == nullptr) return Fail("fuchidori_copy : 転送元ページが存在しません");
    if (dst == nullptr) return Fail("fuchidori_copy : 転送先ページが存在しません");
    if (indexPage == nullptr) return Fail("fuchidori_copy : αテーブルページが存在しません");
    if (!indexPage->is8Bit) return Fail("fuchidori_copy : αテーブルページが８ビットでは有りません");
    if (src->is8Bit || dst->is8Bit) return Fail("fuchidori_copy : 8bitには対応していません");
    uint32_t table[kFuchidoriTableSize];
    if (!TableArgument(argumentCount, 5, table)) return Fail("fuchidori_copy : 配列の要素が不足しています。");
    TRect srcRect{0, 0, std::min(src->width, indexPage->width), std::min(src->height, indexPage->height)};
    TRect dstRect{IntArgument(argumentCount, 3), IntArgument(argumentCount, 4), 0, 0};
    if (ClipRectPair(src, &srcRect, dst, &dstRect) != 0) return Finish();
    FuchidoriCopyRect(src, dst, indexPage, srcRect, dstRect, table);
    MarkPageRect(dst, dstRect);
    return Finish();
}

// make_mosaic (src, sx, sy, w, h, dst, dx, dy, cell).
int MakeMosaic(int argumentCount) {
    TPage* src = PageArgument(argumentCount, 0);
    TPage* dst = PageArgument(argumentCount, 5);
    if (src == nullptr) return Fail("make_mosaic : 転送元ページが存在しません");
    if (dst == nullptr) return Fail("make_mosaic : 転送先ページが存在しません");
    if (src->is8Bit || dst->is8Bit) return Fail("make_mosaic : 8Bitには対応していません");
    TRect srcRect = RectArgument(argumentCount, 1);
    if (srcRect.w <= 0) srcRect.w = 1;
    if (srcRect.h <= 0) srcRect.h = 1;
    TRect dstRect{IntArgument(argumentCount, 6), IntArgument(argumentCount, 7), 0, 0};
    if (ClipRectPair(src, &srcRect, dst, &dstRect) != 0) return Finish();
    MakeMosaicRect(src, srcRect, dst, dstRect, IntArgument(argumentCount, 8));
    MarkPageRect(dst, dstRect);
    return Finish();
}

const TBuiltinEntry kStretchBuiltins[] = {
    PlainBuiltin("grp_modcopy", GrpModCopy),
    PlainBuiltin("fuchidori_copy", FuchidoriCopy),
    PlainBuiltin("make_mosaic", MakeMosaic),
};

}  // namespace

void RegisterStretchBuiltins() { RegisterBuiltins(kStretchBuiltins); }

const TBuiltinEntry* GetStretchBuiltins(size_t* count) {
    *count = sizeof kStretchBuiltins / sizeof kStretchBuiltins[0];
    return kStretchBuiltins;
}
