// Window-table access for the rest of platform/ (native events, backends,
// backend switching); not for code above platform/.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/window.h"

namespace platform {

// A window's record, shared by the window table, the message queue, the
// timers and painting.
struct TTimer {
    uintptr_t id = 0;
    uint32_t elapseMs = 1;
    uint32_t dueAt = 0;
};

struct TWindowRecord {
    TNativeWindowState state;
    TWindowProc proc = nullptr;
    std::string caption;  // engine text
    TWindowHandle owner = kNoWindow;
    bool invalid = false;
    TRect update;
    uint32_t validations = 0;  // BeginPaint and ValidateRect calls
    std::vector<TTimer> timers;
    std::vector<uint32_t> picture;  // clientWidth x clientHeight, b | g << 8 | r << 16
    TRect windowedRect;             // outer rectangle before full screen
    bool destroying = false;
};

// The record of a live window, or null; every live record by handle.
TWindowRecord* FindWindowRecord(TWindowHandle window);
std::map<TWindowHandle, std::unique_ptr<TWindowRecord>>& WindowRecords();

bool IsEmptyRect(const TRect& r);
TRect IntersectRects(const TRect& a, const TRect& b);
TRect ClientBounds(const TWindowRecord& record);

// The queue's side of the window table: a new window may be posted to; a
// destroyed one loses its queued messages (and the drops they carry).
void AllowPosting(TWindowHandle window);
void RemoveQueuedFor(TWindowHandle window);
void ResetMessageQueue();
// The next WM_PAINT (a shown window with an update region) and the next due
// WM_TIMER, as PeekMessage makes them when the queue is empty.
bool TakePaint(TMessage* out);
bool TakeTimer(TMessage* out, bool remove);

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
