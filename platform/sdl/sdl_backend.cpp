// The SDL2 backend: real windows with a streaming texture showing the client
// picture and the in-window interface (menu bar, status bar, dialogs, boxes)
// drawn over it by the view in the same pass, SDL events turned into window
// messages or handed to the view, SDL message boxes before a window exists,
// clipboard, text input and cursor. Runs under SDL's dummy video driver too.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/dialog_internal.h"
#include "platform/native_events.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_view.h"
#include "platform/window_internal.h"

namespace platform {
namespace {

struct TSdlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    // Bar heights the native size was last set for.
    int menuBar = 0;
    int statusBar = 0;
    // Sizes this backend asked for lately: their resize events are its own
    // echo, not the player resizing the window.
    std::vector<std::pair<int, int>> requestedSizes;
    // The texture took painted rectangles since the last frame was shown.
    bool presentPending = false;
    int presentCount = 0;
};

std::map<TWindowHandle, TSdlWindow> SdlWindows;
std::map<uint32_t, TWindowHandle> BySdlId;
bool SdlStarted = false;
// Files of one drop, gathered between SDL_DROPBEGIN and SDL_DROPCOMPLETE.
std::vector<std::string> PendingDrop;
bool DropOpen = false;
// Clipboard used when the video driver has none (dummy driver).
std::string LocalClipboard;
bool LocalClipboardSet = false;
// The empty cursor that hides the pointer, made on first use; null when the
// video driver has no cursors (the pointer is hidden instead).
SDL_Cursor* EmptyCursor = nullptr;
bool EmptyCursorTried = false;

TWindowHandle HandleOf(uint32_t sdlId) {
    auto found = BySdlId.find(sdlId);
    return found == BySdlId.end() ? kNoWindow : found->second;
}

TSdlWindow* Find(TWindowHandle window) {
    auto found = SdlWindows.find(window);
    return found == SdlWindows.end() ? nullptr : &found->second;
}

bool Init() {
    if (SdlStarted) return true;
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // SIGINT and SIGTERM belong to the engine's own signal thread.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A double click stays within Windows' 4 x 4 pixel rectangle.
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "lumeto: SDL video: %s\n", SDL_GetError());
        return false;
    }
    // Text input stays off until the input method is asked for.
    SDL_StopTextInput();
    SdlStarted = true;
    return true;
}

