// The stretch, the effect copy and the mosaic as page operations: which
// source pixel each destination pixel shows when stretching up and down
// and clipped at every edge, at every depth pair and on one page; every
// effect-copy mode on pages with and without alpha; the mosaic's cells.
#include "graphics/stretch_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/random.h"
#include "graphics/blitters.h"
#include "page_fixture.h"

namespace {

using StretchCopyTest = PageFixture;

// No source pixel of the stretch cases gives this as its first byte. The largest value there is
// 66, at row 4 and column 2, which shows as 66 directly or as 198 through the palette, so an
// untouched pixel cannot be mistaken for a drawn one.
constexpr uint8_t kUntouched = 0xEE;

// Which source column (row) each destination column (row) shows; -1 for
// one left as it was.
using TMap = std::vector<int>;

// The bytes source pixel i shows as, per depth pair: 8 -> 8 the index
// itself, 8 -> 24 the palette entry, 24 -> 24 the pixel.
enum TDepths { k8To8, k8To24, k24To24 };

// Each pixel gets a number of its own, row * 16 + column, which stays unique as long as the page
// is at most 16 wide. The three bytes of a colour differ in their offset or factor, so that
// swapped bytes would show up too.
void FillSource(TPage* src, TDepths depths) {
    for (int y = 0; y < src->height; ++y)
        for (int x = 0; x < src->width; ++x) {
            uint8_t* p = PagePixel(src, x, y);
            const int v = y * 16 + x;
            if (depths == k24To24) {
                p[0] = static_cast<uint8_t>(v);
                p[1] = static_cast<uint8_t>(v + 100);
                p[2] = static_cast<uint8_t>(v + 50);
            } else {
                *p = static_cast<uint8_t>(v);
            }
        }
    if (src->is8Bit)
        for (int i = 0; i < 256; ++i) {
            src->palette[i * 4] = static_cast<uint8_t>(i * 3);
            src->palette[i * 4 + 1] = static_cast<uint8_t>(i * 5);
            src->palette[i * 4 + 2] = static_cast<uint8_t>(i * 7);
        }
}

// Has to follow FillSource exactly, including the wrap at 256. Column 5 of row 1 is 21: index 21
// on 8 bits, (63, 105, 147) through the palette, (21, 121, 71) at 24 bits.
std::vector<uint8_t> Expected(TDepths depths, int column, int row) {
    const int v = row * 16 + column;
    if (depths == k8To8) return {static_cast<uint8_t>(v)};
    if (depths == k8To24)
        return {static_cast<uint8_t>(v * 3), static_cast<uint8_t>(v * 5), static_cast<uint8_t>(v * 7)};
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v + 100), static_cast<uint8_t>(v + 50)};
}

