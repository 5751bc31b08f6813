// The window table: creating and destroying windows, their captions,
// geometry, focus and full-screen state, and the display modes.
#include "platform/window.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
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

// Keeps one record for each live window and turns calls on a window into three effects: a changed
// record, an update pushed to the native backend, and messages to the window procedure. Creation,
// destruction, geometry, visibility and full screen all look the record up by handle, change it
// first, then call SyncNative, and send messages last, so a handler sees the finished state.
// Handlers run inside these calls and may destroy windows or move the focus, so code after a send
// goes back through the handle. The focus window and the active display mode are shared by all
// windows.
std::map<TWindowHandle, std::unique_ptr<TWindowRecord>> WindowTable;
// Only ever counts up, and 0 is never issued, so a lookup of kNoWindow finds nothing.
TWindowHandle NextWindowHandle = 1;
TWindowHandle FocusWindow = kNoWindow;
// The mode a window switched the screen to; width 0 while the desktop's own.
TDisplayMode ActiveDisplayMode;

// Pushes the whole native state to the backend; a backend without this hook is skipped.
void SyncNative(const TWindowRecord& record) {
    const TBackend& backend = GetBackend();
    if (backend.updateNativeWindow) backend.updateNativeWindow(record.state);
}

// The one path for position and size changes. x and y are the outer corner, the size is the
// client's, and negative sizes become 0. syncNative is false when the native side already knows of
// the change. An unchanged geometry sends no message and leaves the picture alone.
void SetClientGeometry(TWindowHandle window, int x, int y, int clientWidth, int clientHeight, bool syncNative) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record) return;
    clientWidth = std::max(clientWidth, 0);
    clientHeight = std::max(clientHeight, 0);
    // Both comparisons must come before the state is overwritten below.
    const bool moved = record->state.x != x || record->state.y != y;
    const bool sized = record->state.clientWidth != clientWidth || record->state.clientHeight != clientHeight;
    record->state.x = x;
    record->state.y = y;
    if (sized) {
        // The picture is a plain row-by-row array, so a new width shifts the start of each row and
        // the pixels must be laid out again. The overlapping top-left part is kept and the rest is
        // white. From 4x3 to 6x2, rows 0 and 1 keep their 4 pixels, row 1 moves from offset 4 to
        // offset 6, and the two new columns are white.
        std::vector<uint32_t> old;
        old.swap(record->picture);
        const int oldWidth = record->state.clientWidth;
        const int oldHeight = record->state.clientHeight;
        record->state.clientWidth = clientWidth;
        record->state.clientHeight = clientHeight;
        record->picture.assign(static_cast<size_t>(clientWidth) * clientHeight, 0xFFFFFF);
        for (int row = 0; row < std::min(oldHeight, clientHeight); ++row)
            std::copy_n(old.begin() + static_cast<size_t>(row) * oldWidth, std::min(oldWidth, clientWidth),
                        record->picture.begin() + static_cast<size_t>(row) * clientWidth);
    }
    // The backend is told before the messages go out. From the first SendMessage on, record must
    // not be used: a handler may have destroyed the window, so the remaining steps work by handle.
    if (syncNative && (moved || sized)) SyncNative(*record);
    if (moved) SendMessage(window, WM_MOVE, 0, MakeLParam(x, y));
    if (sized) {
        SendMessage(window, WM_SIZE, SIZE_RESTORED, MakeLParam(clientWidth, clientHeight));
        InvalidateRect(window, nullptr);
    }
}

// The keyboard focus moves to `to`: the window losing it is sent
// WM_KILLFOCUS (wParam: the one gaining it), the one gaining it WM_SETFOCUS
// (wParam: the one losing it), as Windows sends them.
void MoveFocus(TWindowHandle to) {
    const TWindowHandle from = FocusWindow;
    // Focusing the window that already has the focus sends nothing.
    if (from == to) return;
    // Set before either message, so a handler that asks GetForegroundWindow already gets the new
    // window.
    FocusWindow = to;
    if (from != kNoWindow) SendMessage(from, WM_KILLFOCUS, to, 0);
    // A handler of WM_KILLFOCUS may have moved the focus on already.
    if (to != kNoWindow && FocusWindow == to) SendMessage(to, WM_SETFOCUS, from, 0);
}

