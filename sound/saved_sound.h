// The sound block of a save: the music that was stored and the sound
// effects that loop for ever, with the slots' factors, captured at a save
// point and started again after a load. The block's bytes are the record's
// bytes (little-endian fields, no padding).
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr size_t kSavedMusicNameSize = 256;
inline constexpr size_t kSavedSoundNameSize = 128;

struct TSavedSoundEffect {
    char file[kSavedSoundNameSize];      // empty: nothing looping there
    char loopFile[kSavedSoundNameSize];
};

struct TSavedSound {
    char musicFile[kSavedMusicNameSize];  // empty: no music stored
    char musicLoopFile[kSavedMusicNameSize];
    TSavedSoundEffect effects[4];  // sound, sound2, sound3, sound4
    int32_t musicFactor;
    int32_t reserved1;
    int32_t musicLoopFlag;
    int32_t reserved2[5];
    int32_t voiceFactor;
    int32_t reserved3[25];
    int32_t effectFactors[4];
    int32_t reserved4[22];
};
inline constexpr size_t kSavedSoundSize = 1776;
static_assert(sizeof(TSavedSound) == kSavedSoundSize, "the block's layout is fixed by the save file");
static_assert(offsetof(TSavedSound, effects) == 512 && offsetof(TSavedSound, musicFactor) == 1536 &&
                  offsetof(TSavedSound, musicLoopFlag) == 1544 && offsetof(TSavedSound, voiceFactor) == 1568 &&
                  offsetof(TSavedSound, effectFactors) == 1672,
              "field offsets of the save file's sound block");

// Fills the block (reserved bytes zero): the stored music names, the names
// of sound effects that loop for ever and still play, and the factors in use.
// Names are cut to their field less one byte.
void SaveSoundState(TSavedSound* block);
// Starts the saved music and looping sound effects again, after a load's
// reset. The block comes from a file: a name is read only within its field
// (a field without a terminator is cut), and every name is looked up again
// as a base name through the data-file layer, never as a path.
void RestoreSoundState(const TSavedSound& block);