// A destination pixel counts as drawn when both its column and its row have a source; the two
// directions are worked out independently. The maps are written out by hand and not computed, so
// they do not repeat the arithmetic under test.
TEST_F(StretchCopyTest, EachDestinationPixelShowsTheSourcePixelOfTheErrorTerms) {
    // A cut on one side cuts the other by its share, truncated. With 10 onto 20 at x -5, the
    // source start moves by 5 * 10 / 20 = 2 and the 15 visible columns take 15 * 10 / 20 = 7
    // source pixels, 2 to 8; the first of them gets the spare column. With 2 onto 100 at x -60,
    // the start moves by 1 and the ten visible columns would take 10 * 2 / 100 = 0 pixels, so
    // source pixel 1 fills them.
    struct Case {
        int srcW, srcH;
        TRect s;
        int dstW, dstH;
        TRect d;
        TMap columns;
        TMap rows;
        const char* shows;
    } cases[] = {
        {10, 1, {0, 0, 10, 1}, 20, 1, {0, 0, 20, 1}, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9}, {0},
         "10 onto 20 doubles every pixel"},
        {10, 1, {0, 0, 10, 1}, 5, 1, {0, 0, 5, 1}, {1, 3, 5, 7, 9}, {0}, "10 onto 5 takes pixels 1, 3, 5, 7, 9"},
        {3, 1, {0, 0, 3, 1}, 7, 1, {0, 0, 7, 1}, {0, 0, 0, 1, 1, 2, 2}, {0}, "3 onto 7: the first pixel gets the rest"},
        {7, 1, {0, 0, 7, 1}, 3, 1, {0, 0, 3, 1}, {1, 3, 5}, {0}, "7 onto 3"},
        {6, 1, {0, 0, 6, 1}, 8, 1, {1, 0, 6, 1}, {-1, 0, 1, 2, 3, 4, 5, -1}, {0}, "equal widths copy, placed"},
        {10, 1, {-5, 0, 10, 1}, 10, 1, {0, 0, 10, 1}, {-1, -1, -1, -1, -1, 0, 1, 2, 3, 4}, {0},
         "source cut on the left, equal sizes: the visible part unscaled, shifted right"},
        {10, 1, {5, 0, 10, 1}, 20, 1, {0, 0, 20, 1},
         {5, 5, 6, 6, 7, 7, 8, 8, 9, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, {0},
         "source cut on the right: the destination shrinks by the same share"},
        {10, 1, {-4, 0, 10, 1}, 20, 1, {0, 0, 20, 1},
         {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}, {0},
         "source cut on the left while doubling: the destination moves by twice the cut"},
        {10, 1, {0, 0, 10, 1}, 20, 1, {-5, 0, 20, 1},
         {2, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, -1, -1, -1, -1, -1}, {0},
         "destination cut on the left: the source moves by the share, truncated"},
        {10, 1, {0, 0, 10, 1}, 4, 1, {2, 0, 5, 1}, {-1, -1, 1, 3}, {0},
         "destination cut on the right while shrinking keeps the pixels of the whole stretch"},
        {7, 2, {0, 0, 7, 2}, 3, 5, {0, 0, 3, 5}, {1, 3, 5}, {0, 0, 0, 1, 1}, "narrower and taller at once"},
        {3, 5, {0, 0, 3, 5}, 7, 2, {0, 0, 7, 2}, {0, 0, 0, 1, 1, 2, 2}, {1, 3}, "wider and shorter at once"},
        {1, 4, {0, -2, 1, 4}, 1, 8, {0, 0, 1, 8}, {0}, {-1, -1, -1, -1, 0, 0, 1, 1}, "source cut at the top"},
        {1, 4, {0, 0, 1, 4}, 1, 8, {0, -3, 1, 8}, {0}, {1, 1, 1, 2, 2, -1, -1, -1}, "destination cut at the top"},
        {2, 1, {0, 0, 2, 1}, 10, 1, {-60, 0, 100, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0},
         "a cut that scales the source to no pixel shows its first pixel"},
        {4, 2, {0, 0, -4, 2}, 4, 2, {0, 0, 4, 2}, {-1, -1, -1, -1}, {-1, -1}, "a negative width is no mirror: nothing"},
        {4, 2, {0, 0, 4, 2}, 4, 2, {0, 0, -4, 2}, {-1, -1, -1, -1}, {-1, -1}, "nor on the destination"},
        {4, 2, {0, 0, 0, 2}, 4, 2, {0, 0, 4, 2}, {-1, -1, -1, -1}, {-1, -1}, "an empty source draws nothing"},
        {4, 2, {4, 0, 4, 2}, 4, 2, {0, 0, 4, 2}, {-1, -1, -1, -1}, {-1, -1}, "a source outside the page draws nothing"},
        {4, 2, {0, 0, 4, 2}, 4, 2, {0, 2, 4, 2}, {-1, -1, -1, -1}, {-1, -1}, "a destination outside the page draws nothing"},
    };
    // The same maps serve the three depth pairs, since the choice of source pixel must not depend
    // on the depth.
    for (TDepths depths : {k8To8, k8To24, k24To24}) {
        for (const Case& c : cases) {
            TPage* src = depths == k24To24 ? Page24(c.srcW, c.srcH) : Page8(c.srcW, c.srcH);
            TPage* dst = depths == k8To8 ? Page8(c.dstW, c.dstH) : Page24(c.dstW, c.dstH);
            FillSource(src, depths);
            // Fills the pixel bytes row by row through PagePixel, because rows may have padding
            // after them.
            for (int y = 0; y < dst->height; ++y)
                for (int i = 0; i < dst->width * (dst->is8Bit ? 1 : 3); ++i) PagePixel(dst, 0, y)[i] = kUntouched;
            // The loops below index the maps by destination column and row, so a map of the wrong
            // length has to stop the test before it is read past its end.
            ASSERT_EQ(c.columns.size(), static_cast<size_t>(c.dstW)) << c.shows;
            ASSERT_EQ(c.rows.size(), static_cast<size_t>(c.dstH)) << c.shows;
            TRect drawn{};
            const int result = StretchCopyRect(src, c.s, dst, c.d, &drawn);
            bool any = false;
            // The box starts inside out, with left and top at the far edges and right and bottom
            // at 0, so that the first drawn pixel sets all four sides. Right and bottom are one
            // past the last drawn pixel.
            int left = c.dstW, top = c.dstH, right = 0, bottom = 0;
            for (int y = 0; y < c.dstH; ++y)
                for (int x = 0; x < c.dstW; ++x) {
                    const bool touched = c.columns[x] >= 0 && c.rows[y] >= 0;
                    const std::vector<uint8_t> want =
                        touched ? Expected(depths, c.columns[x], c.rows[y])
                                : std::vector<uint8_t>(dst->is8Bit ? 1 : 3, kUntouched);
                    const std::vector<uint8_t> got(At(dst, x, y), At(dst, x, y) + want.size());
                    EXPECT_EQ(got, want) << c.shows << " (depths " << depths << ") at " << x << ", " << y;
                    if (touched) {
                        any = true;
                        left = std::min(left, x), top = std::min(top, y);
                        right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
                    }
                }
            // The result is 0 when something was drawn and 1 when nothing was.
            EXPECT_EQ(result, any ? 0 : 1) << c.shows;
            // The reported rectangle is the clipped destination: 10 onto 20 at x -5 gives {0, 0,
            // 15, 1}. A case that draws nothing expects four zeros.
            const TRect want = any ? TRect{left, top, right - left, bottom - top} : TRect{0, 0, 0, 0};
            EXPECT_TRUE(drawn.x == want.x && drawn.y == want.y && drawn.w == want.w && drawn.h == want.h)
                << c.shows << ": drawn " << drawn.x << "," << drawn.y << " " << drawn.w << "x" << drawn.h;
            FreePage(src, 1);
            FreePage(dst, 1);
        }
    }
}

