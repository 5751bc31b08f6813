// The fixed records of the save and system files (see save_format.h).
#include "shell/save_format.h"

#include <cstring>

#include "engine/byte_reader.h"

namespace {

// Turns the save header, call frame and system header structs into fixed-size byte records and
// back. The Encode functions append fields in order, so a field's offset follows from what was put
// before it, while the Decode functions read at explicit offsets; the two sides share no layout
// table and must be changed together. HasMagic is the one function here that is told how long its
// buffer is.
void PutWord(std::string* out, int32_t value) {
    const uint32_t word = static_cast<uint32_t>(value);
    const char bytes[4] = {static_cast<char>(word), static_cast<char>(word >> 8), static_cast<char>(word >> 16),
                           static_cast<char>(word >> 24)};
    out->append(bytes, 4);
}

// Writes the whole field whatever the text's length, so later fields keep their offsets; text must
// point to at least size bytes.
void PutText(std::string* out, const char* text, size_t size) { out->append(text, size); }
void PutZeros(std::string* out, size_t size) { out->append(size, '\0'); }

int32_t GetWord(const uint8_t* at) { return static_cast<int32_t>(LoadLe32(at)); }

void GetText(const uint8_t* at, char* text, size_t size) {
    std::memcpy(text, at, size);
    // A field filled to its end has no terminator, so its last byte is given up: a 128-byte name
    // keeps at most 127 bytes. The size must be at least 1.
    text[size - 1] = '\0';
}

// The sound block, 1,776 bytes, at header offset 172.
void PutSound(std::string* out, const TSavedSound& sound) {
    PutText(out, sound.musicFile, kSavedMusicNameSize);
    PutText(out, sound.musicLoopFile, kSavedMusicNameSize);
    for (const TSavedSoundEffect& effect : sound.effects) {
        PutText(out, effect.file, kSavedSoundNameSize);
        PutText(out, effect.loopFile, kSavedSoundNameSize);
    }
    PutWord(out, sound.musicFactor);
    // The zero runs fill the places between the words GetSound reads: 4 lead to musicLoopFlag at
    // 1544, 20 to voiceFactor at 1568 and 100 to effectFactors at 1672. The last 88 complete the
    // 1,776 bytes.
    PutZeros(out, 4);
    PutWord(out, sound.musicLoopFlag);
    PutZeros(out, 20);
    PutWord(out, sound.voiceFactor);
    PutZeros(out, 100);
    for (int32_t factor : sound.effectFactors) PutWord(out, factor);
    PutZeros(out, 88);
}

void GetSound(const uint8_t* at, TSavedSound* sound) {
    std::memset(sound, 0, sizeof *sound);
    GetText(at, sound->musicFile, kSavedMusicNameSize);
    GetText(at + 256, sound->musicLoopFile, kSavedMusicNameSize);
    for (int k = 0; k < 4; ++k) {
        GetText(at + 512 + k * 256, sound->effects[k].file, kSavedSoundNameSize);
        GetText(at + 512 + k * 256 + 128, sound->effects[k].loopFile, kSavedSoundNameSize);
    }
    sound->musicFactor = GetWord(at + 1536);
    sound->musicLoopFlag = GetWord(at + 1544);
    sound->voiceFactor = GetWord(at + 1568);
    for (int k = 0; k < 4; ++k) sound->effectFactors[k] = GetWord(at + 1672 + k * 4);
}

}  // namespace

void EncodeSaveHeader(const TSaveHeader& header, std::string* out) {
    PutText(out, header.magic, 16);
    PutText(out, header.comment, kSaveCommentSize);
    // The order of this list is the layout: the seven words fill offsets 144 to 171, so swapping
    // two here would exchange their values in DecodeSaveHeader.
    for (int32_t word : {header.frameIndex, header.thumbnailWidth, header.thumbnailHeight, header.globalCount,
                         header.threadVarCount, header.localCount, header.blobSize})
        PutWord(out, word);
    PutSound(out, header.sound);
    PutWord(out, header.windowFlag);
    out->append(reinterpret_cast<const char*>(header.backlog), kBacklogSize);
}

void EncodeSaveFrame(const TSaveFrame& frame, std::string* out) {
    PutText(out, frame.objectName, kSaveObjectNameSize);
    for (int32_t word : {frame.codeOffset, frame.base, frame.stackPointer, frame.discardResult, frame.currentLine,
                         frame.targetA, frame.targetB, frame.targetC, frame.unwindTarget, frame.returnHook})
        PutWord(out, word);
}

void EncodeSystemHeader(const TSystemHeader& header, std::string* out) {
    PutText(out, header.magic, 16);
    PutWord(out, header.count);
    PutWord(out, header.blobSize);
    for (uint32_t mark : header.nameMarks) PutWord(out, static_cast<int32_t>(mark));
}

void DecodeSaveHeader(const uint8_t* bytes, TSaveHeader* header) {
    GetText(bytes, header->magic, 16);
    GetText(bytes + 16, header->comment, kSaveCommentSize);
    header->frameIndex = GetWord(bytes + 144);
    header->thumbnailWidth = GetWord(bytes + 148);
    header->thumbnailHeight = GetWord(bytes + 152);
    header->globalCount = GetWord(bytes + 156);
    header->threadVarCount = GetWord(bytes + 160);
    header->localCount = GetWord(bytes + 164);
    header->blobSize = GetWord(bytes + 168);
    GetSound(bytes + 172, &header->sound);
    header->windowFlag = GetWord(bytes + 1948);
    std::memcpy(header->backlog, bytes + 1952, kBacklogSize);
}

void DecodeSaveFrame(const uint8_t* bytes, TSaveFrame* frame) {
    GetText(bytes, frame->objectName, kSaveObjectNameSize);
    // Must keep EncodeSaveFrame's order. Word k is read at 128 + 4k, so currentLine, k = 4, comes
    // from offset 144 and the last word ends at 168, the record size.
    int32_t* words[] = {&frame->codeOffset, &frame->base,    &frame->stackPointer, &frame->discardResult,
                        &frame->currentLine, &frame->targetA, &frame->targetB,      &frame->targetC,
                        &frame->unwindTarget, &frame->returnHook};
    for (size_t k = 0; k < std::size(words); ++k) *words[k] = GetWord(bytes + kSaveObjectNameSize + k * 4);
}

void DecodeSystemHeader(const uint8_t* bytes, TSystemHeader* header) {
    GetText(bytes, header->magic, 16);
    header->count = GetWord(bytes + 16);
    header->blobSize = GetWord(bytes + 20);
    for (int k = 0; k < kNameMarkCount; ++k) header->nameMarks[k] = LoadLe32(bytes + 24 + k * 4);
}

bool HasMagic(const uint8_t* bytes, size_t size, const char (&magic)[16]) {
    // The size test comes first so that a shorter buffer is not read.
    return size >= 16 && std::memcmp(bytes, magic, 16) == 0;
}
