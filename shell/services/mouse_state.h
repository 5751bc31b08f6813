// The mouse side of the input layer that the scripts steer: the disable
// switch, the logical mouse position (live, frame and real copies, in window
// client coordinates) and the cursor shown or hidden.
#pragma once

// MouseDisabled: set by mouse_disable; while it is set (and no system
// request is current) the input slots read as nothing pressed.
void DisableMouse();
void EnableMouse();
// MouseDisabled, except 0 while a system request is current.
int IsMouseDisabled();

// The input handler's side: a mouse message seen while the pointer is
// active gives the real position and moves the live one.
void RecordMousePosition(int x, int y);
// Once per pass with the input slots: the live position becomes the frame
// position.
void SnapshotMousePosition();
void GetFrameMousePosition(int* x, int* y);
void GetLiveMousePosition(int* x, int* y);
void GetRealMousePosition(int* x, int* y);

// x = -10000 (kRealMousePosition): the live and frame positions go back to
// the real one. Otherwise both become the window point of page point (x, y);
// the display page is painted 1:1 into the client area, so the two agree.
inline constexpr int kRealMousePosition = -10000;
void SetMousePosition(int x, int y);
// SetMousePosition, then the system cursor is moved onto that point of the
// main window.
void MoveCursorTo(int x, int y);

// The cursor: hidden swaps in the empty cursor, shown puts the previous one
// back. 1 while it is shown.
void HideMouseCursor();
void ShowMouseCursor();
int IsCursorVisible();

// Every copy back to its start: enabled, positions 0, cursor shown
// (tests and the input reset).
void ResetMouseState();