TEST_F(StretchCopyTest, TwentyFourBitsOntoEightBitsDrawNothing) {
    TPage* src = RandomPage(4, 4, false);
    TPage* dst = RandomPage(4, 4, true);
    const std::vector<uint8_t> before = Pixels(dst);
    // The same result as for a rectangle that clips to nothing. The call also shows that the last
    // argument, the drawn rectangle, may be left out.
    EXPECT_EQ(StretchCopyRect(src, TRect{0, 0, 4, 4}, dst, TRect{0, 0, 8, 8}), 1);
    EXPECT_EQ(Pixels(dst), before);
}

// The expected picture comes from a stretch between two separate pages, where no write can reach a
// pixel still to be read. In the first case, destination (2, 2) is also a source pixel that (6, 6)
// shows later; a plain loop from the top left would read it after it was overwritten.
TEST_F(StretchCopyTest, OnOnePageTheSourceIsReadAsItWas) {
    struct Case {
        TRect s, d;
        const char* shows;
    } cases[] = {
        {{0, 0, 4, 4}, {2, 2, 8, 8}, "doubling down and right over itself"},
        {{4, 4, 8, 8}, {0, 0, 4, 4}, "halving up and left over itself"},
        {{0, 0, 6, 6}, {1, 0, 6, 6}, "an equal copy one pixel right: the rows overlap"},
        {{0, 1, 6, 6}, {0, 0, 6, 12}, "stretched down over the rows it reads"},
    };
    for (bool eightBit : {true, false}) {
        for (const Case& c : cases) {
            TPage* page = RandomPage(12, 12, eightBit);
            TPage* copy = eightBit ? Page8(12, 12) : Page24(12, 12);
            TPage* expected = eightBit ? Page8(12, 12) : Page24(12, 12);
            // Whole rows with their padding are copied, which works because the pages have the
            // same size and depth and so the same stride. Palettes do not matter here, as an 8-bit
            // copy moves the index bytes.
            std::memcpy(copy->bits, page->bits, static_cast<size_t>(page->stride) * 12);
            std::memcpy(expected->bits, page->bits, static_cast<size_t>(page->stride) * 12);
            StretchCopyRect(copy, c.s, expected, c.d);
            StretchCopyRect(page, c.s, page, c.d);
            EXPECT_EQ(Pixels(page), Pixels(expected)) << c.shows << (eightBit ? " (8-bit)" : " (24-bit)");
            FreePage(page, 1);
            FreePage(copy, 1);
            FreePage(expected, 1);
        }
    }
}

