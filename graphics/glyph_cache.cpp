// The glyph cache open for drawing, and the store and copy of glyphs in a
// cache block (see glyph_cache.h).
#include "graphics/glyph_cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/memory.h"
#include "graphics/glyph_cache_file.h"
#include "platform/code_page_text.h"

namespace {

// The cache open for drawing; its face is empty while none is open.
TGlyphCache OpenCache{};
// Set by PutGlyph once a glyph is really stored; opening, adopting and closing a cache clear it.
bool OpenCacheDirty = false;

// Guards the table indexes. Code 0 is refused too, which is what GlyphCodeOf gives for empty text.
bool IsCodeInRange(int code) { return code > 0 && code < kGlyphCodeCount; }

}  // namespace

// Bytes 0x82 0xA0 give 0x82 | 0xA000 = 0xA082. The unsigned casts keep bytes from 0x80 up from
// turning negative; bytes after the second are ignored.
int GlyphCodeOf(std::string_view character) {
    if (character.empty()) return 0;
    const auto lead = static_cast<unsigned char>(character[0]);
    if (character.size() < 2) return lead;
    return lead | static_cast<unsigned char>(character[1]) << 8;
}

// Frees the old buffer before clearing the block, so the block must come in zeroed or already set
// up: a stray data pointer would be freed.
void SetUpGlyphCache(TGlyphCache* cache, const char* face, int cellWidth, int cellHeight) {
    FreeGlyphCacheData(cache);
    std::memset(cache, 0, sizeof *cache);
    platform::CopyTextBounded(cache->face, sizeof cache->face, face);
    cache->cellWidth = cellWidth;
    cache->cellHeight = cellHeight;
    cache->data = static_cast<uint8_t*>(MemAlloc(kGlyphDataGrowth));
    // The unused start is never read as a glyph, but it is written out.
    std::memset(cache->data, 0, kGlyphDataStart);
    cache->capacity = kGlyphDataGrowth;
    cache->used = kGlyphDataStart;
}

// The face, the tables and used keep their values; StoreGlyph refuses the block while data is
// null.
void FreeGlyphCacheData(TGlyphCache* cache) {
    std::free(cache->data);
    cache->data = nullptr;
    cache->capacity = 0;
}

int GlyphCacheRows(const TGlyphCache& cache) { return cache.cellHeight / 4; }

bool GlyphCacheHoldsCode(const TGlyphCache& cache, int code) {
    return IsCodeInRange(code) && cache.offset[code] != 0 && cache.advance[code] != 0;
}

// Glyphs are only appended. Storing a code again points its entries at the new copy, and the old
// bytes stay in the data, still counted in used.
bool StoreGlyph(TGlyphCache* cache, int code, int advance, const uint8_t* rows, ptrdiff_t stride) {
    const int rowCount = GlyphCacheRows(*cache);
    if (!IsCodeInRange(code) || advance <= 0 || advance > 255 || rowCount <= 0 || cache->data == nullptr) return false;
    const uint64_t size = static_cast<uint64_t>(advance) * static_cast<uint64_t>(rowCount);
    if (cache->used + size > kGlyphDataMax) return false;
    // Room with 16 bytes to spare; a glyph larger than one growth step
    // grows the buffer by as many steps as it needs.
    uint64_t capacity = cache->capacity;
    while (cache->used + size + 16 >= capacity) capacity += kGlyphDataGrowth;
    // With used 524280 and capacity 524288, a glyph of 12 x 24 = 288 bytes raises the capacity to
    // 1048576. The buffer may move here, so the write pointer is taken only afterwards.
    if (capacity != cache->capacity) {
        cache->data = static_cast<uint8_t*>(MemRealloc(cache->data, static_cast<size_t>(capacity)));
        // Close to kGlyphDataMax the stepped capacity can reach 0x100000000, one more than the
        // field holds, hence the cap.
        cache->capacity = static_cast<uint32_t>(std::min<uint64_t>(capacity, 0xFFFFFFFFu));
    }
    cache->advance[code] = static_cast<uint8_t>(advance);
    cache->offset[code] = cache->used;
    uint8_t* into = cache->data + cache->used;
    for (int r = 0; r < rowCount; ++r) {
        // The source rows lie stride bytes apart, but are packed here without gaps; GetGlyph
        // relies on that when it steps by advance.
        std::memcpy(into, rows + static_cast<ptrdiff_t>(r) * stride, static_cast<size_t>(advance));
        into += advance;
    }
    cache->used += static_cast<uint32_t>(size);
    return true;
}

