// The full-screen built-ins: the window reduction, the client display
// window and the full-screen mode size (see full_screen_builtins.h).
#include "graphics/full_screen_builtins.h"

#include <algorithm>
#include <cstdint>

#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/inline_builtins.h"
#include "engine/values.h"
#include "graphics/display.h"
#include "graphics/full_screen.h"
#include "platform/window.h"
#include "shell/services/config_getters.h"
#include "shell/services/main_window.h"
#include "shell/services/registry.h"

namespace {

// Built-ins here hand their result out through PushInt; the 0 returned is the same whatever that
// result is.
int Finish(int result) {
    PushInt(result);
    return 0;
}

// Holds a 64-bit value at the ends of the int range, where a plain cast would wrap.
int Saturate(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Answers the value stored before the call, so a call without arguments only reads it. Arguments
// are clamped first: 5 becomes 2 and -3 becomes 0.
int SetSyukusyou(int argumentCount) {
    const int previous = ReadProgramRegInt("RegSyukusyou", 0);
    if (argumentCount > 0) {
        const int variant = std::clamp(IntArgument(argumentCount, 0), 0, 2);
        // An unchanged value is not written again, yet the reduction below is still applied.
        if (variant != previous) WriteProgramRegInt("RegSyukusyou", variant);
        // The variant must be set before ApplyWindowReduction, which works from the one set.
        SetWindowReduction(GetWindowReduction());
        ApplyWindowReduction();
    }
    return Finish(previous);
}

// The window is moved to its own place, and the window-mode handling gives
// it the window-mode client size; in full screen it stays on the screen.
void MoveMainWindowInPlace() {
    const TWindowHandle window = GetMainWindow();
    if (window == platform::kNoWindow || IsFullScreen() != 0) return;
    const TWindowGeometry geometry = GetWindowGeometry();
    if (geometry.clientWidth > 0 && geometry.clientHeight > 0)
        platform::SetClientSize(window, geometry.clientWidth, geometry.clientHeight);
}

int ClientDisplayWindow(int argumentCount) {
    const int width = IntArgument(argumentCount, 0);
    const int height = IntArgument(argumentCount, 1);
    const int xScale = argumentCount > 2 ? IntArgument(argumentCount, 2) : 1000;
    const int yScale = argumentCount > 3 ? IntArgument(argumentCount, 3) : 1000;
    const TClientView view = GetClientView();
    // The view was copied beforehand, so the offsets below use the width and height it had before
    // this call.
    SetView(view.x, view.y, view.width, view.height, xScale, yScale);
    ClearDisplayPage();
    // Half the space left beside the scaled view, negated. With width 1280, a view 1024 wide and
    // scale 1000 this is -(256 / 2) = -128; at scale 800 the view counts as 819 and the offset is
    // -230. The 64-bit product keeps large arguments from overflowing.
    const int offsetX = Saturate(-((int64_t{width} - int64_t{xScale} * view.width / 1000) / 2));
    const int offsetY = Saturate(-((int64_t{height} - int64_t{yScale} * view.height / 1000) / 2));
    SetClientDisplayOffset(offsetX, offsetY);
    SetScreenOffset(offsetX, offsetY);
    InitWindowGeometry(width, height, GetReleaseMode() != 1 ? 1 : 0);
    // The client size is set before the menu bar is fitted and again afterwards, each time from
    // the geometry as it then stands.
    MoveMainWindowInPlace();
    FitMenuBarToWorkArea();
    MoveMainWindowInPlace();
    return Finish(0);
}

// Both sizes are passed even for one side, because the mode search matches width and height
// together.
int FullScreenWidth(int argumentCount) {
    return Finish(GetFullScreenWidth(IntArgument(argumentCount, 0), IntArgument(argumentCount, 1)));
}

int FullScreenHeight(int argumentCount) {
    return Finish(GetFullScreenHeight(IntArgument(argumentCount, 0), IntArgument(argumentCount, 1)));
}

const TBuiltinEntry kFullScreenBuiltins[] = {
    PlainBuiltin("set_syukusyou", SetSyukusyou),
    PlainBuiltin("client_display_window", ClientDisplayWindow),
    PlainBuiltin("full_screen_width", FullScreenWidth),
    PlainBuiltin("full_screen_height", FullScreenHeight),
};

}  // namespace

void RegisterFullScreenBuiltins() { RegisterBuiltins(kFullScreenBuiltins); }
