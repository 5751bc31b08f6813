// Reading and writing glyph-cache files (see glyph_cache_file.h). A file is
// outside bytes: a game may ship one and a player's disk may hold a damaged
// one, so every size and offset is checked before the cache uses it.
#include "graphics/glyph_cache_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/byte_reader.h"
#include "engine/data_files.h"
#include "engine/memory.h"
#include "engine/user_data_path.h"
#include "graphics/glyph_cache.h"
#include "platform/code_page_text.h"
#include "platform/contained_files.h"
#include "shell/services/config_getters.h"

namespace {

// Turns a glyph cache into a flat byte image and back, and decides where that image lives. Reading
// builds a name from face and cell sizes, picks one source, passes the header through
// ParseGlyphCacheHeader and only then allocates and fills the data buffer. Writing runs the other
// way, from SerializeGlyphCache to one replacing write below the user-data folder. WriteGlyphCache
// ties this to the open cache and must run before that cache is closed by other means, or added
// glyphs are lost.
constexpr size_t kFaceOffset = 0;
constexpr size_t kCellWidthOffset = 260;
constexpr size_t kCellHeightOffset = 264;
constexpr size_t kAdvanceOffset = 268;
// The tables follow each other without padding. With 65536 codes the offset table starts at 268 +
// 65536 = 65804, capacity lies at 65804 + 262144 = 327948, used at 327952 and the address at
// 327956, which gives the 327960 header bytes. The asserts below stop the build when the code
// count and the published constants disagree.
constexpr size_t kOffsetTableOffset = kAdvanceOffset + kGlyphCodeCount;
constexpr size_t kCapacityOffset = kOffsetTableOffset + 4 * size_t{kGlyphCodeCount};
constexpr size_t kAddressOffset = kGlyphCacheUsedOffset + 4;
static_assert(kGlyphCacheUsedOffset == kCapacityOffset + 4);
static_assert(kGlyphCacheHeaderSize == kAddressOffset + 4);

// "savedata\<file name>" as a path below the user-data folder.
bool MakeUserCachePath(const char* face, int cellWidth, int cellHeight, std::string* relative) {
    std::string name;
    if (!MakeGlyphCacheFileName(face, cellWidth, cellHeight, &name)) return false;
    return MakeUserDataRelative(("savedata\\" + name).c_str(), relative);
}

// Reads the header and then the data of an open file with `extent` bytes
// from its position on.
bool ReadOpenFile(std::FILE* file, int64_t extent, TGlyphCache* cache) {
    // An extent of -1, left by a failed open or seek, is refused here too, so the subtraction
    // below cannot wrap.
    if (extent < static_cast<int64_t>(kGlyphCacheHeaderSize)) return false;
    std::vector<uint8_t> header(kGlyphCacheHeaderSize);
    if (std::fread(header.data(), 1, header.size(), file) != header.size()) return false;
    const uint64_t available = static_cast<uint64_t>(extent) - kGlyphCacheHeaderSize;
    if (!ParseGlyphCacheHeader(header.data(), header.size(), available, cache)) return false;
    // The buffer gets one growth step beyond the stored bytes, leaving room for glyphs added
    // later.
    const size_t capacity = size_t{cache->used} + kGlyphDataGrowth;
    auto* data = static_cast<uint8_t*>(MemTryAlloc(capacity));
    if (data == nullptr) return false;
    if (std::fread(data, 1, cache->used, file) != cache->used) {
        // The block does not own the buffer yet, so it is released here. Ownership passes to the
        // cache only after a full read.
        std::free(data);
        return false;
    }
    cache->data = data;
    cache->capacity = static_cast<uint32_t>(capacity);
    return true;
}

}  // namespace

