// Access to the sdl backend's native windows for tests that feed SDL's own
// event queue and read back what a frame shows.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/window_messages.h"

namespace platform {

// SDL's window id of a platform window; 0 when it has no SDL window.
uint32_t SdlWindowId(TWindowHandle window);

// Composes one frame of the window (picture and interface) and reads it
// back before presenting it: 0x00RRGGBB words in output pixels.
bool SdlReadWindowPixels(TWindowHandle window, std::vector<uint32_t>* pixels, int* width, int* height);
// Draws the frames the interface wants now (as the event pump does).
void SdlDrawWantedFrames();
// Frames the window has shown (SDL_RenderPresent calls).
int SdlPresentCount(TWindowHandle window);

}  // namespace platform
