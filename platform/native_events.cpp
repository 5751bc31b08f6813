// Native device events to window messages, and the key, button and cursor
// state behind the input queries. Backends call the Deliver functions; the
// messages they post are the ones a Windows window would receive.
#include "platform/native_events.h"

#include <array>
#include <map>

#include "platform/backend.h"
#include "platform/file_drop.h"
#include "platform/input_state.h"
#include "platform/text_codec.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace platform {
namespace {

std::array<bool, 256> KeyHeld{};
std::array<bool, 256> KeyPressedSinceQuery{};
bool CapsLockToggled = false;
bool CapsLockKnown = false;
uint32_t ButtonsHeld = 0;  // MK_ flags of the mouse buttons
TWindowHandle CaptureWindow = kNoWindow;
TWindowHandle LeaveTrackingWindow = kNoWindow;
int CursorX = 0;
int CursorY = 0;

struct TDrop {
    std::vector<std::string> paths;  // engine text
    int x = 0;
    int y = 0;
};
std::map<TWParam, TDrop> OpenDrops;
TWParam NextDrop = 1;

uint32_t ModifierFlags() {
    uint32_t flags = ButtonsHeld;
    if (KeyHeld[VK_SHIFT]) flags |= MK_SHIFT;
    if (KeyHeld[VK_CONTROL]) flags |= MK_CONTROL;
    return flags;
}

void SetKey(uint32_t key, bool down) {
    if (key >= 256) return;
    if (down && !KeyHeld[key]) KeyPressedSinceQuery[key] = true;
    KeyHeld[key] = down;
}

// The generic modifier code also holds the sided one, and back.
void SetKeyWithSides(uint32_t key, bool down) {
    SetKey(key, down);
    switch (key) {
        case VK_LSHIFT: case VK_RSHIFT: SetKey(VK_SHIFT, down || KeyHeld[key ^ 1]); break;
        case VK_LCONTROL: case VK_RCONTROL: SetKey(VK_CONTROL, down || KeyHeld[key ^ 1]); break;
        case VK_LMENU: case VK_RMENU: SetKey(VK_MENU, down || KeyHeld[key ^ 1]); break;
        default: break;
    }
}

uint32_t GenericKey(uint32_t key) {
    switch (key) {
        case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
        case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
        case VK_LMENU: case VK_RMENU: return VK_MENU;
        default: return key;
    }
}

uint32_t ButtonFlag(TMouseButton button) {
    switch (button) {
        case kMouseLeft: return MK_LBUTTON;
        case kMouseRight: return MK_RBUTTON;
        case kMouseMiddle: return MK_MBUTTON;
        case kMouseX1: return MK_XBUTTON1;
        case kMouseX2: return MK_XBUTTON2;
    }
    return 0;
}

void NoteCursor(TWindowHandle window, int x, int y) {
    int screenX = x, screenY = y;
    if (ClientToScreen(window, &screenX, &screenY)) {
        CursorX = screenX;
        CursorY = screenY;
    }
}

// Mouse messages go to the capturing window while there is one.
TWindowHandle MouseTarget(TWindowHandle window, int* x, int* y) {
    if (CaptureWindow == kNoWindow || CaptureWindow == window || !IsWindow(CaptureWindow)) return window;
    ClientToScreen(window, x, y);
    ScreenToClient(CaptureWindow, x, y);
    return CaptureWindow;
}

}  // namespace

void DeliverKey(TWindowHandle window, uint32_t virtualKey, bool down, bool repeat, uint32_t scanCode) {
    if (virtualKey == 0 || virtualKey >= 256) return;
    const bool wasHeld = KeyHeld[virtualKey];
    SetKeyWithSides(virtualKey, down);
    if (virtualKey == VK_CAPITAL && down && !repeat) CapsLockToggled = !CapsLockToggled;
    const bool alt = KeyHeld[VK_MENU];
    // Alt itself is a system key also on its release, when it is no longer held.
    const bool system = alt || virtualKey == VK_F1 + 9 || GenericKey(virtualKey) == VK_MENU;
    const uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // lParam: repeat count, scan code, context (Alt), previous state, transition.
    uint32_t lParam = 1 | ((scanCode & 0xFF) << 16);
    if (alt) lParam |= 1u << 29;
    if (down ? (repeat || wasHeld) : true) lParam |= 1u << 30;
    if (!down) lParam |= 1u << 31;
    const uint32_t character = down ? CharacterForKey(virtualKey) : 0;
    PostInputMessage(window, message, GenericKey(virtualKey), static_cast<TLParam>(static_cast<int32_t>(lParam)), character);
}