void Quit() {
    SdlViewShutdown();
    for (auto& [handle, native] : SdlWindows) {
        if (native.texture) SDL_DestroyTexture(native.texture);
        if (native.renderer) SDL_DestroyRenderer(native.renderer);
        if (native.window) SDL_DestroyWindow(native.window);
    }
    SdlWindows.clear();
    BySdlId.clear();
    PendingDrop.clear();
    DropOpen = false;
    if (EmptyCursor) SDL_FreeCursor(EmptyCursor);
    EmptyCursor = nullptr;
    EmptyCursorTried = false;
    if (SdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SdlStarted = false;
}

// The desktop's frame around the native window.
TFrameInsets WmInsets(TWindowHandle window) {
    TFrameInsets insets;
    TSdlWindow* native = Find(window);
    if (native && native->window)
        SDL_GetWindowBordersSize(native->window, &insets.top, &insets.left, &insets.bottom, &insets.right);
    return insets;
}

// What lies around the client area: the desktop's frame and, inside the
// native window, the menu bar above and the status bar below, as on
// Windows. A dialog drawn inside another window has its caption above.
TFrameInsets Insets(TWindowHandle window) {
    const TDialogModel* dialog = FindDialogModel(window);
    if (dialog && dialog->hosted) return TFrameInsets{0, SdlViewBarHeight(), 0, 0};
    TFrameInsets insets = WmInsets(window);
    int menuBar = 0, statusBar = 0;
    SdlViewBarHeights(window, &menuBar, &statusBar);
    insets.top += menuBar;
    insets.bottom += statusBar;
    return insets;
}

void ApplyState(TSdlWindow& native, const TNativeWindowState& state) {
    SDL_SetWindowTitle(native.window, state.captionUtf8.c_str());
    // Full screen at a display mode is SDL's exclusive full screen; at the
    // desktop's own mode it is the borderless desktop-sized kind.
    Uint32 wantedFull = 0;
    if (state.fullScreen) {
        wantedFull = SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (state.fullScreenMode.width > 0) {
            SDL_DisplayMode wanted{};
            wanted.w = state.fullScreenMode.width;
            wanted.h = state.fullScreenMode.height;
            wanted.refresh_rate = state.fullScreenMode.refreshRate;
            SDL_DisplayMode closest{};
            if (SDL_GetClosestDisplayMode(0, &wanted, &closest) && SDL_SetWindowDisplayMode(native.window, &closest) == 0)
                wantedFull = SDL_WINDOW_FULLSCREEN;
        }
    }
    const Uint32 isFull = SDL_GetWindowFlags(native.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (wantedFull != isFull) SDL_SetWindowFullscreen(native.window, wantedFull);
    SdlViewBarHeights(state.handle, &native.menuBar, &native.statusBar);
    if (!state.fullScreen) {
        int width = 0, height = 0;
        SDL_GetWindowSize(native.window, &width, &height);
        // The native window holds the bars and the client area between them.
        const int wantedHeight = state.clientHeight + native.menuBar + native.statusBar;
        if (width != state.clientWidth || height != wantedHeight) {
            SDL_SetWindowSize(native.window, std::max(1, state.clientWidth), std::max(1, wantedHeight));
            native.requestedSizes.emplace_back(std::max(1, state.clientWidth), std::max(1, wantedHeight));
            if (native.requestedSizes.size() > 4) native.requestedSizes.erase(native.requestedSizes.begin());
        }
        const TFrameInsets insets = WmInsets(state.handle);
        int x = 0, y = 0;
        SDL_GetWindowPosition(native.window, &x, &y);
        if (x != state.x + insets.left || y != state.y + insets.top)
            SDL_SetWindowPosition(native.window, state.x + insets.left, state.y + insets.top);
    }
    SDL_SetWindowResizable(native.window, state.resizable ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowAlwaysOnTop(native.window, state.topmost ? SDL_TRUE : SDL_FALSE);
    const bool shown = (SDL_GetWindowFlags(native.window) & SDL_WINDOW_SHOWN) != 0;
    if (state.visible && !shown) SDL_ShowWindow(native.window);
    if (!state.visible && shown) SDL_HideWindow(native.window);
}

bool CreateNative(const TNativeWindowState& state) {
    // A dialog drawn inside its owner's window has no native window.
    if (IsCreatingHostedDialog()) return true;
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (state.resizable) flags |= SDL_WINDOW_RESIZABLE;
    TSdlWindow native;
    native.window = SDL_CreateWindow(state.captionUtf8.c_str(), state.x, state.y, std::max(1, state.clientWidth),
                                     std::max(1, state.clientHeight), flags);
    if (!native.window) {
        std::fprintf(stderr, "lumeto: SDL window: %s\n", SDL_GetError());
        return false;
    }
    native.renderer = SDL_CreateRenderer(native.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!native.renderer) native.renderer = SDL_CreateRenderer(native.window, -1, SDL_RENDERER_SOFTWARE);
    // Without a renderer the window still works; it only shows nothing.
    BySdlId[SDL_GetWindowID(native.window)] = state.handle;
    auto& stored = SdlWindows[state.handle] = native;
    if (stored.renderer) SdlViewAttach(state.handle, stored.window, stored.renderer);
    ApplyState(stored, state);
    return true;
}

void DestroyNative(TWindowHandle window) {
    TSdlWindow* native = Find(window);
    if (!native) return;
    SdlViewDetach(window);
    if (native->texture) SDL_DestroyTexture(native->texture);
    if (native->renderer) SDL_DestroyRenderer(native->renderer);
    if (native->window) {
        BySdlId.erase(SDL_GetWindowID(native->window));
        SDL_DestroyWindow(native->window);
    }
    SdlWindows.erase(window);
}

void UpdateNative(const TNativeWindowState& state) {
    TSdlWindow* native = Find(state.handle);
    if (native) ApplyState(*native, state);
}

void RaiseNative(TWindowHandle window) {
    TSdlWindow* native = Find(window);
    if (native) SDL_RaiseWindow(native->window);
}

bool ScreenSize(int* width, int* height) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    *width = mode.w;
    *height = mode.h;
    return true;
}

bool VirtualScreenBounds(TRect* bounds) {
    bool any = false;
    TRect united;
    const int count = SDL_GetNumVideoDisplays();
    for (int index = 0; index < count; ++index) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(index, &r) != 0) continue;
        const TRect one{r.x, r.y, r.x + r.w, r.y + r.h};
        if (!any) {
            united = one;
            any = true;
            continue;
        }
        united.left = std::min(united.left, one.left);
        united.top = std::min(united.top, one.top);
        united.right = std::max(united.right, one.right);
        united.bottom = std::max(united.bottom, one.bottom);
    }
    if (any) *bounds = united;
    return any;
}

