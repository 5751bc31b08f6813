// The joystick device record each backend folder fills (platform/ only):
// the sdl backend reads SDL's joysticks and game controllers, the headless
// one the state tests inject.
#pragma once

#include "platform/joystick.h"

namespace platform {

struct TJoystickDevice {
    bool (*read)(int index, TJoystickReading* reading);
    // Lets every open device go (the backend changes).
    void (*closeAll)();
};

extern const TJoystickDevice kHeadlessJoystickDevice;
extern const TJoystickDevice kSdlJoystickDevice;

}  // namespace platform
