// Set-up shared by the tests that drive the sdl backend under SDL's dummy
// video driver: the driver chosen and put back, the main window opened, and
// frames pumped and drawn.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/window.h"
#include "shell/services/main_window.h"

namespace sdl_window_fixture {

// Chooses SDL's dummy video driver unless the environment already names
// one; returns whether it did, for LeaveSdlBackend.
inline bool ChooseDummyVideoDriver() {
    const bool hadVideoDriver = std::getenv("SDL_VIDEODRIVER") != nullptr;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    return hadVideoDriver;
}

// Back on the headless backend, with the driver variable as it was.
inline void LeaveSdlBackend(bool hadVideoDriver) {
    platform::SwitchBackend(platform::kHeadlessBackend);
    if (!hadVideoDriver) unsetenv("SDL_VIDEODRIVER");
}

// A window of the given client size on the main window procedure, made the
// main window, with its SDL window id in `*sdlId` (when not null); kNoWindow
// when none could be made.
inline TWindowHandle OpenMainWindow(const char* caption, int width, int height, uint32_t* sdlId) {
    platform::TWindowDesc desc;
    desc.caption = caption;
    desc.clientWidth = width;
    desc.clientHeight = height;
    desc.proc = MainWindowProc;
    const TWindowHandle window = platform::CreateWindow(desc);
    if (window == platform::kNoWindow) return window;
    SetMainWindow(window);
    if (sdlId != nullptr) *sdlId = platform::SdlWindowId(window);
    return window;
}

// Pushes a mouse event of `type` (a motion or a left button going down or
// up) at client point (x, y) of SDL window `id` into SDL's queue.
inline void PushMouseEvent(uint32_t id, Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.windowID = id;
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.windowID = id;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
    }
    SDL_PushEvent(&event);
}

// The pointer moved to the middle of `rect` and a left click there.
inline void PushClickAt(uint32_t id, const platform::TRect& rect) {
    const int x = (rect.left + rect.right) / 2;
    const int y = (rect.top + rect.bottom) / 2;
    PushMouseEvent(id, SDL_MOUSEMOTION, x, y);
    PushMouseEvent(id, SDL_MOUSEBUTTONDOWN, x, y);
    PushMouseEvent(id, SDL_MOUSEBUTTONUP, x, y);
}

// Pumps and lets the interface draw `count` times.
inline void DrawFrames(int count) {
    for (int i = 0; i < count; ++i) {
        PumpMessages();
        platform::SdlDrawWantedFrames();
    }
}

}  // namespace sdl_window_fixture
