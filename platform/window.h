// Windows and their messages: the window table, the per-thread message
// queue, posting and sending, the non-blocking pump primitives, window
// timers, invalidation and painting into the client area. The same for every
// backend; the backend only supplies the native window and its events.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window_messages.h"

namespace platform {

struct TRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// One queued message, as the pump takes it.
struct TMessage {
    TWindowHandle window = kNoWindow;
    uint32_t message = 0;
    TWParam wParam = 0;
    TLParam lParam = 0;
    uint32_t time = 0;  // GetTickMs() when it was posted
    // For key downs: the character the key gave with the modifiers held
    // when it was pressed (0 = none); TranslateMessage turns it into WM_CHAR.
    uint32_t character = 0;
    // Device input (keys, buttons, wheel, mouse moves): handed out after the
    // posted messages and the quit message, as on Windows.
    bool input = false;
};

// What a new window looks like. Captions are engine text (active code page).
struct TWindowDesc {
    std::string_view caption;
    int clientWidth = 640;
    int clientHeight = 480;
    // kCentred: centred on the screen. Any other value is a position, also a
    // negative one (a window partly past the left or top edge).
    static constexpr int kCentred = INT32_MIN;
    int x = kCentred;
    int y = kCentred;
    bool visible = true;
    bool resizable = false;
    TWindowProc proc = nullptr;  // null: DefWindowProc
    TWindowHandle owner = kNoWindow;
};

// Creates a window and sends it WM_CREATE; kNoWindow when the native window
// cannot be made.
TWindowHandle CreateWindow(const TWindowDesc& desc);
// Sends WM_DESTROY, removes the window's timers and queued messages, then
// the window is gone. False for an unknown window.
bool DestroyWindow(TWindowHandle window);
bool IsWindow(TWindowHandle window);

// Caption in engine text.
bool SetWindowText(TWindowHandle window, std::string_view caption);
std::string GetWindowText(TWindowHandle window);

// Client area: always (0, 0, width, height).
bool GetClientRect(TWindowHandle window, TRect* rect);
// Outer rectangle in screen coordinates. The frame the backend draws is
// reported through GetFrameInsets; the headless window has none.
bool GetWindowRect(TWindowHandle window, TRect* rect);
struct TFrameInsets {
    int left = 0, top = 0, right = 0, bottom = 0;
};
TFrameInsets GetFrameInsets(TWindowHandle window);
// Moves and/or sizes the window by its outer rectangle; sends WM_MOVE and
// WM_SIZE when they change (WM_SIZE carries the client size).
bool MoveWindow(TWindowHandle window, int x, int y, int width, int height);
bool SetWindowPosition(TWindowHandle window, int x, int y);
bool SetClientSize(TWindowHandle window, int clientWidth, int clientHeight);
bool ShowWindow(TWindowHandle window, bool visible);
bool IsWindowVisible(TWindowHandle window);
bool SetWindowTopmost(TWindowHandle window, bool topmost);
// Raises the window and gives it the keyboard focus.
bool SetForegroundWindow(TWindowHandle window);
TWindowHandle GetForegroundWindow();
// Borderless window covering the whole screen at the desktop's own mode
// (full screen) or back to its window rectangle.
bool SetWindowFullScreen(TWindowHandle window, bool fullScreen);

// Display modes of the primary screen, in the backend's order.
struct TDisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0;  // Hz; 0 = unknown or any
};
// In full screen: the window's menu bar shown over the top of the screen
// with the client area below it (its bottom rows off the screen), as a
// full-screen window moved down by its bar shows it; or taken away again.
// Leaving full screen takes it away. False for an unknown window.
bool SetFullScreenMenuBar(TWindowHandle window, bool shown);
// Whether the window is full screen; with `mode`, the display mode it took
// (width 0 = the desktop's own).
bool IsWindowFullScreen(TWindowHandle window, TDisplayMode* mode = nullptr);
// The index-th mode; false past the last one.
bool EnumDisplayMode(int index, TDisplayMode* mode);
bool GetDesktopDisplayMode(TDisplayMode* mode);
// Whether full screen at this mode can be had: a listed mode of that size
// and, where they are non-zero, bits per pixel and refresh rate.
bool TestDisplayMode(const TDisplayMode& mode);
// Full screen on `window` at the mode (which must pass TestDisplayMode);
// while it holds, the screen size is the mode's. Leaving full screen with
// SetWindowFullScreen(window, false) restores the desktop mode.
bool SetWindowFullScreenMode(TWindowHandle window, const TDisplayMode& mode);
bool ClientToScreen(TWindowHandle window, int* x, int* y);
bool ScreenToClient(TWindowHandle window, int* x, int* y);

