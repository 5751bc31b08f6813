// The channel-bank built-ins (voice_ch, voice_ch_stop, ..., sound_ch,
// sound_ch_stop, ..., sound_ch_get_fn$).
#pragma once

void RegisterChannelBuiltins();
