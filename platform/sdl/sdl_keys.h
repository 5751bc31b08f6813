// SDL key codes to Windows virtual-key codes and scan codes.
#pragma once
#include <SDL.h>

#include <cstdint>

namespace platform {

// 0 for a key that has no virtual-key code. `modifiers` is the key event's
// modifier state: with NumLock off the keypad gives the navigation keys, as
// on Windows.
uint32_t VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scan, uint16_t modifiers);
// The Windows scan code of the key's place (kScanExtended for the extended
// set); 0 for a place a PC keyboard does not have.
uint32_t WindowsScanCodeFromSdl(SDL_Scancode scan);

}  // namespace platform
