// Gesture mode: raw gestures of the left and right buttons (press, click,
// double click, drag start, move and end, drag aborted) reported to script
// handlers, one step per do_mouse_capture call. The buttons are followed by
// a handler in the main window's chain from mouse_capture_init to
// mouse_capture_end; the state is module-wide, for one thread at a time.
#pragma once
#include <cstdint>

#include "shell/services/main_window.h"

struct THandlerCalls;

enum TGestureButton : int {
    kGestureLeft = 0,
    kGestureRight = 1,
};

// A button's handlers, numbered as the arguments of set_mouse_capture_left
// and set_mouse_capture_right (index = number - 1).
enum TGestureHandler : int {
    kGesturePress = 0,
    kGestureClick = 1,
    kGestureDoubleClick = 2,
    kGestureDragStart = 3,
    kGestureDragMove = 4,
    kGestureDragEnd = 5,
    kGestureDragAborted = 6,
    kGestureHandlerCount = 7,
};

// A press becomes a drag (held) or a click (released) once the pointer is
// more than this far from where it went down, or this long after it.
inline constexpr int kGestureClickDistance = 8;
inline constexpr uint32_t kGestureClickTimeMs = 250;

// Real milliseconds, 0 = none; positions in display-page coordinates.
struct TGestureState {
    int32_t mouseX;
    int32_t mouseY;
    int32_t held[2];
    int32_t downX[2];
    int32_t downY[2];
    uint32_t downTime[2];
    uint32_t pressTime[2];
    uint32_t clickPendingTime[2];
    uint32_t doubleClickTime[2];
    uint32_t dragEndTime[2];
    int32_t state[2];  // 0 idle, 1 double click, 2 dragging
    int32_t aborted;
};

// mouse_capture_init: the per-frame, move and wheel handlers; both state
// copies cleared, the current position the frame mouse and the previous one
// 999 less on both axes (so the first step reports a move); the chain
// handler added.
void StartGestureMode(uint32_t perFrame, uint32_t move, uint32_t wheel);
// mouse_capture_end: the chain handler removed, capture and clip released.
void EndGestureMode();
void SetGestureButtonHandlers(TGestureButton button, const uint32_t (&handlers)[kGestureHandlerCount]);
// One do_mouse_capture step.
void RunGestureStep(THandlerCalls* calls);

// The chain handler; 0 for every message, so the input layer sees it too.
int32_t GestureMessageHandler(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam);

// The state the chain handler builds up for the next step (tests).
const TGestureState& GetGestureState();
