// The mouse side of the input layer: the disable switch, whether the
// pointer is driven by the mouse or the keyboard, the leave tracking, the
// logical mouse position (live, frame and real copies, in window client
// coordinates), the mapping between the window and the display page, and
// the cursor shown or hidden.
#pragma once

// MouseDisabled: set by mouse_disable; while it is set (and no system
// request is current) the input slots read as nothing pressed.
void DisableMouse();
void EnableMouse();
// MouseDisabled, except 0 while a system request is current.
int IsMouseDisabled();
// The system request being carried out (0 none), as the system requests
// report it; until they install their query none is current.
using TSystemRequestQuery = int (*)();
void SetSystemRequestQuery(TSystemRequestQuery query);

// How window client points map to the display page and whether they lie in
// its view. The display installs its own; until then the page is shown 1:1
// in the main window's client area, which is the view (its right and bottom
// edges included).
struct TViewMapping {
    int (*isWindowPointInView)(int x, int y);
    int (*windowToPageX)(int x);
    int (*windowToPageY)(int y);
    int (*pageToWindowX)(int x);
    int (*pageToWindowY)(int y);
};
// An empty slot keeps the 1:1 answer (an empty record puts it all back).
void SetViewMapping(const TViewMapping& mapping);
int IsWindowPointInView(int x, int y);
// The installed mapping between window client points and page points.
int MapWindowToPageX(int x);
int MapWindowToPageY(int y);
int MapPageToWindowX(int x);
int MapPageToWindowY(int y);

// The input handler's side. A point in the view: when the pointer was in
// keyboard mode and the point differs from the last one seen, it returns to
// mouse mode and the leave tracking starts; while in mouse mode the point
// becomes the live and real position.
void TrackMousePoint(int x, int y);
// A key outside the switch-free ones puts the pointer in keyboard mode.
void EnterKeyboardMode();
// Whether the window asks for a leave notice; cleared when the mouse left.
int IsMouseTracking();
void EndMouseTracking();
// The live and real position become the point (the pointer is the mouse's).
void RecordMousePosition(int x, int y);
// Once per pass with the input slots (only while input is enabled).
void SnapshotMousePosition();
// Once per pass in every case: the frame copy of the pointer's mode.
void SnapshotMouseActive();
void GetFrameMousePosition(int* x, int* y);
void GetLiveMousePosition(int* x, int* y);

// The frame copy of the pointer's mode: 1 mouse, 0 keyboard.
int IsMouseActive();
// Sets the live and frame copies.
void SetMouseActive(int active);

// The frame position in display-page coordinates.
int GetMouseX();
int GetMouseY();
// x = -10000 (kRealMousePosition): the live and frame positions go back to
// the real one. Otherwise both become the window point of page point (x, y).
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
// While hidden, the empty cursor is set again (after mouse messages that
// may have put another one up).
void RefreshHiddenCursor();

// Every copy back to its start: enabled, mouse mode, not tracking,
// positions 0, cursor shown (tests). The installed query and view mapping
// stay.
void ResetMouseState();