bool WorkArea(TRect* area) {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) return false;
    *area = TRect{r.x, r.y, r.x + r.w, r.y + r.h};
    return true;
}

// One frame of a window: the last client picture between the bars, scaled
// with the window, and the interface over it, in one pass.
void ComposeNoPresent(TWindowHandle window) {
    TSdlWindow* native = Find(window);
    if (!native || !native->renderer) return;
    int width = 0, height = 0, outWidth = 0, outHeight = 0;
    SDL_GetWindowSize(native->window, &width, &height);
    SDL_GetRendererOutputSize(native->renderer, &outWidth, &outHeight);
    // The bars are measured in window pixels, the output in device pixels.
    const float scaleY = height > 0 ? static_cast<float>(outHeight) / height : 1.0f;
    int menuBar = 0, statusBar = 0;
    SdlViewBarHeights(window, &menuBar, &statusBar);
    SDL_SetRenderDrawColor(native->renderer, 0, 0, 0, 255);
    SDL_RenderClear(native->renderer);
    if (native->texture) {
        // In full screen the client area keeps the screen's size: below a
        // menu bar shown over it, its bottom rows are off the screen.
        const TNativeWindowState* state = FindWindowState(window);
        const int clientHeight = state && state->fullScreen
                                     ? outHeight
                                     : std::max(0, outHeight - static_cast<int>((menuBar + statusBar) * scaleY));
        const SDL_Rect client{0, static_cast<int>(menuBar * scaleY), outWidth, clientHeight};
        SDL_RenderCopy(native->renderer, native->texture, nullptr, &client);
    }
    SdlViewDrawInterface(window);
}

void Compose(TWindowHandle window) {
    TSdlWindow* native = Find(window);
    if (!native || !native->renderer) return;
    ComposeNoPresent(window);
    SDL_RenderPresent(native->renderer);
    native->presentPending = false;
    ++native->presentCount;
}

// Copies a rectangle of the client picture into the texture.
void UploadRect(SDL_Texture* texture, const TClientPicture& picture, const SDL_Rect& rect) {
    void* locked = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, &rect, &locked, &pitch) != 0) return;
    const size_t rowBytes = static_cast<size_t>(rect.w) * 4;
    for (int row = 0; row < rect.h; ++row)
        std::memcpy(static_cast<uint8_t*>(locked) + static_cast<size_t>(row) * pitch,
                    picture.pixels + static_cast<size_t>(rect.y + row) * picture.width + rect.x, rowBytes);
    SDL_UnlockTexture(texture);
}

// After a paint: only the painted rectangle goes into the texture; the
// frame is shown once the pump has taken every pending message.
void Present(TWindowHandle window, const TClientPicture& picture, const TRect& area) {
    TSdlWindow* native = Find(window);
    if (!native || !native->renderer || !picture.pixels || picture.width <= 0 || picture.height <= 0) return;
    SDL_Rect rect{std::max(0, area.left), std::max(0, area.top), 0, 0};
    rect.w = std::min(area.right, picture.width) - rect.x;
    rect.h = std::min(area.bottom, picture.height) - rect.y;
    if (!native->texture || native->textureWidth != picture.width || native->textureHeight != picture.height) {
        if (native->texture) SDL_DestroyTexture(native->texture);
        // The picture's words are 0x00RRGGBB, which is SDL's RGB888: 24-bit
        // colour in 32-bit words, the layout renderers take without converting.
        native->texture = SDL_CreateTexture(native->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                            picture.width, picture.height);
        native->textureWidth = picture.width;
        native->textureHeight = picture.height;
        if (!native->texture) return;
        // A new texture holds nothing yet: all of the picture goes in.
        rect = SDL_Rect{0, 0, picture.width, picture.height};
    }
    if (rect.w <= 0 || rect.h <= 0) return;
    UploadRect(native->texture, picture, rect);
    native->presentPending = true;
}