// When `window` hides or goes, the focus passes to its owner if that is
// shown, else to the first shown window left, as Windows activates another.
void PassFocusFrom(TWindowHandle window, TWindowHandle owner) {
    // A window without the focus can hide or go without disturbing the one that has it.
    if (FocusWindow != window) return;
    // An owner that is itself being destroyed is passed over, as happens when DestroyWindow takes
    // its owned windows down first.
    if (TWindowRecord* record = FindWindowRecord(owner); record && record->state.visible && !record->destroying) {
        MoveFocus(owner);
        return;
    }
    // The map is ordered by handle, so the first match is the oldest shown window. The loop
    // returns straight after MoveFocus because the focus handlers may change the table and with it
    // the iterator.
    for (auto& [handle, other] : WindowTable) {
        if (handle != window && other->state.visible && !other->destroying) {
            MoveFocus(handle);
            return;
        }
    }
    MoveFocus(kNoWindow);
}

}  // namespace

// The pointer holds until the window is erased; adding or removing other windows does not move a
// record, since the map owns each one through a unique_ptr.
TWindowRecord* FindWindowRecord(TWindowHandle window) {
    auto found = WindowTable.find(window);
    return found == WindowTable.end() ? nullptr : found->second.get();
}

std::map<TWindowHandle, std::unique_ptr<TWindowRecord>>& WindowRecords() { return WindowTable; }

// Right and bottom are exclusive, so equal edges already mean empty, and so do inverted ones.
bool IsEmptyRect(const TRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Rectangles that do not meet give an inverted result, which IsEmptyRect reports as empty: spans 0
// to 10 and 20 to 30 give left 20 and right 10.
TRect IntersectRects(const TRect& a, const TRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

TRect ClientBounds(const TWindowRecord& record) {
    return {0, 0, record.state.clientWidth, record.state.clientHeight};
}

// Builds the record completely, then the native window, and enters the record in the table only
// when both exist, so the early failures leave nothing to undo. The handle is used up even when
// creation fails.
TWindowHandle CreateWindow(const TWindowDesc& desc) {
    const TBackend& backend = GetBackend();
    auto record = std::make_unique<TWindowRecord>();
    const TWindowHandle handle = NextWindowHandle++;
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
    // Without a screen size from the backend, centring assumes 1920 x 1080.
    if (!backend.getScreenSize || !backend.getScreenSize(&screenWidth, &screenHeight)) {
        screenWidth = 1920;
        screenHeight = 1080;
    }
    // The window does not exist natively yet, so the insets are asked for kNoWindow.
    const TFrameInsets insets = backend.getFrameInsets ? backend.getFrameInsets(kNoWindow) : TFrameInsets{};
    const int outerWidth = record->state.clientWidth + insets.left + insets.right;
    const int outerHeight = record->state.clientHeight + insets.top + insets.bottom;
    // Centres the outer rectangle, not the client area. A 640-wide client with no frame on a
    // 1920-wide screen gets x = (1920 - 640) / 2 = 640. A window larger than the screen starts at
    // 0, so its top-left corner stays visible.
    record->state.x = desc.x != TWindowDesc::kCentred ? desc.x : std::max(0, (screenWidth - outerWidth) / 2);
    record->state.y = desc.y != TWindowDesc::kCentred ? desc.y : std::max(0, (screenHeight - outerHeight) / 2);
    // A picture too large for memory makes no window; no exception leaves
    // the window layer.
    try {
        record->picture.assign(static_cast<size_t>(record->state.clientWidth) * record->state.clientHeight, 0xFFFFFF);
    } catch (const std::bad_alloc&) {
        return kNoWindow;
    }
    // The whole client area starts out invalid, so the first WM_PAINT covers all of it.
    record->invalid = true;
    record->update = ClientBounds(*record);
    if (backend.createNativeWindow && !backend.createNativeWindow(record->state)) return kNoWindow;
    WindowTable[handle] = std::move(record);
    // Must come before WM_CREATE, whose handler may already post to the new window.
    AllowPosting(handle);
    // A handler refuses the window by answering -1. It then goes through the full DestroyWindow
    // and so also gets WM_DESTROY.
    if (SendMessage(handle, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(handle);
        return kNoWindow;
    }
    // A window created shown is activated once it exists.
    if (desc.visible && IsWindow(handle)) MoveFocus(handle);
    return handle;
}

bool DestroyWindow(TWindowHandle window) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record || record->destroying) return false;
    // Guards against re-entry: a handler that calls DestroyWindow again for this window gets
    // false, and the record stays valid through the messages sent below.
    record->destroying = true;
    // The screen size comes from the backend again once the full-screen window goes.
    if (record->state.fullScreen) ActiveDisplayMode = TDisplayMode{};
    // Owned WindowTable (dialogs) go first, as Windows destroys them with their owner.
    std::vector<TWindowHandle> owned;
    // The handles are collected first because each nested DestroyWindow erases from the map, which
    // would break this loop. Nested calls take down windows owned by the owned ones in the same
    // way.
    for (auto& [handle, other] : WindowTable)
        if (other->owner == window) owned.push_back(handle);
    for (TWindowHandle handle : owned) DestroyWindow(handle);
    // The window loses the focus before it hears of its end, as on Windows.
    PassFocusFrom(window, record->owner);
    // The record and the native window still exist here, so the handler can query its caption,
    // geometry and picture.
    SendMessage(window, WM_DESTROY, 0, 0);
    const TBackend& backend = GetBackend();
    if (backend.destroyNativeWindow) backend.destroyNativeWindow(window);
    WindowTable.erase(window);
    // Comes after WM_DESTROY, so messages its handler posted to the window are dropped as well.
    // The timers went with the record.
    RemoveQueuedFor(window);
    // A WM_DESTROY handler may have taken the focus back; this keeps a dead handle from holding
    // it.
    if (FocusWindow == window) FocusWindow = kNoWindow;
    return true;
}

bool IsWindow(TWindowHandle window) { return FindWindowRecord(window) != nullptr; }

bool SetWindowText(TWindowHandle window, std::string_view caption) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record) return false;
    // The caption is kept twice: in engine text for GetWindowText and as UTF-8 for the backend.
    record->caption = std::string(caption);
    record->state.captionUtf8 = ToUtf8(caption);
    SyncNative(*record);
    return true;
}