// Size of the screen the window is on (the primary screen for kNoWindow).
bool GetScreenSize(TWindowHandle window, int* width, int* height);
// The virtual screen: every monitor's bounds united, in screen coordinates;
// with one monitor the primary screen. False when no screen is known.
bool GetVirtualScreenBounds(TRect* bounds);
// The primary screen's work area (without the desktop's panels), in screen
// coordinates; the whole screen when the backend tells none.
bool GetWorkArea(TRect* area);

// Messages. PostMessage queues; SendMessage calls the window procedure at
// once and returns its result (0 for an unknown window).
bool PostMessage(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam);
TLResult SendMessage(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam);
// Queues WM_QUIT with the exit code as wParam.
void PostQuitMessage(int exitCode);
// Takes the next message without waiting: first queued messages, then
// WM_PAINT for a window with an update region, then due WM_TIMER messages.
// Native events are gathered into the queue first. False when none.
bool PeekMessage(TMessage* message, bool remove);
// Blocks up to `timeoutMs` until a message is available; false on time-out.
bool WaitMessage(uint32_t timeoutMs);
// Key downs with a character produce WM_CHAR (queued next).
void TranslateMessage(const TMessage& message);
// Calls the message's window procedure; 0 for a message without a window.
TLResult DispatchMessage(const TMessage& message);
// What an unclaimed message does: WM_CLOSE destroys the window, WM_PAINT
// validates the update region, WM_ERASEBKGND answers 1, the rest 0.
TLResult DefWindowProc(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam);
// Number of queued messages (tests and diagnostics).
size_t GetQueuedMessageCount();
// Handles every pending message without waiting (translated, then
// dispatched; registered messages, 0xC000 and up, are taken but not
// dispatched) and returns their count. WM_QUIT ends the process with its
// wParam as exit code.
int PumpPendingMessages();

// Window timers on the platform clock: WM_TIMER with wParam = id every
// `elapseMs` (at least 1). Setting an existing id restarts it.
bool SetTimer(TWindowHandle window, uintptr_t id, uint32_t elapseMs);
bool KillTimer(TWindowHandle window, uintptr_t id);

// Invalidation: the update region is kept as one bounding rectangle.
// rect null = the whole client area.
bool InvalidateRect(TWindowHandle window, const TRect* rect);
bool ValidateRect(TWindowHandle window, const TRect* rect);
// False (rect empty) when nothing is invalid.
bool GetUpdateRect(TWindowHandle window, TRect* rect);

// Painting inside WM_PAINT: BeginPaint hands out the update rectangle and
// validates it; drawing calls go into the client picture; EndPaint shows it.
struct TPaint {
    TWindowHandle window = kNoWindow;
    TRect update;
};
bool BeginPaint(TWindowHandle window, TPaint* paint);
void EndPaint(const TPaint& paint);
// Fills a client rectangle (clipped) with a colour r | g << 8 | b << 16.
void FillClientRect(TWindowHandle window, const TRect& rect, uint32_t colour);
// A picture of 8-bit palette indices, 24-bit (b, g, r) or 32-bit
// (b, g, r, x) pixels, rows top-down `stride` bytes apart.
struct TPixelSource {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    int bitsPerPixel = 24;
    const uint8_t* palette = nullptr;  // 8-bit: 256 entries (b, g, r, x)
};
// Copies the source rectangle (srcX, srcY, width, height) 1:1 to client
// point (destX, destY), both clipped.
void CopyToClient(TWindowHandle window, const TPixelSource& source, int srcX, int srcY, int width, int height,
                  int destX, int destY);

}  // namespace platform
