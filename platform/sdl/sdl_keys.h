// SDL key codes to Windows virtual-key codes.
#pragma once
#include <SDL.h>

#include <cstdint>

namespace platform {

// 0 for a key that has no virtual-key code.
uint32_t VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scan);

}  // namespace platform
