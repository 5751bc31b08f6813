// The sound device: created once at start-up and checked before every
// stream is made; a device that cannot be opened leaves sound off for the
// whole run.
#pragma once

// 0 when the device is ready; 1 when opening it failed now; -1 at once on
// every later call after a failure.
int InitSoundDevice();
int IsSoundDeviceReady();