bool MakeGlyphCacheFileName(const char* face, int cellWidth, int cellHeight, std::string* name) {
    if (face == nullptr || face[0] == '\0') return false;
    // A face comes from the environment file or a script: it must name a
    // file in the "savedata" folder, never a path to a folder of its own.
    if (platform::HasFolderSeparator(face)) return false;
    // The prefix is part of the name, so files written under one setting are not found under the
    // other.
    const char* prefix = GetEnvFontCacheSmart() != 0 ? "fca" : "fc";
    // The first call only measures. For face Gothic with cells of 48 by 96 the name is
    // fc_Gothic_048x096.fcd, 21 characters; the string is sized to 22 for the terminator and then
    // cut back to 21.
    const int length = std::snprintf(nullptr, 0, "%s_%s_%03dx%03d.fcd", prefix, face, cellWidth, cellHeight);
    if (length <= 0) return false;
    name->assign(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(name->data(), name->size(), "%s_%s_%03dx%03d.fcd", prefix, face, cellWidth, cellHeight);
    name->resize(static_cast<size_t>(length));
    return true;
}

// The offset and advance tables are copied while they are being tested, so a false return can
// leave them partly overwritten. The face, sizes, used and the buffer fields change only on
// success.
bool ParseGlyphCacheHeader(const uint8_t* header, size_t length, uint64_t dataAvailable, TGlyphCache* cache) {
    if (header == nullptr || length < kGlyphCacheHeaderSize) return false;
    // The terminator must lie within the 260 face bytes, so later uses of the face as a C string
    // stay inside the field.
    const void* end = std::memchr(header + kFaceOffset, 0, kGlyphCacheFaceSize);
    if (end == nullptr || header[kFaceOffset] == 0) return false;
    const auto cellWidth = static_cast<int32_t>(LoadLe32(header + kCellWidthOffset));
    const auto cellHeight = static_cast<int32_t>(LoadLe32(header + kCellHeightOffset));
    // A cell height below 4, negative values included, would give no whole row after the division
    // by 4.
    if (cellHeight < 4) return false;
    const uint64_t rows = static_cast<uint64_t>(cellHeight / 4);
    const uint32_t used = LoadLe32(header + kGlyphCacheUsedOffset);
    if (used < kGlyphDataStart || used > kGlyphDataMax || used > dataAvailable) return false;
    const uint8_t* advances = header + kAdvanceOffset;
    const uint8_t* offsets = header + kOffsetTableOffset;
    for (int code = 0; code < kGlyphCodeCount; ++code) {
        const uint32_t offset = LoadLe32(offsets + 4 * static_cast<size_t>(code));
        const uint8_t advance = advances[code];
        cache->offset[code] = offset;
        cache->advance[code] = advance;
        // A zero offset or zero advance marks a code without stored glyph data, so there is no
        // range to test.
        if (offset == 0 || advance == 0) continue;
        // A glyph takes advance times rows bytes. With cell height 96 there are 24 rows, so an
        // advance of 10 needs 240 bytes and the offset may be at most used - 240. The sum is
        // formed in 64 bits and cannot wrap.
        if (offset < kGlyphDataStart || offset + advance * rows > used) return false;
    }
    std::memcpy(cache->face, header + kFaceOffset, kGlyphCacheFaceSize);
    cache->cellWidth = cellWidth;
    cache->cellHeight = cellHeight;
    cache->used = used;
    // The stored capacity is not taken over: it described the writer's buffer, while ReadOpenFile
    // sets one for its own allocation.
    cache->capacity = 0;
    cache->data = nullptr;
    return true;
}

std::string SerializeGlyphCache(const TGlyphCache& cache) {
    std::string bytes(kGlyphCacheHeaderSize + cache.used, '\0');
    auto* out = reinterpret_cast<uint8_t*>(bytes.data());
    std::memcpy(out + kFaceOffset, cache.face, kGlyphCacheFaceSize);
    // Forces a terminator even when the face fills its field, because the parser refuses a header
    // without one.
    out[kFaceOffset + kGlyphCacheFaceSize - 1] = 0;
    StoreLe32(out + kCellWidthOffset, static_cast<uint32_t>(cache.cellWidth));
    StoreLe32(out + kCellHeightOffset, static_cast<uint32_t>(cache.cellHeight));
    std::memcpy(out + kAdvanceOffset, cache.advance, kGlyphCodeCount);
    for (int code = 0; code < kGlyphCodeCount; ++code)
        StoreLe32(out + kOffsetTableOffset + 4 * static_cast<size_t>(code), cache.offset[code]);
    StoreLe32(out + kCapacityOffset, cache.capacity);
    StoreLe32(out + kGlyphCacheUsedOffset, cache.used);
    // No address of this process goes into a file.
    StoreLe32(out + kAddressOffset, 0);
    // Without a data buffer the data part keeps the zeros the string was built with.
    if (cache.used > 0 && cache.data != nullptr) std::memcpy(out + kGlyphCacheHeaderSize, cache.data, cache.used);
    return bytes;
}

bool ReadGlyphCacheFile(const char* face, int cellWidth, int cellHeight, TGlyphCache* cache) {
    // Any earlier buffer pointer is dropped without being freed, so the caller must not pass a
    // block that still owns one.
    cache->data = nullptr;
    cache->capacity = 0;
    std::string name;
    if (!MakeGlyphCacheFileName(face, cellWidth, cellHeight, &name)) return false;
    std::FILE* file = nullptr;
    int64_t extent = -1;
    // A file known to the data files wins outright: if it turns out damaged, the copy in savedata
    // is not tried.
    if (DataFileExists(name.c_str())) {
        file = Ffopen(name.c_str(), "rb", &extent);
    } else {
        std::string relative;
        if (!MakeUserCachePath(face, cellWidth, cellHeight, &relative)) return false;
        file = platform::OpenFileBeneath(UserDataDir(), relative, "rb");
        if (file != nullptr && std::fseek(file, 0, SEEK_END) == 0) {
            // The size comes from seeking to the end, and the rewind is needed before the header
            // is read.
            extent = std::ftell(file);
            std::rewind(file);
        }
    }
    if (file == nullptr) return false;
    const bool read = ReadOpenFile(file, extent, cache);
    std::fclose(file);
    return read;
}

bool WriteGlyphCacheFile(const TGlyphCache& cache) {
    std::string relative;
    if (!MakeUserCachePath(cache.face, cache.cellWidth, cache.cellHeight, &relative)) return false;
    return platform::ReplaceFileBeneath(UserDataDir(), relative, SerializeGlyphCache(cache));
}

// Looks only in the user-data folder, not among the data files, and says nothing about whether the
// content would parse.
bool GlyphCacheFileExists(const char* face, int cellWidth, int cellHeight) {
    std::string relative;
    if (!MakeUserCachePath(face, cellWidth, cellHeight, &relative)) return false;
    std::FILE* file = platform::OpenFileBeneath(UserDataDir(), relative, "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

void WriteGlyphCache() {
    if (!IsGlyphCacheOpen()) return;
    // A file that cannot be written is silently left as it was.
    if (GetEnvLoadSaveDisable() == 0 && IsGlyphCacheDirty()) WriteGlyphCacheFile(GetOpenGlyphCache());
    CloseGlyphCache();
}
