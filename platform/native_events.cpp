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

// Indexed by virtual-key code, mouse buttons included, so a code of 256 or more must be turned
// away before any access. No lock guards this or the state below: the Deliver calls and the
// queries have to run on one thread.
std::array<bool, 256> KeyHeld{};
// Set only when a key goes from up to down, so auto-repeat does not set it again. GetAsyncKeyState
// clears it.
std::array<bool, 256> KeyPressedSinceQuery{};
bool CapsLockToggled = false;
// While this is false, the next IsCapsLockToggled call asks the backend, and that answer replaces
// the toggle counted from key presses.
bool CapsLockKnown = false;
uint32_t ButtonsHeld = 0;  // MK_ flags of the mouse buttons
TWindowHandle CaptureWindow = kNoWindow;
TWindowHandle LeaveTrackingWindow = kNoWindow;
// Last known cursor position in screen coordinates, the fallback when the backend cannot report
// one.
int CursorX = 0;
int CursorY = 0;
bool CursorClipped = false;
TRect CursorClip;
TCursorShape CursorShape = kCursorArrow;

struct TDrop {
    std::vector<std::string> paths;  // engine text
    int x = 0;
    int y = 0;
};
// Keyed by the id that WM_DROPFILES carries in wParam. An entry lives until DragFinish or a reset.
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
    // Compares with the old held state, so it must come before the assignment below.
    if (down && !KeyHeld[key]) KeyPressedSinceQuery[key] = true;
    KeyHeld[key] = down;
}

// The generic modifier code also holds the sided one, and back.
void SetKeyWithSides(uint32_t key, bool down) {
    SetKey(key, down);
    switch (key) {
        // The left and right codes of each pair differ only in the lowest bit, so key ^ 1 is the
        // other side. Letting go of left Shift (0xA0) while right Shift (0xA1) is down therefore
        // keeps VK_SHIFT held.
        case VK_LSHIFT: case VK_RSHIFT: SetKey(VK_SHIFT, down || KeyHeld[key ^ 1]); break;
        case VK_LCONTROL: case VK_RCONTROL: SetKey(VK_CONTROL, down || KeyHeld[key ^ 1]); break;
        case VK_LMENU: case VK_RMENU: SetKey(VK_MENU, down || KeyHeld[key ^ 1]); break;
        default: break;
    }
}

// Key messages name a modifier by its generic code. Which side it was shows only in the scan code
// and its extended bit.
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
    // If the window cannot convert the point, the last known position stays.
    if (ClientToScreen(window, &screenX, &screenY)) {
        CursorX = screenX;
        CursorY = screenY;
    }
}

// Mouse messages go to the capturing window while there is one.
TWindowHandle MouseTarget(TWindowHandle window, int* x, int* y) {
    // A capturing window that has since been destroyed is passed over, and the mouse goes back to
    // the window that reported the event.
    if (CaptureWindow == kNoWindow || CaptureWindow == window || !IsWindow(CaptureWindow)) return window;
    ClientToScreen(window, x, y);
    ScreenToClient(CaptureWindow, x, y);
    return CaptureWindow;
}

