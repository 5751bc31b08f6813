// Capturing the sound state into a save's sound block and restarting it.
#include "sound/saved_sound.h"

#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/code_page_text.h"
#include "sound/sound_slots.h"

static_assert(std::endian::native == std::endian::little, "the block's fields are stored in host order");

namespace {

// A name field of the block as a terminated text of at most size - 1 bytes.
std::string FieldText(const char* field, size_t size) {
    const std::string_view bytes(field, strnlen(field, size));
    return platform::CutText(bytes, size - 1);
}

bool IsEndless(int32_t loopFlag) {
    return loopFlag != 0 && (loopFlag & kLoopCountFinite) == 0;
}

}  // namespace

void SaveSoundState(TSavedSound* block) {
    std::memset(block, 0, sizeof *block);
    const TSoundSlot& music = GetSoundSlot(kSlotMusic);
    if (music.file[0]) {
        platform::CopyTextBounded(block->musicFile, sizeof block->musicFile, music.file);
        platform::CopyTextBounded(block->musicLoopFile, sizeof block->musicLoopFile, music.loopFile);
    }
    for (int k = 0; k < kSoundEffectSlots; ++k) {
        const TSoundSlot& slot = GetSoundEffectSlot(k);
        if (!IsEndless(slot.loopFlag) || GetStreamStatus(slot.streamId) == 0) continue;
        platform::CopyTextBounded(block->effects[k].file, kSavedSoundNameSize, slot.file);
        platform::CopyTextBounded(block->effects[k].loopFile, kSavedSoundNameSize, slot.loopFile);
    }
    block->musicFactor = music.factorInUse;
    block->musicLoopFlag = music.loopFlag;
    block->voiceFactor = GetSoundSlot(kSlotVoice).factorInUse;
    for (int k = 0; k < kSoundEffectSlots; ++k) block->effectFactors[k] = GetSoundEffectSlot(k).factorInUse;
}

void RestoreSoundState(const TSavedSound& block) {
    TSoundSlot& music = GetSoundSlot(kSlotMusic);
    music.nextFactor = block.musicFactor;
    const std::string musicFile = FieldText(block.musicFile, sizeof block.musicFile);
    const std::string musicLoopFile = FieldText(block.musicLoopFile, sizeof block.musicLoopFile);
    StartMusic(musicFile.c_str(), musicLoopFile.c_str(), block.musicLoopFlag);
    for (int k = 0; k < kSoundEffectSlots; ++k) {
        const std::string file = FieldText(block.effects[k].file, kSavedSoundNameSize);
        if (file.empty()) continue;
        const std::string loopFile = FieldText(block.effects[k].loopFile, kSavedSoundNameSize);
        GetSoundEffectSlot(k).nextFactor = block.effectFactors[k];
        // Sound4 is started without being stopped first; after the reset
        // before a load no slot plays anyway.
        if (k == 3)
            StartSound4(file.c_str(), loopFile.c_str(), 1);
        else
            StartSoundEffect(k, file.c_str(), loopFile.c_str(), 1, true);
    }
    // The saved voice factor is not applied: no voice restarts.
}
