// Mouse disable switch, the pointer's mode and leave tracking, the logical
// mouse positions, the window-to-page mapping and the cursor's visibility.
#include "shell/services/mouse_state.h"

#include "platform/input_state.h"
#include "platform/window.h"
#include "shell/services/main_window.h"

namespace {

struct TMousePoint {
    int x = 0;
    int y = 0;
    bool operator==(const TMousePoint&) const = default;
};

int MouseDisabled = 0;
// 1 while the mouse leads the pointer, 0 after the keyboard took it over; the frame copy follows
// at the next snapshot.
int LiveMouseActive = 1;
int FrameMouseActive = 1;
// Set only when a real move takes the pointer back from the keyboard, so it starts at 0 although
// the mouse is active.
int MouseTracking = 0;
// The stored points are in window coordinates; page coordinates are worked out when asked for.
TMousePoint LiveMouse;
TMousePoint FrameMouse;
// The last position recorded from the mouse. SetMousePosition leaves it alone, so a script's move
// can be undone with kRealMousePosition.
TMousePoint RealMouse;
// Follows every tracked point, even in keyboard mode, when RealMouse stands still.
TMousePoint LastRawMouse;
// The empty cursor stands in while hidden; the real one is remembered.
bool CursorHidden = false;
platform::TCursorShape CursorBeforeHiding = platform::kCursorArrow;

int NoSystemRequest() { return 0; }
// Never null, since the setter puts NoSystemRequest in place of a null query; IsMouseDisabled
// relies on that.
TSystemRequestQuery CurrentSystemRequest = NoSystemRequest;

int InClientArea(int x, int y) {
    platform::TRect client;
    if (!platform::GetClientRect(GetMainWindow(), &client)) return 0;
    // The right and bottom edges count as inside: with client.right at 800, x = 800 is accepted
    // and 801 is not.
    return x >= 0 && y >= 0 && x <= client.right && y <= client.bottom ? 1 : 0;
}
int SameCoordinate(int value) { return value; }

constexpr TViewMapping kOneToOneView = {
    .isWindowPointInView = InClientArea,
    .windowToPageX = SameCoordinate,
    .windowToPageY = SameCoordinate,
    .pageToWindowX = SameCoordinate,
    .pageToWindowY = SameCoordinate,
};
TViewMapping ViewMapping = kOneToOneView;

}  // namespace

void DisableMouse() { MouseDisabled = 1; }

void EnableMouse() { MouseDisabled = 0; }

int IsMouseDisabled() { return CurrentSystemRequest() != 0 ? 0 : MouseDisabled; }

void SetSystemRequestQuery(TSystemRequestQuery query) { CurrentSystemRequest = query ? query : NoSystemRequest; }

// Each function is replaced on its own, so a mapping may leave some null and the callers can still
// use all five without a test.
void SetViewMapping(const TViewMapping& mapping) {
    ViewMapping.isWindowPointInView = mapping.isWindowPointInView ? mapping.isWindowPointInView : InClientArea;
    ViewMapping.windowToPageX = mapping.windowToPageX ? mapping.windowToPageX : SameCoordinate;
    ViewMapping.windowToPageY = mapping.windowToPageY ? mapping.windowToPageY : SameCoordinate;
    ViewMapping.pageToWindowX = mapping.pageToWindowX ? mapping.pageToWindowX : SameCoordinate;
    ViewMapping.pageToWindowY = mapping.pageToWindowY ? mapping.pageToWindowY : SameCoordinate;
}

int IsWindowPointInView(int x, int y) { return ViewMapping.isWindowPointInView(x, y); }

int MapWindowToPageX(int x) { return ViewMapping.windowToPageX(x); }

int MapWindowToPageY(int y) { return ViewMapping.windowToPageY(y); }

int MapPageToWindowX(int x) { return ViewMapping.pageToWindowX(x); }

int MapPageToWindowY(int y) { return ViewMapping.pageToWindowY(y); }

