// The music built-ins (music, music_replace, music_fade, music_wait, ...).
#pragma once

void RegisterMusicBuiltins();