// --- Effect copy -------------------------------------------------------------

struct TModeCase {
    // The top byte of the table entry. Below 128, bits 4 and 5 are what the messages call t, and
    // the low four bits are v, also from 129 to 191.
    int mode;
    uint8_t as, ad;            // source and destination alpha before
    uint8_t b, g, r;           // destination pixel after
    uint8_t alphaAfter;        // destination alpha after (with alpha pages)
    const char* shows;
};

// Source pixel (b, g, r) = (60, 150, 200), destination (50, 120, 250), the
// entry's colour r 80, g 60, b 90.
constexpr uint8_t kS[3] = {60, 150, 200};
// This destination pixel is the c in the blend formula of modes 1 to 15, not the colour of the
// table entry.
constexpr uint8_t kC[3] = {50, 120, 250};
// Red is in the lowest byte, then green and blue. The top byte stays 0, so that a mode can be put
// in with an or.
constexpr uint32_t kColour = 80 | 60 << 8 | 90 << 16;

// Mode 5 blends with the destination: blue is (5 * 50 + 10 * 60) / 15 = 56. Mode 19 is t 16 and v
// 3, and v plays no part: red 200 + 80 stops at 255. Mode 33 takes blue 60 - 90 to 0. Mode 128
// gives alpha 200 * 100 >> 8 = 78. Mode 170 has v 10, so 17 * 10 = 170 is below both alphas and is
// used; mode 191 has v 15, which allows 255, so the smaller alpha decides.
const TModeCase kModeCases[] = {
    {0, 100, 200, 60, 150, 200, 100, "0: the source and its alpha"},
    {5, 100, 200, 56, 140, 216, 100, "1..15: (v c + (15 - v) s) / 15, truncated; the source alpha"},
    {15, 100, 200, 50, 120, 250, 100, "v 15 keeps the colour but still takes the source alpha"},
    {19, 100, 200, 150, 210, 255, 100, "t 16: source plus colour, at most 255"},
    {33, 100, 200, 0, 90, 120, 100, "t 32: source less colour, at least 0"},
    {55, 100, 200, 50, 120, 250, 200, "t 48 below 64: nothing"},
    {63, 100, 200, 50, 120, 250, 200, "63 is t 48 too"},
    {64, 100, 200, 50, 120, 250, 200, "64..127 with t 0: nothing"},
    {80, 100, 200, 140, 180, 255, 200, "64..127, t 16: destination plus colour; alpha kept"},
    {100, 100, 200, 0, 60, 170, 200, "64..127, t 32: destination less colour; alpha kept"},
    {112, 100, 200, 50, 120, 250, 200, "64..127, t 48: nothing"},
    {128, 100, 200, 90, 60, 80, 78, "128: the colour; alpha (ad as) >> 8"},
    {129, 100, 200, 90, 60, 80, 17, "129..191: the colour; alpha at most 17 v"},
    {170, 250, 200, 90, 60, 80, 170, "17 v below both alphas"},
    {191, 100, 200, 90, 60, 80, 100, "the source alpha the least"},
    {191, 250, 40, 90, 60, 80, 40, "the destination alpha the least"},
    {192, 100, 200, 50, 120, 250, 200, "192..255: nothing"},
    {255, 100, 200, 50, 120, 250, 200, "255: nothing"},
};

