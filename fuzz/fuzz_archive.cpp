// Fuzz target: an archive's header and index read from arbitrary bytes.
// Whatever the bytes, the reader either refuses them or yields entries that
// all lie inside the file, and lookups stay inside the index.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/archive_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TArchive record;
    if (!ReadArchiveIndex(data, size, size, &record)) {
        if (!record.index.empty() || !record.index64.empty())
            std::abort();  // a refusal leaves nothing behind
        return 0;
    }
    // Touch every entry's bytes: the sanitizer reports any that are outside.
    uint32_t sum = 0;
    for (const TArchiveEntry& entry : record.index) {
        if (static_cast<uint64_t>(entry.offset) + entry.size > size) std::abort();
        for (uint32_t i = 0; i < entry.size; ++i) sum += data[entry.offset + i];
        // Unsorted keys may hide an entry from the search; it must still
        // stay inside the index.
        (void)FindArchiveEntry(record, entry.key);
    }
    for (const TArchiveEntry64& entry : record.index64) {
        if (static_cast<uint64_t>(entry.offset) + entry.size > size) std::abort();
        for (uint32_t i = 0; i < entry.size; ++i) sum += data[entry.offset + i];
        (void)FindArchiveEntry64(record, entry.key);
    }
    // Keys that are not there.
    FindArchiveEntry(record, sum);
    FindArchiveEntry64(record, sum);
    return 0;
}