std::string GetWindowText(TWindowHandle window) {
    TWindowRecord* record = FindWindowRecord(window);
    return record ? record->caption : std::string();
}

bool GetClientRect(TWindowHandle window, TRect* rect) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record || !rect) return false;
    *rect = ClientBounds(*record);
    return true;
}

// An unknown window, or a backend that reports no frame, gives zero insets.
TFrameInsets GetFrameInsets(TWindowHandle window) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record) return {};
    const TBackend& backend = GetBackend();
    if (record->state.fullScreen) {
        // Only the menu bar shown over the screen lies outside the client.
        int menuBar = 0, statusBar = 0;
        if (!record->state.fullScreenMenuBar || !backend.getBarHeights ||
            !backend.getBarHeights(window, &menuBar, &statusBar))
            return {};
        // The bar counts as a top inset, so ClientToScreen and ScreenToClient follow the client
        // area shifted down below it.
        return TFrameInsets{0, menuBar, 0, 0};
    }
    return backend.getFrameInsets ? backend.getFrameInsets(window) : TFrameInsets{};
}

bool GetWindowRect(TWindowHandle window, TRect* rect) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record || !rect) return false;
    const TFrameInsets insets = GetFrameInsets(window);
    // The stored position is the outer corner, so only right and bottom add the frame. At x = 100
    // with 8-pixel side insets and a 640-wide client, right is 100 + 8 + 640 + 8 = 756.
    rect->left = record->state.x;
    rect->top = record->state.y;
    rect->right = record->state.x + insets.left + record->state.clientWidth + insets.right;
    rect->bottom = record->state.y + insets.top + record->state.clientHeight + insets.bottom;
    return true;
}

bool MoveWindow(TWindowHandle window, int x, int y, int width, int height) {
    if (!FindWindowRecord(window)) return false;
    const TFrameInsets insets = GetFrameInsets(window);
    // Takes the frame off the outer size; an outer width of 656 with 8 pixels on each side gives a
    // client width of 640. A size smaller than the frame ends as 0 in SetClientGeometry.
    SetClientGeometry(window, x, y, width - insets.left - insets.right, height - insets.top - insets.bottom, true);
    return true;
}

bool SetWindowPosition(TWindowHandle window, int x, int y) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record) return false;
    SetClientGeometry(window, x, y, record->state.clientWidth, record->state.clientHeight, true);
    return true;
}

