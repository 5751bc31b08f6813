// The sound reset.
#include "sound/sound_reset.h"

namespace {

int KeepSoundFlag;

}  // namespace

void ResetSound() {
    if (KeepSoundFlag != 0) {
        KeepSoundFlag = 0;
        return;
    }
    // No stream, slot or channel exists before the sound modules are built.
}

void KeepSoundOnce() {
    KeepSoundFlag = 1;
}
int IsKeepSoundOnce() {
    return KeepSoundFlag;
}