const TGlyphCache& GetOpenGlyphCache() { return OpenCache; }

bool IsGlyphCacheOpen() { return OpenCache.face[0] != '\0'; }

bool IsGlyphCacheDirty() { return OpenCacheDirty; }

// Compares with the stored face, which was cut to fit its field, so a longer name does not match
// even the cache set up for it.
int IsGlyphCacheFor(const char* face, int cellWidth, int cellHeight) {
    if (!IsGlyphCacheOpen() || face == nullptr) return 0;
    return std::strcmp(OpenCache.face, face) == 0 && OpenCache.cellWidth == cellWidth &&
                   OpenCache.cellHeight == cellHeight
               ? 1
               : 0;
}

int GlyphCacheHolds(int code) { return IsGlyphCacheOpen() && GlyphCacheHoldsCode(OpenCache, code) ? 1 : 0; }

int GetCachedAdvance(int code) { return GlyphCacheHolds(code) != 0 ? OpenCache.advance[code] : 0; }

// A glyph that StoreGlyph refuses leaves the dirty flag as it was.
void PutGlyph(int code, int advance, const uint8_t* rows, ptrdiff_t stride) {
    if (!IsGlyphCacheOpen()) return;
    if (StoreGlyph(&OpenCache, code, advance, rows, stride)) OpenCacheDirty = true;
}

// The destination needs room for cellHeight / 4 rows of GetCachedAdvance(code) bytes each.
int GetGlyph(int code, uint8_t* destination, ptrdiff_t stride) {
    if (GlyphCacheHolds(code) == 0) return 0;
    const int rowCount = GlyphCacheRows(OpenCache);
    const size_t advance = OpenCache.advance[code];
    const uint8_t* from = OpenCache.data + OpenCache.offset[code];
    for (int r = 0; r < rowCount; ++r) {
        std::memcpy(destination + static_cast<ptrdiff_t>(r) * stride, from, advance);
        from += advance;
    }
    return rowCount;
}

void OpenGlyphCache(const char* face, int size, int width) {
    // Must come first, as both ways of opening below free the data of the cache still open.
    WriteGlyphCache();
    if (face == nullptr || face[0] == '\0') return;
    const int cellWidth = GlyphCellSize(width);
    const int cellHeight = GlyphCellSize(size);
    // Kept on the heap because the two tables alone take 320 KB.
    auto read = std::make_unique<TGlyphCache>();
    if (ReadGlyphCacheFile(face, cellWidth, cellHeight, read.get())) {
        AdoptGlyphCache(read.get());
        return;
    }
    // Missing, short or damaged: the cache starts empty for what was asked.
    SetUpGlyphCache(&OpenCache, face, cellWidth, cellHeight);
    OpenCacheDirty = false;
}

// The tables keep their old entries; the empty face is what makes lookups answer that nothing is
// held.
void CloseGlyphCache() {
    FreeGlyphCacheData(&OpenCache);
    OpenCache.face[0] = '\0';
    OpenCacheDirty = false;
}

// Closes the old cache first, since the copy overwrites its data pointer. The given block then
// gives up its own pointer, leaving the buffer one owner, so it must not be the open cache itself.
void AdoptGlyphCache(TGlyphCache* cache) {
    CloseGlyphCache();
    std::memcpy(&OpenCache, cache, sizeof OpenCache);
    cache->data = nullptr;
    cache->capacity = 0;
    OpenCacheDirty = false;
}