bool SetClientSize(TWindowHandle window, int clientWidth, int clientHeight) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record) return false;
    SetClientGeometry(window, record->state.x, record->state.y, clientWidth, clientHeight, true);
    return true;
}

// Returns whether the window was visible before, not whether the call succeeded; an unknown window
// also gives false.
bool ShowWindow(TWindowHandle window, bool visible) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record) return false;
    const bool was = record->state.visible;
    if (was == visible) return was;
    // Set before the focus moves, since PassFocusFrom looks for shown windows.
    record->state.visible = visible;
    SyncNative(*record);
    // Showing a window activates it; hiding the active one activates another.
    if (visible) MoveFocus(window);
    else PassFocusFrom(window, record->owner);
    SendMessage(window, WM_SHOWWINDOW, visible ? 1 : 0, 0);
    if (visible) InvalidateRect(window, nullptr);
    return was;
}

bool IsWindowVisible(TWindowHandle window) {
    TWindowRecord* record = FindWindowRecord(window);
    return record && record->state.visible;
}

bool SetWindowTopmost(TWindowHandle window, bool topmost) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record) return false;
    record->state.topmost = topmost;
    SyncNative(*record);
    return true;
}

bool SetForegroundWindow(TWindowHandle window) {
    if (!FindWindowRecord(window)) return false;
    const TBackend& backend = GetBackend();
    if (backend.raiseNativeWindow) backend.raiseNativeWindow(window);
    MoveFocus(window);
    return true;
}

TWindowHandle GetForegroundWindow() { return FocusWindow; }

namespace {

// Shared by both kinds of full screen; a mode of width 0 stands for the desktop's own.
bool EnterFullScreen(TWindowHandle window, const TDisplayMode& mode) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record) return false;
    // Saved only on the way in from a window. Changing from one full-screen mode to another keeps
    // the original rectangle to return to.
    if (!record->state.fullScreen) GetWindowRect(window, &record->windowedRect);
    record->state.fullScreen = true;
    record->state.fullScreenMode = mode;
    // Must precede GetScreenSize, which answers with this mode's size when its width is above 0
    // and otherwise asks the backend.
    ActiveDisplayMode = mode;
    int width = 0, height = 0;
    GetScreenSize(window, &width, &height);
    SyncNative(*record);
    // No second sync: the backend has just been told of the full-screen state.
    SetClientGeometry(window, 0, 0, width, height, false);
    return true;
}

}  // namespace

bool SetWindowFullScreen(TWindowHandle window, bool fullScreen) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record) return false;
    if (fullScreen) {
        // Already full screen at the desktop's mode. With another mode active the call goes on and
        // switches to the desktop's.
        if (record->state.fullScreen && record->state.fullScreenMode.width == 0) return true;
        return EnterFullScreen(window, TDisplayMode{});
    }
    if (!record->state.fullScreen) return true;
    // Cleared before GetFrameInsets is called below, which would otherwise report the full-screen
    // insets and restore a wrong client size.
    record->state.fullScreen = false;
    record->state.fullScreenMenuBar = false;
    record->state.fullScreenMode = TDisplayMode{};
    ActiveDisplayMode = TDisplayMode{};
    const TRect saved = record->windowedRect;
    SyncNative(*record);
    const TFrameInsets insets = GetFrameInsets(window);
    SetClientGeometry(window, saved.left, saved.top, saved.right - saved.left - insets.left - insets.right,
                      saved.bottom - saved.top - insets.top - insets.bottom, true);
    return true;
}

bool SetFullScreenMenuBar(TWindowHandle window, bool shown) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record) return false;
    // Outside full screen a request to show the bar counts as hiding it, and the call still
    // returns true.
    shown = shown && record->state.fullScreen;
    if (record->state.fullScreenMenuBar == shown) return true;
    record->state.fullScreenMenuBar = shown;
    SyncNative(*record);
    InvalidateRect(window, nullptr);
    return true;
}

bool IsWindowFullScreen(TWindowHandle window, TDisplayMode* mode) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record || !record->state.fullScreen) return false;
    if (mode) *mode = record->state.fullScreenMode;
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
    // Ends at the first index the backend refuses, so a backend that lists no modes passes none. A
    // request for 800 x 600 with 0 for depth and rate matches the first 800 x 600 entry.
    for (int index = 0; EnumDisplayMode(index, &mode); ++index) {
        if (mode.width != wanted.width || mode.height != wanted.height) continue;
        if (wanted.bitsPerPixel != 0 && mode.bitsPerPixel != wanted.bitsPerPixel) continue;
        if (wanted.refreshRate != 0 && mode.refreshRate != wanted.refreshRate) continue;
        return true;
    }
    return false;
}

