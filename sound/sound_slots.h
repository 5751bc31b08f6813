// The six sound slots scripts play through (music, voice and the sound
// effects sound..sound4), each holding at most one stream: how a script's
// name becomes a sound file, the volumes from the player's settings, and
// starting, resetting and re-applying what plays.
#pragma once
#include <cstdint>

#include "sound/sound_streams.h"

enum TSoundSlotIndex : int {
    kSlotMusic = 0,
    kSlotVoice = 1,
    kSlotSound = 2,  // sound, then sound2, sound3, sound4
    kSoundSlotCount = 6,
};
inline constexpr int kSoundEffectSlots = 4;
inline constexpr int32_t kFullFactor = 1000;

struct TSoundSlot {
    int32_t streamId;                // 0 = none
    int32_t loopFlag;                // loop count given to the stream (music and sounds)
    char file[kStreamNameSize];      // resolved, with ".wav" or ".ogg"
    char loopFile[kStreamNameSize];  // resolved, or empty
    int32_t nextFactor;              // 0..1000 for the next start, then 1000 again
    int32_t factorInUse;             // of the stream now playing
    int32_t pendingPan;              // voice and sounds: for the next start; 0 = none
};

TSoundSlot& GetSoundSlot(int index);
// The slot of sound effect k (0 = sound .. 3 = sound4).
inline TSoundSlot& GetSoundEffectSlot(int k) {
    return GetSoundSlot(kSlotSound + k);
}

// setting x factor / 1000, worked out wide and held to 0..1000, so no factor
// a script or a save gives can overflow it.
int32_t ScaleVolume(int32_t setting, int32_t factor);

// The base name of `name` (folder and extension dropped) + ".wav", else +
// ".ogg", whichever the data-file layer finds first: 1 and the name in
// `out` (kStreamNameSize bytes), or 0 and an empty `out`.
int ResolveSoundFile(char* out, const char* name);
// "<built-in> : ファイル[%s]が存在しません" (`format`, UTF-8) with the name as
// the script gave it: as a script error with ReprotNoVoice, into the debug
// log with LogNoVoice.
void ReportMissingSoundFile(const char* format, const char* name);

// The music slot: an empty file stops it; a missing file is reported and
// changes nothing; the pair already playing is not restarted.
void StartMusic(const char* file, const char* loopFile, int32_t loopFlag);
// StopStream, then ClearMusicSlot.
void StopMusic();
// Id 0, next-play factor 1000, names emptied (a fading stream goes on).
void ClearMusicSlot();
// The voice slot (voice_raw, and the message window's v code).
void StartVoice(const char* name, int32_t loopFlag, int force, int male, int suppress);
// Sound effect k from a file and an optional loop file, stopping the slot
// first when `stopFirst`; a missing file is reported with the slot's text.
void StartSoundEffect(int k, const char* file, const char* loopFile, int32_t loopFlag, bool stopFirst);
// Sound4 as sound4_with_loop_file starts it, without stopping it first.
void StartSound4(const char* file, const char* loopFile, int32_t loopFlag);
// The missing-file text of sound effect k ("sound : ...", "sound2 : ...").
const char* SoundEffectMissingText(int k);

// The voice name last given to voice or voice_raw.
const char* GetVoiceName();
void SetVoiceName(const char* name);

// music_push and music_pop: one remembered music.
void PushMusic();
void PopMusic();

// A changed setting re-applied to what plays (setting x factor in use).
void ApplyMusicVolume(int32_t setting);
void ApplySoundVolume(int32_t setting);
void ApplyVoiceVolume(int32_t setting);
// After PlayMusic or PlaySound changed: stored music starts again, sound
// effects stop when they are off.
void ApplySoundEnable();

// The wait of music_wait, voice_wait and the sound waits, as a waiting
// built-in's handler body: while skipping the stream is stopped and the wait
// ends; while the status is 1 the frame waits 10 ms more (returns 1); else
// the wait ends with result 0.
int WaitWhilePlaying(TSoundSlot& slot);
// The same wait on any holder of a stream id (the channel banks).
int WaitWhileStreamPlays(int32_t& streamId);
// A plain built-in's end: pushes the result.
int FinishSoundBuiltin(int32_t result);
// The sound device check of the built-ins that do nothing without one.
bool IsSoundDeviceUsable();

// Every slot id, pending pan and name, the voice name and the remembered
// music cleared; next-play factors back to 1000. Factors in use and loop
// flags are kept. Streams are stopped by the caller.
void ResetSoundSlots();
