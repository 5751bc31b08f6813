// The voice and sound channel banks: what each channel holds, starting a
// file on a channel and the operations on a channel's stream.
#include "sound/sound_channels.h"

#include "engine/skip_modes.h"
#include "platform/code_page_text.h"
#include "shell/services/setting_words.h"
#include "sound/sound_slots.h"

namespace {

TSoundChannelBank Banks[2];

constexpr const char* kVoiceChannelMissing = "voice_ch : ファイル[%s]が存在しません";
constexpr const char* kSoundChannelMissing = "sound_ch : ファイル[%s]が存在しません";

// The banks start as a reset leaves them.
struct TBankStart {
    TBankStart() {
        for (TSoundChannelBank& bank : Banks) bank.nextFactor = kFullFactor;
    }
};
TBankStart BankStart;

int32_t BankSetting(TChannelBankKind kind) {
    return kind == kVoiceBank ? GetVoiceVolume() : GetSoundVolume();
}

// Stops the channel's stream and stores the name the script gave. 1 and
// the resolved file when it exists, else the miss is reported and 0.
int PrepareChannel(TSoundChannelBank& bank, int channel, const char* file, const char* missingText,
                   char* resolved) {
    StopStream(bank.streamIds[channel]);
    bank.streamIds[channel] = 0;
    platform::CopyTextBounded(bank.names[channel], kStreamNameSize, file ? file : "");
    if (ResolveSoundFile(resolved, file)) return 1;
    ReportMissingSoundFile(missingText, file);
    return 0;
}

}  // namespace

TSoundChannelBank& GetChannelBank(TChannelBankKind kind) {
    return Banks[kind == kVoiceBank ? 0 : 1];
}

void StartVoiceChannel(int channel, const char* file, int32_t loopFlag) {
    TSoundChannelBank& bank = Banks[kVoiceBank];
    char resolved[kStreamNameSize];
    if (PrepareChannel(bank, channel, file, kVoiceChannelMissing, resolved) && GetEffectiveTalkFemale() &&
        (!IsSkipping() || loopFlag != 0)) {
        const int32_t pan = bank.channelPans[channel];
        if (pan != 0) SetNextStreamPan(pan);
        bank.streamIds[channel] =
            PlayStream(resolved, ScaleVolume(GetVoiceVolume(), bank.nextFactor), loopFlag);
        if (pan != 0) SetStreamPan(bank.streamIds[channel], pan);
    }
    bank.channelPans[channel] = 0;
    bank.nextFactor = kFullFactor;
}

void StartSoundChannel(int channel, const char* file, int32_t loopFlag) {
    TSoundChannelBank& bank = Banks[kSoundBank];
    char resolved[kStreamNameSize];
    if (PrepareChannel(bank, channel, file, kSoundChannelMissing, resolved) && GetEffectivePlaySound() &&
        !IsFastForward()) {
        bank.streamIds[channel] =
            PlayStream(resolved, ScaleVolume(GetSoundVolume(), bank.nextFactor), loopFlag);
        if (bank.bankPan != 0) SetStreamPan(bank.streamIds[channel], bank.bankPan);
    }
    bank.nextFactor = kFullFactor;
    bank.bankPan = 0;
}

void StopChannel(TChannelBankKind kind, int channel) {
    TSoundChannelBank& bank = GetChannelBank(kind);
    StopStream(bank.streamIds[channel]);
    bank.streamIds[channel] = 0;
    bank.nextFactor = kFullFactor;
}

void FadeOutChannel(TChannelBankKind kind, int channel, int32_t ms) {
    TSoundChannelBank& bank = GetChannelBank(kind);
    FadeOutStream(bank.streamIds[channel], 0, IsSkipping() ? 0 : ms);
    bank.streamIds[channel] = 0;
    bank.nextFactor = kFullFactor;
}

void SetChannelVolume(TChannelBankKind kind, int channel, int32_t factor) {
    TSoundChannelBank& bank = GetChannelBank(kind);
    bank.nextFactor = factor;
    SetStreamVolume(bank.streamIds[channel], ScaleVolume(BankSetting(kind), factor));
}

void FadeChannel(TChannelBankKind kind, int channel, int32_t factor, int32_t ms) {
    FadeStream(GetChannelBank(kind).streamIds[channel], ScaleVolume(BankSetting(kind), factor), ms);
}

void SetVoiceChannelPan(int channel, int32_t pan) {
    TSoundChannelBank& bank = Banks[kVoiceBank];
    // A voice that has played out keeps its id but takes no pan any more:
    // the pan waits for the channel's next voice instead of being lost.
    if (GetStreamStatus(bank.streamIds[channel]) != 0)
        SetStreamPan(bank.streamIds[channel], pan);
    else
        bank.channelPans[channel] = pan;
}

void SetSoundChannelPan(int channel, int32_t pan) {
    TSoundChannelBank& bank = Banks[kSoundBank];
    bank.bankPan = pan;
    SetStreamPan(bank.streamIds[channel], pan);
}

int GetChannelStatus(TChannelBankKind kind, int channel) {
    return GetStreamStatus(GetChannelBank(kind).streamIds[channel]);
}

void ResetSoundChannels() {
    for (TSoundChannelBank& bank : Banks) {
        bank = TSoundChannelBank{};
        bank.nextFactor = kFullFactor;
    }
}
