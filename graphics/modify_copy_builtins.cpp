// The rotate-and-scale built-in grp_modify_copy: a rectangle of a page
// turned and scaled into a rectangle of another page, which is then marked
// dirty as the script gave it. Pushes 0.
#include "graphics/modify_copy_builtins.h"

#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/inline_builtins.h"
#include "engine/values.h"
#include "graphics/dirty_tiles.h"
#include "graphics/modify_copy.h"
#include "graphics/page_arguments.h"
#include "graphics/pages.h"

namespace {

int Finish() {
    PushInt(0);
    return 0;
}

// src, sx, sy, sw, sh, dst, dx, dy, dw, dh, angle, xScale, yScale; the last
// three are read as 32-bit floats.
int GrpModifyCopy(int argumentCount) {
    const TPage* src = PageArgument(argumentCount, 0);
    if (src == nullptr) {
        ReportScriptError("grp_modify_copy : 転送元ページが存在しません");
        return Finish();
    }
    TPage* dst = PageArgument(argumentCount, 5);
    if (dst == nullptr) {
        ReportScriptError("grp_modify_copy : 転送先ページが存在しません");
        return Finish();
    }
    const TRect srcRect = RectArgument(argumentCount, 1);
    const TRect dstRect = RectArgument(argumentCount, 6);
    const float angle = FloatArgument(argumentCount, 10);
    const float xScale = FloatArgument(argumentCount, 11);
    const float yScale = FloatArgument(argumentCount, 12);
    ModifyCopyRect(src, srcRect, dst, dstRect, angle, xScale, yScale);
    MarkPageRect(dst, dstRect);
    return Finish();
}

const TBuiltinEntry kModifyCopyBuiltins[] = {
    PlainBuiltin("grp_modify_copy", GrpModifyCopy),
};

}  // namespace

void RegisterModifyCopyBuiltins() { RegisterBuiltins(kModifyCopyBuiltins); }