TEST_F(StretchCopyTest, EveryEffectModeOnPagesWithAndWithoutAlpha) {
    const int n = static_cast<int>(sizeof kModeCases / sizeof kModeCases[0]);
    // Pixel i of the one row uses entry i + 7 of the table, so that the
    // index byte and not the column picks the entry.
    enum TKind { kWithAlpha, kNoAlpha, kOnlyDestinationAlpha, kPlainWithAlpha };
    // The colours must come out the same in all four kinds. The alpha follows the mode just when
    // both pages have one and FuchidoriCopyRect is used; the plain copy leaves it alone even then.
    for (TKind kind : {kWithAlpha, kNoAlpha, kOnlyDestinationAlpha, kPlainWithAlpha}) {
        TPage* src = Page24(n, 1);
        // Two columns wider than the source and drawn from column 1, so that a copy that ignored
        // the destination position would be seen one column off.
        TPage* dst = Page24(n + 2, 1);
        TPage* index = Page8(n, 1);
        if (kind != kNoAlpha) dst->alphaPage = Page8(n + 2, 1);
        if (kind == kWithAlpha || kind == kPlainWithAlpha) src->alphaPage = Page8(n, 1);
        // Entries not set below stay 0, which is mode 0. A wrong entry picked from among them
        // would copy the source pixel.
        uint32_t table[kFuchidoriTableSize] = {};
        for (int i = 0; i < n; ++i) {
            const TModeCase& c = kModeCases[i];
            std::memcpy(At(src, i, 0), kS, 3);
            std::memcpy(At(dst, i + 1, 0), kC, 3);
            *At(index, i, 0) = static_cast<uint8_t>(i + 7);
            table[i + 7] = kColour | static_cast<uint32_t>(c.mode) << 24;
            if (src->alphaPage != nullptr) *At(src->alphaPage, i, 0) = c.as;
            if (dst->alphaPage != nullptr) *At(dst->alphaPage, i + 1, 0) = c.ad;
        }
        // The destination rectangle gives just a position; its width and height are 0 here and the
        // size comes from the source rectangle.
        if (kind == kPlainWithAlpha) FuchidoriCopyRectPlain(src, dst, index, {0, 0, n, 1}, {1, 0, 0, 0}, table);
        else FuchidoriCopyRect(src, dst, index, {0, 0, n, 1}, {1, 0, 0, 0}, table);
        const bool alphaChanges = kind == kWithAlpha;
        for (int i = 0; i < n; ++i) {
            const TModeCase& c = kModeCases[i];
            const uint8_t* p = At(dst, i + 1, 0);
            EXPECT_EQ(p[0], c.b) << c.shows << " (kind " << kind << ")";
            EXPECT_EQ(p[1], c.g) << c.shows << " (kind " << kind << ")";
            EXPECT_EQ(p[2], c.r) << c.shows << " (kind " << kind << ")";
            if (dst->alphaPage != nullptr) {
                // Where the alpha must not change, it has to hold the value set before the copy,
                // whatever the mode says.
                EXPECT_EQ(*At(dst->alphaPage, i + 1, 0), alphaChanges ? c.alphaAfter : c.ad)
                    << c.shows << " (kind " << kind << ")";
            }
        }
        // The alpha pages go first, because their pointers are read from the pages that are freed
        // after them.
        FreePage(dst->alphaPage, 1);
        FreePage(src->alphaPage, 1);
        FreePage(src, 1);
        FreePage(dst, 1);
        FreePage(index, 1);
    }
}

TEST_F(StretchCopyTest, TheEffectCopyStaysInsideTheIndexPageAndTheAlphaPages) {
    // Every entry mode 128 with colour 0x010203: written pixels are easy to
    // tell, and the alpha becomes (ad as) >> 8.
    uint32_t table[kFuchidoriTableSize];
    // The lowest byte is red, so a painted pixel reads 1, 2, 3 in memory, blue first.
    for (uint32_t& e : table) e = 0x80010203u;
    TPage* src = RandomPage(6, 6, false);
    TPage* dst = RandomPage(6, 6, false);
    // Smaller than the 6 x 6 asked for, so the index page sets the limit: from (1, 1) the copy
    // covers columns 1 to 4 and rows 1 to 3.
    TPage* index = Page8(4, 3);
    src->alphaPage = Track(NewPage8(6, 6, 0));
    dst->alphaPage = Track(NewPage8(3, 6, 0));  // narrower than its page
    // Constant alphas make the result the same at each written pixel: 200 * 128 >> 8 = 100.
    std::memset(src->alphaPage->bits, 128, static_cast<size_t>(src->alphaPage->stride) * 6);
    std::memset(dst->alphaPage->bits, 200, static_cast<size_t>(dst->alphaPage->stride) * 6);
    const std::vector<uint8_t> before = Pixels(dst);
    FuchidoriCopyRect(src, dst, index, {0, 0, 6, 6}, {1, 1, 0, 0}, table);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x < 5 && y >= 1 && y < 4;  // the index page's 4 x 3
            const uint8_t* p = At(dst, x, y);
            const uint8_t* old = &before[(y * 6 + x) * 3];
            EXPECT_EQ(p[0] == 1 && p[1] == 2 && p[2] == 3, inside) << x << ", " << y;
            if (!inside) {
                EXPECT_TRUE(p[0] == old[0] && p[1] == old[1] && p[2] == old[2]) << x << ", " << y;
            }
            // The destination alpha has columns 0 to 2 and no more. Columns 3 and 4 are still
            // painted, but there is no alpha byte to read or write for them.
            if (x < 3) {
                EXPECT_EQ(*At(dst->alphaPage, x, y), inside ? (200 * 128) >> 8 : 200) << x << ", " << y;
            }
        }
}

