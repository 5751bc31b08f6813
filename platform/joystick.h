// Joysticks and game controllers as the input layer polls them: the first
// and second device in the backend's order, each read as two axes and four
// buttons.
#pragma once
#include <cstdint>

namespace platform {

// One reading. Axes run from 0 (left, up) to 65535 (right, down), 32768 in
// the middle; bit k of `buttons` is button k + 1 (buttons 1 to 4).
struct TJoystickReading {
    uint32_t x = 32768;
    uint32_t y = 32768;
    uint32_t buttons = 0;
};

inline constexpr int kJoystickCount = 2;

// Reads joystick `index` (0 the first device, 1 the second). False when
// there is no such device or it cannot be read: a device that went away is
// let go, and a later read takes whatever device then holds that place, so
// one that is plugged in again can be read again.
bool ReadJoystick(int index, TJoystickReading* reading);

}  // namespace platform