// The texture's contents are gone (the renderer was reset): every window is
// painted again in full into a new texture.
void DropTextures() {
    for (auto& [handle, native] : SdlWindows) {
        if (native.texture) SDL_DestroyTexture(native.texture);
        native.texture = nullptr;
        native.textureWidth = native.textureHeight = 0;
        InvalidateRect(handle, nullptr);
    }
}

TMouseButton ButtonOf(uint8_t sdlButton, bool* known) {
    *known = true;
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return kMouseLeft;
        case SDL_BUTTON_RIGHT: return kMouseRight;
        case SDL_BUTTON_MIDDLE: return kMouseMiddle;
        case SDL_BUTTON_X1: return kMouseX1;
        case SDL_BUTTON_X2: return kMouseX2;
        default: *known = false; return kMouseLeft;
    }
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
    const TWindowHandle window = HandleOf(event.windowID);
    if (window == kNoWindow) return;
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE: DeliverClose(window); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: DeliverFocus(window, true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: DeliverFocus(window, false); break;
        case SDL_WINDOWEVENT_EXPOSED: DeliverExpose(window); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            if (TSdlWindow* native = Find(window)) {
                auto& asked = native->requestedSizes;
                const auto echo = std::find(asked.begin(), asked.end(), std::make_pair(event.data1, event.data2));
                if (echo != asked.end()) {
                    asked.erase(asked.begin(), echo + 1);
                    break;
                }
            }
            int menuBar = 0, statusBar = 0;
            // A full-screen client area is the screen's size, bar or not.
            const TNativeWindowState* state = FindWindowState(window);
            if (!state || !state->fullScreen) SdlViewBarHeights(window, &menuBar, &statusBar);
            DeliverResize(window, event.data1, std::max(0, event.data2 - menuBar - statusBar));
            break;
        }
        case SDL_WINDOWEVENT_MOVED: {
            const TFrameInsets insets = WmInsets(window);
            DeliverMove(window, event.data1 - insets.left, event.data2 - insets.top);
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED: DeliverMinimized(window, true); break;
        case SDL_WINDOWEVENT_RESTORED: DeliverMinimized(window, false); break;
        case SDL_WINDOWEVENT_LEAVE: DeliverMouseLeave(window); break;
        default: break;
    }
}

// Where the client area starts inside the native window.
int ClientTop(TWindowHandle window) {
    int menuBar = 0, statusBar = 0;
    SdlViewBarHeights(window, &menuBar, &statusBar);
    return menuBar;
}

