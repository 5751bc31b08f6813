// Keyboard and mouse state queries and requests: asynchronous key state,
// CapsLock, synthesized key events, mouse capture, leave tracking, cursor.
#pragma once
#include <cstdint>

#include "platform/window_messages.h"

namespace platform {

// Negative (bit 15 set) while the key is held; bit 0 set when it was pressed
// since the last query. Mouse buttons answer as VK_LBUTTON, VK_RBUTTON, ...
int16_t GetAsyncKeyState(uint32_t virtualKey);
// Whether the key is held, without touching the "pressed since" bit.
bool IsKeyHeld(uint32_t virtualKey);
bool IsCapsLockToggled();
// Posts the key messages a real press or release would give, to the window
// that has the focus.
void SynthesizeKeyEvent(uint32_t virtualKey, bool down);

void SetCapture(TWindowHandle window);
void ReleaseCapture();
// One WM_MOUSELEAVE when the pointer next leaves the window.
void TrackMouseLeave(TWindowHandle window);

// Cursor position in screen coordinates.
bool GetCursorPos(int* x, int* y);
bool SetCursorPos(int x, int y);
void ShowCursor(bool show);

}  // namespace platform

namespace platform {

// Text input (the input method) for a window, on or off.
void SetTextInputEnabled(TWindowHandle window, bool on);

}  // namespace platform