// The scan code a US keyboard gives for a virtual-key code (0 when none).
uint32_t ScanCodeForVirtualKey(uint32_t virtualKey) {
    struct TScanRange {
        uint32_t firstKey;
        uint32_t lastKey;
        const uint8_t* codes;
    };
    // Rows of the main block in key order.
    static constexpr uint8_t kDigits[] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
    static constexpr uint8_t kLetters[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                           0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                           0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    static constexpr uint8_t kKeypad[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49,
                                          0x37, 0x4E, 0x00, 0x4A, 0x53};  // 0-9, * + separator - .
    static constexpr uint8_t kFunctionKeys[] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58,
                                                0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x76};
    // The index into a row is not checked, so each row needs one entry for every key from firstKey
    // to lastKey. 'C' is two past 'A' and takes the third letter entry, 0x2E.
    static constexpr TScanRange kRanges[] = {
        {'0', '9', kDigits},
        {'A', 'Z', kLetters},
        {VK_NUMPAD0, VK_DECIMAL, kKeypad},
        {VK_F1, VK_F24, kFunctionKeys},
    };
    for (const TScanRange& range : kRanges)
        if (virtualKey >= range.firstKey && virtualKey <= range.lastKey) return range.codes[virtualKey - range.firstKey];
    // Sets bit 8 above the one-byte code, so right Ctrl becomes 0x11D where left Ctrl is 0x1D.
    constexpr uint32_t kE = kScanExtended;
    switch (virtualKey) {
        case VK_ESCAPE: return 0x01;
        case VK_BACK: return 0x0E;
        case VK_TAB: return 0x0F;
        case VK_RETURN: return 0x1C;
        case VK_CONTROL: case VK_LCONTROL: return 0x1D;
        case VK_RCONTROL: return kE | 0x1D;
        case VK_SHIFT: case VK_LSHIFT: return 0x2A;
        case VK_RSHIFT: return 0x36;
        case VK_MENU: case VK_LMENU: return 0x38;
        case VK_RMENU: return kE | 0x38;
        case VK_SPACE: return 0x39;
        case VK_CAPITAL: return 0x3A;
        // NumLock and Pause share the low byte 0x45; only the extended bit tells them apart.
        case VK_NUMLOCK: return kE | 0x45;
        case VK_PAUSE: return 0x45;
        case VK_SCROLL: return 0x46;
        case VK_SNAPSHOT: return kE | 0x37;
        case VK_HOME: return kE | 0x47;
        case VK_UP: return kE | 0x48;
        case VK_PRIOR: return kE | 0x49;
        case VK_LEFT: return kE | 0x4B;
        case VK_CLEAR: return 0x4C;
        case VK_RIGHT: return kE | 0x4D;
        case VK_END: return kE | 0x4F;
        case VK_DOWN: return kE | 0x50;
        case VK_NEXT: return kE | 0x51;
        case VK_INSERT: return kE | 0x52;
        case VK_DELETE: return kE | 0x53;
        case VK_LWIN: return kE | 0x5B;
        case VK_RWIN: return kE | 0x5C;
        case VK_APPS: return kE | 0x5D;
        case VK_OEM_MINUS: return 0x0C;
        case VK_OEM_PLUS: return 0x0D;
        case VK_OEM_4: return 0x1A;
        case VK_OEM_6: return 0x1B;
        case VK_OEM_1: return 0x27;
        case VK_OEM_7: return 0x28;
        case VK_OEM_3: return 0x29;
        case VK_OEM_5: return 0x2B;
        case VK_OEM_COMMA: return 0x33;
        case VK_OEM_PERIOD: return 0x34;
        case VK_OEM_2: return 0x35;
        case VK_OEM_102: return 0x56;
        default: return 0;
    }
}

}  // namespace

// Key state changes at delivery, before the window reads the message, and the character is worked
// out now from the modifiers held now. It travels with the queued message until TranslateMessage
// turns it into a WM_CHAR or WM_SYSCHAR.
void DeliverKey(TWindowHandle window, uint32_t virtualKey, bool down, bool repeat, uint32_t scanCode, TKeyText text) {
    if (virtualKey == 0 || virtualKey >= 256) return;
    // Read before the state is updated; afterwards a first press would look like a repeat.
    const bool wasHeld = KeyHeld[virtualKey];
    SetKeyWithSides(virtualKey, down);
    // Only the first press toggles. Auto-repeat would otherwise flip the state for as long as the
    // key is down.
    if (virtualKey == VK_CAPITAL && down && !repeat) CapsLockToggled = !CapsLockToggled;
    const bool alt = KeyHeld[VK_MENU];
    const bool control = KeyHeld[VK_CONTROL];
    // Alt itself is a system key also on its release, when it is no longer
    // held; with Ctrl held (Ctrl+Alt, AltGr) nothing is.
    const bool system = !control && (alt || virtualKey == VK_F10 || GenericKey(virtualKey) == VK_MENU);
    const uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    if (scanCode == 0) scanCode = ScanCodeForVirtualKey(virtualKey);
    // lParam: repeat count, scan code and extended bit, context (Alt),
    // previous state, transition.
    uint32_t lParam = 1 | ((scanCode & 0x1FF) << 16);
    if (alt) lParam |= 1u << 29;
    // A release always reports the key as previously down. For 'A' (scan code 0x1E) without Alt,
    // the first press gives 0x001E0001, a repeat 0x401E0001 and the release 0xC01E0001.
    if (down ? (repeat || wasHeld) : true) lParam |= 1u << 30;
    if (!down) lParam |= 1u << 31;
    // Ctrl+Alt combinations give no character on a layout without AltGr
    // characters.
    uint32_t character = down && !(alt && control) ? CharacterForKey(virtualKey) : 0;
    // Printable text comes through DeliverText in this mode, so keeping it here would type it
    // twice. Enter or Ctrl+A (1) is below 0x20 and stays.
    if (text == kKeyTextControlOnly && character >= 0x20) character = 0;
    // The cast through int32_t carries bit 31 into the sign, so a release has a negative lParam
    // even where TLParam is wider than 32 bits. If the window no longer accepts posts the message
    // is dropped, but the key state above has still changed.
    PostInputMessage(window, message, GenericKey(virtualKey), static_cast<TLParam>(static_cast<int32_t>(lParam)), character);
}

