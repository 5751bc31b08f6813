// Archive packer: the three ".arc" formats and data folders.
#include "tools/archive_packer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/archive_formats.h"
#include "engine/byte_reader.h"
#include "engine/data_files.h"
#include "engine/hash.h"
#include "platform/code_page_text.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "platform/text_codec.h"

namespace {

// Turns a list of named byte strings into one archive string or into loose files in a folder, and
// reads a folder back into such a list. BuildArchive takes each key from PackKey, sorts, computes
// every offset, and then writes header, index and data, working in the requested damage at the
// step it concerns. It checks nothing itself: ArchiveFault finds input that cannot give a readable
// archive, and WriteArchive asks it first unless damage is wanted.
std::string BaseName(const std::string& name) { return name.substr(platform::FileNameStart(name)); }

// Points into the caller's list, so sorting moves no file data, but the list must stay unchanged
// during the build.
struct TPlacedFile {
    uint64_t key;
    const TPackFile* file;
};

void Append(std::string& out, const uint8_t* bytes, size_t count) {
    out.append(reinterpret_cast<const char*>(bytes), count);
}

void AppendLe32(std::string& out, uint32_t value) {
    uint8_t b[4];
    StoreLe32(b, value);
    Append(out, b, 4);
}

void AppendLe64(std::string& out, uint64_t value) {
    uint8_t b[8];
    StoreLe64(b, value);
    Append(out, b, 8);
}

}  // namespace

uint64_t PackKey(TPackFormat format, const std::string& name) {
    // Folders do not count: "a\x.txt" and "b\X.TXT" get the same key.
    std::string lower = LowerFileName(BaseName(name).c_str());
    return format == TPackFormat::kV3 ? Crc64String(lower.c_str()) : Crc32String(lower.c_str());
}

std::string ArchiveFault(TPackFormat format, const std::vector<TPackFile>& files) {
    std::vector<std::pair<uint64_t, const std::string*>> keys;
    // An upper bound for all formats: 16 bytes is the largest entry, and the extra one covers the
    // V1 sentinel.
    uint64_t end = kArchiveHeaderSize + (files.size() + 1) * 16;
    for (const TPackFile& file : files) {
        keys.emplace_back(PackKey(format, file.name), &file.name);
        end += file.data.size();
    }
    if (end > 0xFFFFFFFFu) return "the data reaches past 4 GiB";
    // Sorting puts equal keys side by side, so comparing neighbours finds every clash.
    std::sort(keys.begin(), keys.end());
    for (size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].first == keys[i - 1].first)
            return "\"" + *keys[i - 1].second + "\" and \"" + *keys[i].second + "\" have the same key";
    }
    return "";
}