bool SetWindowFullScreenMode(TWindowHandle window, const TDisplayMode& mode) {
    if (!FindWindowRecord(window) || !TestDisplayMode(mode)) return false;
    return EnterFullScreen(window, mode);
}

// Converts in place; x and y must not be null. For a window at (100, 50) with insets of 8 left and
// 30 top, client point (10, 10) becomes (118, 90).
bool ClientToScreen(TWindowHandle window, int* x, int* y) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record) return false;
    const TFrameInsets insets = GetFrameInsets(window);
    *x += record->state.x + insets.left;
    *y += record->state.y + insets.top;
    return true;
}

bool ScreenToClient(TWindowHandle window, int* x, int* y) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record) return false;
    const TFrameInsets insets = GetFrameInsets(window);
    *x -= record->state.x + insets.left;
    *y -= record->state.y + insets.top;
    return true;
}

bool GetScreenSize(TWindowHandle, int* width, int* height) {
    // An active full-screen mode sets the answer for every window, not only the one that switched
    // to it.
    if (ActiveDisplayMode.width > 0) {
        *width = ActiveDisplayMode.width;
        *height = ActiveDisplayMode.height;
        return true;
    }
    const TBackend& backend = GetBackend();
    return backend.getScreenSize && backend.getScreenSize(width, height);
}

bool GetVirtualScreenBounds(TRect* bounds) {
    const TBackend& backend = GetBackend();
    if (backend.getVirtualScreenBounds && backend.getVirtualScreenBounds(bounds)) return true;
    // Falls back to one screen with its corner at the origin.
    int width = 0, height = 0;
    if (!backend.getScreenSize || !backend.getScreenSize(&width, &height)) return false;
    *bounds = TRect{0, 0, width, height};
    return true;
}

bool GetWorkArea(TRect* area) {
    if (!area) return false;
    const TBackend& backend = GetBackend();
    if (backend.getWorkArea && backend.getWorkArea(area)) return true;
    int width = 0, height = 0;
    if (!backend.getScreenSize || !backend.getScreenSize(&width, &height)) return false;
    *area = TRect{0, 0, width, height};
    return true;
}

const TNativeWindowState* FindWindowState(TWindowHandle window) {
    TWindowRecord* record = FindWindowRecord(window);
    return record ? &record->state : nullptr;
}

// The pixels still belong to the record: a change of client size or the window's end leaves this
// pointer dangling, so fetch it anew after anything that may send messages.
TClientPicture GetClientPicture(TWindowHandle window) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record) return {};
    return TClientPicture{record->picture.data(), record->state.clientWidth, record->state.clientHeight};
}

// A copy in ascending handle order, so the caller may create or destroy windows while going
// through it.
std::vector<TWindowHandle> ListWindows() {
    std::vector<TWindowHandle> list;
    for (auto& entry : WindowTable) list.push_back(entry.first);
    return list;
}

TWindowHandle GetFocusWindow() { return FocusWindow; }
// Sets the focus without WM_KILLFOCUS or WM_SETFOCUS, unlike MoveFocus, and does not check that
// the window exists.
void SetFocusWindow(TWindowHandle window) { FocusWindow = window; }

// The change came from the native window, so SetClientGeometry is told not to push it back.
void RecordNativeClientSize(TWindowHandle window, int clientWidth, int clientHeight) {
    TWindowRecord* record = FindWindowRecord(window);
    if (record) SetClientGeometry(window, record->state.x, record->state.y, clientWidth, clientHeight, false);
}

void RecordNativePosition(TWindowHandle window, int x, int y) {
    TWindowRecord* record = FindWindowRecord(window);
    if (record) SetClientGeometry(window, x, y, record->state.clientWidth, record->state.clientHeight, false);
}

// Neither WM_DESTROY nor the backend's destroy hook is called. The handle counter keeps its value,
// so handles from before the reset still find nothing.
void ResetWindowTable() {
    WindowTable.clear();
    FocusWindow = kNoWindow;
    ActiveDisplayMode = TDisplayMode{};
    ResetMessageQueue();
}

}  // namespace platform