void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT: HandleWindowEvent(event.window); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const TWindowHandle window = HandleOf(event.key.windowID);
            const SDL_Keysym& key = event.key.keysym;
            const uint32_t vk = VirtualKeyFromSdl(key.sym, key.scancode, key.mod);
            if (window != kNoWindow && SdlViewTakeEvent(window, event)) break;
            // While SDL's text input runs, printable characters come from it
            // (the keyboard's own layout, or the input method); the key
            // messages then carry only the control characters.
            const TKeyText text = SDL_IsTextInputActive() ? kKeyTextControlOnly : kKeyTextTranslated;
            if (window != kNoWindow && vk != 0)
                DeliverKey(window, vk, event.type == SDL_KEYDOWN, event.key.repeat != 0,
                           WindowsScanCodeFromSdl(key.scancode), text);
            break;
        }
        case SDL_TEXTINPUT: {
            const TWindowHandle window = HandleOf(event.text.windowID);
            if (window != kNoWindow && SdlViewTakeEvent(window, event)) break;
            if (window != kNoWindow) DeliverText(window, event.text.text);
            break;
        }
        case SDL_MOUSEMOTION: {
            const TWindowHandle window = HandleOf(event.motion.windowID);
            if (window == kNoWindow || SdlViewTakeEvent(window, event)) break;
            DeliverMouseMove(window, event.motion.x, event.motion.y - ClientTop(window));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const TWindowHandle window = HandleOf(event.button.windowID);
            bool known = false;
            const TMouseButton button = ButtonOf(event.button.button, &known);
            if (window == kNoWindow || SdlViewTakeEvent(window, event)) break;
            if (known)
                DeliverMouseButton(window, button, event.type == SDL_MOUSEBUTTONDOWN, event.button.x,
                                   event.button.y - ClientTop(window),
                                   // Every second click of a run is a double click, as on Windows.
                                   event.type == SDL_MOUSEBUTTONDOWN && event.button.clicks % 2 == 0);
            break;
        }
        case SDL_MOUSEWHEEL: {
            const TWindowHandle window = HandleOf(event.wheel.windowID);
            if (window == kNoWindow || SdlViewTakeEvent(window, event)) break;
            int notches = event.wheel.y;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            DeliverWheel(window, notches, x, y - ClientTop(window));
            break;
        }
        case SDL_DROPBEGIN:
            PendingDrop.clear();
            DropOpen = true;
            break;
        case SDL_DROPFILE: {
            if (event.drop.file) {
                PendingDrop.push_back(event.drop.file);
                SDL_free(event.drop.file);
            }
            if (!DropOpen) {
                const TWindowHandle window = event.drop.windowID ? HandleOf(event.drop.windowID) : GetFocusWindow();
                if (window != kNoWindow) DeliverDrop(window, PendingDrop, 0, 0);
                PendingDrop.clear();
            }
            break;
        }
        case SDL_DROPTEXT:
            if (event.drop.file) SDL_free(event.drop.file);
            break;
        case SDL_DROPCOMPLETE: {
            const TWindowHandle window = event.drop.windowID ? HandleOf(event.drop.windowID) : GetFocusWindow();
            if (window != kNoWindow && !PendingDrop.empty()) {
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                DeliverDrop(window, PendingDrop, x, y);
            }
            PendingDrop.clear();
            DropOpen = false;
            break;
        }
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET: DropTextures(); break;
        case SDL_QUIT: {
            // A signal or the session ending: close the first window as its
            // close box would.
            const std::vector<TWindowHandle> windows = ListWindows();
            if (!windows.empty()) DeliverClose(windows.front());
            break;
        }
        default:
            // Every other event (audio devices, user events) is not a window
            // message; joysticks and controllers are read by their poll
            // (sdl_joystick.cpp).
            break;
    }
}

// A menu bar or status bar set or removed since the native size was set:
// the native window grows or shrinks by it, the client area stays.
void FitBars() {
    for (auto& [handle, native] : SdlWindows) {
        int menuBar = 0, statusBar = 0;
        SdlViewBarHeights(handle, &menuBar, &statusBar);
        if (menuBar == native.menuBar && statusBar == native.statusBar) continue;
        if (const TNativeWindowState* state = FindWindowState(handle)) ApplyState(native, *state);
    }
}

// Interface frames run between messages, never inside one another.
bool DrawingInterface = false;

void DrawWantedFrames() {
    if (DrawingInterface) return;
    DrawingInterface = true;
    FitBars();
    for (TWindowHandle window : SdlViewWindowsWantingFrames()) Compose(window);
    DrawingInterface = false;
}

// Whether the pump's next look finds nothing: no queued message, no window
// to paint and no timer due.
bool PumpEndsNow() {
    TMessage next;
    return GetQueuedMessageCount() == 0 && !TakePaint(&next) && !TakeTimer(&next, false);
}

// Painted windows show their frame once per pump, after its last message.
void PresentPainted() {
    if (DrawingInterface || !PumpEndsNow()) return;
    DrawingInterface = true;
    for (auto& [handle, native] : SdlWindows)
        if (native.presentPending) Compose(handle);
    DrawingInterface = false;
}

void Gather() {
    if (!SdlStarted) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
    DrawWantedFrames();
    PresentPainted();
}

