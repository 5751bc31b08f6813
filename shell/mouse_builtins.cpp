// The mouse built-ins: queries, click areas and gesture mode.
#include "shell/mouse_builtins.h"

#include <cstdint>

#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/host_hooks.h"
#include "engine/inline_builtins.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "shell/click_areas.h"
#include "shell/handler_calls.h"
#include "shell/mouse_gestures.h"
#include "shell/services/input_state.h"
#include "shell/services/mouse_state.h"

namespace {

// Hashes arrive as ints; a missing argument counts as 0.
uint32_t HashArgument(int argumentCount, int k) { return static_cast<uint32_t>(IntArgument(argumentCount, k)); }

// Ends a built-in that has no value of its own to report: it pushes 0, so the script gets one
// result just as it does from the queries.
int Finish() {
    PushInt(0);
    return 0;
}

int MouseXBuiltin(int) {
    PushInt(GetMouseX());
    return 0;
}

int MouseYBuiltin(int) {
    PushInt(GetMouseY());
    return 0;
}

// Adds one bit for each input that is down, so several can be reported together: decide and middle
// held give 1 + 4 = 5, and none gives 0.
int MouseButtonStateBuiltin(int) {
    int mask = 0;
    if (IsInputDown(kInputDecide)) mask |= 1;
    if (IsInputDown(kInputCancel)) mask |= 2;
    if (IsInputDown(kInputMiddle)) mask |= 4;
    if (IsInputDown(kInputWheelForward)) mask |= 8;
    if (IsInputDown(kInputWheelBack)) mask |= 16;
    PushInt(mask);
    return 0;
}

int ClickAreaClearBuiltin(int) {
    ClearClickAreas();
    return Finish();
}

// id, x, y, width, height, enter, leave, click [, hot key].
int ClickAreaAddBuiltin(int argumentCount) {
    TClickArea area{};
    area.id = IntArgument(argumentCount, 0);
    area.x = IntArgument(argumentCount, 1);
    area.y = IntArgument(argumentCount, 2);
    area.width = IntArgument(argumentCount, 3);
    area.height = IntArgument(argumentCount, 4);
    area.enterHandler = HashArgument(argumentCount, 5);
    area.leaveHandler = HashArgument(argumentCount, 6);
    area.clickHandler = HashArgument(argumentCount, 7);
    area.hotKey = IntArgument(argumentCount, 8);
    area.state = kAreaOutside;
    area.depth = CurrentThread->frameIndex;
    // A result of 0 means that the area was not added; the script error names the limit.
    if (AddClickArea(CurrentThread, area) == 0)
        ReportScriptError("clickarea_add : クリック領域は%d個までです", kMaxClickAreas);
    return Finish();
}

// decide [, cancel [, middle [, wheel]]]: each missing one is cleared.
int ClickAreaSetFallbacksBuiltin(int argumentCount) {
    // The words belong to the calling script frame. All four are written each time: a call with
    // only the argument 5 sets decide to 5 and resets cancel, middle and wheel to 0.
    int32_t* words = CurrentFrame->clickWait;
    words[kWordDecideFallback] = IntArgument(argumentCount, 0);
    words[kWordCancelFallback] = IntArgument(argumentCount, 1);
    words[kWordMiddleFallback] = IntArgument(argumentCount, 2);
    words[kWordWheelHandler] = IntArgument(argumentCount, 3);
    return Finish();
}

// Pushes no result itself, unlike the plain built-ins. The poll makes its handler calls through
// the object opened by BeginHandlerCalls, which EndHandlerCalls must close.
void ClickAreaPollBuiltin(int argumentCount, int discard) {
    THandlerCalls calls = BeginHandlerCalls(argumentCount, discard);
    PollClickAreas(&calls);
    EndHandlerCalls(calls);
}

// [per frame [, move [, wheel]]].
int MouseCaptureInitBuiltin(int argumentCount) {
    // With a wheel handler of 0, the gesture step does not query the wheel inputs at all.
    StartGestureMode(HashArgument(argumentCount, 0), HashArgument(argumentCount, 1), HashArgument(argumentCount, 2));
    return Finish();
}

int MouseCaptureEndBuiltin(int) {
    EndGestureMode();
    return Finish();
}

// Button messages only update the gesture state; handlers are called from this step, so a script
// has to repeat it while the mode is on.
void DoMouseCaptureBuiltin(int argumentCount, int discard) {
    THandlerCalls calls = BeginHandlerCalls(argumentCount, discard);
    RunGestureStep(&calls);
    EndHandlerCalls(calls);
}

// Replaces the button's whole set: a handler the script leaves out becomes 0 and does not keep its
// earlier value.
int SetButtonHandlers(TGestureButton button, int argumentCount) {
    uint32_t handlers[kGestureHandlerCount];
    for (int k = 0; k < kGestureHandlerCount; ++k) handlers[k] = HashArgument(argumentCount, k);
    SetGestureButtonHandlers(button, handlers);
    return Finish();
}

int SetMouseCaptureLeftBuiltin(int argumentCount) { return SetButtonHandlers(kGestureLeft, argumentCount); }

int SetMouseCaptureRightBuiltin(int argumentCount) { return SetButtonHandlers(kGestureRight, argumentCount); }

// Plain entries get the argument count and push their own result; frame entries also get discard,
// which the handler calls need.
const TBuiltinEntry kMouseBuiltins[] = {
    PlainBuiltin("mouse_x", MouseXBuiltin),
    PlainBuiltin("mouse_y", MouseYBuiltin),
    PlainBuiltin("mouse_button_state", MouseButtonStateBuiltin),
    PlainBuiltin("clickarea_clear", ClickAreaClearBuiltin),
    PlainBuiltin("clickarea_add", ClickAreaAddBuiltin),
    PlainBuiltin("clickarea_set_fallbacks", ClickAreaSetFallbacksBuiltin),
    FrameBuiltin("clickarea_poll", ClickAreaPollBuiltin),
    PlainBuiltin("mouse_capture_init", MouseCaptureInitBuiltin),
    PlainBuiltin("mouse_capture_end", MouseCaptureEndBuiltin),
    FrameBuiltin("do_mouse_capture", DoMouseCaptureBuiltin),
    PlainBuiltin("set_mouse_capture_left", SetMouseCaptureLeftBuiltin),
    PlainBuiltin("set_mouse_capture_right", SetMouseCaptureRightBuiltin),
};

}  // namespace

void RegisterMouseBuiltins() { RegisterBuiltins(kMouseBuiltins); }
