// Inline built-ins that wait on or read input (wait_any_trigger,
// get_any_trigger, wait_input_release), the mouse switches and the
// screen-mode switch.
#include "shell/input_builtins.h"


#include "engine/dispatcher.h"
#include "engine/engine_clock.h"
#include "engine/inline_builtins.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "graphics/full_screen.h"
#include "shell/services/input_state.h"
#include "shell/menu_state.h"
#include "shell/services/mouse_state.h"

namespace {

// Event flags A, B, C (1, 2, 4) and the wheel and erase presses (8, 16, 32),
// the presses consumed.
int TriggerMask() {
    // The three flags belong to the running thread and are only read here, so a caller that wants
    // them gone calls ClearEventFlags afterwards. The wheel and erase presses are used up by the
    // reading. With eventFlagB set and the wheel turned forward the mask is 2 + 8 = 10.
    const TScriptThread* thread = CurrentThread;
    int mask = 0;
    if (thread->eventFlagA) mask |= 1;
    if (thread->eventFlagB) mask |= 2;
    if (thread->eventFlagC) mask |= 4;
    if (TakeInputTrigger(kInputWheelForward)) mask |= 8;
    if (TakeInputTrigger(kInputWheelBack)) mask |= 16;
    if (TakeInputTrigger(kInputErase)) mask |= 32;
    return mask;
}

void ClearEventFlags() {
    CurrentThread->eventFlagA = 0;
    CurrentThread->eventFlagB = 0;
    CurrentThread->eventFlagC = 0;
}

// Returning 1 keeps the script waiting, and this function is called again; a value is pushed only
// on the path that returns 0. The frame's wakeTick carries the state between calls, with 0 marking
// the first one.
int WaitAnyTriggerBuiltin(int) {
    TCallFrame* frame = CurrentFrame;
    const uint32_t tick = GetTick();
    if (frame->wakeTick == 0) {
        // Presses from before the wait do not end it.
        TakeInputTrigger(kInputWheelForward);
        TakeInputTrigger(kInputWheelBack);
        TakeInputTrigger(kInputErase);
    } else if (!IsWakeReached(frame->wakeTick, tick)) {
        return 1;
    }
    // The first call also gets here, so an event flag that was already set ends the wait at once,
    // unlike the presses dropped above.
    const int mask = TriggerMask();
    if (mask == 0) {
        // At tick 0xFFFFFFFF the sum wraps to 0, which the next call would take for a first call
        // and drop its presses, so it goes through NonZeroWake.
        frame->wakeTick = NonZeroWake(tick + 1);
        return 1;
    }
    // The mask has to be read before this. Flags left set would end the next wait immediately.
    ClearEventFlags();
    frame->wakeTick = 0;
    PushInt(mask);
    return 0;
}

// The event flags stay set after this call, so asking twice reports the same flags again but not
// the same presses.
int GetAnyTriggerBuiltin(int) {
    PushInt(TriggerMask());
    return 0;
}

int WaitInputReleaseBuiltin(int) {
    TCallFrame* frame = CurrentFrame;
    const uint32_t tick = GetTick();
    // On the first call wakeTick is 0 and the inputs are tested at once, so nothing held means no
    // wait. Later calls do nothing until the stored tick is reached.
    if (frame->wakeTick != 0 && !IsWakeReached(frame->wakeTick, tick)) return 1;
    const bool held = IsInputDown(kInputDecide) || IsInputDown(kInputCancel) || IsInputDown(kInputMiddle) ||
                      IsInputDown(kInputErase);
    if (held) {
        frame->wakeTick = NonZeroWake(tick + 1);
        return 1;
    }
    // A click that was being held may have set event flags. Clearing them keeps it from ending a
    // following wait_any_trigger.
    ClearEventFlags();
    frame->wakeTick = 0;
    PushInt(0);
    return 0;
}

int MouseEnableBuiltin(int) {
    EnableMouse();
    UpdateMenuState();
    PushInt(0);
    return 0;
}

// Scripts read 0 when the mouse was already disabled, -1 when this call
// disabled it.
int MouseDisableBuiltin(int) {
    // Read before DisableMouse, which would change the answer.
    const int result = IsMouseDisabled() ? 0 : -1;
    DisableMouse();
    UpdateMenuState();
    PushInt(result);
    return 0;
}

int ShowMouseCursorBuiltin(int argumentCount) {
    // The script gets the visibility from before the change, so it can restore it later.
    const int wasVisible = IsCursorVisible();
    if (IntArgument(argumentCount, 0) != 0) ShowMouseCursor();
    else HideMouseCursor();
    PushInt(wasVisible);
    return 0;
}

int MouseSetPosBuiltin(int argumentCount) {
    SetMousePosition(IntArgument(argumentCount, 0), IntArgument(argumentCount, 1));
    PushInt(0);
    return 0;
}

int MouseMoveBuiltin(int argumentCount) {
    MoveCursorTo(IntArgument(argumentCount, 0), IntArgument(argumentCount, 1));
    PushInt(0);
    return 0;
}

int ScreenModeBuiltin(int argumentCount) {
    // Without an argument the call only queries the mode. Any non-zero argument is passed on as 1.
    if (argumentCount > 0) SwitchFullScreen(IntArgument(argumentCount, 0) != 0 ? 1 : 0);
    PushInt(IsFullScreen());
    return 0;
}

// The two functions that can return 1 are registered with WaitingBuiltin; the rest finish in one
// call.
const TBuiltinEntry kInputScreenBuiltins[] = {
    WaitingBuiltin("wait_any_trigger", WaitAnyTriggerBuiltin),
    PlainBuiltin("get_any_trigger", GetAnyTriggerBuiltin),
    WaitingBuiltin("wait_input_release", WaitInputReleaseBuiltin),
    PlainBuiltin("mouse_enable", MouseEnableBuiltin),
    PlainBuiltin("mouse_disable", MouseDisableBuiltin),
    PlainBuiltin("show_mouse_cursor", ShowMouseCursorBuiltin),
    PlainBuiltin("mouse_set_pos", MouseSetPosBuiltin),
    PlainBuiltin("mouse_move", MouseMoveBuiltin),
    PlainBuiltin("screen_mode", ScreenModeBuiltin),
};

}  // namespace

void RegisterInputScreenBuiltins() { RegisterBuiltins(kInputScreenBuiltins); }
