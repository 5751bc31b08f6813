// The sound slots: file resolution, missing-file reports, the volumes from
// the player's settings, and starting, resetting and re-applying music,
// voice and sound effects.
#include "sound/sound_slots.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/data_files.h"
#include "engine/debug_log.h"
#include "engine/engine_clock.h"
#include "engine/errors.h"
#include "engine/inline_builtins.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "platform/code_page_text.h"
#include "platform/text_codec.h"
#include "shell/services/config_getters.h"
#include "shell/services/setting_words.h"
#include "sound/sound_device.h"

namespace {

// Holds the state of music, voice and the four sound effects, and turns script requests into
// streams. A start resolves the name to an existing file, scales the player's setting by the
// slot's nextFactor, plays if settings and skip state allow, then moves nextFactor into
// factorInUse and puts it back to full. The Apply functions later rescale or stop what is playing
// by the same slot state. Slots hold only stream ids, so a stream must be stopped before its id is
// cleared, or nothing here can reach it again.
TSoundSlot Slots[kSoundSlotCount];
char VoiceName[kStreamNameSize];

// One entry deep: a second PushMusic overwrites the first.
struct TRememberedMusic {
    char file[kStreamNameSize];
    char loopFile[kStreamNameSize];
    int32_t loopFlag;
};
TRememberedMusic Remembered;

// Debug log entries of a missing file are cut to this.
constexpr size_t kMissingLogMax = 1023;

constexpr const char* kMusicMissing = "music : ファイル[%s]が存在しません";
constexpr const char* kVoiceMissing = "voice : ファイル[%s]が存在しません";
constexpr const char* kSoundMissing[kSoundEffectSlots] = {
    "sound : ファイル[%s]が存在しません",
    "sound2 : ファイル[%s]が存在しません",
    "sound3 : ファイル[%s]が存在しません",
    "sound4 : ファイル[%s]が存在しません",
};

// The next-play factors start as a reset leaves them. The factors in use
// and loop flags start at 0 until something plays, so a save made before
// that stores zeros.
struct TSlotStart {
    TSlotStart() {
        for (TSoundSlot& slot : Slots) slot.nextFactor = kFullFactor;
    }
};
TSlotStart SlotStart;

void CopyName(char* field, const char* name) {
    platform::CopyTextBounded(field, kStreamNameSize, name ? name : "");
}

bool SameName(const char* a, const char* b) {
    return platform::CompareTextNoCase(a, b) == 0;
}

// Names and factors stay, which lets ApplySoundEnable start the music again later.
void StopSlot(TSoundSlot& slot) {
    StopStream(slot.streamId);
    slot.streamId = 0;
}

// The base name: behind the last folder separator, up to the last dot.
std::string BaseName(std::string_view name) {
    // "bgm/a.b.ogg" gives "a.b"; a name without a dot is kept whole. The loop steps by whole
    // characters, so a byte inside a wider character is never tested as a dot.
    const std::string_view file = name.substr(platform::FileNameStart(name));
    size_t dot = std::string_view::npos;
    for (size_t at = 0; at < file.size();) {
        const size_t width = platform::CharWidthAt(file, at);
        if (width == 1 && file[at] == '.') dot = at;
        at += width;
    }
    return std::string(file.substr(0, dot));
}

}  // namespace

// An index out of range gets the nearest slot instead of reaching outside the array.
TSoundSlot& GetSoundSlot(int index) {
    return Slots[std::clamp(index, 0, kSoundSlotCount - 1)];
}

// Setting 800 with factor 500 gives 400; factor 2000 would give 1600 and is held at 1000. The
// product is formed in 64 bits so that large script values cannot overflow it.
int32_t ScaleVolume(int32_t setting, int32_t factor) {
    const int64_t volume = static_cast<int64_t>(setting) * factor / 1000;
    return static_cast<int32_t>(std::clamp<int64_t>(volume, 0, 1000));
}

// The extension given is ignored: "a.mp3" looks for "a.wav", then "a.ogg". `out` is empty when
// neither exists or the name is null.
int ResolveSoundFile(char* out, const char* name) {
    out[0] = '\0';
    if (!name) return 0;
    std::string base = BaseName(name);
    // Room for the extension within the name's 259 bytes.
    base.resize(platform::CutLength(base, kStreamNameSize - 1 - 4));
    for (const char* extension : {".wav", ".ogg"}) {
        const std::string candidate = base + extension;
        if (DataFileExists(candidate.c_str())) {
            CopyName(out, candidate.c_str());
            return 1;
        }
    }
    return 0;
}

void ReportMissingSoundFile(const char* format, const char* name) {
    if (GetReportNoVoice()) ReportScriptError(format, name ? name : "");
    if (GetLogNoVoice()) {
        char text[kMissingLogMax + kStreamNameSize + 64];
        std::snprintf(text, sizeof text, platform::FromUtf8(format).c_str(), name ? name : "");
        DebugLog(platform::CutText(text, kMissingLogMax).c_str());
    }
}