std::string BuildArchive(TPackFormat format, const std::vector<TPackFile>& files, const TPackDamage& damage) {
    std::vector<TPlacedFile> placed;
    for (const TPackFile& file : files) placed.push_back(TPlacedFile{PackKey(format, file.name), &file});
    // A stable sort keeps files with equal keys in the caller's order, so the output is
    // repeatable.
    if (!damage.unsortedKeys)
        std::stable_sort(placed.begin(), placed.end(),
                         [](const TPlacedFile& a, const TPlacedFile& b) { return a.key < b.key; });

    const size_t count = placed.size();
    const size_t entrySize = format == TPackFormat::kV1 ? 8 : format == TPackFormat::kV2 ? 12 : 16;
    // Three files need 4 * 8 = 32 index bytes in V1, 36 in V2 and 48 in V3.
    const size_t indexSize = (format == TPackFormat::kV1 ? count + 1 : count) * entrySize;
    std::vector<uint32_t> offsets;
    // Offsets count from the start of the archive, and the first data byte follows the index
    // directly.
    uint64_t offset = kArchiveHeaderSize + indexSize;
    for (const TPlacedFile& item : placed) {
        offsets.push_back(static_cast<uint32_t>(offset));
        offset += item.file->data.size();
    }
    const uint32_t dataEnd = static_cast<uint32_t>(offset);

    std::string out;
    char magic[16] = {};
    const char* source = format == TPackFormat::kV1   ? kArchiveMagicV1
                         : format == TPackFormat::kV2 ? kArchiveMagicV2
                                                     : kArchiveMagicV3;
    std::memcpy(magic, source, 16);
    if (damage.wrongMagic) magic[10] = '9';  // "LumetoArcV9.000"
    out.append(magic, 16);
    AppendLe32(out,
               damage.countTooLarge ? static_cast<uint32_t>(count + 1000000) : static_cast<uint32_t>(count));
    AppendLe32(out, 0);
    AppendLe32(out, 0);

    for (size_t i = 0; i < count; ++i) {
        // Damage changes these copies only, so the data itself stays where the layout put it.
        uint32_t entryOffset = offsets[i];
        uint32_t entrySizeValue = static_cast<uint32_t>(placed[i].file->data.size());
        bool last = i + 1 == count;
        if (damage.decreasingOffsets && last && i > 0) entryOffset = offsets[i - 1] - 1;
        if (damage.offsetPastEnd && last) entrySizeValue += 16;
        if (format == TPackFormat::kV3) {
            AppendLe64(out, placed[i].key);
        } else {
            AppendLe32(out, static_cast<uint32_t>(placed[i].key));
        }
        AppendLe32(out, entryOffset);
        if (format != TPackFormat::kV1) AppendLe32(out, entrySizeValue);
    }
    // V1 entries store no size, so this closing entry marks where the last file ends. Its key is
    // the highest 32-bit value, which keeps the index ascending.
    if (format == TPackFormat::kV1) {
        int64_t sentinel =
            static_cast<int64_t>(dataEnd) + damage.sentinelShift + (damage.offsetPastEnd ? 16 : 0);
        AppendLe32(out, 0xFFFFFFFFu);
        AppendLe32(out, static_cast<uint32_t>(sentinel));
    }
    // This damage returns before any data is written, so lengthChange has no effect with it. The
    // minimum matters for an empty V2 or V3 archive, which has no entry to halve.
    if (damage.shortIndex) {
        // Keep the header and half of the first index entry.
        out.resize(std::min<size_t>(out.size(), kArchiveHeaderSize + entrySize / 2));
        return out;
    }
    // Must follow the same order as the offsets computed above.
    for (const TPlacedFile& item : placed) out += item.file->data;
    if (damage.lengthChange > 0) out.append(static_cast<size_t>(damage.lengthChange), '\0');
    // A cut longer than the archive leaves it empty.
    if (damage.lengthChange < 0)
        out.resize(out.size() - std::min<size_t>(out.size(), static_cast<size_t>(-damage.lengthChange)));
    return out;
}

bool WriteArchive(const std::string& diskPath, TPackFormat format, const std::vector<TPackFile>& files,
                  const TPackDamage& damage) {
    if (!AsksForDamage(damage) && !ArchiveFault(format, files).empty()) return false;
    return platform::WriteWholeFile(diskPath, BuildArchive(format, files, damage));
}

// Stops at the first failure; files written before it stay on disk.
bool WriteDataFolder(const std::string& diskFolder, const std::vector<TPackFile>& files) {
    if (!platform::MakeDirectories(diskFolder)) return false;
    for (const TPackFile& item : files) {
        std::string relative = platform::ToUtf8(item.name);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        // The conversion above keeps double-byte characters whole, so only
        // real separators remain as '/'.
        if (!platform::WriteWholeFile(diskFolder + "/" + relative, item.data)) return false;
    }
    return true;
}

bool ReadPackFolder(const std::string& diskFolder, std::vector<TPackFile>* files) {
    std::vector<platform::TDirectoryItem> items;
    if (!platform::ListDirectory(diskFolder, &items)) return false;
    std::vector<std::string> names;
    for (const platform::TDirectoryItem& item : items)
        if (item.isRegularFile) names.push_back(item.name);
    // Directory order is not fixed, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::ifstream in(diskFolder + "/" + name, std::ios::binary);
        if (!in) return false;
        std::ostringstream bytes;
        // An empty file sets the fail bit of the target stream, which is not tested, so the file
        // is kept with empty data.
        bytes << in.rdbuf();
        // Appends to the caller's list, which keeps the files read so far if a later one fails.
        files->push_back(TPackFile{platform::FromUtf8(name), bytes.str()});
    }
    return true;
}

