// Values as the save and system files store them: 16-byte value records,
// and one blob that holds every string and array the records refer to,
// each once. Also the deep copies a save point keeps of live values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/values.h"

inline constexpr size_t kValueRecordSize = 16;

// Copies for a save point: strings are shared (never changed in place);
// an array is copied once, and every value that shares it in the live tables
// shares its copy; a string array's copy gets new strings of the same text.
// One copier serves one capture.
struct TDeepCopier {
    std::unordered_map<const TScriptArray*, TScriptArray*> copies;
};
void CopyValueDeep(TDeepCopier& copier, TScriptValue* copy, const TScriptValue* live);

// Value tables encoded in order: their records (16 bytes each) and the
// blob, each string or array at the offset where it was first referred to.
struct TValueSpan {
    const TScriptValue* values;
    int count;
};
void EncodeValues(const TValueSpan* spans, int spanCount, std::string* records, std::string* blob);

// Blob offsets met while reading, each with one word (the value type of the
// record checked there, or the record rebuilt from it): open addressing,
// grown as offsets come, so a load allocates a few times, not per record.
struct TOffsetTable {
    std::vector<uint32_t> keys;  // offset + 1; 0 = free
    std::vector<uintptr_t> words;
    size_t used = 0;
};
// The word of an offset, or null when it was not added.
uintptr_t* FindOffset(TOffsetTable& table, uint32_t offset);
void AddOffset(TOffsetTable& table, uint32_t offset, uintptr_t word);

// Reading: records and blob are checked whole before anything is built, so
// a damaged file is refused without changing the machine. Offsets must name
// records of the kind the value says, inside the blob; sizes must fit it.
struct TBlobCheck {
    const uint8_t* blob = nullptr;
    size_t size = 0;
    TOffsetTable kinds;  // offset -> value type of the record checked there
};
bool CheckValueRecords(TBlobCheck& check, const uint8_t* records, int count);

// Rebuilding checked records: each blob record becomes one new string or
// array, shared by every later reference to its offset.
struct TBlobReader {
    const uint8_t* blob = nullptr;
    size_t size = 0;
    TOffsetTable rebuilt;  // offset -> the string or array made from it
};
void DecodeValueRecord(TBlobReader& reader, const uint8_t* record, int scope, TScriptValue* value);
