// The glyph cache: the reduced glyphs of one face at one drawing size, kept
// so that text already drawn once is copied rather than drawn again. One
// cache is open for drawing at a time (set_font_cache chooses it); it is
// read from and written to a glyph-cache file (glyph_cache_file.h). The
// start-up builder fills a second block of the same kind
// (glyph_cache_builder.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// A character code: the byte of a single-byte character, lead | trail << 8
// of a double-byte one.
inline constexpr int kGlyphCodeCount = 65536;
inline constexpr size_t kGlyphCacheFaceSize = 260;  // face field, terminator included
// The data starts with this many unused bytes, so offset 0 names no glyph.
inline constexpr uint32_t kGlyphDataStart = 4;
// The data buffer grows in steps of this many bytes.
inline constexpr uint32_t kGlyphDataGrowth = 0x80000;
// The most data a cache holds: its file's capacity (used + one growth step)
// must still fit the 32-bit field.
inline constexpr uint32_t kGlyphDataMax = 0xFFFFFFFFu - kGlyphDataGrowth;

// One cache. The fixed part is also the header of a glyph-cache file; the
// data buffer is allocated separately. A glyph is cellHeight / 4 rows of
// advance[code] bytes, row after row, each the coverage of one output pixel
// (0 full ink, 255 background).
struct TGlyphCache {
    char face[kGlyphCacheFaceSize];  // engine text; empty = no cache
    int32_t cellWidth;               // 4 x the font width it was made for
    int32_t cellHeight;              // 4 x the font size it was made for
    uint8_t advance[kGlyphCodeCount];  // output pixels, 0 = not cached
    uint32_t offset[kGlyphCodeCount];  // into the data, 0 = not cached
    uint32_t capacity;                 // bytes of the data buffer
    uint32_t used;                     // bytes of data, at least kGlyphDataStart
    uint8_t* data;
};

// A cell size: 4 x a font size or width, wrapped as 32-bit arithmetic wraps
// (a size too large for it matches no font and names a file of its own).
inline int GlyphCellSize(int value) { return static_cast<int>(4u * static_cast<uint32_t>(value)); }

// The character code of one character of engine text (one or two bytes).
int GlyphCodeOf(std::string_view character);

// Operations on any block. Setting up empties the block and gives it the
// face (cut at a character boundary to fit), the cell sizes and a data
// buffer of one growth step.
void SetUpGlyphCache(TGlyphCache* cache, const char* face, int cellWidth, int cellHeight);
void FreeGlyphCacheData(TGlyphCache* cache);
// Rows of each glyph: cellHeight / 4.
int GlyphCacheRows(const TGlyphCache& cache);
// Both table entries of the code set.
bool GlyphCacheHoldsCode(const TGlyphCache& cache, int code);
// Stores a glyph of `advance` (1..255) columns from rows `stride` bytes
// apart; false (nothing stored) for a code out of range, an advance that
// does not fit the table, a cache whose cells hold no row or whose data
// would outgrow kGlyphDataMax.
bool StoreGlyph(TGlyphCache* cache, int code, int advance, const uint8_t* rows, ptrdiff_t stride);

// The open cache (its face is empty while none is open).
const TGlyphCache& GetOpenGlyphCache();
bool IsGlyphCacheOpen();
// Set when a glyph was added since the cache was opened.
bool IsGlyphCacheDirty();
// 1 when the open cache was made for the face (exact bytes) at these cell
// sizes.
int IsGlyphCacheFor(const char* face, int cellWidth, int cellHeight);
// 1 when the open cache holds the code; its advance (0 when not held).
int GlyphCacheHolds(int code);
int GetCachedAdvance(int code);

// The text renderer's store and copy. PutGlyph stores the glyph of `code`
// (advance columns of the rows at `rows`, `stride` apart) and marks the
// cache dirty; GetGlyph copies a held glyph's rows out to `destination`
// (`stride` apart) and returns their number (cellHeight / 4), 0 when the
// code is not held.
void PutGlyph(int code, int advance, const uint8_t* rows, ptrdiff_t stride);
int GetGlyph(int code, uint8_t* destination, ptrdiff_t stride);

// set_font_cache: writes and closes the open cache, then opens the one for
// `face` at cell width 4 x width and cell height 4 x size: read from its
// file when there is one whole, else empty. An empty face leaves no cache
// open.
void OpenGlyphCache(const char* face, int size, int width);
// Frees the open cache's data and empties its face, without writing it.
void CloseGlyphCache();
// Makes the open cache the given block (its data buffer passes to the open
// cache), not dirty.
void AdoptGlyphCache(TGlyphCache* cache);
