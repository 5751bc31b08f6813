// The backend record: one set of native services per backend (headless,
// sdl), filled by each backend folder, chosen once from LUMETO_BACKEND.
// The window table, message queue, timers and client pictures live above
// this record and are the same for every backend.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_state.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace platform {

// What the shared window layer knows of a window, handed to the backend
// whenever it creates or changes the native window.
struct TNativeWindowState {
    TWindowHandle handle = kNoWindow;
    std::string captionUtf8;
    int x = 0;  // outer position on the screen
    int y = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    bool visible = false;
    bool resizable = false;
    bool topmost = false;
    bool fullScreen = false;
    // With fullScreen: the display mode to switch to (width 0 = desktop mode).
    TDisplayMode fullScreenMode;
    // With fullScreen: the menu bar over the screen's top, the client area
    // below it.
    bool fullScreenMenuBar = false;
};

// The client picture of a window: 32-bit (b, g, r, x) pixels, rows top-down.
struct TClientPicture {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// A message box as the backend shows it (UTF-8 texts).
struct TMessageBoxRequest {
    std::string textUtf8;
    std::string titleUtf8;
    TBoxButtons buttons = TBoxButtons::kButtonsOk;
    TBoxIcon icon = TBoxIcon::kIconNone;
    bool topmost = false;
    TWindowHandle owner = kNoWindow;
};

struct TBackend {
    const char* name;
    // Called once, on the first platform call that needs the backend.
    bool (*init)();
    void (*quit)();

    bool (*createNativeWindow)(const TNativeWindowState& state);
    void (*destroyNativeWindow)(TWindowHandle window);
    // Caption, geometry, visibility, topmost or full-screen state changed.
    void (*updateNativeWindow)(const TNativeWindowState& state);
    void (*raiseNativeWindow)(TWindowHandle window);
    TFrameInsets (*getFrameInsets)(TWindowHandle window);
    bool (*getScreenSize)(int* width, int* height);
    // The virtual screen: the bounds of every monitor united, in screen
    // coordinates (the primary screen's origin is 0, 0).
    bool (*getVirtualScreenBounds)(TRect* bounds);
    // The primary screen's work area; may be null (the whole screen).
    bool (*getWorkArea)(TRect* area);
    // Shows the client picture (after painting); `area` is what changed.
    void (*presentClient)(TWindowHandle window, const TClientPicture& picture, const TRect& area);

    // Turns pending native events into posted window messages, without waiting.
    void (*gatherEvents)();
    // Waits up to `timeoutMs` for a native event; false on time-out.
    bool (*waitEvent)(uint32_t timeoutMs);

    // Returns one of the TBoxResult codes.
    int (*showMessageBox)(const TMessageBoxRequest& request);
    bool (*setClipboardText)(const std::string& utf8);
    // False when the clipboard holds no text.
    bool (*getClipboardText)(std::string* utf8);
    // Text input (the input method) on or off for a window.
    void (*setTextInput)(TWindowHandle window, bool on);

    void (*setMouseCapture)(TWindowHandle window, bool on);
    // Cursor position in screen coordinates.
    bool (*getCursorPos)(int* x, int* y);
    bool (*setCursorPos)(int x, int y);
    void (*showCursor)(bool show);
    // Confines the cursor to a screen rectangle (right and bottom edges
    // excluded); null frees it.
    void (*clipCursor)(const TRect* screenRect);
    void (*setCursorShape)(TCursorShape shape);
    // The CapsLock toggle as the device reports it.
    bool (*getCapsLockToggle)();

    // Display modes of the primary screen; false past the last.
    bool (*getDisplayMode)(int index, TDisplayMode* mode);
    bool (*getDesktopDisplayMode)(TDisplayMode* mode);

    // The desktop's screen saver (and display blanking): allowed or held off.
    bool (*isScreenSaverEnabled)();
    void (*setScreenSaverEnabled)(bool on);

    // The in-window interface (dialogs, menu bar, status bar, boxes).
    // Once per idle turn of a modal dialog run, after the program's frame
    // hook: the headless backend drives or cancels the dialog there.
    void (*idleModalDialog)(TWindowHandle dialog);
    // Whether a message box owned by `owner` is drawn inside the owner's
    // window (as a modal dialog); otherwise showMessageBox shows it.
    bool (*drawsBoxesInWindow)(TWindowHandle owner);
    // Heights the drawn menu bar and status bar take outside the client area.
    bool (*getBarHeights)(TWindowHandle window, int* menuBar, int* statusBar);
};

// The backend in use; the first call selects and initialises it:
// LUMETO_BACKEND=headless|sdl, else sdl when a display is available
// (DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER set), else headless. An sdl
// backend that cannot start falls back to headless with a line on stderr.
const TBackend& GetBackend();
const char* GetBackendName();
// The backend records themselves (each backend folder defines one).
extern const TBackend kHeadlessBackend;
extern const TBackend kSdlBackend;
// Name picked from the environment, before any fallback.
std::string_view SelectBackendName();
// Tears down every window, timer and queued message, quits the backend in
// use and starts `backend` (test programs that exercise both backends).
bool SwitchBackend(const TBackend& backend);

}  // namespace platform
