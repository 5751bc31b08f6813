// What backends call when the device reports something: each call turns one
// native event into the window messages Windows would post for it, and keeps
// the key, button and cursor state the input queries answer from. Shared by
// every backend so that all of them produce the same messages.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window_messages.h"

namespace platform {

// Mouse buttons as backends number them.
enum TMouseButton { kMouseLeft = 0, kMouseRight = 1, kMouseMiddle = 2, kMouseX1 = 3, kMouseX2 = 4 };

// Scan codes as Windows puts them in bits 16-24 of a key message's lParam:
// the set-1 code in the low byte, kScanExtended for the keys of the extended
// set (the right-hand Ctrl and Alt, the arrows and the navigation block
// beside the keypad, the keypad's Enter and divide, NumLock, ...).
inline constexpr uint32_t kScanExtended = 0x100;

// Where a key down's character comes from.
enum TKeyText {
    // Translated from the key and the modifiers held (TranslateMessage).
    kKeyTextTranslated,
    // Only control characters (Backspace, Tab, Enter, Esc, Ctrl+letter) come
    // with the key; printable text arrives separately through DeliverText,
    // as the device's text input gives it for the keyboard's own layout.
    kKeyTextControlOnly,
};

// A key going down (repeat: auto-repeat) or up, as a virtual-key code, with
// its scan code (0: the one a US keyboard gives for that virtual key, for
// backends whose devices report none). With Alt held and
// Ctrl not held (or for F10) it becomes WM_SYSKEYDOWN/WM_SYSKEYUP; Ctrl+Alt
// (AltGr) keys are ordinary key messages, as on Windows.
void DeliverKey(TWindowHandle window, uint32_t virtualKey, bool down, bool repeat, uint32_t scanCode = 0,
                TKeyText text = kKeyTextTranslated);
// Text the device's text input produced (the keyboard's layout or the input
// method): one WM_CHAR per engine-text byte, lead byte first, queued with
// the device input so it stays behind the key that typed it (WM_SYSCHAR
// while Alt is held without Ctrl).
void DeliverText(TWindowHandle window, const std::string& utf8);
// Client coordinates.
void DeliverMouseMove(TWindowHandle window, int x, int y);
void DeliverMouseButton(TWindowHandle window, TMouseButton button, bool down, int x, int y, bool doubleClick);
// Wheel distance in notches (positive: away from the user).
void DeliverWheel(TWindowHandle window, int notches, int x, int y);
void DeliverMouseLeave(TWindowHandle window);
// The close box: WM_SYSCOMMAND SC_CLOSE, which the default procedure turns
// into WM_CLOSE.
void DeliverClose(TWindowHandle window);
void DeliverFocus(TWindowHandle window, bool gained);
void DeliverDrop(TWindowHandle window, const std::vector<std::string>& pathsUtf8, int x, int y);
// The native window needs repainting.
void DeliverExpose(TWindowHandle window);
// The user moved or resized the native window (client size, outer position).
void DeliverResize(TWindowHandle window, int clientWidth, int clientHeight);
void DeliverMove(TWindowHandle window, int x, int y);
void DeliverMinimized(TWindowHandle window, bool minimized);
void DeliverCapsLockToggle(bool on);

// Forgets every held key and button (after a backend switch).
void ResetNativeInputState();

}  // namespace platform
