// Stopping and clearing all sound at every reset of the virtual machine, at
// teardown and before a movie.
#pragma once

// Stops every stream and clears the slots and channel banks; after
// KeepSoundOnce only that flag is cleared.
void ResetSound();
// The next ResetSound keeps the sound (the built-in exit with an argument).
void KeepSoundOnce();
int IsKeepSoundOnce();
