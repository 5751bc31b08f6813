// Choosing the backend once, on first use, from the environment.
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/native_events.h"
#include "platform/window_internal.h"

namespace platform {
namespace {

const TBackend* active = nullptr;
std::recursive_mutex selectLock;

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

const TBackend& Start(const TBackend& wanted) {
    if (wanted.init && wanted.init()) return wanted;
    if (&wanted != &kHeadlessBackend) {
        std::fprintf(stderr, "lumeto: the %s backend could not start; running headless\n", wanted.name);
    }
    kHeadlessBackend.init();
    return kHeadlessBackend;
}

}  // namespace

std::string_view SelectBackendName() {
    const char* chosen = std::getenv("LUMETO_BACKEND");
    if (chosen && std::string_view(chosen) == "headless") return "headless";
    if (chosen && std::string_view(chosen) == "sdl") return "sdl";
    if (chosen && *chosen) std::fprintf(stderr, "lumeto: unknown LUMETO_BACKEND '%s'\n", chosen);
    if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("SDL_VIDEODRIVER")) return "sdl";
    return "headless";
}

const TBackend& GetBackend() {
    std::lock_guard<std::recursive_mutex> hold(selectLock);
    if (!active) active = &Start(SelectBackendName() == "sdl" ? kSdlBackend : kHeadlessBackend);
    return *active;
}

const char* GetBackendName() { return GetBackend().name; }

bool SwitchBackend(const TBackend& backend) {
    std::lock_guard<std::recursive_mutex> hold(selectLock);
    if (active) {
        for (TWindowHandle window : ListWindows())
            if (active->destroyNativeWindow) active->destroyNativeWindow(window);
        ResetWindowTable();
        ResetNativeInputState();
        if (active->quit) active->quit();
        active = nullptr;
    }
    if (!backend.init || !backend.init()) {
        active = &Start(kHeadlessBackend);
        return false;
    }
    active = &backend;
    return true;
}

}  // namespace platform
