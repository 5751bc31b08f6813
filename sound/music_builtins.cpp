// The music built-ins over the music slot.
#include "sound/music_builtins.h"

#include <string>

#include "engine/dispatcher.h"
#include "engine/engine_clock.h"
#include "engine/inline_builtins.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "platform/code_page_text.h"
#include "shell/services/setting_words.h"
#include "sound/sound_slots.h"

namespace {

// Each built-in here reads its script arguments, acts on the one music slot or on the stream whose
// id that slot holds, and ends through the shared sound finish or wait helpers. Starting,
// stopping, pushing and popping go to the slot functions, while volume, pause, fades and status go
// straight to the stream. A replacement resolves its files first, then updates the slot and queues
// the pair on the running stream. The table at the end ties script names to these functions, and
// the register call hands it to the dispatcher.
constexpr const char* kReplaceMissing = "music_replace : ファイル[%s]が存在しません";

TSoundSlot& Music() {
    return GetSoundSlot(kSlotMusic);
}

// The argument is read only when the script passed it: with one argument and k = 1, 1 > 1 fails
// and `otherwise` is used.
int32_t LoopArgument(int argumentCount, int k, int32_t otherwise) {
    return argumentCount > k ? IntArgument(argumentCount, k) : otherwise;
}

int MusicBuiltin(int argumentCount) {
    // The temporary strings behind c_str() live until the full call ends, so the pointers are
    // valid only during StartMusic.
    StartMusic(TextArgument(argumentCount, 0).c_str(), "", LoopArgument(argumentCount, 1, 1));
    return FinishSoundBuiltin(0);
}

int MusicWithLoopFileBuiltin(int argumentCount) {
    StartMusic(TextArgument(argumentCount, 0).c_str(), TextArgument(argumentCount, 1).c_str(), 1);
    return FinishSoundBuiltin(0);
}

// The new pair follows when the current data ends.
void ReplaceMusic(const std::string& file, const std::string& loopFile, int32_t loopFlag) {
    char resolved[kStreamNameSize];
    // Starts empty so that the copy into the slot is defined when no loop file was given.
    char resolvedLoop[kStreamNameSize] = "";
    // Both names are resolved before the slot is touched, so a miss leaves the slot and the
    // playing stream as they were.
    if (!ResolveSoundFile(resolved, file.c_str()) ||
        (!loopFile.empty() && !ResolveSoundFile(resolvedLoop, loopFile.c_str()))) {
        ReportMissingSoundFile(kReplaceMissing, file.c_str());
        return;
    }
    TSoundSlot& music = Music();
    platform::CopyTextBounded(music.file, kStreamNameSize, resolved);
    platform::CopyTextBounded(music.loopFile, kStreamNameSize, resolvedLoop);
    music.loopFlag = loopFlag;
    // During fast forward only the slot's record changes; SaveSoundState reads its names and loop
    // flag from there.
    if (!IsFastForward()) QueueStream(music.streamId, resolved, resolvedLoop, loopFlag);
}

int MusicReplaceBuiltin(int argumentCount) {
    ReplaceMusic(TextArgument(argumentCount, 0), "", LoopArgument(argumentCount, 1, 1));
    return FinishSoundBuiltin(0);
}

int MusicReplaceWithLoopFileBuiltin(int argumentCount) {
    ReplaceMusic(TextArgument(argumentCount, 0), TextArgument(argumentCount, 1), 1);
    return FinishSoundBuiltin(0);
}

int MusicStatResetBuiltin(int) {
    ClearStreamEnd(Music().streamId);
    return FinishSoundBuiltin(0);
}

int MusicFrequencyBuiltin(int argumentCount) {
    SetStreamFrequency(Music().streamId, IntArgument(argumentCount, 0));
    return FinishSoundBuiltin(0);
}

int MusicPushBuiltin(int) {
    PushMusic();
    return FinishSoundBuiltin(0);
}

int MusicPopBuiltin(int) {
    PopMusic();
    return FinishSoundBuiltin(0);
}

int MusicStopBuiltin(int) {
    StopMusic();
    return FinishSoundBuiltin(0);
}

int MusicPauseBuiltin(int) {
    PauseStream(Music().streamId);
    return FinishSoundBuiltin(0);
}

int MusicResumeBuiltin(int) {
    ResumeStream(Music().streamId);
    return FinishSoundBuiltin(0);
}

int MusicVolBuiltin(int argumentCount) {
    const int32_t factor = IntArgument(argumentCount, 0);
    TSoundSlot& music = Music();
    // With a live stream the factor applies at once; otherwise it is kept in nextFactor, the field
    // RestoreSoundState also fills before it starts music.
    if (GetStreamStatus(music.streamId) != 0) {
        music.factorInUse = factor;
        SetStreamVolume(music.streamId, ScaleVolume(GetEffectiveMusicVolume(), factor));
    } else {
        music.nextFactor = factor;
    }
    return FinishSoundBuiltin(0);
}

int MusicFadeBuiltin(int argumentCount) {
    const int32_t factor = IntArgument(argumentCount, 0);
    TSoundSlot& music = Music();
    // The slot takes the target factor when the fade begins, so a save made during the fade stores
    // the target, not the level reached so far.
    music.factorInUse = factor;
    FadeStream(music.streamId, ScaleVolume(GetEffectiveMusicVolume(), factor), IntArgument(argumentCount, 1));
    return FinishSoundBuiltin(0);
}

int MusicFadeoutBuiltin(int argumentCount) {
    const int32_t ms = IsSkipping() ? 0 : IntArgument(argumentCount, 0);
    // The fade must be issued before the slot is cleared, because the stream id comes from the
    // slot.
    FadeOutStream(Music().streamId, 0, ms);
    ClearMusicSlot();
    return FinishSoundBuiltin(0);
}

int MusicFadeoutWaitBuiltin(int argumentCount) {
    TCallFrame* frame = CurrentFrame;
    const uint32_t tick = GetTick();
    // A wakeTick of 0 marks the first call of this wait. Only that call reads the duration and the
    // skip state; later calls just compare ticks.
    if (frame->wakeTick == 0) {
        const int32_t ms = IsSkipping() ? 0 : IntArgument(argumentCount, 0);
        TSoundSlot& music = Music();
        if (ms != 0) {
            FadeOutStream(music.streamId, 0, ms);
            ClearMusicSlot();
            // The sum can wrap to 0, as 0xFFFFFF00 + 256 does, and a stored 0 would look like a
            // first call and start the fade again.
            frame->wakeTick = NonZeroWake(tick + static_cast<uint32_t>(ms));
            return 1;
        }
        // A zero duration, given or forced by skipping, stops the stream at once and finishes
        // without a wait.
        StopStream(music.streamId);
        music.streamId = 0;
        return FinishSoundBuiltin(0);
    }
    if (!IsWakeReached(frame->wakeTick, tick)) return 1;
    // Set back to 0 so that the frame's next wait begins as a first call.
    frame->wakeTick = 0;
    return FinishSoundBuiltin(0);
}

int MusicStatBuiltin(int) {
    // Here the stream's status is the built-in's result, where the other finishing calls pass 0.
    return FinishSoundBuiltin(GetStreamStatus(Music().streamId));
}

int MusicWaitBuiltin(int) {
    return WaitWhilePlaying(Music());
}

// The two waiting entries can report that they are not finished yet and be called again; the plain
// ones finish in one call.
const TBuiltinEntry kMusicBuiltins[] = {
    PlainBuiltin("music", MusicBuiltin),
    PlainBuiltin("music_with_loop_file", MusicWithLoopFileBuiltin),
    PlainBuiltin("music_replace", MusicReplaceBuiltin),
    PlainBuiltin("music_replace_with_loop_file", MusicReplaceWithLoopFileBuiltin),
    PlainBuiltin("music_stat_reset", MusicStatResetBuiltin),
    PlainBuiltin("music_frequency", MusicFrequencyBuiltin),
    PlainBuiltin("music_push", MusicPushBuiltin),
    PlainBuiltin("music_pop", MusicPopBuiltin),
    PlainBuiltin("music_stop", MusicStopBuiltin),
    PlainBuiltin("music_pause", MusicPauseBuiltin),
    PlainBuiltin("music_resume", MusicResumeBuiltin),
    PlainBuiltin("music_vol", MusicVolBuiltin),
    PlainBuiltin("music_fade", MusicFadeBuiltin),
    PlainBuiltin("music_fadeout", MusicFadeoutBuiltin),
    WaitingBuiltin("music_fadeout_wait", MusicFadeoutWaitBuiltin),
    PlainBuiltin("music_stat", MusicStatBuiltin),
    WaitingBuiltin("music_wait", MusicWaitBuiltin),
};

}  // namespace

void RegisterMusicBuiltins() {
    RegisterBuiltins(kMusicBuiltins);
}
