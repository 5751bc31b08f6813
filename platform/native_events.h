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

// A key going down (repeat: auto-repeat) or up, as a virtual-key code.
// With Alt held (or for F10) it becomes WM_SYSKEYDOWN/WM_SYSKEYUP.
void DeliverKey(TWindowHandle window, uint32_t virtualKey, bool down, bool repeat, uint32_t scanCode = 0);
// A character typed through text input that no key message carries (engine
// text bytes: one WM_CHAR per byte, lead byte first).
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
