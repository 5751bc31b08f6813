// The sound reset.
#include "sound/sound_reset.h"

#include "sound/sound_channels.h"
#include "sound/sound_slots.h"
#include "sound/sound_streams.h"

namespace {

int KeepSoundFlag;

}  // namespace

void ResetSound() {
    if (KeepSoundFlag != 0) {
        KeepSoundFlag = 0;
        return;
    }
    // Returns once the stream thread has freed every stream.
    StopAllStreams();
    ResetSoundSlots();
    ResetSoundChannels();
}

void KeepSoundOnce() {
    KeepSoundFlag = 1;
}
int IsKeepSoundOnce() {
    return KeepSoundFlag;
}
