// The window table, the message queue, timers, invalidation and the client
// pictures that painting draws into; shared by every backend.
#include "platform/window.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/backend.h"
#include "platform/file_drop.h"
#include "platform/input_state.h"
#include "platform/text_codec.h"
#include "platform/time.h"
#include "platform/virtual_keys.h"
#include "platform/window_internal.h"

namespace platform {
namespace {

// Keeps one record per window and turns posted messages, device input, damaged areas and due
// timers into a single stream that PeekMessage hands out and DispatchMessage delivers to the
// window's procedure. Geometry changes meet in SetClientGeometry, which keeps the picture the same
// size as the client area, tells the backend and sends the move and size messages. Painting draws
// into that picture, and EndPaint passes it to the backend. The queue, the quit state and the set
// of postable ids are shared between threads under queueLock; the window table has no lock.
// Backend hooks may be absent, so each is tested before it is called.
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
    // While this is false, `update` holds nothing of use: InvalidateRect replaces it on the first
    // damage and only merges into it afterwards.
    bool invalid = false;
    TRect update;
    // Lets DispatchMessage tell whether a paint handler validated anything, even if the handler
    // invalidated the window again before it returned.
    uint32_t validations = 0;  // BeginPaint and ValidateRect calls
    std::vector<TTimer> timers;
    // Rows are addressed as y * clientWidth + x, so the vector and the client size must change
    // together, as they do in SetClientGeometry.
    std::vector<uint32_t> picture;  // clientWidth x clientHeight, b | g << 8 | r << 16
    TRect windowedRect;             // outer rectangle before full screen
    // Set once, at the start of DestroyWindow. It stops a second destruction from inside a
    // handler, and keeps the dying window from being painted or given the focus.
    bool destroying = false;
};

// Records are held by pointer in a map, so a TWindowRecord* stays valid while other windows come
// and go. Iteration follows the handle numbers and therefore the order of creation, which decides
// who is painted first and who inherits the focus. Other threads must not read it; they check
// `postable` instead.
std::map<TWindowHandle, std::unique_ptr<TWindowRecord>> windows;
// Only counts up, and ResetWindowTable leaves it alone, so an old handle does not come to mean a
// newer window.
TWindowHandle nextHandle = 1;
TWindowHandle focusWindow = kNoWindow;
// The mode a window switched the screen to; width 0 while the desktop's own.
TDisplayMode activeMode;

// Never destroyed: the signal thread may still post while the process
// runs its exit routines.
std::mutex& queueLock = *new std::mutex;
std::deque<TMessage>& queue = *new std::deque<TMessage>;
// Live window ids for posting from other threads (guarded by queueLock).
std::set<TWindowHandle>& postable = *new std::set<TWindowHandle>;
// A flag and not a queue entry, so that the quit message can be held back until the posted
// messages have been taken. Guarded by queueLock, like the code below.
bool quitPosted = false;
int quitCode = 0;

TWindowRecord* Find(TWindowHandle window) {
    auto found = windows.find(window);
    return found == windows.end() ? nullptr : found->second.get();
}

bool IsEmptyRect(const TRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Rectangles that do not overlap give an inverted result, so callers test it with IsEmptyRect
// before use. For example, {0,0,10,10} and {20,0,30,10} give {20,0,10,10}, whose right edge lies
// left of its left edge.
TRect Intersect(const TRect& a, const TRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

TRect ClientBounds(const TWindowRecord& record) {
    return {0, 0, record.state.clientWidth, record.state.clientHeight};
}

void SyncNative(const TWindowRecord& record) {
    const TBackend& backend = GetBackend();
    if (backend.updateNativeWindow) backend.updateNativeWindow(record.state);
}

// The common path for every move and resize, whether asked for by the program or reported by the
// backend. It compares with the stored state first, so a call that changes nothing sends no
// messages and causes no repaint.
void SetClientGeometry(TWindowHandle window, int x, int y, int clientWidth, int clientHeight, bool syncNative) {
    TWindowRecord* record = Find(window);
    if (!record) return;
    clientWidth = std::max(clientWidth, 0);
    clientHeight = std::max(clientHeight, 0);
    const bool moved = record->state.x != x || record->state.y != y;
    const bool sized = record->state.clientWidth != clientWidth || record->state.clientHeight != clientHeight;
    record->state.x = x;
    record->state.y = y;
    if (sized) {
        std::vector<uint32_t> old;
        old.swap(record->picture);
        const int oldWidth = record->state.clientWidth;
        const int oldHeight = record->state.clientHeight;
        record->state.clientWidth = clientWidth;
        record->state.clientHeight = clientHeight;
        // The new picture starts white and the overlapping top left part of the old one is copied
        // in. Going from 100x50 to 80x60 copies 50 rows of 80 pixels and leaves the last 10 rows
        // white. Both widths are needed, as the row offsets differ.
        record->picture.assign(static_cast<size_t>(clientWidth) * clientHeight, 0xFFFFFF);
        for (int row = 0; row < std::min(oldHeight, clientHeight); ++row)
            std::copy_n(old.begin() + static_cast<size_t>(row) * oldWidth, std::min(oldWidth, clientWidth),
                        record->picture.begin() + static_cast<size_t>(row) * clientWidth);
    }
    // Callers pass false when the native window already has this geometry or has just been
    // synchronised, so that the change is not sent back to it.
    if (syncNative && (moved || sized)) SyncNative(*record);
    // A handler may destroy the window, so from here on only the handle is used; SendMessage and
    // InvalidateRect look it up again and do nothing if it is gone.
    if (moved) SendMessage(window, WM_MOVE, 0, MakeLParam(x, y));
    if (sized) {
        SendMessage(window, WM_SIZE, SIZE_RESTORED, MakeLParam(clientWidth, clientHeight));
        InvalidateRect(window, nullptr);
    }
}

void RemoveQueuedFor(TWindowHandle window) {
    std::vector<TWParam> drops;
    {
        std::lock_guard<std::mutex> hold(queueLock);
        // Removed under the same lock that guards the queue, so no other thread can post for this
        // window between this step and the purge below.
        postable.erase(window);
        for (const TMessage& m : queue)
            if (m.window == window && m.message == WM_DROPFILES) drops.push_back(m.wParam);
        queue.erase(std::remove_if(queue.begin(), queue.end(), [&](const TMessage& m) { return m.window == window; }),
                    queue.end());
    }
    // A drop nobody will read is freed with its message.
    for (TWParam drop : drops) DragFinish(drop);
}

// When `window` hides or goes, the focus passes to its owner if that is
// shown, else to the first shown window left, as Windows activates another.
void PassFocusFrom(TWindowHandle window, TWindowHandle owner) {
    if (focusWindow != window) return;
    focusWindow = kNoWindow;
    // The owner can be in the middle of its own destruction, because DestroyWindow takes owned
    // windows down first. In that case the focus must go elsewhere, hence the test of
    // `destroying`.
    if (TWindowRecord* record = Find(owner); record && record->state.visible && !record->destroying) {
        focusWindow = owner;
        return;
    }
    for (auto& [handle, other] : windows) {
        if (handle != window && other->state.visible && !other->destroying) {
            focusWindow = handle;
            return;
        }
    }
}

// Posted messages first, then the quit message, then device input, each in
// the order it came.
bool TakeQueued(TMessage* out, bool remove) {
    std::lock_guard<std::mutex> hold(queueLock);
    auto next = std::find_if(queue.begin(), queue.end(), [](const TMessage& m) { return !m.input; });
    // Reached only when no posted message is left. Device input may still be waiting, and the quit
    // message goes ahead of it.
    if (next == queue.end() && quitPosted) {
        *out = TMessage{kNoWindow, WM_QUIT, static_cast<TWParam>(static_cast<intptr_t>(quitCode)), 0, GetTickMs()};
        if (remove) quitPosted = false;
        return true;
    }
    // With no posted message, the front of the queue is the oldest input. For an empty queue
    // begin() equals end(), which the next line catches.
    if (next == queue.end()) next = queue.begin();
    if (next == queue.end()) return false;
    *out = *next;
    if (remove) queue.erase(next);
    return true;
}

// Paint messages are made on demand from the `invalid` flag and never stored, so many
// invalidations lead to one paint. The flag is not cleared here: the same window is offered again
// until BeginPaint or ValidateRect clears it.
bool TakePaint(TMessage* out) {
    for (auto& [handle, record] : windows) {
        if (record->invalid && record->state.visible && !record->destroying) {
            *out = TMessage{handle, WM_PAINT, 0, 0, GetTickMs()};
            return true;
        }
    }
    return false;
}

bool TakeTimer(TMessage* out, bool remove) {
    const uint32_t now = GetTickMs();
    TTimer* best = nullptr;
    TWindowHandle bestHandle = kNoWindow;
    for (auto& [handle, record] : windows) {
        for (TTimer& timer : record->timers) {
            // The signed difference keeps working when the tick wraps. With dueAt 0xFFFFFFFB and
            // now 5, the subtraction gives 10, so the timer is due, although a plain comparison
            // would call 5 the earlier time.
            if (static_cast<int32_t>(now - timer.dueAt) < 0) continue;
            // The timer that has been due longest wins. The strict comparison lets the first one
            // found, in window order, keep a tie.
            if (!best || static_cast<int32_t>(timer.dueAt - best->dueAt) < 0) {
                best = &timer;
                bestHandle = handle;
            }
        }
    }
    if (!best) return false;
    *out = TMessage{bestHandle, WM_TIMER, best->id, 0, now};
    // The next due time counts from now and not from the old due time, so missed periods collapse
    // into one message. A 100 ms timer due at 1000 but taken at 1350 fires once and is next due at
    // 1450.
    if (remove) best->dueAt = now + best->elapseMs;
    return true;
}

}  // namespace

// ---- window table -------------------------------------------------------

TWindowHandle CreateWindow(const TWindowDesc& desc) {
    const TBackend& backend = GetBackend();
    auto record = std::make_unique<TWindowRecord>();
    const TWindowHandle handle = nextHandle++;
    record->proc = desc.proc;
    record->caption = std::string(desc.caption);
    record->owner = desc.owner;
    record->state.handle = handle;
    record->state.captionUtf8 = ToUtf8(desc.caption);
    record->state.clientWidth = std::max(desc.clientWidth, 0);
    record->state.clientHeight = std::max(desc.clientHeight, 0);
    record->state.visible = desc.visible;
    record->state.resizable = desc.resizable;
    int screenWidth = 0, screenHeight = 0;
    if (!backend.getScreenSize || !backend.getScreenSize(&screenWidth, &screenHeight)) {
        screenWidth = 1920;
        screenHeight = 1080;
    }
    const TFrameInsets insets = backend.getFrameInsets ? backend.getFrameInsets(kNoWindow) : TFrameInsets{};
    const int outerWidth = record->state.clientWidth + insets.left + insets.right;
    const int outerHeight = record->state.clientHeight + insets.top + insets.bottom;
    // Centring uses the outer size. A 640x480 client with insets of 8 left, 8 right, 31 top and 8
    // bottom is 656x519 outside, which on a 1920x1080 screen gives x = 632 and y = 280. The max
    // keeps the corner of an oversized window on the screen.
    record->state.x = desc.x != TWindowDesc::kCentred ? desc.x : std::max(0, (screenWidth - outerWidth) / 2);
    record->state.y = desc.y != TWindowDesc::kCentred ? desc.y : std::max(0, (screenHeight - outerHeight) / 2);
    record->picture.assign(static_cast<size_t>(record->state.clientWidth) * record->state.clientHeight, 0xFFFFFF);
    record->invalid = true;
    record->update = ClientBounds(*record);
    // Nothing has been registered yet, so returning here just drops the record; only the handle
    // number is used up.
    if (backend.createNativeWindow && !backend.createNativeWindow(record->state)) return kNoWindow;
    windows[handle] = std::move(record);
    {
        std::lock_guard<std::mutex> hold(queueLock);
        postable.insert(handle);
    }
    if (desc.visible) focusWindow = handle;
    // The record must already be in the table and postable, because SendMessage finds the
    // procedure there and the handler may call window functions or post to the new handle.
    if (SendMessage(handle, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(handle);
        return kNoWindow;
    }
    return handle;
}

// The order matters: mark the window, destroy the owned windows, let the handler run while the
// record still exists, remove the native window, erase the record, then purge the queue and move
// the focus. Returns false for an unknown window or one already being destroyed.
bool DestroyWindow(TWindowHandle window) {
    TWindowRecord* record = Find(window);
    if (!record || record->destroying) return false;
    record->destroying = true;
    if (record->state.fullScreen) activeMode = TDisplayMode{};
    // Owned windows (dialogs) go first, as Windows destroys them with their owner.
    std::vector<TWindowHandle> owned;
    // The handles are collected first because each nested DestroyWindow erases from this same map,
    // which would upset the loop.
    for (auto& [handle, other] : windows)
        if (other->owner == window) owned.push_back(handle);
    for (TWindowHandle handle : owned) DestroyWindow(handle);
    SendMessage(window, WM_DESTROY, 0, 0);
    const TBackend& backend = GetBackend();
    if (backend.destroyNativeWindow) backend.destroyNativeWindow(window);
    // Copied out now, because erasing the table entry frees the record and the focus step still
    // needs the owner.
    const TWindowHandle owner = record->owner;
    windows.erase(window);
    // Runs after WM_DESTROY, so messages the handler posted to its own window are thrown away too.
    RemoveQueuedFor(window);
    PassFocusFrom(window, owner);
    return true;
}

bool IsWindow(TWindowHandle window) { return Find(window) != nullptr; }

bool SetWindowText(TWindowHandle window, std::string_view caption) {
    TWindowRecord* record = Find(window);
    if (!record) return false;
    // The engine text is kept beside the UTF-8 form, so GetWindowText returns exactly what was
    // set, even where the conversion had to substitute characters.
    record->caption = std::string(caption);
    record->state.captionUtf8 = ToUtf8(caption);
    SyncNative(*record);
    return true;
}

std::string GetWindowText(TWindowHandle window) {
    TWindowRecord* record = Find(window);
    return record ? record->caption : std::string();
}

bool GetClientRect(TWindowHandle window, TRect* rect) {
    TWindowRecord* record = Find(window);
    if (!record || !rect) return false;
    *rect = ClientBounds(*record);
    return true;
}

TFrameInsets GetFrameInsets(TWindowHandle window) {
    TWindowRecord* record = Find(window);
    // A full-screen window has no frame. Code that leaves full screen must therefore clear the
    // flag before asking for insets.
    if (!record || record->state.fullScreen) return {};
    const TBackend& backend = GetBackend();
    return backend.getFrameInsets ? backend.getFrameInsets(window) : TFrameInsets{};
}

bool GetWindowRect(TWindowHandle window, TRect* rect) {
    TWindowRecord* record = Find(window);
    if (!record || !rect) return false;
    const TFrameInsets insets = GetFrameInsets(window);
    // state.x and state.y are the outer corner, frame included, while the stored size is that of
    // the client area; the insets make up the difference. ClientToScreen depends on the same
    // convention.
    rect->left = record->state.x;
    rect->top = record->state.y;
    rect->right = record->state.x + insets.left + record->state.clientWidth + insets.right;
    rect->bottom = record->state.y + insets.top + record->state.clientHeight + insets.bottom;
    return true;
}

bool MoveWindow(TWindowHandle window, int x, int y, int width, int height) {
    if (!Find(window)) return false;
    const TFrameInsets insets = GetFrameInsets(window);
    // The width and height given are outer sizes. With 8 pixel insets left and right, a width of
    // 656 leaves a client width of 640; a result below zero is raised to 0 in SetClientGeometry.
    SetClientGeometry(window, x, y, width - insets.left - insets.right, height - insets.top - insets.bottom, true);
    return true;
}

bool SetWindowPosition(TWindowHandle window, int x, int y) {
    TWindowRecord* record = Find(window);
    if (!record) return false;
    SetClientGeometry(window, x, y, record->state.clientWidth, record->state.clientHeight, true);
    return true;
}

bool SetClientSize(TWindowHandle window, int clientWidth, int clientHeight) {
    TWindowRecord* record = Find(window);
    if (!record) return false;
    SetClientGeometry(window, record->state.x, record->state.y, clientWidth, clientHeight, true);
    return true;
}

// Returns whether the window was visible before, not whether the call worked; an unknown window
// also gives false. With no change in visibility, no message is sent and the focus stays put.
bool ShowWindow(TWindowHandle window, bool visible) {
    TWindowRecord* record = Find(window);
    if (!record) return false;
    const bool was = record->state.visible;
    if (was == visible) return was;
    record->state.visible = visible;
    SyncNative(*record);
    // Showing a window activates it; hiding the active one activates another.
    if (visible) focusWindow = window;
    else PassFocusFrom(window, record->owner);
    SendMessage(window, WM_SHOWWINDOW, visible ? 1 : 0, 0);
    if (visible) InvalidateRect(window, nullptr);
    return was;
}

bool IsWindowVisible(TWindowHandle window) {
    TWindowRecord* record = Find(window);
    return record && record->state.visible;
}

bool SetWindowTopmost(TWindowHandle window, bool topmost) {
    TWindowRecord* record = Find(window);
    if (!record) return false;
    record->state.topmost = topmost;
    SyncNative(*record);
    return true;
}

bool SetForegroundWindow(TWindowHandle window) {
    if (!Find(window)) return false;
    const TBackend& backend = GetBackend();
    if (backend.raiseNativeWindow) backend.raiseNativeWindow(window);
    focusWindow = window;
    return true;
}

TWindowHandle GetForegroundWindow() { return focusWindow; }

namespace {

bool EnterFullScreen(TWindowHandle window, const TDisplayMode& mode) {
    TWindowRecord* record = Find(window);
    if (!record) return false;
    // Saved only when coming from a windowed state. Switching from one full-screen mode to another
    // must not overwrite the rectangle to return to.
    if (!record->state.fullScreen) GetWindowRect(window, &record->windowedRect);
    record->state.fullScreen = true;
    record->state.fullScreenMode = mode;
    // Has to be set before GetScreenSize, which answers from activeMode when that has a width and
    // asks the backend otherwise.
    activeMode = mode;
    int width = 0, height = 0;
    GetScreenSize(window, &width, &height);
    // The backend learns of the new mode here, so the geometry call passes false and only updates
    // the record, the picture and the window's handlers.
    SyncNative(*record);
    SetClientGeometry(window, 0, 0, width, height, false);
    return true;
}

}  // namespace

bool SetWindowFullScreen(TWindowHandle window, bool fullScreen) {
    TWindowRecord* record = Find(window);
    if (!record) return false;
    if (fullScreen) {
        // Width 0 marks full screen at the desktop's own mode, in which case there is nothing to
        // do. A window in a switched mode goes on and enters again with the desktop mode.
        if (record->state.fullScreen && record->state.fullScreenMode.width == 0) return true;
        return EnterFullScreen(window, TDisplayMode{});
    }
    if (!record->state.fullScreen) return true;
    record->state.fullScreen = false;
    record->state.fullScreenMode = TDisplayMode{};
    activeMode = TDisplayMode{};
    const TRect saved = record->windowedRect;
    SyncNative(*record);
    // Asked for after the flag is cleared and the backend updated, so these are the insets of the
    // framed window. They turn the saved outer rectangle back into a client size.
    const TFrameInsets insets = GetFrameInsets(window);
    SetClientGeometry(window, saved.left, saved.top, saved.right - saved.left - insets.left - insets.right,
                      saved.bottom - saved.top - insets.top - insets.bottom, true);
    return true;
}

bool EnumDisplayMode(int index, TDisplayMode* mode) {
    const TBackend& backend = GetBackend();
    return index >= 0 && mode && backend.getDisplayMode && backend.getDisplayMode(index, mode);
}

bool GetDesktopDisplayMode(TDisplayMode* mode) {
    const TBackend& backend = GetBackend();
    return mode && backend.getDesktopDisplayMode && backend.getDesktopDisplayMode(mode);
}

bool TestDisplayMode(const TDisplayMode& wanted) {
    if (wanted.width <= 0 || wanted.height <= 0) return false;
    TDisplayMode mode;
    for (int index = 0; EnumDisplayMode(index, &mode); ++index) {
        if (mode.width != wanted.width || mode.height != wanted.height) continue;
        // Zero means that any depth will do, and the next line treats the refresh rate alike.
        // Asking for 640x480 with both at 0 accepts the first 640x480 mode listed.
        if (wanted.bitsPerPixel != 0 && mode.bitsPerPixel != wanted.bitsPerPixel) continue;
        if (wanted.refreshRate != 0 && mode.refreshRate != wanted.refreshRate) continue;
        return true;
    }
    return false;
}

bool SetWindowFullScreenMode(TWindowHandle window, const TDisplayMode& mode) {
    // TestDisplayMode refuses a width of 0, so a mode that gets through cannot be mistaken for the
    // desktop marker used by SetWindowFullScreen.
    if (!Find(window) || !TestDisplayMode(mode)) return false;
    return EnterFullScreen(window, mode);
}

bool ClientToScreen(TWindowHandle window, int* x, int* y) {
    TWindowRecord* record = Find(window);
    if (!record) return false;
    const TFrameInsets insets = GetFrameInsets(window);
    *x += record->state.x + insets.left;
    *y += record->state.y + insets.top;
    return true;
}

bool ScreenToClient(TWindowHandle window, int* x, int* y) {
    TWindowRecord* record = Find(window);
    if (!record) return false;
    const TFrameInsets insets = GetFrameInsets(window);
    *x -= record->state.x + insets.left;
    *y -= record->state.y + insets.top;
    return true;
}

// The window is ignored, because a switched mode applies to the whole screen. On failure the
// outputs may be left unset, so callers check the result or set defaults first.
bool GetScreenSize(TWindowHandle, int* width, int* height) {
    if (activeMode.width > 0) {
        *width = activeMode.width;
        *height = activeMode.height;
        return true;
    }
    const TBackend& backend = GetBackend();
    return backend.getScreenSize && backend.getScreenSize(width, height);
}

// ---- messages -----------------------------------------------------------

bool PostMessage(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam) {
    // Posting may come from any thread, so only the locked id set is read.
    std::lock_guard<std::mutex> hold(queueLock);
    if (window != kNoWindow && !postable.count(window)) return false;
    queue.push_back(TMessage{window, message, wParam, lParam, GetTickMs()});
    return true;
}

// Runs the procedure at once on the calling thread and bypasses the queue. Unlike PostMessage it
// reads the unlocked window table.
TLResult SendMessage(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam) {
    TWindowRecord* record = Find(window);
    if (!record) return 0;
    TWindowProc proc = record->proc ? record->proc : DefWindowProc;
    return proc(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    std::lock_guard<std::mutex> hold(queueLock);
    quitPosted = true;
    quitCode = exitCode;
}

// Gathers backend events first, then tries queued messages, paints and timers in that order; a
// timer is seen only when nothing else is waiting. Without `remove`, queued messages and due
// timers stay for the next call.
bool PeekMessage(TMessage* message, bool remove) {
    const TBackend& backend = GetBackend();
    if (backend.gatherEvents) backend.gatherEvents();
    TMessage taken;
    if (TakeQueued(&taken, remove) || TakePaint(&taken) || TakeTimer(&taken, remove)) {
        if (message) *message = taken;
        return true;
    }
    return false;
}

bool WaitMessage(uint32_t timeoutMs) {
    const uint32_t start = GetTickMs();
    for (;;) {
        if (PeekMessage(nullptr, false)) return true;
        // Unsigned subtraction gives the right elapsed time across a tick wrap. A timeout of 0
        // still looks for a message once before giving up.
        const uint32_t waited = GetTickMs() - start;
        if (waited >= timeoutMs) return false;
        const TBackend& backend = GetBackend();
        // Waiting in slices of at most 10 ms lets the loop look again for timers and posts from
        // other threads. A 25 ms timeout waits 10, 10 and then 5 when each slice runs its full
        // length.
        const uint32_t slice = std::min<uint32_t>(timeoutMs - waited, 10);
        // Without a backend wait, or when it reports nothing, a 1 ms sleep prevents a busy loop.
        // Under the virtual clock this sleep also moves time on, so the timeout can still be
        // reached.
        if (!backend.waitEvent || !backend.waitEvent(slice)) SleepMs(std::min<uint32_t>(slice, 1));
    }
}

uint32_t CharacterForKey(uint32_t key) {
    // The held state only: the "pressed since the last query" bit belongs to
    // the game's own GetAsyncKeyState calls.
    const bool shift = IsKeyHeld(VK_SHIFT);
    const bool control = IsKeyHeld(VK_CONTROL);
    if (key == VK_BACK || key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE) return key;
    if (key == VK_SPACE) return ' ';
    if (key >= 'A' && key <= 'Z') {
        // Control with a letter gives the ASCII control codes 1 to 26, so Ctrl+C is 'C' - 'A' + 1
        // = 3.
        if (control) return key - 'A' + 1;
        // Shift and CapsLock cancel each other out: exactly one of them gives the capital, while
        // both or neither add 32 for the small letter.
        return shift != IsCapsLockToggled() ? key : key + ('a' - 'A');
    }
    if (key >= '0' && key <= '9' && !shift && !control) return key;
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return '0' + (key - VK_NUMPAD0);
    return 0;
}

bool PostInputMessage(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam, uint32_t character) {
    std::lock_guard<std::mutex> hold(queueLock);
    if (window != kNoWindow && !postable.count(window)) return false;
    TMessage queued{window, message, wParam, lParam, GetTickMs()};
    // The character travels with the key message, so TranslateMessage does not depend on which
    // keys are held by the time the message is taken.
    queued.character = character;
    queued.input = true;
    queue.push_back(queued);
    return true;
}

void TranslateMessage(const TMessage& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return;
    if (message.character == 0) return;
    const uint32_t charMessage = message.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    std::lock_guard<std::mutex> hold(queueLock);
    // Goes to the front so that the character is ahead of whatever is already queued, and keeps
    // the time of the key press that caused it.
    queue.push_front(TMessage{message.window, charMessage, message.character, message.lParam, message.time});
}

TLResult DispatchMessage(const TMessage& message) {
    if (message.window == kNoWindow) return 0;
    TWindowRecord* record = message.message == WM_PAINT ? Find(message.window) : nullptr;
    // Comparing counts shows whether the handler validated: a BeginPaint moves the count from 4 to
    // 5 and the fallback below is skipped. The `invalid` flag could not show this, as the handler
    // may have set it again.
    const uint32_t validations = record ? record->validations : 0;
    const TLResult result = SendMessage(message.window, message.message, message.wParam, message.lParam);
    // A paint that nobody validated would come back at once and keep the
    // pump from ever finding the queue empty; a region invalidated after the
    // handler's own BeginPaint stays for the next paint.
    if (record && Find(message.window) == record && record->validations == validations)
        ValidateRect(message.window, nullptr);
    return result;
}

// Closing runs as a chain: Alt+F4 posts WM_SYSCOMMAND, that sends WM_CLOSE, and WM_CLOSE destroys
// the window. A procedure can stop it at any of these steps by not passing the message on.
TLResult DefWindowProc(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam) {
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are not part of its number, so they are masked
            // off before the comparison.
            if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 (Alt held, not a repeat) is the close command.
            if (wParam == VK_F4 && (lParam & (1 << 29)) != 0 && (lParam & (1 << 30)) == 0)
                PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_PAINT:
            ValidateRect(window, nullptr);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        default:
            return 0;
    }
}

size_t GetQueuedMessageCount() {
    std::lock_guard<std::mutex> hold(queueLock);
    return queue.size();
}

// ---- timers -------------------------------------------------------------

bool SetTimer(TWindowHandle window, uintptr_t id, uint32_t elapseMs) {
    TWindowRecord* record = Find(window);
    if (!record) return false;
    // As on Windows: at least 10 ms, and at most 0x7FFFFFFF, so a due time is
    // always ahead of now in the wrapping comparison.
    elapseMs = std::clamp<uint32_t>(elapseMs, 10, 0x7FFFFFFF);
    const uint32_t dueAt = GetTickMs() + elapseMs;
    // Setting an id that already exists restarts that timer with the new period, so a window holds
    // at most one timer per id.
    for (TTimer& timer : record->timers) {
        if (timer.id == id) {
            timer.elapseMs = elapseMs;
            timer.dueAt = dueAt;
            return true;
        }
    }
    record->timers.push_back(TTimer{id, elapseMs, dueAt});
    return true;
}

bool KillTimer(TWindowHandle window, uintptr_t id) {
    TWindowRecord* record = Find(window);
    if (!record) return false;
    auto& timers = record->timers;
    const auto end = std::remove_if(timers.begin(), timers.end(), [&](const TTimer& t) { return t.id == id; });
    const bool found = end != timers.end();
    timers.erase(end, timers.end());
    // Timer messages are made when the pump finds the queue empty, so none
    // is pending; a WM_TIMER somebody posted stays, as on Windows.
    return found;
}

// ---- invalidation and painting ----------------------------------------

bool InvalidateRect(TWindowHandle window, const TRect* rect) {
    TWindowRecord* record = Find(window);
    if (!record) return false;
    const TRect area = Intersect(rect ? *rect : ClientBounds(*record), ClientBounds(*record));
    if (IsEmptyRect(area)) return true;
    if (!record->invalid) {
        record->update = area;
        record->invalid = true;
    } else {
        record->update = {std::min(record->update.left, area.left), std::min(record->update.top, area.top),
                          std::max(record->update.right, area.right), std::max(record->update.bottom, area.bottom)};
    }
    return true;
}

bool ValidateRect(TWindowHandle window, const TRect* rect) {
    TWindowRecord* record = Find(window);
    if (!record) return false;
    // Counted even when nothing is invalid, because DispatchMessage needs to know that the handler
    // called, not that it changed anything.
    ++record->validations;
    if (!record->invalid) return true;
    if (!rect) {
        record->invalid = false;
        record->update = {};
        return true;
    }
    // The region is one rectangle: it shrinks only when a whole band of it
    // is validated; otherwise it stays as it was, which only over-paints.
    TRect& u = record->update;
    const TRect v = *rect;
    // A full-width rectangle trims the top or bottom. With {0,0,100,100} damaged, validating
    // {0,0,100,30} leaves {0,30,100,100}, while {20,20,40,40} spans neither direction and changes
    // nothing.
    if (v.left <= u.left && v.right >= u.right) {
        // If the whole region is covered, this moves the top down to the bottom edge, and the
        // later steps cannot reopen it, so the empty test below clears the damage.
        if (v.top <= u.top && v.bottom > u.top) u.top = std::min(v.bottom, u.bottom);
        if (v.bottom >= u.bottom && v.top < u.bottom) u.bottom = std::max(v.top, u.top);
    }
    if (v.top <= u.top && v.bottom >= u.bottom) {
        if (v.left <= u.left && v.right > u.left) u.left = std::min(v.right, u.right);
        if (v.right >= u.right && v.left < u.right) u.right = std::max(v.left, u.left);
    }
    if (IsEmptyRect(u)) {
        record->invalid = false;
        u = {};
    }
    return true;
}

bool GetUpdateRect(TWindowHandle window, TRect* rect) {
    TWindowRecord* record = Find(window);
    if (!record || !record->invalid) {
        if (rect) *rect = {};
        return false;
    }
    if (rect) *rect = record->update;
    return true;
}

bool BeginPaint(TWindowHandle window, TPaint* paint) {
    TWindowRecord* record = Find(window);
    if (!record || !paint) return false;
    ++record->validations;
    paint->window = window;
    // The damage is handed over and cleared before any drawing, so whatever is invalidated during
    // the paint starts a new region and brings another WM_PAINT.
    paint->update = record->invalid ? record->update : TRect{};
    record->invalid = false;
    record->update = {};
    return true;
}

void EndPaint(const TPaint& paint) {
    TWindowRecord* record = Find(paint.window);
    if (!record) return;
    const TBackend& backend = GetBackend();
    // Passes on the region captured by BeginPaint, since the record's own region has been cleared
    // or already describes newer damage.
    if (backend.presentClient) backend.presentClient(paint.window, GetClientPicture(paint.window), paint.update);
}

void FillClientRect(TWindowHandle window, const TRect& rect, uint32_t colour) {
    TWindowRecord* record = Find(window);
    if (!record) return;
    const TRect area = Intersect(rect, ClientBounds(*record));
    if (IsEmptyRect(area)) return;
    // Colours come as r | g << 8 | b << 16; the picture keeps b | g << 8 | r << 16.
    const uint32_t pixel = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    const int width = record->state.clientWidth;
    for (int y = area.top; y < area.bottom; ++y)
        std::fill_n(record->picture.begin() + static_cast<size_t>(y) * width + area.left, area.right - area.left, pixel);
}

// Copies an 8, 24 or 32 bit image into the client picture without scaling, clipped on both sides.
// It marks no damage and presents nothing itself.
void CopyToClient(TWindowHandle window, const TPixelSource& source, int srcX, int srcY, int width, int height,
                  int destX, int destY) {
    TWindowRecord* record = Find(window);
    if (!record || !source.pixels) return;
    if (source.bitsPerPixel != 8 && source.bitsPerPixel != 24 && source.bitsPerPixel != 32) return;
    if (source.bitsPerPixel == 8 && !source.palette) return;
    const int bytesPerPixel = source.bitsPerPixel / 8;
    // The stride must cover a full row of pixels, which also rules out negative strides.
    if (source.width <= 0 || source.height <= 0 || source.stride < source.width * bytesPerPixel) return;
    // Clip the source rectangle to the source, then the destination to the client.
    if (srcX < 0) { destX -= srcX; width += srcX; srcX = 0; }
    if (srcY < 0) { destY -= srcY; height += srcY; srcY = 0; }
    width = std::min(width, source.width - srcX);
    height = std::min(height, source.height - srcY);
    // The reverse adjustment: what hangs off the left of the client is skipped in the source. As
    // srcX grows and width shrinks equally, the right end fixed above stays inside the source.
    if (destX < 0) { srcX -= destX; width += destX; destX = 0; }
    if (destY < 0) { srcY -= destY; height += destY; destY = 0; }
    width = std::min(width, record->state.clientWidth - destX);
    height = std::min(height, record->state.clientHeight - destY);
    if (width <= 0 || height <= 0) return;
    const int clientWidth = record->state.clientWidth;
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = source.pixels + static_cast<size_t>(srcY + row) * source.stride +
                            static_cast<size_t>(srcX) * bytesPerPixel;
        uint32_t* out = record->picture.data() + static_cast<size_t>(destY + row) * clientWidth + destX;
        if (bytesPerPixel == 1) {
            for (int column = 0; column < width; ++column) {
                // Palette entries are 4 bytes each, blue, green, red, and a fourth that is
                // ignored.
                const uint8_t* entry = source.palette + static_cast<size_t>(in[column]) * 4;
                out[column] = entry[0] | (entry[1] << 8) | (static_cast<uint32_t>(entry[2]) << 16);
            }
            continue;
        }
        // Handles both 24 and 32 bit pixels; only the step differs, and the fourth byte of a 32
        // bit pixel is dropped.
        for (int column = 0; column < width; ++column, in += bytesPerPixel)
            out[column] = in[0] | (in[1] << 8) | (static_cast<uint32_t>(in[2]) << 16);
    }
}

// ---- platform-internal access -------------------------------------------

const TNativeWindowState* FindWindowState(TWindowHandle window) {
    TWindowRecord* record = Find(window);
    return record ? &record->state : nullptr;
}

TClientPicture GetClientPicture(TWindowHandle window) {
    TWindowRecord* record = Find(window);
    if (!record) return {};
    // Points at the live pixels without copying. A change of client size replaces the storage, so
    // fetch the picture again after anything that may resize or destroy the window.
    return TClientPicture{record->picture.data(), record->state.clientWidth, record->state.clientHeight};
}

// Returns a copy of the handles, so a caller can destroy windows while going through the list.
std::vector<TWindowHandle> ListWindows() {
    std::vector<TWindowHandle> list;
    for (auto& entry : windows) list.push_back(entry.first);
    return list;
}

TWindowHandle GetFocusWindow() { return focusWindow; }
// Only changes the record; unlike SetForegroundWindow it does not ask the backend to raise the
// window.
void SetFocusWindow(TWindowHandle window) { focusWindow = window; }

void RecordNativeClientSize(TWindowHandle window, int clientWidth, int clientHeight) {
    TWindowRecord* record = Find(window);
    // Passing false avoids sending the size back to the native window that reported it. WM_SIZE
    // and the repaint still follow if the size differs from the record.
    if (record) SetClientGeometry(window, record->state.x, record->state.y, clientWidth, clientHeight, false);
}

void RecordNativePosition(TWindowHandle window, int x, int y) {
    TWindowRecord* record = Find(window);
    if (record) SetClientGeometry(window, x, y, record->state.clientWidth, record->state.clientHeight, false);
}

// Clears the tables directly: no WM_DESTROY is sent and no native window is destroyed.
void ResetWindowTable() {
    windows.clear();
    focusWindow = kNoWindow;
    activeMode = TDisplayMode{};
    std::lock_guard<std::mutex> hold(queueLock);
    postable.clear();
    queue.clear();
    quitPosted = false;
    quitCode = 0;
}

}  // namespace platform
