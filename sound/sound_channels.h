// The numbered voice and sound channel banks (voice_ch, sound_ch): 20 voices
// and 20 sound effects on channels 0 to 19, cleared by every sound reset.
#pragma once

// Clears every channel's id, name and pending pan; both bank factors back
// to 1000. The streams themselves are stopped by the caller.
void ResetSoundChannels();
