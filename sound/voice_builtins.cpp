// The voice built-ins over the voice slot.
#include "sound/voice_builtins.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "engine/debug_log.h"
#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "engine/skip_modes.h"
#include "engine/values.h"
#include "shell/services/setting_words.h"
#include "sound/sound_slots.h"

namespace {

// Until the message window installs its runner no control code can run:
// the voice does not start, and the first use says so once.
void RunWithoutMessageWindow(const char*, int) {
    static std::atomic<bool> Said{false};
    // The exchange returns the old value, so one call alone gets past this line, even if several
    // threads arrive together.
    if (Said.exchange(true)) return;
    constexpr const char* kNotBuilt = "ExecMessageCode: the message window's control codes are not built";
    std::fprintf(stderr, "lumeto: %s\n", kNotBuilt);
    DebugLog(kNotBuilt);
}

// Never null: SetMessageCodeRunner puts the fallback back when given null, so VoiceBuiltin calls
// it unchecked.
TMessageCodeRunner MessageCodeRunner = RunWithoutMessageWindow;

TSoundSlot& Voice() {
    return GetSoundSlot(kSlotVoice);
}

// Stores the name in the voice slot first, then builds the code from the stored name: with 2 as
// the second argument and "abc" stored, the runner gets "v2abc".
int VoiceBuiltin(int argumentCount) {
    if (!IsSoundDeviceUsable()) return FinishSoundBuiltin(0);
    const std::string name = TextArgument(argumentCount, 0);
    SetVoiceName(name.c_str());
    // The 16 spare bytes cover the "v", an int of up to 11 characters and the terminator.
    char code[kStreamNameSize + 16];
    std::snprintf(code, sizeof code, "v%01d%s", IntArgument(argumentCount, 1), GetVoiceName());
    MessageCodeRunner(code, 1);
    return FinishSoundBuiltin(0);
}

// Calls StartVoice directly instead of going through MessageCodeRunner, so it needs no message
// window.
int VoiceRawBuiltin(int argumentCount) {
    if (!IsSoundDeviceUsable()) return FinishSoundBuiltin(0);
    const std::string name = TextArgument(argumentCount, 0);
    SetVoiceName(name.c_str());
    StartVoice(GetVoiceName(), IntArgument(argumentCount, 1), 1, 0, 0);
    return FinishSoundBuiltin(0);
}

// Clearing the id makes later voice_vol and voice_pan calls store their values in the slot, and
// resetting nextFactor drops a factor that voice_vol left there.
int VoiceStopBuiltin(int) {
    TSoundSlot& voice = Voice();
    StopStream(voice.streamId);
    voice.streamId = 0;
    voice.nextFactor = kFullFactor;
    return FinishSoundBuiltin(0);
}

int VoiceVolBuiltin(int argumentCount) {
    if (!IsSoundDeviceUsable()) return FinishSoundBuiltin(0);
    const int32_t factor = IntArgument(argumentCount, 0);
    TSoundSlot& voice = Voice();
    // The status is asked rather than the id, since an id can stay in the slot after its stream
    // has ended; the factor then goes to nextFactor.
    if (GetStreamStatus(voice.streamId) != 0) {
        voice.factorInUse = factor;
        SetStreamVolume(voice.streamId, ScaleVolume(GetVoiceVolume(), factor));
    } else {
        voice.nextFactor = factor;
    }
    return FinishSoundBuiltin(0);
}

int VoicePanBuiltin(int argumentCount) {
    if (!IsSoundDeviceUsable()) return FinishSoundBuiltin(0);
    const int32_t pan = IntArgument(argumentCount, 0);
    TSoundSlot& voice = Voice();
    // Here the id alone decides: pendingPan is written only while the slot holds no stream.
    if (voice.streamId != 0)
        SetStreamPan(voice.streamId, pan);
    else
        voice.pendingPan = pan;
    return FinishSoundBuiltin(0);
}

int VoiceFadeBuiltin(int argumentCount) {
    FadeStream(Voice().streamId, ScaleVolume(GetVoiceVolume(), IntArgument(argumentCount, 0)),
               IntArgument(argumentCount, 1));
    return FinishSoundBuiltin(0);
}

int VoiceFadeoutBuiltin(int argumentCount) {
    TSoundSlot& voice = Voice();
    // While skipping, the fade time is 0 whatever the script passed.
    FadeOutStream(voice.streamId, 0, IsSkipping() ? 0 : IntArgument(argumentCount, 0));
    // The slot lets go of the stream as soon as the fade is requested, so voice_stat and voice_vol
    // no longer reach the fading voice.
    voice.streamId = 0;
    voice.nextFactor = kFullFactor;
    return FinishSoundBuiltin(0);
}

int VoiceStatBuiltin(int) {
    if (!IsSoundDeviceUsable()) return FinishSoundBuiltin(0);
    return FinishSoundBuiltin(GetStreamStatus(Voice().streamId));
}

int VoiceWaitBuiltin(int) {
    return WaitWhilePlaying(Voice());
}

int VoiceGetFnBuiltin(int) {
    // The result is a string pushed here, so the return bypasses FinishSoundBuiltin, which takes a
    // number.
    PushString(GetVoiceName());
    return 0;
}

int SoundIsExistBuiltin(int argumentCount) {
    // Only the return value is used; the resolved name is dropped. No sound device is needed.
    char resolved[kStreamNameSize];
    return FinishSoundBuiltin(ResolveSoundFile(resolved, TextArgument(argumentCount, 0).c_str()));
}

// voice_wait alone is registered as a waiting built-in, and both exist names share one handler.
const TBuiltinEntry kVoiceBuiltins[] = {
    PlainBuiltin("voice", VoiceBuiltin),
    PlainBuiltin("voice_raw", VoiceRawBuiltin),
    PlainBuiltin("voice_stop", VoiceStopBuiltin),
    PlainBuiltin("voice_vol", VoiceVolBuiltin),
    PlainBuiltin("voice_pan", VoicePanBuiltin),
    PlainBuiltin("voice_fade", VoiceFadeBuiltin),
    PlainBuiltin("voice_fadeout", VoiceFadeoutBuiltin),
    PlainBuiltin("voice_stat", VoiceStatBuiltin),
    WaitingBuiltin("voice_wait", VoiceWaitBuiltin),
    PlainBuiltin("voice_get_fn$", VoiceGetFnBuiltin),
    PlainBuiltin("sound_is_exist", SoundIsExistBuiltin),
    PlainBuiltin("voice_is_exist", SoundIsExistBuiltin),
};

}  // namespace

void SetMessageCodeRunner(TMessageCodeRunner runner) {
    // Passing null uninstalls a runner.
    MessageCodeRunner = runner ? runner : RunWithoutMessageWindow;
}

void RegisterVoiceBuiltins() {
    RegisterBuiltins(kVoiceBuiltins);
}