// --- Mosaic ------------------------------------------------------------------

// A source whose blocks of columns and rows each have a colour of their
// own: a mosaic whose cells are those blocks reproduces it exactly, and a
// cell across two blocks cannot.
void PaintBlocks(TPage* page, const std::vector<int>& columnStarts, const std::vector<int>& rowStarts) {
    for (int y = 0; y < page->height; ++y)
        for (int x = 0; x < page->width; ++x) {
            // Finds the last start that is not beyond the pixel. The starts must ascend and begin
            // with 0, or the first columns or rows would be counted to a wrong block.
            int bx = 0, by = 0;
            while (bx + 1 < static_cast<int>(columnStarts.size()) && x >= columnStarts[bx + 1]) ++bx;
            while (by + 1 < static_cast<int>(rowStarts.size()) && y >= rowStarts[by + 1]) ++by;
            uint8_t* p = PagePixel(page, x, y);
            // One byte follows the column block, one the row block and one both. Block (2, 1) is
            // 90, 60, 85. With at most four blocks each way, no value goes past 255.
            p[0] = static_cast<uint8_t>(bx * 40 + 10);
            p[1] = static_cast<uint8_t>(by * 40 + 20);
            p[2] = static_cast<uint8_t>((bx * 7 + by * 3) * 5);
        }
}

// The first whole cell starts at (size % cell) / 2, and a partial cell fills what is left before
// it. Size 10 with cell 4 gives 2 / 2 = 1; size 5 with cell 8 gives 5 / 2 = 2, so the cells start
// at -6 and 2; size 9 with cell 3 gives 0 and no partial cell.
TEST_F(StretchCopyTest, MosaicCellsAreCentredOnTheRectangle) {
    struct Case {
        int w, h, cell;
        std::vector<int> columns, rows;  // where the cells start, inside the rectangle
        const char* shows;
    } cases[] = {
        {10, 10, 4, {0, 1, 5, 9}, {0, 1, 5, 9}, "cell 4 over 10: cells at -3, 1, 5, 9, cut at the edges"},
        {8, 6, 4, {0, 4}, {0, 1, 5}, "a width that the cell divides has no partial cell"},
        {5, 3, 8, {0, 2}, {0, 1}, "a cell larger than the rectangle: two cells each way, split in the middle"},
        {9, 8, 3, {0, 3, 6}, {0, 1, 4, 7}, "sizes the cell does not divide: the spare pixels split"},
    };
    for (const Case& c : cases) {
        // Offset inside both pages, so that the source area follows the cell.
        TPage* src = Page24(c.w + 3, c.h + 2);
        TPage* blocks = Page24(c.w, c.h);
        PaintBlocks(blocks, c.columns, c.rows);
        // The blocks are painted from their own (0, 0) and then placed at (3, 2), where the mosaic
        // reads them. This keeps the case's starts relative to the rectangle.
        CopyPageRect(blocks, {0, 0, c.w, c.h}, src, {3, 2, c.w, c.h});
        TPage* dst = RandomPage(c.w + 2, c.h + 4, false);
        const std::vector<uint8_t> before = Pixels(dst);
        // A fixed seed makes a failure repeatable. The expected picture does not depend on it: the
        // samples of a cell have one colour, and the mean of three equal bytes is that byte.
        SeedEngineRand(7);
        MakeMosaicRect(src, {3, 2, c.w, c.h}, dst, {2, 4, 0, 0}, c.cell);
        for (int y = 0; y < dst->height; ++y)
            for (int x = 0; x < dst->width; ++x) {
                const uint8_t* p = At(dst, x, y);
                // No right or lower limit is needed, since the destination page ends exactly where
                // the mosaic does.
                const bool inside = x >= 2 && y >= 4;
                const uint8_t* want = inside ? At(blocks, x - 2, y - 4) : &before[(y * dst->width + x) * 3];
                EXPECT_TRUE(p[0] == want[0] && p[1] == want[1] && p[2] == want[2]) << c.shows << " at " << x << ", " << y;
            }
        FreePage(src, 1);
        FreePage(blocks, 1);
        FreePage(dst, 1);
    }
}

