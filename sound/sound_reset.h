// Stopping and clearing all sound at every reset and at teardown. The
// streams, slots and channel banks come with the sound modules; until then no
// sound plays and a reset has nothing to stop.
#pragma once

// Stops every stream and clears the slots and channel banks; after
// KeepSoundOnce only that flag is cleared.
void ResetSound();
// The next ResetSound keeps the sound (the built-in exit with an argument).
void KeepSoundOnce();
int IsKeepSoundOnce();
