// The headless joysticks: the readings tests set, nothing else.
#include "platform/headless/headless_control.h"
#include "platform/joystick_device.h"

namespace platform {
namespace {

// Each slot holds the last reading a test set; ReadJoystick reaches it through the device record,
// and CloseAll leaves it alone, so readings outlast a backend switch.
struct THeadlessStick {
    bool present = false;
    TJoystickReading reading;
};
THeadlessStick Sticks[kJoystickCount];

bool Read(int index, TJoystickReading* reading) {
    // The index goes unchecked here because ReadJoystick has already refused those outside 0 to
    // kJoystickCount - 1.
    if (!Sticks[index].present) return false;
    *reading = Sticks[index].reading;
    return true;
}

void CloseAll() {}

}  // namespace

extern const TJoystickDevice kHeadlessJoystickDevice = {
    .read = Read,
    .closeAll = CloseAll,
};

void HeadlessSetJoystick(int index, const TJoystickReading& reading) {
    if (index < 0 || index >= kJoystickCount) return;
    Sticks[index].present = true;
    Sticks[index].reading = reading;
}

void HeadlessUnplugJoystick(int index) {
    if (index >= 0 && index < kJoystickCount) Sticks[index] = THeadlessStick{};
}

}  // namespace platform