bool Wait(uint32_t timeoutMs) {
    if (!SdlStarted) return false;
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, static_cast<int>(timeoutMs))) return false;
    HandleEvent(event);
    return true;
}

// Boxes go inside a shown window that can draw the interface.
bool DrawsBoxesInWindow(TWindowHandle owner) {
    const TWindowHandle host = GetDialogHost(owner);
    TSdlWindow* native = Find(host);
    return native && native->renderer && IsWindowVisible(host);
}

bool BarHeights(TWindowHandle window, int* menuBar, int* statusBar) {
    SdlViewBarHeights(window, menuBar, statusBar);
    return true;
}

int ShowBox(const TMessageBoxRequest& request) {
    std::vector<SDL_MessageBoxButtonData> buttons;
    int escape = 1;
    switch (request.buttons) {
        case TBoxButtons::kButtonsOk:
            buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "OK"}};
            escape = 1;
            break;
        case TBoxButtons::kButtonsOkCancel:
            buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"},
                       {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, "Cancel"}};
            escape = 2;
            break;
        case TBoxButtons::kButtonsYesNo:
            buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 6, "Yes"},
                       {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 7, "No"}};
            escape = 7;
            break;
        case TBoxButtons::kButtonsRetryCancel:
            buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 4, "Retry"},
                       {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, "Cancel"}};
            escape = 2;
            break;
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if (request.icon == TBoxIcon::kIconStop) flags = SDL_MESSAGEBOX_ERROR;
    if (request.icon == TBoxIcon::kIconExclamation) flags = SDL_MESSAGEBOX_WARNING;
    TSdlWindow* owner = Find(request.owner);
    SDL_MessageBoxData data{};
    data.flags = flags;
    data.window = owner ? owner->window : nullptr;
    data.title = request.titleUtf8.c_str();
    data.message = request.textUtf8.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        // No box can be shown (no display server): the way out, said on stderr.
        std::fprintf(stderr, "[box] %s: %s -> %d\n", request.titleUtf8.c_str(), request.textUtf8.c_str(), escape);
        return escape;
    }
    return pressed < 0 ? escape : pressed;
}

bool SetClipboard(const std::string& utf8) {
    if (SDL_SetClipboardText(utf8.c_str()) == 0) return true;
    LocalClipboard = utf8;
    LocalClipboardSet = true;
    return true;
}

bool GetClipboard(std::string* utf8) {
    if (SDL_HasClipboardText()) {
        char* text = SDL_GetClipboardText();
        if (text) {
            *utf8 = text;
            SDL_free(text);
            return true;
        }
    }
    if (!LocalClipboardSet) return false;
    *utf8 = LocalClipboard;
    return true;
}

void SetTextInput(TWindowHandle, bool on) {
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
}

