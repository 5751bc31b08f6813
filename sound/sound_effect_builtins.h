// The sound-effect built-ins of the four slots sound, sound2, sound3 and
// sound4 (X, X_with_loop_file, X_stop, X_vol, X_pan, X_fade, X_fadeout,
// X_stat, X_wait, X_get_fn$, X_is_loop).
#pragma once

void RegisterSoundEffectBuiltins();
