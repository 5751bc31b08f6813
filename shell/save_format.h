// The fixed records of the save and system files, written and read field by
// field at their offsets (all integers 32-bit little-endian), never as a copy
// of memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "sound/saved_sound.h"

inline constexpr size_t kSaveHeaderSize = 41952;
inline constexpr size_t kSaveFrameSize = 168;
inline constexpr size_t kSystemHeaderSize = 40024;
inline constexpr size_t kBacklogSize = 40000;
inline constexpr size_t kSaveCommentSize = 128;
inline constexpr size_t kSaveObjectNameSize = 128;
inline constexpr int kNameMarkCount = 10000;
inline constexpr char kSaveMagic[16] = "LumetoSavV1.103";
inline constexpr char kSystemMagic[16] = "LumetoSysV1.100";

struct TSaveHeader {
    char magic[16];
    char comment[kSaveCommentSize];
    int32_t frameIndex;  // frames stored = index + 1
    int32_t thumbnailWidth;
    int32_t thumbnailHeight;
    int32_t globalCount;
    int32_t threadVarCount;
    int32_t localCount;
    int32_t blobSize;
    TSavedSound sound;
    int32_t windowFlag;
    uint8_t backlog[kBacklogSize];
};

// One call frame of thread 0; targets are offsets from the object's code
// start (0 = none).
struct TSaveFrame {
    char objectName[kSaveObjectNameSize];
    int32_t codeOffset;
    int32_t base;
    int32_t stackPointer;
    int32_t discardResult;
    int32_t currentLine;
    int32_t targetA;
    int32_t targetB;
    int32_t targetC;
    int32_t unwindTarget;
    int32_t returnHook;
};

struct TSystemHeader {
    char magic[16];
    int32_t count;
    int32_t blobSize;
    uint32_t nameMarks[kNameMarkCount];
};

// Appends the record's bytes.
void EncodeSaveHeader(const TSaveHeader& header, std::string* out);
void EncodeSaveFrame(const TSaveFrame& frame, std::string* out);
void EncodeSystemHeader(const TSystemHeader& header, std::string* out);
// Reads a record from exactly its size of bytes (the caller checks the
// size); texts are kept to their field, the last byte always a zero.
void DecodeSaveHeader(const uint8_t* bytes, TSaveHeader* header);
void DecodeSaveFrame(const uint8_t* bytes, TSaveFrame* frame);
void DecodeSystemHeader(const uint8_t* bytes, TSystemHeader* header);

// Whether bytes begin with a magic (16 bytes).
bool HasMagic(const uint8_t* bytes, size_t size, const char (&magic)[16]);
