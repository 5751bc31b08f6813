// The start-up glyph caches: up to two cache files built before the first
// text is drawn, for the faces and sizes the environment file names
// (FC_NAME, FC_WIDTH, FC_HEIGHT and FC_NAME2, FC_WIDTH2, FC_HEIGHT2), with
// the glyphs of a built-in list of common characters.
#pragma once
#include <cstddef>
#include <cstdint>

struct TGlyphCache;

// The built-in character list: kCacheCharCount entries of two bytes (the
// first the lead byte), then a zero byte.
inline constexpr size_t kCacheCharCount = 2222;
const uint8_t* GetCacheCharList();

// Each returns 1 when it built and wrote the file, 0 when there was nothing
// to build (no face or size configured, saving disabled, or the file exists
// already) and -1 when a configured cache could not be built (no font for
// it, a face that names no file, or the file could not be written).
int BuildGlyphCache();
int BuildGlyphCache2();

// Builds a cache for (face, 4 x width, 4 x height) into `cache` from the
// built-in list, without writing it; false when no font could be had. The
// block must be empty or set up.
bool FillGlyphCache(TGlyphCache* cache, const char* face, int width, int height);
