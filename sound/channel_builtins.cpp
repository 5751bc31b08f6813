// The channel-bank built-ins: voice_ch and sound_ch with their stop,
// volume, pan, fade, status, wait and name companions. Every one takes the
// channel number first and reports a number outside 0..19 under its own
// name, then does nothing else.
#include "sound/channel_builtins.h"

#include <string>

#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/inline_builtins.h"
#include "engine/values.h"
#include "sound/sound_channels.h"
#include "sound/sound_slots.h"

namespace {

// The channel argument when it is in range; otherwise `rangeText` ("<name>
// : chは0～%dです") is reported with the channel count and -1 comes back.
int ChannelArgument(int argumentCount, const char* rangeText) {
    const int32_t channel = IntArgument(argumentCount, 0);
    // Valid channels start at 0, so -1 can't be mistaken for one and callers need only test the
    // sign.
    if (IsChannelNumber(channel)) return channel;
    ReportScriptError(rangeText, kChannelCount);
    return -1;
}

// The channel is checked before the device, so a bad number is reported even when there is no
// usable sound device. The name and the third argument are fetched only once both checks pass, and
// the script gets 0 whether or not the voice started.
int VoiceChBuiltin(int argumentCount) {
    const int channel = ChannelArgument(argumentCount, "voice_ch : chは0～%dです");
    if (channel < 0 || !IsSoundDeviceUsable()) return FinishSoundBuiltin(0);
    // The c_str() pointer lasts at least until this call returns, even if TextArgument hands back
    // a temporary.
    StartVoiceChannel(channel, TextArgument(argumentCount, 1).c_str(), IntArgument(argumentCount, 2));
    return FinishSoundBuiltin(0);
}

// Unlike the start and volume built-ins, this one doesn't ask whether the device is usable; the
// stop request reaches the bank either way.
int VoiceChStopBuiltin(int argumentCount) {
    const int channel = ChannelArgument(argumentCount, "voice_ch_stop : chは0～%dです");
    if (channel >= 0) StopChannel(kVoiceBank, channel);
    return FinishSoundBuiltin(0);
}

// With no usable device the new volume is dropped here: SetChannelVolume isn't called, and the
// script still gets 0.
int VoiceChVolBuiltin(int argumentCount) {
    const int channel = ChannelArgument(argumentCount, "voice_ch_vol : chは0～%dです");
    if (channel >= 0 && IsSoundDeviceUsable())
        SetChannelVolume(kVoiceBank, channel, IntArgument(argumentCount, 1));
    return FinishSoundBuiltin(0);
}

// Both values after the channel go on in script order without a range check here: voice_ch_fade(3,
// 50, 1000) becomes FadeChannel(kVoiceBank, 3, 50, 1000).
int VoiceChFadeBuiltin(int argumentCount) {
    const int channel = ChannelArgument(argumentCount, "voice_ch_fade : chは0～%dです");
    if (channel >= 0)
        FadeChannel(kVoiceBank, channel, IntArgument(argumentCount, 1), IntArgument(argumentCount, 2));
    return FinishSoundBuiltin(0);
}

// Takes one value after the channel where voice_ch_fade takes two, and hands it on unchecked.
int VoiceChFadeoutBuiltin(int argumentCount) {
    const int channel = ChannelArgument(argumentCount, "voice_ch_fadeout : chは0～%dです");
    if (channel >= 0) FadeOutChannel(kVoiceBank, channel, IntArgument(argumentCount, 1));
    return FinishSoundBuiltin(0);
}

// A bad channel and an unusable device both give 0, so a script can't tell them from a channel
// whose status is 0. For example, voice_ch_stat(25) reports the range error, gets -1 from
// ChannelArgument and finishes with 0.
int VoiceChStatBuiltin(int argumentCount) {
    const int channel = ChannelArgument(argumentCount, "voice_ch_stat : chは0～%dです");
    if (channel < 0 || !IsSoundDeviceUsable()) return FinishSoundBuiltin(0);
    return FinishSoundBuiltin(GetChannelStatus(kVoiceBank, channel));
}

int VoiceChWaitBuiltin(int argumentCount) {
    const int channel = ChannelArgument(argumentCount, "voice_ch_wait : chは0～%dです");
    // This must come before the lookup below, since -1 would index outside streamIds.
    if (channel < 0) return FinishSoundBuiltin(0);
    // The stream id is read once, at this call, and the wait's own result is returned without
    // going through FinishSoundBuiltin. That is why the table enters this function through
    // WaitingBuiltin.
    return WaitWhileStreamPlays(GetChannelBank(kVoiceBank).streamIds[channel]);
}

// The result is a string, so it is pushed here and FinishSoundBuiltin is not used. A bad channel
// still pushes an empty string, which leaves the calling expression with a value.
int VoiceChGetFnBuiltin(int argumentCount) {
    const int channel = ChannelArgument(argumentCount, "voice_ch_get_fn : chは0～%dです");
    PushString(channel < 0 ? "" : GetChannelBank(kVoiceBank).names[channel]);
    return 0;
}

// Pan has a separate setter for each bank instead of a bank argument, so a change to voice panning
// doesn't carry over to sound_ch_pan by itself.
int VoiceChPanBuiltin(int argumentCount) {
    const int channel = ChannelArgument(argumentCount, "voice_ch_pan : chは0～%dです");
    if (channel >= 0) SetVoiceChannelPan(channel, IntArgument(argumentCount, 1));
    return FinishSoundBuiltin(0);
}

// Mirrors voice_ch on the other bank: range first, then device, then the arguments. Channel 3 here
// and channel 3 of voice_ch are separate entries.
int SoundChBuiltin(int argumentCount) {
    const int channel = ChannelArgument(argumentCount, "sound_ch : chは0～%dです");
    if (channel < 0 || !IsSoundDeviceUsable()) return FinishSoundBuiltin(0);
    StartSoundChannel(channel, TextArgument(argumentCount, 1).c_str(), IntArgument(argumentCount, 2));
    return FinishSoundBuiltin(0);
}

int SoundChStopBuiltin(int argumentCount) {
    const int channel = ChannelArgument(argumentCount, "sound_ch_stop : chは0～%dです");
    if (channel >= 0) StopChannel(kSoundBank, channel);
    return FinishSoundBuiltin(0);
}

// Dropped without a usable device, just as for voice_ch_vol; the pan and fade built-ins have no
// such test.
int SoundChVolBuiltin(int argumentCount) {
    const int channel = ChannelArgument(argumentCount, "sound_ch_vol : chは0～%dです");
    if (channel >= 0 && IsSoundDeviceUsable())
        SetChannelVolume(kSoundBank, channel, IntArgument(argumentCount, 1));
    return FinishSoundBuiltin(0);
}

int SoundChPanBuiltin(int argumentCount) {
    const int channel = ChannelArgument(argumentCount, "sound_ch_pan : chは0～%dです");
    if (channel >= 0) SetSoundChannelPan(channel, IntArgument(argumentCount, 1));
    return FinishSoundBuiltin(0);
}

int SoundChFadeBuiltin(int argumentCount) {
    const int channel = ChannelArgument(argumentCount, "sound_ch_fade : chは0～%dです");
    if (channel >= 0)
        FadeChannel(kSoundBank, channel, IntArgument(argumentCount, 1), IntArgument(argumentCount, 2));
    return FinishSoundBuiltin(0);
}

int SoundChFadeoutBuiltin(int argumentCount) {
    const int channel = ChannelArgument(argumentCount, "sound_ch_fadeout : chは0～%dです");
    if (channel >= 0) FadeOutChannel(kSoundBank, channel, IntArgument(argumentCount, 1));
    return FinishSoundBuiltin(0);
}

// The device is asked before the bank, so GetChannelStatus runs only with a valid channel and a
// usable device.
int SoundChStatBuiltin(int argumentCount) {
    const int channel = ChannelArgument(argumentCount, "sound_ch_stat : chは0～%dです");
    if (channel < 0 || !IsSoundDeviceUsable()) return FinishSoundBuiltin(0);
    return FinishSoundBuiltin(GetChannelStatus(kSoundBank, channel));
}

// A bad channel finishes at once with 0 instead of waiting; otherwise the wait follows the stream
// id the channel holds now.
int SoundChWaitBuiltin(int argumentCount) {
    const int channel = ChannelArgument(argumentCount, "sound_ch_wait : chは0～%dです");
    if (channel < 0) return FinishSoundBuiltin(0);
    return WaitWhileStreamPlays(GetChannelBank(kSoundBank).streamIds[channel]);
}

// Reads the name from the bank without asking about the device, so it answers even when sound is
// unusable.
int SoundChGetFnBuiltin(int argumentCount) {
    const int channel = ChannelArgument(argumentCount, "sound_ch_get_fn : chは0～%dです");
    PushString(channel < 0 ? "" : GetChannelBank(kSoundBank).names[channel]);
    return 0;
}

// Ties each script name to its handler. The two wait entries need WaitingBuiltin because they
// return the result of WaitWhileStreamPlays; the others finish within the call. The names that
// return a string end in $. A new handler can't be reached from scripts until it has a row here.
const TBuiltinEntry kChannelBuiltins[] = {
    PlainBuiltin("voice_ch", VoiceChBuiltin),
    PlainBuiltin("voice_ch_stop", VoiceChStopBuiltin),
    PlainBuiltin("voice_ch_vol", VoiceChVolBuiltin),
    PlainBuiltin("voice_ch_fade", VoiceChFadeBuiltin),
    PlainBuiltin("voice_ch_fadeout", VoiceChFadeoutBuiltin),
    PlainBuiltin("voice_ch_stat", VoiceChStatBuiltin),
    WaitingBuiltin("voice_ch_wait", VoiceChWaitBuiltin),
    PlainBuiltin("voice_ch_get_fn$", VoiceChGetFnBuiltin),
    PlainBuiltin("voice_ch_pan", VoiceChPanBuiltin),
    PlainBuiltin("sound_ch", SoundChBuiltin),
    PlainBuiltin("sound_ch_stop", SoundChStopBuiltin),
    PlainBuiltin("sound_ch_vol", SoundChVolBuiltin),
    PlainBuiltin("sound_ch_pan", SoundChPanBuiltin),
    PlainBuiltin("sound_ch_fade", SoundChFadeBuiltin),
    PlainBuiltin("sound_ch_fadeout", SoundChFadeoutBuiltin),
    PlainBuiltin("sound_ch_stat", SoundChStatBuiltin),
    WaitingBuiltin("sound_ch_wait", SoundChWaitBuiltin),
    PlainBuiltin("sound_ch_get_fn$", SoundChGetFnBuiltin),
};

}  // namespace

// The handlers and the table are private to this file, so this call is their only way out to the
// dispatcher.
void RegisterChannelBuiltins() {
    RegisterBuiltins(kChannelBuiltins);
}