void DeliverText(TWindowHandle window, const std::string& utf8) {
    const std::string engineText = FromUtf8(utf8);
    // The same rule as for keys: Alt alone makes system characters, while AltGr text, which holds
    // Ctrl as well, stays ordinary.
    const uint32_t message = KeyHeld[VK_MENU] && !KeyHeld[VK_CONTROL] ? WM_SYSCHAR : WM_CHAR;
    // The unsigned type keeps bytes from 0x80 up positive in wParam. A two-byte character becomes
    // two messages, each with a repeat count of 1 and no scan code.
    for (unsigned char byte : engineText) PostInputMessage(window, message, byte, 1);
}

void DeliverMouseMove(TWindowHandle window, int x, int y) {
    // Must run before MouseTarget, which may rewrite x and y for another window.
    NoteCursor(window, x, y);
    window = MouseTarget(window, &x, &y);
    PostInputMessage(window, WM_MOUSEMOVE, ModifierFlags(), MakeLParam(x, y));
}

void DeliverMouseButton(TWindowHandle window, TMouseButton button, bool down, int x, int y, bool doubleClick) {
    NoteCursor(window, x, y);
    const uint32_t flag = ButtonFlag(button);
    // Updated before ModifierFlags is read below, so a down message includes its own button and an
    // up message does not.
    if (down) ButtonsHeld |= flag;
    else ButtonsHeld &= ~flag;
    // In the order of the TMouseButton values, which index it directly.
    const uint32_t vk[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};
    SetKey(vk[button], down);
    window = MouseTarget(window, &x, &y);
    uint32_t message = 0;
    TWParam wParam = ModifierFlags();
    switch (button) {
        // A double click replaces the second down message; its release is an ordinary up.
        case kMouseLeft: message = down ? (doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP; break;
        case kMouseRight: message = down ? (doubleClick ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP; break;
        case kMouseMiddle: message = down ? (doubleClick ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP; break;
        case kMouseX1:
        case kMouseX2:
            message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
            // Both X buttons share one message, so the high word tells which it was: 1 or 2.
            wParam |= MakeWParam(0, button == kMouseX1 ? 1 : 2);
            break;
    }
    PostInputMessage(window, message, wParam, MakeLParam(x, y));
}

void DeliverWheel(TWindowHandle window, int notches, int x, int y) {
    if (notches == 0) return;
    // The wheel message carries screen coordinates.
    ClientToScreen(window, &x, &y);
    // The high word is the signed distance: two notches away from the user give 240, one towards
    // the user -120. The wheel does not follow the capture as the other mouse messages do.
    PostInputMessage(window, WM_MOUSEWHEEL, MakeWParam(static_cast<int>(ModifierFlags()), notches * WHEEL_DELTA),
                MakeLParam(x, y));
}

void DeliverMouseLeave(TWindowHandle window) {
    if (LeaveTrackingWindow != window) return;
    // One request gives one message; the window has to call TrackMouseLeave again for the next.
    // The message is posted, not queued as input, so the pump takes it ahead of mouse moves still
    // waiting.
    LeaveTrackingWindow = kNoWindow;
    PostMessage(window, WM_MOUSELEAVE, 0, 0);
}

void DeliverClose(TWindowHandle window) { PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

void DeliverFocus(TWindowHandle window, bool gained) {
    if (gained) {
        // Set before the messages are posted, so their handlers already find the new focus window.
        SetFocusWindow(window);
        PostMessage(window, WM_ACTIVATE, WA_ACTIVE, 0);
        PostMessage(window, WM_SETFOCUS, 0, 0);
    } else {
        // When focus moves between two windows the gain may be reported before the loss. A late
        // loss must not clear the focus the other window has just taken.
        if (GetFocusWindow() == window) SetFocusWindow(kNoWindow);
        PostMessage(window, WM_ACTIVATE, WA_INACTIVE, 0);
        PostMessage(window, WM_KILLFOCUS, 0, 0);
        // Keys released while another program has the focus are never seen.
        for (uint32_t key = 0; key < 256; ++key)
            if (key != VK_CAPITAL) KeyHeld[key] = false;
        // No up messages are posted for the keys and buttons forgotten here. KeyPressedSinceQuery
        // is kept, so a press made before the loss still shows once in GetAsyncKeyState.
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
    // Stored before posting, so the id is valid by the time the message can be read.
    OpenDrops[id] = std::move(drop);
    // If the window takes no posts, nobody will call DragFinish for this id, so the entry is
    // removed at once.
    if (!PostMessage(window, WM_DROPFILES, id, 0)) OpenDrops.erase(id);
}

// Nothing is posted here. The whole window is marked invalid, and PeekMessage hands out the paint
// once no queued message is left.
void DeliverExpose(TWindowHandle window) { InvalidateRect(window, nullptr); }

void DeliverResize(TWindowHandle window, int clientWidth, int clientHeight) {
    RecordNativeClientSize(window, clientWidth, clientHeight);
}

void DeliverMove(TWindowHandle window, int x, int y) { RecordNativePosition(window, x, y); }

void DeliverMinimized(TWindowHandle window, bool minimized) {
    const TNativeWindowState* state = FindWindowState(window);
    if (!state) return;
    // The event brings no size of its own, so a restore reports the last recorded client size and
    // a minimize reports 0.
    PostMessage(window, WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
                minimized ? 0 : MakeLParam(state->clientWidth, state->clientHeight));
    if (!minimized) InvalidateRect(window, nullptr);
}

void DeliverCapsLockToggle(bool on) {
    CapsLockToggled = on;
    CapsLockKnown = true;
}

// NextDrop goes on counting, so an id from before the reset finds nothing and cannot match a later
// drop. The stored cursor position stays too.
void ResetNativeInputState() {
    KeyHeld.fill(false);
    KeyPressedSinceQuery.fill(false);
    CapsLockToggled = false;
    CapsLockKnown = false;
    ButtonsHeld = 0;
    CaptureWindow = kNoWindow;
    LeaveTrackingWindow = kNoWindow;
    CursorClipped = false;
    CursorClip = TRect{};
    CursorShape = kCursorArrow;
    OpenDrops.clear();
}

// ---- queries ------------------------------------------------------------

int16_t GetAsyncKeyState(uint32_t virtualKey) {
    if (virtualKey >= 256) return 0;
    // 0x8000 is the sign bit, so the result is negative while the key is down. The first query
    // during a press gives 0x8001, the next 0x8000; a key tapped between two queries gives 1.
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
        // Set even when the backend cannot tell, so it is asked once and key presses keep the
        // toggle up to date from then on.
        CapsLockKnown = true;
    }
    return CapsLockToggled;
}

void SynthesizeKeyEvent(uint32_t virtualKey, bool down) {
    const TWindowHandle target = GetFocusWindow();
    if (target == kNoWindow) {
        // No window has the focus: only the key state changes.
        SetKeyWithSides(virtualKey, down);
        // DeliverKey does this itself on the other path.
        if (virtualKey == VK_CAPITAL && down) CapsLockToggled = !CapsLockToggled;
        return;
    }
    // A key already down counts as a repeat, so a second Caps Lock down without an up between does
    // not toggle again.
    DeliverKey(target, virtualKey, down, down && virtualKey < 256 && KeyHeld[virtualKey]);
}

void SetCapture(TWindowHandle window) {
    if (!IsWindow(window)) return;
    const TBackend& backend = GetBackend();
    // The window losing the capture is told, with the new holder in lParam. Capturing again for
    // the same window posts nothing.
    if (CaptureWindow != kNoWindow && CaptureWindow != window) PostMessage(CaptureWindow, WM_CAPTURECHANGED, 0, window);
    CaptureWindow = window;
    if (backend.setMouseCapture) backend.setMouseCapture(window, true);
}

void ReleaseCapture() {
    if (CaptureWindow == kNoWindow) return;
    const TBackend& backend = GetBackend();
    if (backend.setMouseCapture) backend.setMouseCapture(CaptureWindow, false);
    // Posted while CaptureWindow still names the old holder; lParam 0 means no window takes over.
    PostMessage(CaptureWindow, WM_CAPTURECHANGED, 0, 0);
    CaptureWindow = kNoWindow;
}

void TrackMouseLeave(TWindowHandle window) {
    // One window is tracked at a time, so a new request replaces the earlier one.
    if (IsWindow(window)) LeaveTrackingWindow = window;
}

bool GetCursorPos(int* x, int* y) {
    const TBackend& backend = GetBackend();
    int bx = 0, by = 0;
    // The backend's answer wins and refreshes the stored position.
    if (backend.getCursorPos && backend.getCursorPos(&bx, &by)) {
        CursorX = bx;
        CursorY = by;
    }
    *x = CursorX;
    *y = CursorY;
    return true;
}

bool SetCursorPos(int x, int y) {
    // Stored first, so the position changes even when the backend reports failure. A backend
    // without setCursorPos counts as success.
    CursorX = x;
    CursorY = y;
    const TBackend& backend = GetBackend();
    return !backend.setCursorPos || backend.setCursorPos(x, y);
}

void ShowCursor(bool show) {
    const TBackend& backend = GetBackend();
    if (backend.showCursor) backend.showCursor(show);
}

void ClipCursor(const TRect* screenRect) {
    CursorClipped = screenRect != nullptr;
    CursorClip = screenRect ? *screenRect : TRect{};
    const TBackend& backend = GetBackend();
    if (backend.clipCursor) backend.clipCursor(screenRect);
}

bool GetCursorClip(TRect* screenRect) {
    // Without a clip the caller's rectangle is left untouched, so the result has to be checked
    // before reading it.
    if (CursorClipped) *screenRect = CursorClip;
    return CursorClipped;
}

TCursorShape SetCursorShape(TCursorShape shape) {
    const TCursorShape previous = CursorShape;
    CursorShape = shape;
    const TBackend& backend = GetBackend();
    if (backend.setCursorShape) backend.setCursorShape(shape);
    return previous;
}

TCursorShape GetCursorShape() { return CursorShape; }

// ---- dropped files ------------------------------------------------------

uint32_t DragQueryFileCount(TWParam drop) {
    auto found = OpenDrops.find(drop);
    return found == OpenDrops.end() ? 0 : static_cast<uint32_t>(found->second.paths.size());
}

std::string DragQueryFile(TWParam drop, uint32_t index) {
    auto found = OpenDrops.find(drop);
    // An unknown or finished drop and an index past the end all give an empty string.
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

// The WM_DROPFILES handler must call this when done, or the paths stay in memory. RemoveQueuedFor
// does it for messages never read, and finishing an id twice does nothing.
void DragFinish(TWParam drop) { OpenDrops.erase(drop); }

}  // namespace platform

namespace platform {

void SetTextInputEnabled(TWindowHandle window, bool on) {
    const TBackend& backend = GetBackend();
    if (backend.setTextInput) backend.setTextInput(window, on);
}

}  // namespace platform
