// Access to the sdl backend's native windows for tests that feed SDL's own
// event queue.
#pragma once
#include <cstdint>

#include "platform/window_messages.h"

namespace platform {

// SDL's window id of a platform window; 0 when it has no SDL window.
uint32_t SdlWindowId(TWindowHandle window);

}  // namespace platform
