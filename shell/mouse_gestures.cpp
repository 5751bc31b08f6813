// Gesture mode: the chain handler that follows the buttons and the step
// that turns their state into handler calls.
#include "shell/mouse_gestures.h"

#include <cstdint>
#include <cstdlib>

#include "engine/host_hooks.h"
#include "platform/input_state.h"
#include "platform/time.h"
#include "platform/window.h"
#include "shell/handler_calls.h"
#include "shell/services/config_getters.h"
#include "shell/services/input_state.h"
#include "shell/services/mouse_state.h"

namespace {

// The mouse_capture_init offset of the previous position: the first step
// always sees a move.
constexpr int32_t kFirstMoveOffset = 999;

struct TGestureHandlers {
    uint32_t perFrame = 0;
    uint32_t move = 0;
    uint32_t wheel = 0;
    uint32_t button[2][kGestureHandlerCount] = {};
};

TGestureHandlers GestureHandlers;
// The message handler records button events in Current; the step compares it with Previous, the
// copy taken at the end of the step before, to find what changed.
TGestureState Current;
TGestureState Previous;

// A time stamp never reads as "none".
uint32_t NowMs() {
    // The tick count itself can be 0, which would read as no time, so that one value becomes 1.
    const uint32_t now = platform::GetTickMs();
    return now != 0 ? now : 1;
}

struct TPagePoint {
    int32_t x;
    int32_t y;
};

TPagePoint PointOf(TLParam lParam) {
    // Signed, so a captured point left of or above the window stays there.
    const auto x = static_cast<int16_t>(platform::LowWord(static_cast<uint32_t>(lParam)));
    const auto y = static_cast<int16_t>(platform::HighWord(static_cast<uint32_t>(lParam)));
    return TPagePoint{MapWindowToPageX(x), MapWindowToPageY(y)};
}

// The cursor is kept on the display area while a button is down: from the
// screen point of page (0, 0) to that of the page's last pixel.
void CaptureAndClip(TWindowHandle window) {
    platform::SetCapture(window);
    int left = MapPageToWindowX(0);
    int top = MapPageToWindowY(0);
    int right = MapPageToWindowX(GetEnvClientWidth() - 1);
    int bottom = MapPageToWindowY(GetEnvClientHeight() - 1);
    if (!platform::ClientToScreen(window, &left, &top) || !platform::ClientToScreen(window, &right, &bottom)) return;
    // The clip rectangle excludes its right and bottom edges, hence the + 1: a last pixel at
    // screen x 899 needs a right edge of 900, or the cursor could not reach it.
    const platform::TRect area{left, top, right + 1, bottom + 1};
    platform::ClipCursor(&area);
}

void ReleaseCaptureAndClip() {
    platform::ReleaseCapture();
    platform::ClipCursor(nullptr);
}

// Both buttons down at once end the gesture.
void AbortWhenBothHeld() {
    if (Current.held[kGestureLeft] == 0 || Current.held[kGestureRight] == 0) return;
    platform::ReleaseCapture();
    // The step reports the abort and resets the state. Clearing held makes OnButtonUp ignore the
    // releases that follow, apart from lifting the clip.
    Current.aborted = 1;
    Current.held[kGestureLeft] = Current.held[kGestureRight] = 0;
}

void OnButtonDown(TWindowHandle window, int button, TLParam lParam) {
    CaptureAndClip(window);
    const TPagePoint point = PointOf(lParam);
    const uint32_t now = NowMs();
    Current.held[button] = 1;
    Current.state[button] = 0;
    Current.downX[button] = point.x;
    Current.downY[button] = point.y;
    // The press is not yet a click or a drag; a non-zero clickPendingTime keeps that open until
    // StepButton decides.
    Current.downTime[button] = Current.pressTime[button] = Current.clickPendingTime[button] = now;
    AbortWhenBothHeld();
}

void OnDoubleClick(TWindowHandle window, int button, TLParam lParam) {
    CaptureAndClip(window);
    const TPagePoint point = PointOf(lParam);
    Current.held[button] = 1;
    Current.doubleClickTime[button] = NowMs();
    // State 1 makes OnButtonUp drop the pending click instead of ending a drag.
    Current.state[button] = 1;
    Current.downX[button] = point.x;
    Current.downY[button] = point.y;
    AbortWhenBothHeld();
}

void OnButtonUp(int button) {
    // Done before the held test, because an abort clears held while the cursor is still clipped.
    ReleaseCaptureAndClip();
    if (Current.held[button] == 0) return;
    Current.held[button] = 0;
    if (Current.state[button] == 1) {
        Current.clickPendingTime[button] = 0;
        Current.pressTime[button] = 0;
    } else if (Current.state[button] == 2) {
        // Only stamped here; the next step makes the drag-end call, as the message handler has no
        // THandlerCalls to use.
        Current.dragEndTime[button] = NowMs();
        Current.state[button] = 0;
    }
}

// Asks for the live cursor position; if either call fails, the position kept by the mouse state is
// used instead.
TPagePoint CursorInPage() {
    int x = 0, y = 0;
    if (platform::GetCursorPos(&x, &y) && platform::ScreenToClient(GetMainWindow(), &x, &y))
        return TPagePoint{MapWindowToPageX(x), MapWindowToPageY(y)};
    return TPagePoint{GetMouseX(), GetMouseY()};
}

// Tests each axis alone, in 64 bits so that the difference cannot overflow. From x 100, 108 is
// still near enough and 109 is too far.
bool MovedTooFar(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
    return std::llabs(static_cast<int64_t>(toX) - fromX) > kGestureClickDistance ||
           std::llabs(static_cast<int64_t>(toY) - fromY) > kGestureClickDistance;
}

void StepButton(THandlerCalls* calls, int button, uint32_t now) {
    const uint32_t(&handlers)[kGestureHandlerCount] = GestureHandlers.button[button];
    const int32_t x = Current.mouseX;
    const int32_t y = Current.mouseY;
    if (Current.held[button] != 0 && Previous.held[button] == 0) CallHandlerInts(calls, handlers[kGesturePress], {x, y});
    // A double click that arrives while the first click is still pending replaces it, so the click
    // handler is not called as well.
    if (Current.doubleClickTime[button] != 0) {
        CallHandlerInts(calls, handlers[kGestureDoubleClick], {x, y});
        Current.downTime[button] = Current.clickPendingTime[button] = Current.doubleClickTime[button] = 0;
    } else if (Current.clickPendingTime[button] != 0 &&
               (MovedTooFar(Current.downX[button], Current.downY[button], x, y) ||
                now - Current.pressTime[button] > kGestureClickTimeMs)) {
        // A button released after 100 ms without moving gives its click only once more than 250 ms
        // have passed since the press, which leaves time for a double click. If it is still held
        // by then, it becomes a drag.
        if (Current.held[button] != 0) Current.state[button] = 2;
        else CallHandlerInts(calls, handlers[kGestureClick], {Current.downX[button], Current.downY[button]});
        Current.clickPendingTime[button] = 0;
    }
    if (Current.state[button] == 2) {
        // In the step where the drag begins, Previous does not yet show state 2, so the start is
        // reported with the down point; later steps report moves with the current position.
        if (Previous.state[button] == 2) CallHandlerInts(calls, handlers[kGestureDragMove], {x, y});
        else CallHandlerInts(calls, handlers[kGestureDragStart], {Current.downX[button], Current.downY[button]});
    }
    // OnButtonUp has already set state to 0, so the step that reports the end makes no drag-move
    // call.
    if (Current.dragEndTime[button] != 0) {
        CallHandlerInts(calls, handlers[kGestureDragEnd], {x, y});
        Current.downTime[button] = Current.dragEndTime[button] = 0;
        Current.state[button] = 0;
    }
}

}  // namespace

