// Glyph rasterising through FreeType: a face opened at a GDI-like size, the
// advance of a character, and the two-level coverage bitmap of a character.
// Knows nothing of pages; the text renderer places and filters the bitmaps.
//
// GDI-like metrics: the cell height asked for is the face's ascender plus
// descender (the OS/2 Windows ascent and descent, else the horizontal
// header's), so the pixel size is cell height x units per em / (ascent +
// descent); the width asked for is the width of a half-width character,
// so the em is scaled horizontally to twice that width (0 keeps the face's
// own proportions). Rows are counted from the top of the cell, whose
// baseline lies `ascent` rows down.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/font_faces.h"

namespace platform {

struct TGlyphFont;

// Largest cell height and half-width width a font is opened at.
inline constexpr int kMaxGlyphFontSize = 4096;

// Null when the face cannot be opened or the size is not 1..kMaxGlyphFontSize
// (a width of 0 is allowed: the face's own proportions).
TGlyphFont* OpenGlyphFont(const TFontFace& face, int cellHeight, int halfWidth);
void CloseGlyphFont(TGlyphFont* font);

struct TGlyphFontMetrics {
    int cellHeight;  // as asked
    int ascent;      // rows from the top of the cell to the baseline
    int descent;     // cellHeight - ascent
};
TGlyphFontMetrics GetGlyphFontMetrics(const TGlyphFont* font);

// The advance of a character in whole pixels (what GDI's text extent gives
// for it alone). A character the face lacks takes the face's missing glyph.
int GetGlyphAdvance(TGlyphFont* font, uint32_t codePoint);

// One rasterised character: `height` rows of `width` bytes, `pitch` apart,
// each 255 where the glyph inks the pixel and 0 where not (drawn without
// anti-aliasing). `left` is the first column relative to the pen position,
// `top` the first row relative to the top of the cell.
struct TGlyphBitmap {
    const uint8_t* coverage;
    int pitch;
    int width;
    int height;
    int left;
    int top;
    int advance;  // as GetGlyphAdvance
};
// False when the character cannot be drawn (then `out` is an empty bitmap
// with the advance). The bitmap stays valid until the next call for the
// same font.
bool RasterGlyph(TGlyphFont* font, uint32_t codePoint, TGlyphBitmap* out);

// The Unicode code point of one character of engine text (one byte, or a
// lead and a trail byte, of the active code page): converted with iconv the
// first time the character is seen, then remembered. '?' for bytes that do
// not convert.
uint32_t CharCodePoint(std::string_view character);

}  // namespace platform
