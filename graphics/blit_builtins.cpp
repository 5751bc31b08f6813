// The blitter built-ins: box fills and tone changes (grp_boxfill,
// grp_extboxfill, grp_mulboxfill, grp_overlayboxfill, grp_reverse,
// grp_sepia), the copies between pages (grp_copy, grp_swap, grp_extcopy,
// grp_mulcopy, grp_revmulcopy, grp_alfa_tabled_copy) and make_alfa_table.
// Each check runs in the order of its message; the first that fails is
// reported and ends the call, and every call pushes 0.
#include "graphics/blit_builtins.h"

#include <algorithm>

#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/inline_builtins.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "graphics/blitters.h"
#include "graphics/dirty_tiles.h"
#include "graphics/page_arguments.h"
#include "graphics/pages.h"

namespace {

// Turns script calls into page operations. A built-in reads its arguments by index from the script
// stack, refuses missing pages and unsupported depths, clips the rectangles, hands the work to the
// functions of blitters.h and marks the changed area dirty. The mark has to follow here because,
// of those operations, only the two fills mark for themselves. Shared shapes live in helpers:
// ReadCopyArguments and ClipCopy serve the copies, while ToneBuiltin and Combine8Builtin are
// templates over the operation. Each path ends in Finish, directly or through Fail, so one result
// is pushed whatever happened.
int Finish() {
    PushInt(0);
    return 0;
}

int Fail(const char* message) {
    // The message is the format itself: it is source text, which the reporter
    // converts, while arguments are taken as engine text. None holds a '%'.
    ReportScriptError(message);
    return Finish();
}

// The copy arguments (src, sx, sy, w, h, dst [, dx [, dy]]): dx defaults to
// sx and dy to sy.
struct TCopyArguments {
    TPage* src;
    TPage* dst;
    TRect srcRect;
    TRect dstRect;
};

// Reads the pages without checking them, so callers must test src and dst for null before ClipCopy
// or any use of the pages.
TCopyArguments ReadCopyArguments(int argumentCount) {
    TCopyArguments a;
    a.src = PageArgument(argumentCount, 0);
    a.srcRect = RectArgument(argumentCount, 1);
    a.dst = PageArgument(argumentCount, 5);
    // The tests are on the count, so dx can be given alone: with 7 arguments dx is read and dy
    // falls back to sy.
    a.dstRect.x = argumentCount > 6 ? IntArgument(argumentCount, 6) : a.srcRect.x;
    a.dstRect.y = argumentCount > 7 ? IntArgument(argumentCount, 7) : a.srcRect.y;
    // Only srcRect carries the requested size; this rectangle is a bare position until ClipCopy
    // has run on the pair.
    a.dstRect.w = 0;
    a.dstRect.h = 0;
    return a;
}

// 0 when something is left to draw.
int ClipCopy(TCopyArguments* a) { return ClipRectPair(a->src, &a->srcRect, a->dst, &a->dstRect); }

// The bytes of an int-array argument of at least 256 elements, each clamped
// to 0..255; false for anything shorter or of another type.
bool TableArgument(int argumentCount, int k, uint8_t table[256]) {
    // Argument k lies k values below the top of the stack, so argument 0 is the value pushed last.
    // The second test keeps that position from falling below the start of the stack.
    if (k >= argumentCount || CurrentFrame->stackPointer - 1 - k < 0) return false;
    const TScriptValue* value = TopValue() - k;
    if (value->type != kTypeIntArray || value->arr == nullptr || ArrayElementCount(value->arr) < 256) return false;
    const TArrayElement* elements = ArrayElements(value->arr);
    // Only the first 256 elements count and a longer array is accepted. Clamping comes before the
    // cast, so 300 becomes 255 rather than wrapping to 44, and -5 becomes 0.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(std::clamp(elements[i].i, 0, 255));
    return true;
}

int GrpBoxFill(int argumentCount) {
    TPage* page = PageArgument(argumentCount, 0);
    if (page == nullptr) return Fail("grp_boxfill : ページが存在しません");
    // FillPageRect clips the rectangle and marks it dirty itself, so neither is done here.
    FillPageRect(page, RectArgument(argumentCount, 1), IntArgument(argumentCount, 5));
    return Finish();
}

int GrpExtBoxFill(int argumentCount) {
    TPage* page = PageArgument(argumentCount, 0);
    if (page == nullptr) return Fail("grp_extboxfill : ページが存在しません");
    // The script passes 0..255 and the blitter wants 1..256. The addition is done in 64 bits
    // because the largest int plus 1 would overflow. Argument 0 gives weight 1, which paints the
    // plain colour; 255 gives 256, which leaves a 24-bit page as it was.
    const int64_t weight = std::clamp<int64_t>(static_cast<int64_t>(IntArgument(argumentCount, 6)) + 1, 1, 256);
    BlendFillPageRect(page, RectArgument(argumentCount, 1), IntArgument(argumentCount, 5), static_cast<int>(weight));
    return Finish();
}

// grp_mulboxfill, grp_overlayboxfill, grp_reverse: 24-bit pages only, the
// rectangle clipped, then the tone change and the mark.
template <void (*Tone)(TPage*, TRect, int)>
int ToneBuiltin(int argumentCount, const char* noPage, const char* eightBit, bool hasColour) {
    TPage* page = PageArgument(argumentCount, 0);
    if (page == nullptr) return Fail(noPage);
    if (page->is8Bit) return Fail(eightBit);
    TRect rect = RectArgument(argumentCount, 1);
    // A rectangle wholly off the page is no error: the call ends quietly. Clipping here as well as
    // in the tone function gives MarkPageRect the exact area changed.
    if (ClipRectToPage(page, &rect) != 0) return Finish();
    // The colour argument is read only for tones that use one; the others receive 0.
    Tone(page, rect, hasColour ? IntArgument(argumentCount, 5) : 0);
    MarkPageRect(page, rect);
    return Finish();
}

// Gives ReverseRect the three-parameter shape ToneBuiltin expects; the colour is ignored.
void ReverseTone(TPage* page, TRect rect, int) { ReverseRect(page, rect); }

int GrpMulBoxFill(int argumentCount) {
    return ToneBuiltin<MulFillRect>(argumentCount, "grp_mulboxfill : ページが存在しません",
                                    "grp_mulboxfill : 256色には対応していません。", true);
}

int GrpOverlayBoxFill(int argumentCount) {
    return ToneBuiltin<OverlayFillRect>(argumentCount, "grp_mulboxfill : ページが存在しません",
                                        "grp_mulboxfill : 256色には対応していません。", true);
}

int GrpReverse(int argumentCount) {
    return ToneBuiltin<ReverseTone>(argumentCount, "grp_reverse : ページが存在しません",
                                    "grp_reverse : 256色には対応していません。", false);
}

int GrpSepia(int argumentCount) {
    TPage* page = PageArgument(argumentCount, 0);
    if (page == nullptr) return Fail("grp_sepia : ページが存在しません");
    TRect rect = RectArgument(argumentCount, 1);
    // This test comes before the split by depth, so an empty rectangle also leaves the palette of
    // an 8-bit page alone.
    if (ClipRectToPage(page, &rect) != 0) return Finish();
    const int dark = IntArgument(argumentCount, 5);
    const int light = IntArgument(argumentCount, 6);
    // The rate is the optional eighth argument. A rate of 0 gives the same bytes as no rate at
    // all, and 255 keeps the old ones.
    const int hasRate = argumentCount >= 8 ? 1 : 0;
    const int rate = hasRate ? IntArgument(argumentCount, 7) : 0;
    // An 8-bit page is toned through its palette, whatever the rectangle.
    if (page->is8Bit) SepiaPalette(page, dark, light, hasRate, rate);
    else SepiaRect(page, rect, dark, light, hasRate, rate);
    MarkPageRect(page, rect);
    return Finish();
}

int GrpCopy(int argumentCount) {
    TCopyArguments a = ReadCopyArguments(argumentCount);
    if (a.src == nullptr) return Fail("grp_copy : 転送元ページが存在しません");
    if (a.dst == nullptr) return Fail("grp_copy : 転送先ページが存在しません");
    // Only this direction is refused; 8-bit to 24-bit is allowed because CopyPageRect looks the
    // colours up in the source palette.
    if (!a.src->is8Bit && a.dst->is8Bit) return Fail("grp_copy : 24Bit->8Bitのコピーです");
    if (ClipCopy(&a) != 0) return Finish();
    CopyPageRect(a.src, a.srcRect, a.dst, a.dstRect);
    // Alpha travels with the pixels only when both pages have an alpha page; otherwise the
    // destination's alpha, if there is one, stays as it was. The same clipped rectangles serve,
    // and CopyPageRect cuts them again to the alpha pages' own sizes.
    if (a.src->alphaPage != nullptr && a.dst->alphaPage != nullptr)
        CopyPageRect(a.src->alphaPage, a.srcRect, a.dst->alphaPage, a.dstRect);
    MarkPageRect(a.dst, a.dstRect);
    return Finish();
}

int GrpSwap(int argumentCount) {
    TCopyArguments a = ReadCopyArguments(argumentCount);
    if (a.src == nullptr) return Fail("grp_swap : 転送元ページが存在しません");
    if (a.dst == nullptr) return Fail("grp_swap : 転送先ページが存在しません");
    if (!a.src->is8Bit && a.dst->is8Bit) return Fail("grp_swap : 24Bit->8Bitのコピーです");
    // A swap writes both ways, so unlike grp_copy it needs equal depths: SwapPageRect exchanges
    // raw bytes and does nothing for a mixed pair.
    if (a.src->is8Bit && !a.dst->is8Bit) return Fail("grp_swap : 8Bit->24Bitのコピーです");
    if (ClipCopy(&a) != 0) return Finish();
    SwapPageRect(a.src, a.srcRect, a.dst, a.dstRect);
    if (a.src->alphaPage != nullptr && a.dst->alphaPage != nullptr)
        SwapPageRect(a.src->alphaPage, a.srcRect, a.dst->alphaPage, a.dstRect);
    MarkPageRect(a.dst, a.dstRect);
    // Both pages were written, so the source is marked too.
    MarkPageRect(a.src, a.srcRect);
    return Finish();
}

int GrpExtCopy(int argumentCount) {
    TCopyArguments a = ReadCopyArguments(argumentCount);
    if (a.src == nullptr) return Fail("grp_extcopy : 転送元ページが存在しません");
    if (a.dst == nullptr) return Fail("grp_extcopy : 転送先ページが存在しません");
    // A 24-bit destination takes any source. An 8-bit one takes only an 8-bit source without
    // alpha, since a source with alpha goes to MaskedCopyRect, which does nothing on an 8-bit
    // destination.
    const bool allowed = !a.dst->is8Bit || (a.src->is8Bit && a.src->alphaPage == nullptr);
    if (!allowed) return Fail("grp_extcopy : 転送先に8ビットは指定できません");
    // Without the ninth argument the rate is 0, which in BlendPageRect means all source.
    const int rate = argumentCount > 8 ? IntArgument(argumentCount, 8) : 0;
    if (ClipCopy(&a) != 0) return Finish();
    if (a.src->alphaPage != nullptr) MaskedCopyRect(a.src, a.srcRect, a.dst, a.dstRect, rate);
    else BlendPageRect(a.src, a.srcRect, a.dst, a.dstRect, rate);
    MarkPageRect(a.dst, a.dstRect);
    return Finish();
}

// Combine is a template argument, so the two multiplying copies share these checks and differ only
// in the row arithmetic and their messages. Alpha pages are not touched.
template <void (*Combine)(const TPage*, TRect, TPage*, TRect)>
int Combine8Builtin(int argumentCount, const char* noSource, const char* noDestination, const char* notEightBit) {
    TCopyArguments a = ReadCopyArguments(argumentCount);
    if (a.src == nullptr) return Fail(noSource);
    if (a.dst == nullptr) return Fail(noDestination);
    if (!a.src->is8Bit || !a.dst->is8Bit) return Fail(notEightBit);
    if (ClipCopy(&a) != 0) return Finish();
    Combine(a.src, a.srcRect, a.dst, a.dstRect);
    MarkPageRect(a.dst, a.dstRect);
    return Finish();
}

int GrpMulCopy(int argumentCount) {
    return Combine8Builtin<MulCopyRect>(argumentCount, "grp_mulcopy : 転送元ページが存在しません",
                                        "grp_mulcopy : 転送先ページが存在しません",
                                        "grp_mulcopy : 転送元、転送先共にに8ビットしか指定できません");
}

int GrpRevMulCopy(int argumentCount) {
    return Combine8Builtin<RevMulCopyRect>(argumentCount, "grp_revmulcopy : 転送元ページが存在しません",
                                           "grp_revmulcopy : 転送先ページが存在しません",
                                           "grp_revmulcopy : 転送元、転送先共にに8ビットしか指定できません");
}

int GrpAlfaTabledCopy(int argumentCount) {
    TCopyArguments a = ReadCopyArguments(argumentCount);
    // The base page and the table follow dy in the argument list, so dx and dy cannot be left out
    // in this call.
    TPage* base = PageArgument(argumentCount, 8);
    if (a.src == nullptr) return Fail("grp_alfa_tabled_copy : 転送元ページが存在しません");
    if (a.dst == nullptr) return Fail("grp_alfa_tabled_copy : 転送先ページが存在しません");
    if (base == nullptr) return Fail("grp_alfa_tabled_copy : αのベースページが存在しません");
    if (!base->is8Bit) return Fail("grp_alfa_tabled_copy : αのページが８ビットでは有りません");
    if (!a.src->is8Bit && a.dst->is8Bit) return Fail("grp_alfa_tabled_copy : 24Bit->8Bitのコピーです");
    uint8_t table[256];
    if (!TableArgument(argumentCount, 9, table)) return Fail("grp_alfa_tabled_copy : 配列の要素が不足しています。");
    // Clipping is the last step that can end the call early, and it comes before the temporary
    // page is made, so no early return has to free anything.
    if (ClipCopy(&a) != 0) return Finish();
    // The table turns the base page into the source's alpha for this copy
    // only; a base smaller than the source covers only part of it.
    TPage* alpha = AlfaTabledCopyRect(base, table);
    // MaskedCopyRect takes its mask from src->alphaPage, so the temporary page is put there for
    // the length of the call. The source's own alpha page, which may be null, must be restored
    // before the temporary one is freed, or the source would keep a pointer to a freed page.
    TPage* ownAlpha = a.src->alphaPage;
    a.src->alphaPage = alpha;
    MaskedCopyRect(a.src, a.srcRect, a.dst, a.dstRect, 0);
    a.src->alphaPage = ownAlpha;
    FreePage(alpha, 0);
    MarkPageRect(a.dst, a.dstRect);
    return Finish();
}

// Takes no rectangle: the work starts at the top left corner of both pages and covers the size
// they share. One page may be both source and destination, because each byte is looked up and
// replaced on its own.
int MakeAlfaTable(int argumentCount) {
    TPage* src = PageArgument(argumentCount, 0);
    TPage* dst = PageArgument(argumentCount, 1);
    if (src == nullptr) return Fail("make_alfa_table : 転送元ページが存在しません");
    if (dst == nullptr) return Fail("make_alfa_table : 転送先ページが存在しません");
    if (!src->is8Bit) return Fail("make_alfa_table : 転送元αのページが８ビットでは有りません");
    if (!dst->is8Bit) return Fail("make_alfa_table : 転送先αのページが８ビットでは有りません");
    uint8_t table[256];
    if (!TableArgument(argumentCount, 2, table)) return Fail("make_alfa_table : 配列の要素が不足しています。");
    MakeAlfaTableRect(src, dst, table);
    // The whole destination is marked, even where a smaller source left it unchanged.
    MarkPageRect(dst, TRect{0, 0, dst->width, dst->height});
    return Finish();
}

// Pairs script names with their functions. A new built-in needs only a line here: registration
// takes the array itself and GetBlitBuiltins derives the count from its size.
const TBuiltinEntry kBlitBuiltins[] = {
    PlainBuiltin("grp_boxfill", GrpBoxFill),
    PlainBuiltin("grp_extboxfill", GrpExtBoxFill),
    PlainBuiltin("grp_mulboxfill", GrpMulBoxFill),
    PlainBuiltin("grp_overlayboxfill", GrpOverlayBoxFill),
    PlainBuiltin("grp_reverse", GrpReverse),
    PlainBuiltin("grp_sepia", GrpSepia),
    PlainBuiltin("grp_copy", GrpCopy),
    PlainBuiltin("grp_swap", GrpSwap),
    PlainBuiltin("grp_extcopy", GrpExtCopy),
    PlainBuiltin("grp_mulcopy", GrpMulCopy),
    PlainBuiltin("grp_revmulcopy", GrpRevMulCopy),
    PlainBuiltin("grp_alfa_tabled_copy", GrpAlfaTabledCopy),
    PlainBuiltin("make_alfa_table", MakeAlfaTable),
};

}  // namespace

void RegisterBlitBuiltins() { RegisterBuiltins(kBlitBuiltins); }

// Writes through count unconditionally, so it must not be null. The returned table is static and
// is not to be freed.
const TBuiltinEntry* GetBlitBuiltins(size_t* count) {
    *count = sizeof kBlitBuiltins / sizeof kBlitBuiltins[0];
    return kBlitBuiltins;
}
