// The display built-ins: which page is shown, the view's zoom and client
// view, and the script's screen offset counted from the screen's home.
#include "graphics/display_builtins.h"

#include <algorithm>
#include <cstdint>

#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/inline_builtins.h"
#include "engine/values.h"
#include "graphics/dirty_tiles.h"
#include "graphics/display.h"
#include "graphics/full_screen.h"
#include "graphics/pages.h"
#include "shell/services/config_getters.h"

namespace {

int Finish(int result) {
    PushInt(result);
    return 0;
}

int Saturate(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

int GetFrontBuffer(int) { return Finish(static_cast<int32_t>(PageHandle(GetDisplayPage()))); }

int SetFrontBuffer(int argumentCount) {
    const uint32_t handle = static_cast<uint32_t>(IntArgument(argumentCount, 0));
    if (PageCheck(handle) != 0) {
        ReportScriptError("set_frontbuffer : ページが存在しません");
        return Finish(0);
    }
    TPage* page = FindPage(handle);
    TPage* previous = GetDisplayPage();
    // The display page's map counts one use for being shown.
    ReleaseDisplayDirtyMapUse(previous);
    SetDisplayPage(page);
    ApplyWindowReduction();
    TDirtyMap* map = FindDirtyMap(page);
    if (map == nullptr) CreateDisplayDirtyMap(1);
    else if (map->keep == 0) ++map->useCount;
    MarkPageRect(page, TRect{0, 0, page->width, page->height});
    return Finish(static_cast<int32_t>(PageHandle(previous)));
}

int GrpHome(int argumentCount) {
    const bool ignoreScreenMode = GetEnvIgnoreScreenMode() != 0;
    const int homeX = ignoreScreenMode ? GetClientDisplayOffsetX() : GetFullScreenOffsetX();
    const int homeY = ignoreScreenMode ? GetClientDisplayOffsetY() : GetFullScreenOffsetY();
    SetScreenOffset(Saturate(int64_t{IntArgument(argumentCount, 0)} + homeX),
                    Saturate(int64_t{IntArgument(argumentCount, 1)} + homeY));
    return Finish(0);
}

// The scale is factor x 1000, made even. The view is the client area, and
// the page's centre stays at the view's centre: page point p lands on
// (p + origin) x s / 1000, so the origin is size x (1000 - s) / (2 s).
int GrpZoom(int argumentCount) {
    const double wanted = static_cast<double>(FloatArgument(argumentCount, 0)) * 1000.0;
    // A factor past the int range is INT_MIN, as the conversion opcode gives.
    int64_t scale = wanted >= -2147483648.0 && wanted < 2147483648.0 ? static_cast<int64_t>(wanted) : INT32_MIN;
    if (scale % 2 != 0) scale -= 1;
    // A zoom of 0 (every factor below 0.002) is refused, as SetView refuses it.
    if (scale == 0) return Finish(0);
    const int64_t width = GetEnvClientWidth();
    const int64_t height = GetEnvClientHeight();
    const int64_t x = width * (scale - 1000) / (2 * scale);
    const int64_t y = height * (scale - 1000) / (2 * scale);
    SetView(Saturate(x), Saturate(y), static_cast<int>(width), static_cast<int>(height), static_cast<int>(scale),
            static_cast<int>(scale));
    return Finish(0);
}

int ClientViewWindow(int argumentCount) {
    TClientView view;
    view.width = IntArgument(argumentCount, 0);
    view.height = IntArgument(argumentCount, 1);
    view.x = IntArgument(argumentCount, 2);
    view.y = IntArgument(argumentCount, 3);
    SetClientView(view);
    SetView(view.x, view.y, view.width, view.height, kKeepViewScale, kKeepViewScale);
    ClearDisplayPage();
    return Finish(0);
}

const TBuiltinEntry kDisplayBuiltins[] = {
    PlainBuiltin("get_frontbuffer", GetFrontBuffer),
    PlainBuiltin("set_frontbuffer", SetFrontBuffer),
    PlainBuiltin("grp_home", GrpHome),
    PlainBuiltin("grp_zoom", GrpZoom),
    PlainBuiltin("client_view_window", ClientViewWindow),
};

}  // namespace

void RegisterDisplayBuiltins() { RegisterBuiltins(kDisplayBuiltins); }

const TBuiltinEntry* GetDisplayBuiltins(size_t* count) {
    *count = sizeof kDisplayBuiltins / sizeof kDisplayBuiltins[0];
    return kDisplayBuiltins;
}
