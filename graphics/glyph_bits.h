// The grey bitmap a glyph is drawn into at four times its size, and its
// reduction to output pixels. Shared by the text renderer and the start-up
// glyph-cache builder, so a glyph comes out the same byte for byte whichever
// of the two drew it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/glyph_raster.h"

// `height` rows of `width` bytes: 0 ink, 255 background.
struct TGlyphBits {
    std::vector<uint8_t> bits;
    int width = 0;
    int height = 0;
};

// A bitmap of that size filled with background; empty when either side is
// not positive.
void MakeGlyphBits(TGlyphBits* bits, int width, int height);
void FreeGlyphBits(TGlyphBits* bits);
// Fills the whole bitmap with background.
void ClearGlyphBits(TGlyphBits* bits);

// Draws the glyph's ink (as 0) into the bitmap, its advance centred on
// column `centreX` and the top of its cell at row `topY`; what falls outside
// the bitmap is cut.
void StampGlyphBits(TGlyphBits* bits, const platform::TGlyphBitmap& glyph, int centreX, int topY);

// A bitmap byte, background outside the bitmap.
int GlyphBitAt(const TGlyphBits& bits, int row, int column);

// Output bytes (columns x rows, row r at out + r * outStride) from the
// bitmap: each the weighted mean of the 4 x 4 block at rows 4r..4r+3 and
// columns firstColumn + 4c .. + 3, the inner four pixels twice, the outer
// twelve once, over 20. Outside the bitmap counts as background.
void ReduceGlyphBits(const TGlyphBits& bits, int firstColumn, int columns, int rows, uint8_t* out,
                     ptrdiff_t outStride);
