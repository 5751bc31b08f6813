// The sound-effect built-ins: one handler per operation, instantiated for
// each of the four slots.
#include "sound/sound_effect_builtins.h"

#include <string>

#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "engine/skip_modes.h"
#include "engine/values.h"
#include "shell/services/setting_words.h"
#include "sound/sound_slots.h"

namespace {

// Lets scripts start, stop, fade, pan and query the four sound-effect slots. Each handler is a
// template on the slot number K, so the table at the end can register a separate plain function
// per slot and script name. A handler reads its arguments, works on the slot's current stream id
// and pushes its result. Volume has two factors: nextFactor waits for the next start, while
// factorInUse scales the stream already playing.
template <int K>
int SoundBuiltin(int argumentCount) {
    // Leaves before the arguments are read, so without a device the slot keeps its old state and
    // the script still gets its 0.
    if (!IsSoundDeviceUsable()) return FinishSoundBuiltin(0);
    const int32_t loop = argumentCount > 1 ? IntArgument(argumentCount, 1) : 0;
    StartSoundEffect(K, TextArgument(argumentCount, 0).c_str(), "", loop, true);
    return FinishSoundBuiltin(0);
}

template <int K>
int SoundWithLoopFileBuiltin(int argumentCount) {
    if (!IsSoundDeviceUsable()) return FinishSoundBuiltin(0);
    const std::string file = TextArgument(argumentCount, 0);
    const std::string loopFile = TextArgument(argumentCount, 1);
    StartSoundEffect(K, file.c_str(), loopFile.c_str(), 1, true);
    return FinishSoundBuiltin(0);
}

// Also drops a factor set for a sound that has not started yet. The file name and the pending pan
// stay.
template <int K>
int SoundStopBuiltin(int) {
    TSoundSlot& slot = GetSoundEffectSlot(K);
    StopStream(slot.streamId);
    slot.streamId = 0;
    slot.nextFactor = kFullFactor;
    return FinishSoundBuiltin(0);
}

// A status of -1 counts as playing too. With a setting of 800, factor 500 sets the stream to 400;
// with nothing playing the factor waits in nextFactor.
template <int K>
int SoundVolBuiltin(int argumentCount) {
    const int32_t factor = IntArgument(argumentCount, 0);
    TSoundSlot& slot = GetSoundEffectSlot(K);
    if (GetStreamStatus(slot.streamId) != 0) {
        slot.factorInUse = factor;
        SetStreamVolume(slot.streamId, ScaleVolume(GetSoundVolume(), factor));
    } else {
        slot.nextFactor = factor;
    }
    return FinishSoundBuiltin(0);
}

// The pan is stored even while a stream plays, so the next successful start uses it once more and
// then clears it.
template <int K>
int SoundPanBuiltin(int argumentCount) {
    const int32_t pan = IntArgument(argumentCount, 0);
    TSoundSlot& slot = GetSoundEffectSlot(K);
    slot.pendingPan = pan;
    SetStreamPan(slot.streamId, pan);
    return FinishSoundBuiltin(0);
}

template <int K>
int SoundFadeBuiltin(int argumentCount) {
    const int32_t factor = IntArgument(argumentCount, 0);
    TSoundSlot& slot = GetSoundEffectSlot(K);
    // Takes the target at once, so a settings change during the fade already scales by the final
    // factor.
    slot.factorInUse = factor;
    FadeStream(slot.streamId, ScaleVolume(GetSoundVolume(), factor), IntArgument(argumentCount, 1));
    return FinishSoundBuiltin(0);
}

template <int K>
int SoundFadeoutBuiltin(int argumentCount) {
    TSoundSlot& slot = GetSoundEffectSlot(K);
    FadeOutStream(slot.streamId, 0, IsSkipping() ? 0 : IntArgument(argumentCount, 0));
    // The id is given up while the stream may still be fading, so later stop, volume or pan calls
    // no longer reach it.
    slot.streamId = 0;
    slot.nextFactor = kFullFactor;
    return FinishSoundBuiltin(0);
}

template <int K>
int SoundStatBuiltin(int) {
    return FinishSoundBuiltin(GetStreamStatus(GetSoundEffectSlot(K).streamId));
}

template <int K>
int SoundWaitBuiltin(int) {
    return WaitWhilePlaying(GetSoundEffectSlot(K));
}

template <int K>
int SoundGetFnBuiltin(int) {
    const TSoundSlot& slot = GetSoundEffectSlot(K);
    // Only status 1 gives a name, and it is the resolved one with its extension, not the script's
    // text.
    PushString(GetStreamStatus(slot.streamId) == 1 ? slot.file : "");
    return 0;
}

template <int K>
int SoundIsLoopBuiltin(int) {
    const TSoundSlot& slot = GetSoundEffectSlot(K);
    // The id is tested because loopFlag outlives a stopped stream.
    return FinishSoundBuiltin(slot.streamId != 0 ? slot.loopFlag : 0);
}

// The eleven rows of one slot, its script names built on `prefix`.
#define SOUND_EFFECT_ROWS(prefix, k)                                                                        \
    PlainBuiltin(prefix, SoundBuiltin<k>),                                                                  \
        PlainBuiltin(prefix "_with_loop_file", SoundWithLoopFileBuiltin<k>),                                \
        PlainBuiltin(prefix "_stop", SoundStopBuiltin<k>), PlainBuiltin(prefix "_vol", SoundVolBuiltin<k>), \
        PlainBuiltin(prefix "_pan", SoundPanBuiltin<k>), PlainBuiltin(prefix "_fade", SoundFadeBuiltin<k>), \
        PlainBuiltin(prefix "_fadeout", SoundFadeoutBuiltin<k>),                                            \
        PlainBuiltin(prefix "_stat", SoundStatBuiltin<k>),                                                  \
        WaitingBuiltin(prefix "_wait", SoundWaitBuiltin<k>),                                                \
        PlainBuiltin(prefix "_get_fn$", SoundGetFnBuiltin<k>),                                              \
        PlainBuiltin(prefix "_is_loop", SoundIsLoopBuiltin<k>)

const TBuiltinEntry kSoundEffectBuiltins[] = {
    SOUND_EFFECT_ROWS("sound", 0),
    SOUND_EFFECT_ROWS("sound2", 1),
    SOUND_EFFECT_ROWS("sound3", 2),
    SOUND_EFFECT_ROWS("sound4", 3),
};

#undef SOUND_EFFECT_ROWS

}  // namespace

void RegisterSoundEffectBuiltins() {
    RegisterBuiltins(kSoundEffectBuiltins);
}
