// The input layer's built-ins: set_click_filter, is_mouse_in_view, the
// joystick switches (joy_set_enable, joy_is_enable, set_joy), the keyboard
// lock (keybd_disable, keybd_enable), get_async_key_state,
// get_input_event_count and the CapsLock state (get_caps_stat,
// set_caps_stat).
#include "shell/services/input_layer_builtins.h"

#include <algorithm>

#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "engine/values.h"
#include "platform/input_state.h"
#include "platform/window.h"
#include "shell/services/config_getters.h"
#include "shell/services/input.h"
#include "shell/services/input_joystick.h"
#include "shell/services/input_state.h"
#include "shell/services/main_window.h"
#include "shell/services/mouse_state.h"
#include "shell/services/registry.h"

namespace {

// No argument: the decide button. One argument: it is the mask. Two or
// more: the second is, the cell just below the first, as scripts written
// for two arguments expect.
int SetClickFilterBuiltin(int argumentCount) {
    // With no argument the mask stays at the decide bit alone, so set_click_filter() arms the
    // filter for decide clicks only.
    int mask = kFilterDecide;
    if (argumentCount == 1) mask = IntArgument(argumentCount, 0);
    else if (argumentCount >= 2) mask = IntArgument(argumentCount, 1);
    SetClickFilter(mask);
    PushInt(0);
    return 0;
}

int IsMouseInViewBuiltin(int) {
    int inView = 0;
    int x = 0, y = 0;
    // The order matters: a pointer that is not being tracked skips both platform calls, and
    // ScreenToClient rewrites x and y in place, so the view test gets window coordinates. If one
    // step fails, inView stays 0.
    if (IsMouseTracking() != 0 && platform::GetCursorPos(&x, &y) && platform::ScreenToClient(GetMainWindow(), &x, &y))
        inView = IsWindowPointInView(x, y);
    // The view test may come from an installed mapping, so a non-zero answer is brought to exactly
    // 1 for scripts.
    PushInt(inView != 0 ? 1 : 0);
    return 0;
}

int JoySetEnableBuiltin(int argumentCount) {
    const int use = IntArgument(argumentCount, 0);
    SetJoyUse(use);
    PushInt(use);
    return 0;
}

int JoyIsEnableBuiltin(int) {
    // Answers from the stored JoyUse value and not from GetJoystickId, so a joystick that
    // PollJoystick switched off after a failed read does not change the result.
    PushInt(ReadProgramRegInt("JoyUse", 0));
    return 0;
}

int SetJoyBuiltin(int argumentCount) {
    const int mode = IntArgument(argumentCount, 0);
    // Mode 2 takes both joysticks whatever was selected; another mode returns to the saved
    // selection, which may be none.
    SetJoystickMode(mode);
    PushInt(mode);
    return 0;
}

int KeybdDisableBuiltin(int) {
    PushInt(LockKeyboard());
    return 0;
}

int KeybdEnableBuiltin(int) {
    // Unlocking runs the whole input reset, so both copies of the slots are cleared and the
    // joysticks return to mode 1. A script that chose set_joy(2) has to choose it again
    // afterwards.
    InitInput();
    PushInt(0);
    return 0;
}

int GetAsyncKeyStateBuiltin(int argumentCount) {
    // Codes outside 0 to 127 are pulled to the nearest end and not rejected: 200 asks for key 127,
    // and -5 for key 0.
    const int code = std::clamp(IntArgument(argumentCount, 0), 0, 127);
    PushInt(platform::GetAsyncKeyState(static_cast<uint32_t>(code)));
    return 0;
}

int GetInputEventCountBuiltin(int) {
    PushInt(GetInputEventCount());
    return 0;
}

int GetCapsStatBuiltin(int) {
    // This is the toggle state, not whether the CapsLock key is held down.
    PushInt(platform::IsCapsLockToggled() ? 1 : 0);
    return 0;
}

int SetCapsStatBuiltin(int argumentCount) {
    SetCapsLock(IntArgument(argumentCount, 0));
    PushInt(0);
    return 0;
}

// Each of these functions pushes exactly one integer and returns 0, even when it has nothing to
// report; an entry added here should keep to that.
const TBuiltinEntry kInputLayerBuiltins[] = {
    PlainBuiltin("set_click_filter", SetClickFilterBuiltin),
    PlainBuiltin("is_mouse_in_view", IsMouseInViewBuiltin),
    PlainBuiltin("joy_set_enable", JoySetEnableBuiltin),
    PlainBuiltin("joy_is_enable", JoyIsEnableBuiltin),
    PlainBuiltin("set_joy", SetJoyBuiltin),
    PlainBuiltin("keybd_disable", KeybdDisableBuiltin),
    PlainBuiltin("keybd_enable", KeybdEnableBuiltin),
    PlainBuiltin("get_async_key_state", GetAsyncKeyStateBuiltin),
    PlainBuiltin("get_input_event_count", GetInputEventCountBuiltin),
    PlainBuiltin("get_caps_stat", GetCapsStatBuiltin),
    PlainBuiltin("set_caps_stat", SetCapsStatBuiltin),
};

}  // namespace

void RegisterInputLayerBuiltins() { RegisterBuiltins(kInputLayerBuiltins); }
