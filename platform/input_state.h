// Keyboard and mouse state queries and requests: asynchronous key state,
// CapsLock, synthesized key events, mouse capture, leave tracking, cursor
// position, clip rectangle and shape.
#pragma once
#include <cstdint>

#include "platform/window.h"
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

// Confines the cursor to a rectangle of the screen (right and bottom edges
// excluded); null lets it move freely again.
void ClipCursor(const TRect* screenRect);
// The rectangle the cursor is confined to; false while it is free.
bool GetCursorClip(TRect* screenRect);

// The cursor's shape over the program's windows: the standard arrow, or the
// empty cursor that hides it.
enum TCursorShape : int32_t {
    kCursorArrow = 0,
    kCursorEmpty = 1,
};
// Sets the shape and returns the one it replaces.
TCursorShape SetCursorShape(TCursorShape shape);
TCursorShape GetCursorShape();

}  // namespace platform

namespace platform {

// Text input (the input method) for a window, on or off.
void SetTextInputEnabled(TWindowHandle window, bool on);

}  // namespace platform
