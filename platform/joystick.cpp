// Joystick reads go to the device record of the backend in use.
#include "platform/joystick.h"

#include "platform/backend.h"
#include "platform/joystick_device.h"

namespace platform {
namespace {

const TJoystickDevice* DeviceInUse = nullptr;

const TJoystickDevice& DeviceOfBackend() {
    return &GetBackend() == &kSdlBackend ? kSdlJoystickDevice : kHeadlessJoystickDevice;
}

}  // namespace

bool ReadJoystick(int index, TJoystickReading* reading) {
    if (index < 0 || index >= kJoystickCount) return false;
    const TJoystickDevice& device = DeviceOfBackend();
    // A backend switch leaves the other backend's devices behind.
    if (DeviceInUse && DeviceInUse != &device) DeviceInUse->closeAll();
    DeviceInUse = &device;
    return device.read(index, reading);
}

}  // namespace platform