void StopMusic() {
    StopStream(Slots[kSlotMusic].streamId);
    ClearMusicSlot();
}

// Does not stop the stream, so the caller must have done that first. The loop flag and factorInUse
// are left alone.
void ClearMusicSlot() {
    TSoundSlot& music = Slots[kSlotMusic];
    music.streamId = 0;
    music.nextFactor = kFullFactor;
    music.file[0] = '\0';
    music.loopFile[0] = '\0';
}

void StartMusic(const char* file, const char* loopFile, int32_t loopFlag) {
    if (!file || !*file) {
        StopMusic();
        return;
    }
    char resolved[kStreamNameSize];
    char resolvedLoop[kStreamNameSize] = "";
    if (!ResolveSoundFile(resolved, file) ||
        (loopFile && *loopFile && !ResolveSoundFile(resolvedLoop, loopFile))) {
        // The slot has not been touched yet, so a missing file leaves the current music playing.
        ReportMissingSoundFile(kMusicMissing, file);
        return;
    }
    TSoundSlot& music = Slots[kSlotMusic];
    // Asking for the music already playing lets it run on without a restart, and nextFactor stays
    // for a later start.
    if (GetStreamStatus(music.streamId) != 0 && SameName(resolved, music.file) &&
        SameName(resolvedLoop, music.loopFile))
        return;
    // Stored even when nothing may play now: ApplySoundEnable starts the music from these names
    // and factorInUse once it is allowed.
    CopyName(music.file, resolved);
    CopyName(music.loopFile, resolvedLoop);
    music.loopFlag = loopFlag;
    StopSlot(music);
    if (!IsFastForward() && IsMusicAllowed())
        music.streamId = PlayStreamWithLoop(resolved, resolvedLoop,
                                            ScaleVolume(GetEffectiveMusicVolume(), music.nextFactor), loopFlag);
    music.factorInUse = music.nextFactor;
    music.nextFactor = kFullFactor;
}

void StartVoice(const char* name, int32_t loopFlag, int force, int male, int suppress) {
    bool play = false;
    // `suppress` wins over `force`, and `force` wins over the player's voice settings.
    if (suppress)
        play = false;
    else if (force)
        play = true;
    else
        play = (male ? GetEffectiveTalkMale() : GetEffectiveTalkFemale()) != 0 && GetVoiceVolume() != 0;
    // This name, in any letter case, leaves the current voice running and the pending pan and
    // factor unused.
    if (name && SameName(name, "##nw##")) return;
    TSoundSlot& voice = Slots[kSlotVoice];
    StopSlot(voice);
    char resolved[kStreamNameSize];
    if (!ResolveSoundFile(resolved, name)) {
        ReportMissingSoundFile(kVoiceMissing, name);
    } else if (play && (loopFlag != 0 || !IsSkipping())) {
        if (GetFastVoicePlay()) SetNextStreamSpeedUp();
        if (voice.pendingPan != 0) SetNextStreamPan(voice.pendingPan);
        voice.streamId = PlayStream(resolved, ScaleVolume(GetVoiceVolume(), voice.nextFactor), loopFlag);
        if (voice.pendingPan != 0) SetStreamPan(voice.streamId, voice.pendingPan);
    }
    // Used up even when the file was missing or nothing played, unlike a sound effect, whose
    // missing file keeps them for the next start.
    voice.pendingPan = 0;
    voice.factorInUse = voice.nextFactor;
    voice.nextFactor = kFullFactor;
}

const char* SoundEffectMissingText(int k) {
    return kSoundMissing[std::clamp(k, 0, kSoundEffectSlots - 1)];
}

// With `stopFirst` the old sound ends even if the new file turns out to be missing. The slot's
// names are blank in that case.
void StartSoundEffect(int k, const char* file, const char* loopFile, int32_t loopFlag, bool stopFirst) {
    TSoundSlot& slot = GetSoundEffectSlot(k);
    if (stopFirst) StopSlot(slot);
    slot.loopFlag = loopFlag;
    slot.file[0] = '\0';
    slot.loopFile[0] = '\0';
    char resolved[kStreamNameSize];
    char resolvedLoop[kStreamNameSize] = "";
    if (!ResolveSoundFile(resolved, file) ||
        (loopFile && *loopFile && !ResolveSoundFile(resolvedLoop, loopFile))) {
        ReportMissingSoundFile(SoundEffectMissingText(k), file);
        return;
    }
    CopyName(slot.file, resolved);
    CopyName(slot.loopFile, resolvedLoop);
    if (GetEffectivePlaySound() && !IsFastForward()) {
        slot.streamId = PlayStreamWithLoop(resolved, resolvedLoop,
                                           ScaleVolume(GetSoundVolume(), slot.nextFactor), loopFlag);
        if (slot.pendingPan != 0) SetStreamPan(slot.streamId, slot.pendingPan);
    }
    slot.factorInUse = slot.nextFactor;
    slot.nextFactor = kFullFactor;
    slot.pendingPan = 0;
}