TEST_F(StretchCopyTest, AMosaicCellIsTheMeanOfThreeRandomSamples) {
    TPage* src = RandomPage(6, 5, false);
    TPage* dst = Page24(4, 4);
    // One 4 x 4 cell (the one before it lies outside and draws no numbers).
    SeedEngineRand(1234);
    // Six numbers for three samples of a row and a column each. The seventh is what the generator
    // must return next if the mosaic took six.
    int draws[7];
    for (int& d : draws) d = EngineRand();
    // The same seed again, so that the mosaic draws the very numbers just recorded.
    SeedEngineRand(1234);
    MakeMosaicRect(src, {2, 1, 4, 4}, dst, {0, 0, 0, 0}, 4);
    EXPECT_EQ(EngineRand(), draws[6]) << "six draws for the one cell";
    int want[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        // The remainder by the cell size keeps the sample inside the cell, and 2 and 1 are the
        // corner of the source rectangle. The rectangle ends at the last column and row of the 6 x
        // 5 page.
        const uint8_t* p = At(src, 2 + draws[2 * k + 1] % 4, 1 + draws[2 * k] % 4);  // row first, then column
        for (int i = 0; i < 3; ++i) want[i] += p[i];
    }
    // The sum is divided once at the end and truncated: bytes 10, 20 and 31 give 61 / 3 = 20.
    // Dividing each sample first would give 3 + 6 + 10 = 19.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int i = 0; i < 3; ++i) EXPECT_EQ(At(dst, x, y)[i], want[i] / 3) << x << ", " << y << " byte " << i;
}

TEST_F(StretchCopyTest, AMosaicOverItsOwnSourceReadsTheSourceAsItWas) {
    // Shifted each way, and onto itself (read in place, a cell before it is filled).
    for (TRect to : {TRect{2, 1, 0, 0}, TRect{0, 0, 0, 0}, TRect{1, 3, 0, 0}, TRect{1, 2, 0, 0}}) {
        TPage* page = RandomPage(12, 10, false);
        TPage* copy = Page24(12, 10);
        TPage* expected = Page24(12, 10);
        std::memcpy(copy->bits, page->bits, static_cast<size_t>(page->stride) * 10);
        std::memcpy(expected->bits, page->bits, static_cast<size_t>(page->stride) * 10);
        // Both runs start from the same seed and have the same cells, so they sample the same
        // positions. Without the second seeding the pictures would differ even if the source was
        // read correctly.
        SeedEngineRand(99);
        MakeMosaicRect(copy, {1, 2, 8, 7}, expected, to, 3);
        SeedEngineRand(99);
        MakeMosaicRect(page, {1, 2, 8, 7}, page, to, 3);
        EXPECT_EQ(Pixels(page), Pixels(expected)) << "to " << to.x << ", " << to.y;
        FreePage(page, 1);
        FreePage(copy, 1);
        FreePage(expected, 1);
    }
}

TEST_F(StretchCopyTest, MosaicOfCellOneOrLessCopiesTheSource) {
    // Sizes below 1 count as 1, and cells of one pixel give the source back whatever the random
    // numbers are, so no seed is set.
    for (int cell : {1, 0, -3}) {
        TPage* src = RandomPage(7, 5, false);
        TPage* dst = Page24(7, 5);
        MakeMosaicRect(src, {0, 0, 7, 5}, dst, {0, 0, 0, 0}, cell);
        EXPECT_EQ(Pixels(dst), Pixels(src)) << "cell " << cell;
        FreePage(src, 1);
        FreePage(dst, 1);
    }
}

}  // namespace