void SetMouseCapture(TWindowHandle, bool on) { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

bool GetCursor(int* x, int* y) {
    SDL_GetGlobalMouseState(x, y);
    return true;
}

bool SetCursor(int x, int y) { return SDL_WarpMouseGlobal(x, y) == 0; }
void ShowCursorNative(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

// SDL confines the pointer per window, in window coordinates: the screen
// rectangle is mapped into each window's client area (below its menu bar).
void ClipCursorNative(const TRect* screenRect) {
    for (auto& [handle, native] : SdlWindows) {
        if (!native.window) continue;
        if (!screenRect) {
            SDL_SetWindowMouseRect(native.window, nullptr);
            continue;
        }
        int left = screenRect->left, top = screenRect->top;
        int right = screenRect->right, bottom = screenRect->bottom;
        if (!ScreenToClient(handle, &left, &top) || !ScreenToClient(handle, &right, &bottom)) continue;
        const SDL_Rect area{left, top + ClientTop(handle), right - left, bottom - top};
        SDL_SetWindowMouseRect(native.window, area.w > 0 && area.h > 0 ? &area : nullptr);
    }
}

void SetCursorShapeNative(TCursorShape shape) {
    if (!SdlStarted) return;
    if (shape == kCursorEmpty) {
        if (!EmptyCursorTried) {
            EmptyCursorTried = true;
            static const Uint8 kNoBits[1] = {0};
            EmptyCursor = SDL_CreateCursor(kNoBits, kNoBits, 8, 1, 0, 0);
        }
        if (EmptyCursor) SDL_SetCursor(EmptyCursor);
        else SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_SetCursor(SDL_GetDefaultCursor());
    if (!EmptyCursor) SDL_ShowCursor(SDL_ENABLE);
}
bool CapsToggle() { return (SDL_GetModState() & KMOD_CAPS) != 0; }

TDisplayMode FromSdl(const SDL_DisplayMode& mode) {
    return TDisplayMode{mode.w, mode.h, static_cast<int>(SDL_BYTESPERPIXEL(mode.format)) * 8, mode.refresh_rate};
}

bool DisplayMode(int index, TDisplayMode* mode) {
    SDL_DisplayMode native{};
    if (!SdlStarted || index >= SDL_GetNumDisplayModes(0) || SDL_GetDisplayMode(0, index, &native) != 0) return false;
    *mode = FromSdl(native);
    return true;
}

bool DesktopMode(TDisplayMode* mode) {
    SDL_DisplayMode native{};
    if (!SdlStarted || SDL_GetDesktopDisplayMode(0, &native) != 0) return false;
    *mode = FromSdl(native);
    return true;
}

bool ScreenSaverOn() { return SdlStarted && SDL_IsScreenSaverEnabled() == SDL_TRUE; }

void SetScreenSaver(bool on) {
    if (!SdlStarted) return;
    if (on) SDL_EnableScreenSaver();
    else SDL_DisableScreenSaver();
}

}  // namespace

extern const TBackend kSdlBackend = {
    .name = "sdl",
    .init = Init,
    .quit = Quit,
    .createNativeWindow = CreateNative,
    .destroyNativeWindow = DestroyNative,
    .updateNativeWindow = UpdateNative,
    .raiseNativeWindow = RaiseNative,
    .getFrameInsets = Insets,
    .getScreenSize = ScreenSize,
    .getVirtualScreenBounds = VirtualScreenBounds,
    .getWorkArea = WorkArea,
    .presentClient = Present,
    .gatherEvents = Gather,
    .waitEvent = Wait,
    .showMessageBox = ShowBox,
    .setClipboardText = SetClipboard,
    .getClipboardText = GetClipboard,
    .setTextInput = SetTextInput,
    .setMouseCapture = SetMouseCapture,
    .getCursorPos = GetCursor,
    .setCursorPos = SetCursor,
    .showCursor = ShowCursorNative,
    .clipCursor = ClipCursorNative,
    .setCursorShape = SetCursorShapeNative,
    .getCapsLockToggle = CapsToggle,
    .getDisplayMode = DisplayMode,
    .getDesktopDisplayMode = DesktopMode,
    .isScreenSaverEnabled = ScreenSaverOn,
    .setScreenSaverEnabled = SetScreenSaver,
    .idleModalDialog = nullptr,
    .drawsBoxesInWindow = DrawsBoxesInWindow,
    .getBarHeights = BarHeights,
};

uint32_t SdlWindowId(TWindowHandle window) {
    TSdlWindow* native = Find(window);
    return native && native->window ? SDL_GetWindowID(native->window) : 0;
}

bool SdlReadWindowPixels(TWindowHandle window, std::vector<uint32_t>* pixels, int* width, int* height) {
    TSdlWindow* native = Find(window);
    if (!native || !native->renderer || DrawingInterface) return false;
    DrawingInterface = true;
    FitBars();
    ComposeNoPresent(window);
    int outWidth = 0, outHeight = 0;
    SDL_GetRendererOutputSize(native->renderer, &outWidth, &outHeight);
    pixels->assign(static_cast<size_t>(outWidth) * outHeight, 0);
    const bool read = SDL_RenderReadPixels(native->renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels->data(),
                                           outWidth * 4) == 0;
    SDL_RenderPresent(native->renderer);
    DrawingInterface = false;
    *width = outWidth;
    *height = outHeight;
    return read;
}

void SdlDrawWantedFrames() { DrawWantedFrames(); }

int SdlPresentCount(TWindowHandle window) {
    TSdlWindow* native = Find(window);
    return native ? native->presentCount : 0;
}

}  // namespace platform
