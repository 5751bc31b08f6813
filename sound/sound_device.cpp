// The sound device (see sound_device.h). No device backend is connected
// yet, so opening fails once and sound stays off; start-up goes on.
#include "sound/sound_device.h"

namespace {

bool deviceFailed = false;

}  // namespace

int InitSoundDevice() {
    if (deviceFailed) return -1;
    deviceFailed = true;
    return 1;
}

int IsSoundDeviceReady() { return 0; }
