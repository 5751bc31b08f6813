// Glyph-cache files (".fcd"): the fixed block of a glyph cache written as
// its header (little-endian), followed by the glyph data. Found through the
// data files (a game may ship them in its archives) and then under
// "savedata" in the user-data folder, where they are written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct TGlyphCache;

// Header layout: face (260 bytes), cell width, cell height (int32), the
// advance table (one byte per code), the offset table (uint32 per code),
// capacity, used and the data address (uint32 each; the last means nothing
// in a file and is written as 0), then `used` bytes of data.
inline constexpr size_t kGlyphCacheHeaderSize = 327960;
inline constexpr size_t kGlyphCacheUsedOffset = 327952;

// "fc_<face>_<cell width>x<cell height>.fcd" (three digits at least), or
// "fca_..." while FONTCACHESMART is set. False when the face is empty or
// holds a folder separator: such a face names no file, and its cache is
// neither read nor written.
bool MakeGlyphCacheFileName(const char* face, int cellWidth, int cellHeight, std::string* name);

// Takes a file's header: true when it is whole and consistent (a terminated,
// non-empty face; cells of at least one row; `used` at least the unused
// start, within `dataAvailable` bytes and the cache's limit; every glyph the
// tables name lying inside the data). Fills the block's fields but not its
// data buffer.
bool ParseGlyphCacheHeader(const uint8_t* header, size_t length, uint64_t dataAvailable, TGlyphCache* cache);
// The header and data of a block as a file's bytes.
std::string SerializeGlyphCache(const TGlyphCache& cache);

// Reads the file of (face, cell sizes): from the data files when they know
// the name, else from "savedata" in the user-data folder. True when a whole,
// consistent file was read into `cache` (with its data buffer, capacity =
// used + one growth step); false leaves `cache` without a buffer.
bool ReadGlyphCacheFile(const char* face, int cellWidth, int cellHeight, TGlyphCache* cache);
// Writes the block as "savedata\<file name>" in the user-data folder,
// through a temporary file renamed over the old one; false when it could
// not (nothing is then changed on disk).
bool WriteGlyphCacheFile(const TGlyphCache& cache);
// Whether "savedata\<file name>" exists in the user-data folder.
bool GlyphCacheFileExists(const char* face, int cellWidth, int cellHeight);

// Writes and closes the open glyph cache: written when glyphs were added
// and saving is allowed (LOADSAVEDISABLE not set), then freed in every case
// (nothing with no open cache). At teardown and from set_font_cache.
void WriteGlyphCache();