// An earlier sound in this slot is not stopped here; once the new stream starts, the slot no
// longer refers to the old one.
void StartSound4(const char* file, const char* loopFile, int32_t loopFlag) {
    StartSoundEffect(3, file, loopFile, loopFlag, false);
}

const char* GetVoiceName() {
    return VoiceName;
}

void SetVoiceName(const char* name) {
    CopyName(VoiceName, name);
}

void PushMusic() {
    const TSoundSlot& music = Slots[kSlotMusic];
    CopyName(Remembered.file, music.file);
    CopyName(Remembered.loopFile, music.loopFile);
    Remembered.loopFlag = music.loopFlag;
}

void PopMusic() {
    const TSoundSlot& music = Slots[kSlotMusic];
    if (SameName(Remembered.file, music.file) && SameName(Remembered.loopFile, music.loopFile) &&
        Remembered.loopFlag == music.loopFlag)
        return;
    // Copies: StartMusic rewrites the slot the names are compared with.
    char file[kStreamNameSize];
    char loopFile[kStreamNameSize];
    CopyName(file, Remembered.file);
    CopyName(loopFile, Remembered.loopFile);
    // An empty remembered name means no music was set at the push, so popping it brings back
    // silence.
    if (file[0])
        StartMusic(file, loopFile, Remembered.loopFlag);
    else
        StopMusic();
}

// Scaling by factorInUse keeps the script's relative volume when the player changes the setting.
void ApplyMusicVolume(int32_t setting) {
    const TSoundSlot& music = Slots[kSlotMusic];
    SetStreamVolume(music.streamId, ScaleVolume(setting, music.factorInUse));
}

void ApplySoundVolume(int32_t setting) {
    for (int k = 0; k < kSoundEffectSlots; ++k) {
        const TSoundSlot& slot = GetSoundEffectSlot(k);
        SetStreamVolume(slot.streamId, ScaleVolume(setting, slot.factorInUse));
    }
}

void ApplyVoiceVolume(int32_t setting) {
    const TSoundSlot& voice = Slots[kSlotVoice];
    SetStreamVolume(voice.streamId, ScaleVolume(setting, voice.factorInUse));
}

// Music picks up again from its kept names, but sound effects are only stopped and never restarted
// here.
void ApplySoundEnable() {
    TSoundSlot& music = Slots[kSlotMusic];
    if (!IsMusicAllowed()) {
        StopSlot(music);
    } else if (music.streamId == 0 && music.file[0]) {
        music.streamId = PlayStreamWithLoop(
            music.file, music.loopFile, ScaleVolume(GetEffectiveMusicVolume(), music.factorInUse), music.loopFlag);
    }
    if (!GetEffectivePlaySound())
        for (int k = 0; k < kSoundEffectSlots; ++k) StopSlot(GetSoundEffectSlot(k));
}

int WaitWhilePlaying(TSoundSlot& slot) {
    return WaitWhileStreamPlays(slot.streamId);
}

// Returns 1 with a wake tick 10 ahead for as long as the stream plays, and pushes its single 0
// only when the wait ends. Skipping stops the sound and clears the caller's id, which is why the
// id comes by reference.
int WaitWhileStreamPlays(int32_t& streamId) {
    TCallFrame* frame = CurrentFrame;
    const int status = GetStreamStatus(streamId);
    if (IsSkipping()) {
        StopStream(streamId);
        streamId = 0;
    } else if (status == 1) {
        frame->wakeTick = NonZeroWake(GetTick() + 10);
        return 1;
    }
    // A status of -1 (an endless stream past its first end) ends it too.
    frame->wakeTick = 0;
    PushInt(0);
    return 0;
}

int FinishSoundBuiltin(int32_t result) {
    PushInt(result);
    return 0;
}

// Also creates the device again if it was released; both failure codes, 1 and -1, count as
// unusable.
bool IsSoundDeviceUsable() {
    return InitSoundDevice() == 0;
}

// Only forgets the ids, so ResetSound stops all streams before calling it.
void ResetSoundSlots() {
    for (TSoundSlot& slot : Slots) {
        slot.streamId = 0;
        slot.pendingPan = 0;
        slot.file[0] = '\0';
        slot.loopFile[0] = '\0';
        slot.nextFactor = kFullFactor;
    }
    VoiceName[0] = '\0';
    Remembered = TRememberedMusic{};
}