void TrackMousePoint(int x, int y) {
    const TMousePoint point{x, y};
    // A mouse message at the point the keyboard left the pointer at is no
    // movement; only a real move hands the pointer back to the mouse.
    if (LiveMouseActive == 0 && !(point == LastRawMouse)) {
        LiveMouseActive = 1;
        MouseTracking = 1;
    }
    LastRawMouse = point;
    // In keyboard mode the position is not recorded. If the last raw point was (100, 50), another
    // message there changes nothing, while one at (101, 50) wakes the mouse and is recorded at
    // once.
    if (LiveMouseActive != 0) RecordMousePosition(x, y);
}

// Changes only the live mode, so IsMouseActive keeps its answer until the next snapshot.
void EnterKeyboardMode() { LiveMouseActive = 0; }

int IsMouseTracking() { return MouseTracking; }

void EndMouseTracking() { MouseTracking = 0; }

void RecordMousePosition(int x, int y) {
    RealMouse = TMousePoint{x, y};
    LiveMouse = RealMouse;
}

void SnapshotMousePosition() { FrameMouse = LiveMouse; }

void SnapshotMouseActive() { FrameMouseActive = LiveMouseActive; }

void GetFrameMousePosition(int* x, int* y) {
    *x = FrameMouse.x;
    *y = FrameMouse.y;
}

void GetLiveMousePosition(int* x, int* y) {
    *x = LiveMouse.x;
    *y = LiveMouse.y;
}

int IsMouseActive() { return FrameMouseActive; }

void SetMouseActive(int active) {
    // Both copies are set so that the change shows within the current pass.
    LiveMouseActive = active;
    FrameMouseActive = active;
}

// Mapped on each call, so a new view mapping applies to the frame position already taken.
int GetMouseX() { return ViewMapping.windowToPageX(FrameMouse.x); }

int GetMouseY() { return ViewMapping.windowToPageY(FrameMouse.y); }

void SetMousePosition(int x, int y) {
    // When x is kRealMousePosition, y is ignored and no mapping is done, because RealMouse is
    // already in window coordinates.
    const TMousePoint point = x == kRealMousePosition
                                  ? RealMouse
                                  : TMousePoint{ViewMapping.pageToWindowX(x), ViewMapping.pageToWindowY(y)};
    // Writing both copies lets queries in this pass see the new point and keeps the next snapshot
    // from bringing the old one back.
    LiveMouse = point;
    FrameMouse = point;
}

void MoveCursorTo(int x, int y) {
    SetMousePosition(x, y);
    // Taken from LiveMouse and not from x and y, since SetMousePosition has already mapped the
    // page point or put in the real one.
    int screenX = LiveMouse.x;
    int screenY = LiveMouse.y;
    // Without a main window there is no screen point to move to.
    if (platform::ClientToScreen(GetMainWindow(), &screenX, &screenY)) platform::SetCursorPos(screenX, screenY);
}

void HideMouseCursor() {
    // A second hide would remember the empty cursor as the one to restore, and the pointer would
    // stay invisible.
    if (CursorHidden) return;
    CursorBeforeHiding = platform::SetCursorShape(platform::kCursorEmpty);
    CursorHidden = true;
}

void ShowMouseCursor() {
    if (!CursorHidden) return;
    platform::SetCursorShape(CursorBeforeHiding);
    CursorHidden = false;
}

int IsCursorVisible() { return CursorHidden ? 0 : 1; }

void RefreshHiddenCursor() {
    // Sets the empty shape again without touching the remembered one, so showing the cursor later
    // still restores the right shape.
    if (CursorHidden) platform::SetCursorShape(platform::kCursorEmpty);
}

void ResetMouseState() {
    MouseDisabled = 0;
    LiveMouseActive = FrameMouseActive = 1;
    MouseTracking = 0;
    LiveMouse = FrameMouse = RealMouse = LastRawMouse = TMousePoint{};
    // Goes through the normal path so that a hidden cursor gets its remembered shape back, not
    // just a cleared flag.
    ShowMouseCursor();
}
