// The 4x glyph bitmap and its 4 x 4 reduction (see glyph_bits.h).
#include "graphics/glyph_bits.h"

#include <algorithm>

// Frees the old bitmap before checking the size, so a refused size leaves an empty 0 x 0 bitmap,
// which StampGlyphBits skips and GlyphBitAt reads as background.
void MakeGlyphBits(TGlyphBits* bits, int width, int height) {
    FreeGlyphBits(bits);
    if (width <= 0 || height <= 0) return;
    bits->width = width;
    bits->height = height;
    bits->bits.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 255);
}

// Zeroes the sizes along with the bytes, since clipping and bounds checks go by width and height,
// not by the vector's length.
void FreeGlyphBits(TGlyphBits* bits) {
    bits->bits.clear();
    bits->bits.shrink_to_fit();
    bits->width = 0;
    bits->height = 0;
}

void ClearGlyphBits(TGlyphBits* bits) { std::fill(bits->bits.begin(), bits->bits.end(), uint8_t{255}); }

// Ink is combined by AND, so repeated strikes and overlapping glyphs add up and none erases an
// earlier one.
void StampGlyphBits(TGlyphBits* bits, const platform::TGlyphBitmap& glyph, int centreX, int topY) {
    if (bits->bits.empty()) return;
    // Left edge of the ink: centreX 100, advance 20 and left 2 give 100 - 10 + 2 = 92.
    const int x0 = centreX - glyph.advance / 2 + glyph.left;
    const int y0 = topY + glyph.top;
    // The loops run over the part of the glyph inside the bitmap. With y0 = -2, a glyph 10 high
    // and a bitmap 5 high, rows 2 to 6 are drawn. A glyph wholly outside gives an end no greater
    // than its start, and nothing is drawn.
    const int firstRow = std::max(0, -y0);
    const int endRow = std::min(glyph.height, bits->height - y0);
    const int firstColumn = std::max(0, -x0);
    const int endColumn = std::min(glyph.width, bits->width - x0);
    for (int r = firstRow; r < endRow; ++r) {
        const uint8_t* from = glyph.coverage + static_cast<ptrdiff_t>(r) * glyph.pitch;
        uint8_t* into = bits->bits.data() + static_cast<ptrdiff_t>(y0 + r) * bits->width + x0;
        // Coverage is 255 or 0: ink clears the byte, background keeps it.
        for (int c = firstColumn; c < endColumn; ++c) into[c] &= static_cast<uint8_t>(~from[c]);
    }
}

int GlyphBitAt(const TGlyphBits& bits, int row, int column) {
    if (row < 0 || row >= bits.height || column < 0 || column >= bits.width) return 255;
    return bits.bits[static_cast<size_t>(row) * static_cast<size_t>(bits.width) + static_cast<size_t>(column)];
}

void ReduceGlyphBits(const TGlyphBits& bits, int firstColumn, int columns, int rows, uint8_t* out,
                     ptrdiff_t outStride) {
    const int width = bits.width;
    for (int r = 0; r < rows; ++r) {
        uint8_t* row = out + static_cast<ptrdiff_t>(r) * outStride;
        const int top = 4 * r;
        for (int c = 0; c < columns; ++c) {
            const int left = firstColumn + 4 * c;
            int sum = 0;
            // A block wholly inside is summed through four row pointers; one that crosses an edge
            // goes through GlyphBitAt pixel by pixel. The weights must stay equal in both
            // branches, or edge pixels would differ in shade.
            if (left >= 0 && left + 3 < width && top + 3 < bits.height) {
                const uint8_t* p = bits.bits.data() + static_cast<size_t>(top) * width + left;
                const uint8_t* q = p + width;
                const uint8_t* s = q + width;
                const uint8_t* t = s + width;
                sum = p[0] + p[1] + p[2] + p[3] + q[0] + 2 * (q[1] + q[2]) + q[3] + s[0] + 2 * (s[1] + s[2]) + s[3] +
                      t[0] + t[1] + t[2] + t[3];
            } else {
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j)
                        sum += GlyphBitAt(bits, top + i, left + j) * ((i == 1 || i == 2) && (j == 1 || j == 2) ? 2 : 1);
            }
            // The weights add up to 12 + 4 * 2 = 20, so full background gives 255 and the result
            // fits a byte. One inner ink pixel leaves 18 * 255 / 20 = 229, one outer pixel 242.
            row[c] = static_cast<uint8_t>(sum / 20);
        }
    }
}
