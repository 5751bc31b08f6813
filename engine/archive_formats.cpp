// The three archive formats: magics and the checked index reader.
#include "engine/archive_formats.h"

#include <algorithm>
#include <cstring>

#include "engine/byte_reader.h"

namespace {

constexpr uint64_t kEntrySizeV1 = 8;
constexpr uint64_t kEntrySizeV2 = 12;
constexpr uint64_t kEntrySizeV3 = 16;

void ClearIndex(TArchive* record) {
    std::memset(record->header, 0, sizeof record->header);
    record->index.clear();
    record->index64.clear();
}

}  // namespace

int GetArchiveVersion(const uint8_t* header) {
    if (std::memcmp(header, kArchiveMagicV1, 16) == 0) return 1;
    if (std::memcmp(header, kArchiveMagicV2, 16) == 0) return 2;
    if (std::memcmp(header, kArchiveMagicV3, 16) == 0) return 3;
    return 0;
}

uint64_t GetArchiveIndexExtent(const uint8_t* header) {
    uint64_t count = LoadLe32(header + 16);
    switch (GetArchiveVersion(header)) {
        case 1:
            return kArchiveHeaderSize + (count + 1) * kEntrySizeV1;  // n entries and the end sentinel
        case 2:
            return kArchiveHeaderSize + count * kEntrySizeV2;
        case 3:
            return kArchiveHeaderSize + count * kEntrySizeV3;
        default:
            return 0;
    }
}

uint64_t GetArchiveEntrySize(int version) {
    switch (version) {
        case 1: return kEntrySizeV1;
        case 2: return kEntrySizeV2;
        case 3: return kEntrySizeV3;
        default: return 0;
    }
}

bool IsArchiveEntryPlausible(int version, const uint8_t* entry, uint64_t extent, uint64_t fileLength) {
    uint64_t offset = 0;
    uint64_t size = 0;
    switch (version) {
        case 1: offset = LoadLe32(entry + 4); break;  // sizes come from the next entry
        case 2: offset = LoadLe32(entry + 4); size = LoadLe32(entry + 8); break;
        case 3: offset = LoadLe32(entry + 8); size = LoadLe32(entry + 12); break;
        default: return false;
    }
    return offset >= extent && offset + size <= fileLength;
}

bool ReadArchiveIndex(const uint8_t* data, size_t length, uint64_t fileLength, TArchive* record) {
    ClearIndex(record);
    if (length < static_cast<size_t>(kArchiveHeaderSize) ||
        fileLength < static_cast<uint64_t>(kArchiveHeaderSize))
        return false;
    int version = GetArchiveVersion(data);
    uint64_t extent = GetArchiveIndexExtent(data);
    uint32_t count = LoadLe32(data + 16);
    // The index must be present in full, both in what was read and in the
    // file; the count is trusted only after this.
    if (version == 0 || count == 0 || extent > length || extent > fileLength) return false;

    const uint64_t entrySize = GetArchiveEntrySize(version);
    for (uint64_t at = kArchiveHeaderSize; at + entrySize <= extent; at += entrySize)
        if (!IsArchiveEntryPlausible(version, data + at, extent, fileLength)) return false;

    TByteReader reader = MakeByteReader(data, static_cast<size_t>(extent));
    SkipBytes(reader, kArchiveHeaderSize);
    uint64_t dataEnd = 0;
    if (version == 1) {
        std::vector<TArchiveEntry> entries(count);
        uint32_t key = 0, offset = 0;
        ReadU32(reader, &key);
        ReadU32(reader, &offset);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t nextKey = 0, nextOffset = 0;
            ReadU32(reader, &nextKey);
            ReadU32(reader, &nextOffset);
            // Sizes are differences of neighbouring offsets; an offset that
            // goes backwards would make a size of nearly 4 GiB. Equal
            // neighbours are an empty file, which packers write that way.
            if (nextOffset < offset) return false;
            entries[i] = TArchiveEntry{key, offset, nextOffset - offset};
            key = nextKey;
            offset = nextOffset;
        }
        dataEnd = offset;  // the sentinel's offset ends the data
        record->index = std::move(entries);
    } else if (version == 2) {
        std::vector<TArchiveEntry> entries(count);
        for (TArchiveEntry& entry : entries) {
            ReadU32(reader, &entry.key);
            ReadU32(reader, &entry.offset);
            ReadU32(reader, &entry.size);
            dataEnd = std::max<uint64_t>(dataEnd, static_cast<uint64_t>(entry.offset) + entry.size);
        }
        record->index = std::move(entries);
    } else {
        std::vector<TArchiveEntry64> entries(count);
        for (TArchiveEntry64& entry : entries) {
            ReadU64(reader, &entry.key);
            ReadU32(reader, &entry.offset);
            ReadU32(reader, &entry.size);
            dataEnd = std::max<uint64_t>(dataEnd, static_cast<uint64_t>(entry.offset) + entry.size);
        }
        record->index64 = std::move(entries);
    }
    // The data must end exactly at the end of the file: then no entry reaches
    // past it, and a truncated or padded archive is caught.
    if (reader.failed || dataEnd == 0 || dataEnd != fileLength) {
        ClearIndex(record);
        return false;
    }
    std::memcpy(record->header, data, kArchiveHeaderSize);
    record->kind = version == 3 ? kArchiveV3 : kArchiveV1V2;
    return true;
}

const TArchiveEntry* FindArchiveEntry(const TArchive& record, uint32_t key) {
    auto it = std::lower_bound(record.index.begin(), record.index.end(), key,
                               [](const TArchiveEntry& entry, uint32_t k) { return entry.key < k; });
    return it != record.index.end() && it->key == key ? &*it : nullptr;
}

const TArchiveEntry64* FindArchiveEntry64(const TArchive& record, uint64_t key) {
    // Unsigned 64-bit order is the high-word-then-low-word order.
    auto it = std::lower_bound(record.index64.begin(), record.index64.end(), key,
                               [](const TArchiveEntry64& entry, uint64_t k) { return entry.key < k; });
    return it != record.index64.end() && it->key == key ? &*it : nullptr;
}
