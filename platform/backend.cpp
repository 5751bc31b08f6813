// Choosing the backend once, on first use, from the environment.
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/native_events.h"
#include "platform/window_internal.h"

namespace platform {
namespace {

const TBackend* ActiveBackend = nullptr;
// Recursive because a backend's init, quit or window calls run with the lock held and may call
// GetBackend on the same thread.
std::recursive_mutex SelectLock;

// A variable set to an empty string counts as not set.
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Returns the record that ends up in use, which is headless when `wanted` has no init or its init
// fails.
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
    // An unknown value is reported, then the display variables decide as if none were given; an
    // empty one is passed over silently.
    if (chosen && *chosen) std::fprintf(stderr, "lumeto: unknown LUMETO_BACKEND '%s'\n", chosen);
    if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("SDL_VIDEODRIVER")) return "sdl";
    return "headless";
}

const TBackend& GetBackend() {
    std::lock_guard<std::recursive_mutex> hold(SelectLock);
    if (!ActiveBackend) ActiveBackend = &Start(SelectBackendName() == "sdl" ? kSdlBackend : kHeadlessBackend);
    return *ActiveBackend;
}

const char* GetBackendName() { return GetBackend().name; }

bool SwitchBackend(const TBackend& backend) {
    std::lock_guard<std::recursive_mutex> hold(SelectLock);
    if (ActiveBackend) {
        // The native windows go first, while the table still lists their handles and the backend
        // that made them still runs.
        for (TWindowHandle window : ListWindows())
            if (ActiveBackend->destroyNativeWindow) ActiveBackend->destroyNativeWindow(window);
        ResetWindowTable();
        ResetNativeInputState();
        if (ActiveBackend->quit) ActiveBackend->quit();
        ActiveBackend = nullptr;
    }
    // On failure headless is started instead, so false still leaves a backend in use, though not
    // the requested one.
    if (!backend.init || !backend.init()) {
        ActiveBackend = &Start(kHeadlessBackend);
        return false;
    }
    ActiveBackend = &backend;
    return true;
}

}  // namespace platform
