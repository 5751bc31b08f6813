// The three archive formats: header magics and the index reader that checks
// every count, offset and size against the archive file's real length.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/archives.h"

inline constexpr char kArchiveMagicV1[16] = "LumetoArcV1.000";
inline constexpr char kArchiveMagicV2[16] = "LumetoArcV2.000";
inline constexpr char kArchiveMagicV3[16] = "LumetoArcV3.000";

// 1, 2 or 3 for a known magic in the first 16 bytes of `header`, else 0.
int GetArchiveVersion(const uint8_t* header);

// Bytes of header plus index that an archive with this header needs, or 0
// when the magic is unknown. Computed in 64 bits, so a huge count cannot wrap.
uint64_t GetArchiveIndexExtent(const uint8_t* header);

// Reads the header and index in (data, length), which are the first bytes of
// an archive file of `fileLength` bytes, into `record` (header, index or
// index64, kind). False when the archive is damaged: short header, unknown
// magic, no entries, an index longer than `length`, first-format offsets that
// go backwards, or entry data that does not end exactly at the end of the file
// (so no entry reaches past it). The record is left empty then.
bool ReadArchiveIndex(const uint8_t* data, size_t length, uint64_t fileLength, TArchive* record);

// Bytes of one index entry of the archive version (1, 2 or 3), else 0.
uint64_t GetArchiveEntrySize(int version);
// Whether one entry's bytes (GetArchiveEntrySize of them) can belong to an
// archive of `fileLength` bytes whose index ends at `extent`: its data starts
// behind the index and ends inside the file. Lets a reader refuse a damaged
// index before it has read all of it.
bool IsArchiveEntryPlausible(int version, const uint8_t* entry, uint64_t extent, uint64_t fileLength);

// Binary searches of the ascending indexes; null when the key is absent.
const TArchiveEntry* FindArchiveEntry(const TArchive& record, uint32_t key);
const TArchiveEntry64* FindArchiveEntry64(const TArchive& record, uint64_t key);
