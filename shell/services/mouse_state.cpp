// Mouse disable switch, logical mouse positions and the cursor's visibility.
#include "shell/services/mouse_state.h"

#include "platform/input_state.h"
#include "platform/window.h"
#include "shell/services/main_window.h"

namespace {

struct TMousePoint {
    int x = 0;
    int y = 0;
};

int MouseDisabled = 0;
TMousePoint LiveMouse;
TMousePoint FrameMouse;
TMousePoint RealMouse;
// The empty cursor stands in while hidden; the real one is remembered.
bool CursorHidden = false;

}  // namespace

void DisableMouse() { MouseDisabled = 1; }

void EnableMouse() { MouseDisabled = 0; }

// The system requests' "current request" is always 0 until they run their
// own requests, so the switch alone decides for now.
int IsMouseDisabled() { return MouseDisabled; }

void RecordMousePosition(int x, int y) {
    RealMouse = TMousePoint{x, y};
    LiveMouse = RealMouse;
}

void SnapshotMousePosition() { FrameMouse = LiveMouse; }

void GetFrameMousePosition(int* x, int* y) {
    *x = FrameMouse.x;
    *y = FrameMouse.y;
}

void GetLiveMousePosition(int* x, int* y) {
    *x = LiveMouse.x;
    *y = LiveMouse.y;
}

void GetRealMousePosition(int* x, int* y) {
    *x = RealMouse.x;
    *y = RealMouse.y;
}

void SetMousePosition(int x, int y) {
    const TMousePoint point = x == kRealMousePosition ? RealMouse : TMousePoint{x, y};
    LiveMouse = point;
    FrameMouse = point;
}

void MoveCursorTo(int x, int y) {
    SetMousePosition(x, y);
    int screenX = LiveMouse.x;
    int screenY = LiveMouse.y;
    // Without a main window there is no screen point to move to.
    if (platform::ClientToScreen(GetMainWindow(), &screenX, &screenY)) platform::SetCursorPos(screenX, screenY);
}

void HideMouseCursor() {
    if (CursorHidden) return;
    platform::ShowCursor(false);
    CursorHidden = true;
}

void ShowMouseCursor() {
    if (!CursorHidden) return;
    platform::ShowCursor(true);
    CursorHidden = false;
}

int IsCursorVisible() { return CursorHidden ? 0 : 1; }

void ResetMouseState() {
    MouseDisabled = 0;
    LiveMouse = FrameMouse = RealMouse = TMousePoint{};
    ShowMouseCursor();
}