void DeliverText(TWindowHandle window, const std::string& utf8) {
    const std::string engineText = FromUtf8(utf8);
    for (unsigned char byte : engineText) PostMessage(window, WM_CHAR, byte, 1);
}

void DeliverMouseMove(TWindowHandle window, int x, int y) {
    NoteCursor(window, x, y);
    window = MouseTarget(window, &x, &y);
    PostInputMessage(window, WM_MOUSEMOVE, ModifierFlags(), MakeLParam(x, y));
}

void DeliverMouseButton(TWindowHandle window, TMouseButton button, bool down, int x, int y, bool doubleClick) {
    NoteCursor(window, x, y);
    const uint32_t flag = ButtonFlag(button);
    if (down) ButtonsHeld |= flag;
    else ButtonsHeld &= ~flag;
    const uint32_t vk[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};
    SetKey(vk[button], down);
    window = MouseTarget(window, &x, &y);
    uint32_t message = 0;
    TWParam wParam = ModifierFlags();
    switch (button) {
        case kMouseLeft: message = down ? (doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP; break;
        case kMouseRight: message = down ? (doubleClick ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP; break;
        case kMouseMiddle: message = down ? (doubleClick ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP; break;
        case kMouseX1:
        case kMouseX2:
            message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
            wParam |= MakeWParam(0, button == kMouseX1 ? 1 : 2);
            break;
    }
    PostInputMessage(window, message, wParam, MakeLParam(x, y));
}

void DeliverWheel(TWindowHandle window, int notches, int x, int y) {
    if (notches == 0) return;
    // The wheel message carries screen coordinates.
    ClientToScreen(window, &x, &y);
    PostInputMessage(window, WM_MOUSEWHEEL, MakeWParam(static_cast<int>(ModifierFlags()), notches * WHEEL_DELTA),
                MakeLParam(x, y));
}

void DeliverMouseLeave(TWindowHandle window) {
    if (LeaveTrackingWindow != window) return;
    LeaveTrackingWindow = kNoWindow;
    PostMessage(window, WM_MOUSELEAVE, 0, 0);
}

void DeliverClose(TWindowHandle window) { PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

void DeliverFocus(TWindowHandle window, bool gained) {
    if (gained) {
        SetFocusWindow(window);
        PostMessage(window, WM_ACTIVATE, WA_ACTIVE, 0);
        PostMessage(window, WM_SETFOCUS, 0, 0);
    } else {
        if (GetFocusWindow() == window) SetFocusWindow(kNoWindow);
        PostMessage(window, WM_ACTIVATE, WA_INACTIVE, 0);
        PostMessage(window, WM_KILLFOCUS, 0, 0);
        // Keys released while another program has the focus are never seen.
        for (uint32_t key = 0; key < 256; ++key)
            if (key != VK_CAPITAL) KeyHeld[key] = false;
        ButtonsHeld = 0;
    }
}

void DeliverDrop(TWindowHandle window, const std::vector<std::string>& pathsUtf8, int x, int y) {
    if (pathsUtf8.empty()) return;
    TDrop drop;
    for (const std::string& path : pathsUtf8) drop.paths.push_back(FromUtf8(path));
    drop.x = x;
    drop.y = y;
    const TWParam id = NextDrop++;
    OpenDrops[id] = std::move(drop);
    if (!PostMessage(window, WM_DROPFILES, id, 0)) OpenDrops.erase(id);
}

void DeliverExpose(TWindowHandle window) { InvalidateRect(window, nullptr); }

void DeliverResize(TWindowHandle window, int clientWidth, int clientHeight) {
    RecordNativeClientSize(window, clientWidth, clientHeight);
}

void DeliverMove(TWindowHandle window, int x, int y) { RecordNativePosition(window, x, y); }

void DeliverMinimized(TWindowHandle window, bool minimized) {
    const TNativeWindowState* state = FindWindowState(window);
    if (!state) return;
    PostMessage(window, WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
                minimized ? 0 : MakeLParam(state->clientWidth, state->clientHeight));
    if (!minimized) InvalidateRect(window, nullptr);
}

void DeliverCapsLockToggle(bool on) {
    CapsLockToggled = on;
    CapsLockKnown = true;
}

void ResetNativeInputState() {
    KeyHeld.fill(false);
    KeyPressedSinceQuery.fill(false);
    CapsLockToggled = false;
    CapsLockKnown = false;
    ButtonsHeld = 0;
    CaptureWindow = kNoWindow;
    LeaveTrackingWindow = kNoWindow;
    OpenDrops.clear();
}

// ---- queries ------------------------------------------------------------

int16_t GetAsyncKeyState(uint32_t virtualKey) {
    if (virtualKey >= 256) return 0;
    int16_t state = KeyHeld[virtualKey] ? static_cast<int16_t>(0x8000) : 0;
    if (KeyPressedSinceQuery[virtualKey]) state |= 1;
    KeyPressedSinceQuery[virtualKey] = false;
    return state;
}

bool IsKeyHeld(uint32_t virtualKey) { return virtualKey < 256 && KeyHeld[virtualKey]; }

bool IsCapsLockToggled() {
    if (!CapsLockKnown) {
        const TBackend& backend = GetBackend();
        if (backend.getCapsLockToggle) CapsLockToggled = backend.getCapsLockToggle();
        CapsLockKnown = true;
    }
    return CapsLockToggled;
}

void SynthesizeKeyEvent(uint32_t virtualKey, bool down) {
    const TWindowHandle target = GetFocusWindow();
    if (target == kNoWindow) {
        // No window has the focus: only the key state changes.
        SetKeyWithSides(virtualKey, down);
        if (virtualKey == VK_CAPITAL && down) CapsLockToggled = !CapsLockToggled;
        return;
    }
    DeliverKey(target, virtualKey, down, down && virtualKey < 256 && KeyHeld[virtualKey]);
}

void SetCapture(TWindowHandle window) {
    if (!IsWindow(window)) return;
    const TBackend& backend = GetBackend();
    if (CaptureWindow != kNoWindow && CaptureWindow != window) PostMessage(CaptureWindow, WM_CAPTURECHANGED, 0, window);
    CaptureWindow = window;
    if (backend.setMouseCapture) backend.setMouseCapture(window, true);
}

void ReleaseCapture() {
    if (CaptureWindow == kNoWindow) return;
    const TBackend& backend = GetBackend();
    if (backend.setMouseCapture) backend.setMouseCapture(CaptureWindow, false);
    PostMessage(CaptureWindow, WM_CAPTURECHANGED, 0, 0);
    CaptureWindow = kNoWindow;
}

void TrackMouseLeave(TWindowHandle window) {
    if (IsWindow(window)) LeaveTrackingWindow = window;
}

bool GetCursorPos(int* x, int* y) {
    const TBackend& backend = GetBackend();
    int bx = 0, by = 0;
    if (backend.getCursorPos && backend.getCursorPos(&bx, &by)) {
        CursorX = bx;
        CursorY = by;
    }
    *x = CursorX;
    *y = CursorY;
    return true;
}

bool SetCursorPos(int x, int y) {
    CursorX = x;
    CursorY = y;
    const TBackend& backend = GetBackend();
    return !backend.setCursorPos || backend.setCursorPos(x, y);
}

void ShowCursor(bool show) {
    const TBackend& backend = GetBackend();
    if (backend.showCursor) backend.showCursor(show);
}

// ---- dropped files ------------------------------------------------------

uint32_t DragQueryFileCount(TWParam drop) {
    auto found = OpenDrops.find(drop);
    return found == OpenDrops.end() ? 0 : static_cast<uint32_t>(found->second.paths.size());
}

std::string DragQueryFile(TWParam drop, uint32_t index) {
    auto found = OpenDrops.find(drop);
    if (found == OpenDrops.end() || index >= found->second.paths.size()) return std::string();
    return found->second.paths[index];
}

bool DragQueryPoint(TWParam drop, int* x, int* y) {
    auto found = OpenDrops.find(drop);
    if (found == OpenDrops.end()) return false;
    *x = found->second.x;
    *y = found->second.y;
    return true;
}

void DragFinish(TWParam drop) { OpenDrops.erase(drop); }

}  // namespace platform

namespace platform {

void SetTextInputEnabled(TWindowHandle window, bool on) {
    const TBackend& backend = GetBackend();
    if (backend.setTextInput) backend.setTextInput(window, on);
}

}  // namespace platform
