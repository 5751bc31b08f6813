// The sound device (see sound_device.h). No device backend is connected
// yet, so opening fails once and sound stays off; start-up goes on.
#include "sound/sound_device.h"

namespace {

bool DeviceFailed = false;

}  // namespace

int InitSoundDevice() {
    if (DeviceFailed) return -1;
    DeviceFailed = true;
    return 1;
}

int IsSoundDeviceReady() { return 0; }
