// Window-table access for the rest of platform/ (native events, backends,
// backend switching); not for code above platform/.
#pragma once
#include <vector>

#include "platform/backend.h"
#include "platform/window.h"

namespace platform {

// The native state of a window, or null when the id is not live.
const TNativeWindowState* FindWindowState(TWindowHandle window);
TClientPicture GetClientPicture(TWindowHandle window);
std::vector<TWindowHandle> ListWindows();
// The window that gets keyboard messages (the last focused or created one).
TWindowHandle GetFocusWindow();
void SetFocusWindow(TWindowHandle window);
// Geometry changes the user made on the native window: recorded without
// calling back into the backend; WM_SIZE/WM_MOVE are posted by the caller.
void RecordNativeClientSize(TWindowHandle window, int clientWidth, int clientHeight);
void RecordNativePosition(TWindowHandle window, int x, int y);
// Posts a device-input message (a key message carrying the character it
// translates to, or a mouse message).
bool PostInputMessage(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam,
                      uint32_t character = 0);
// The character a key down gives with the current shift, control and
// CapsLock state (0 = none).
uint32_t CharacterForKey(uint32_t virtualKey);

// Destroys every window without messages and empties the queue and timers.
void ResetWindowTable();

}  // namespace platform
