// The channel banks. Not built yet: no channel can hold a stream or a name,
// so a reset has nothing of theirs to clear (and, like the other reset
// stages of pieces still to come, says nothing at every reset).
#include "sound/sound_channels.h"

void ResetSoundChannels() {}