// The button handlers are left as they are, so a script may set them before or after this call.
void StartGestureMode(uint32_t perFrame, uint32_t move, uint32_t wheel) {
    GestureHandlers.perFrame = perFrame;
    GestureHandlers.move = move;
    GestureHandlers.wheel = wheel;
    Current = TGestureState{};
    Previous = TGestureState{};
    Current.mouseX = GetMouseX();
    Current.mouseY = GetMouseY();
    Previous.mouseX = Current.mouseX - kFirstMoveOffset;
    Previous.mouseY = Current.mouseY - kFirstMoveOffset;
    AddMessageHandler(GestureMessageHandler);
}

void EndGestureMode() {
    RemoveMessageHandler(GestureMessageHandler);
    // Needed when the mode ends with a button down: its release no longer reaches the removed
    // handler, and the cursor would stay clipped.
    ReleaseCaptureAndClip();
}

void SetGestureButtonHandlers(TGestureButton button, const uint32_t (&handlers)[kGestureHandlerCount]) {
    for (int k = 0; k < kGestureHandlerCount; ++k) GestureHandlers.button[button][k] = handlers[k];
}

void RunGestureStep(THandlerCalls* calls) {
    const TPagePoint cursor = CursorInPage();
    Current.mouseX = cursor.x;
    Current.mouseY = cursor.y;
    if (GestureHandlers.wheel != 0) {
        int mask = 0;
        if (TakeInputTrigger(kInputWheelForward)) mask |= 1;
        if (TakeInputTrigger(kInputWheelBack)) mask |= 2;
        if (TakeInputTrigger(kInputErase)) mask |= 4;
        if (mask != 0) CallHandlerInts(calls, GestureHandlers.wheel, {cursor.x, cursor.y, mask});
    }
    if (Current.aborted != 0) {
        // Previous is used because a new press may have overwritten the state and down point in
        // Current. Only a drag that an earlier step reported gets the aborted call.
        for (const int button : {kGestureLeft, kGestureRight})
            if (Previous.state[button] == 2)
                CallHandlerInts(calls, GestureHandlers.button[button][kGestureDragAborted],
                                {Previous.downX[button], Previous.downY[button]});
        Current = TGestureState{};
        Previous = TGestureState{};
    } else {
        const uint32_t now = NowMs();
        StepButton(calls, kGestureLeft, now);
        StepButton(calls, kGestureRight, now);
    }
    // Read after the buttons are stepped and after a possible reset, so the step that handles an
    // abort passes 0 for both.
    const int32_t left = Current.held[kGestureLeft];
    const int32_t right = Current.held[kGestureRight];
    if (Current.mouseX != Previous.mouseX || Current.mouseY != Previous.mouseY)
        CallHandlerInts(calls, GestureHandlers.move, {Current.mouseX, Current.mouseY, left, right});
    CallHandlerInts(calls, GestureHandlers.perFrame, {Current.mouseX, Current.mouseY, left, right});
    // Must stay last: the next step finds presses, drag starts and moves by comparing with this
    // copy.
    Previous = Current;
}

int32_t GestureMessageHandler(TWindowHandle window, uint32_t message, TWParam, TLParam lParam) {
    switch (message) {
        case platform::WM_LBUTTONDOWN: OnButtonDown(window, kGestureLeft, lParam); break;
        case platform::WM_RBUTTONDOWN: OnButtonDown(window, kGestureRight, lParam); break;
        case platform::WM_LBUTTONDBLCLK: OnDoubleClick(window, kGestureLeft, lParam); break;
        case platform::WM_RBUTTONDBLCLK: OnDoubleClick(window, kGestureRight, lParam); break;
        case platform::WM_LBUTTONUP: OnButtonUp(kGestureLeft); break;
        case platform::WM_RBUTTONUP: OnButtonUp(kGestureRight); break;
        case platform::WM_MBUTTONDOWN:
        // The middle button has no gesture handlers; its press only captures and clips the cursor
        // until the release.
        case platform::WM_MBUTTONDBLCLK: CaptureAndClip(window); break;
        case platform::WM_MBUTTONUP: ReleaseCaptureAndClip(); break;
        default: return 0;
    }
    // A button message may have put the window's own cursor back.
    RefreshHiddenCursor();
    return 0;
}

const TGestureState& GetGestureState() { return Current; }
