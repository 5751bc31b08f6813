// Archive packer: writes ".arc" files of the three formats and data folders,
// with switches that damage the result on purpose for tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One file to pack: its name (engine text; only the part after the last
// folder separator is hashed) and its bytes.
struct TPackFile {
    std::string name;
    std::string data;
};

enum class TPackFormat { kV1, kV2, kV3 };

// Ways to damage a written archive. Each names the fault a reader must catch.
struct TPackDamage {
    bool wrongMagic = false;         // magic of no known format
    bool shortIndex = false;         // the file ends inside the index
    bool countTooLarge = false;      // entry count larger than the file can hold
    bool offsetPastEnd = false;      // the last entry's data reaches past the end of the file
    bool decreasingOffsets = false;  // first format: an offset smaller than the one before
    int64_t sentinelShift = 0;       // first format: added to the end sentinel's offset
    int64_t lengthChange = 0;        // bytes appended (> 0) or cut off (< 0) at the end
    bool unsortedKeys = false;       // index left in file order instead of key order
};

// Whether any damage is asked for.
inline bool AsksForDamage(const TPackDamage& d) {
    return d.wrongMagic || d.shortIndex || d.countTooLarge || d.offsetPastEnd || d.decreasingOffsets ||
           d.sentinelShift != 0 || d.lengthChange != 0 || d.unsortedKeys;
}

// The key of a packed name under a format: CRC-32 (V1, V2) or CRC-64 (V3) of
// the lower-cased base name.
uint64_t PackKey(TPackFormat format, const std::string& name);

// Why `files` cannot make a readable archive of `format` ("" when they can):
// two names with one key (the engine's search reaches only one of them), or
// data reaching past the 32-bit offsets.
std::string ArchiveFault(TPackFormat format, const std::vector<TPackFile>& files);

// The archive's bytes: header, index in ascending key order, then the data
// in index order.
std::string BuildArchive(TPackFormat format, const std::vector<TPackFile>& files,
                         const TPackDamage& damage = {});

// Writes BuildArchive to `diskPath`; false when the file cannot be written,
// or when it would be unreadable (ArchiveFault) and no damage was asked for.
bool WriteArchive(const std::string& diskPath, TPackFormat format, const std::vector<TPackFile>& files,
                  const TPackDamage& damage = {});

// Writes the files below `diskFolder`, creating it and the folders the names
// hold ('\' or '/' separated, engine text converted for the disk).
bool WriteDataFolder(const std::string& diskFolder, const std::vector<TPackFile>& files);

// Reads the regular files directly in `diskFolder` (not below), sorted by
// name, as files to pack (names converted to engine text).
bool ReadPackFolder(const std::string& diskFolder, std::vector<TPackFile>* files);

