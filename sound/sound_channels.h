// The numbered voice and sound channel banks (voice_ch, sound_ch): 20 voices
// and 20 sound effects on channels 0 to 19, cleared by every sound reset and
// never saved.
#pragma once
#include <cstdint>

#include "sound/sound_streams.h"

inline constexpr int kChannelCount = 20;

enum TChannelBankKind : int {
    kVoiceBank = 0,
    kSoundBank = 1,
};

struct TSoundChannelBank {
    int32_t streamIds[kChannelCount];            // 0 = none
    char names[kChannelCount][kStreamNameSize];  // as the script gave them; kept after the stream ends
    int32_t channelPans[kChannelCount];          // voice bank: for the channel's next start; 0 = none
    int32_t bankPan;                             // sound bank: for the next start on any channel
    int32_t nextFactor;                          // 0..1000, shared by the bank's next start
};

TSoundChannelBank& GetChannelBank(TChannelBankKind kind);

// Whether `channel` names one of the 20 channels.
inline bool IsChannelNumber(int32_t channel) {
    return channel >= 0 && channel < kChannelCount;
}

// voice_ch and sound_ch past their checks (a channel in range, the device
// usable): the channel's stream stops, the name is stored, and the file
// starts when the player's settings and the skip state allow it. The bank's
// next-play factor goes back to 1000 and the pending pan used up is cleared,
// whether or not anything started.
void StartVoiceChannel(int channel, const char* file, int32_t loopFlag);
void StartSoundChannel(int channel, const char* file, int32_t loopFlag);

// StopStream, id 0, the bank's factor back to 1000.
void StopChannel(TChannelBankKind kind, int channel);
// FadeOutStream to 0 over `ms` (0 while skipping), id 0, factor back to 1000.
void FadeOutChannel(TChannelBankKind kind, int channel, int32_t ms);
// The bank's factor = `factor` and the channel's stream at setting x factor.
void SetChannelVolume(TChannelBankKind kind, int channel, int32_t factor);
// A fade of the channel's stream to setting x factor; the bank's factor stays.
void FadeChannel(TChannelBankKind kind, int channel, int32_t factor, int32_t ms);
// voice_ch_pan: the playing voice's pan, or the channel's pending pan.
void SetVoiceChannelPan(int channel, int32_t pan);
// sound_ch_pan: the bank's pending pan, and the channel's stream's pan.
void SetSoundChannelPan(int channel, int32_t pan);
// The status of the channel's stream (0, 1 or -1).
int GetChannelStatus(TChannelBankKind kind, int channel);

// Clears every channel's id, name and pending pan; both bank factors back
// to 1000. The streams themselves are stopped by the caller.
void ResetSoundChannels();
