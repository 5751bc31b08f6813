// The rectangle operations on small random pages against reference loops
// written from their formulas: every pixel inside the rectangle follows the
// formula from the pixels as they were, every pixel outside stays. The
// same references check copies within one page with overlapping
// rectangles in every direction, and masks smaller than their page.
#include "graphics/blitters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "page_fixture.h"

namespace {

using BlittersTest = PageFixture;

// One expected pixel: out from the destination pixel c, the source pixel s
// (bytes per pixel of their pages) and the mask byte m at the source.
using TPixelRule = std::function<void(uint8_t* out, const uint8_t* c, const uint8_t* s, int m)>;

// Holds a page's bytes as they were, so that a reference can be worked out after the operation has
// overwritten them. At checks no bounds; callers keep x and y inside the page.
struct TSnapshot {
    // Includes the padding at the end of each row, so comparing bits of two snapshots also catches
    // writes past the last column.
    std::vector<uint8_t> bits;
    int stride;
    int bpp;
    const uint8_t* At(int x, int y) const { return bits.data() + static_cast<size_t>(y) * stride + x * bpp; }
};

// Copies the pixel bytes but neither the alpha page nor the palette. A test that needs the old
// alpha snaps that page separately, and palettes are read from the live page.
TSnapshot Snap(const TPage* page) {
    TSnapshot s;
    s.bits.assign(page->bits, page->bits + static_cast<size_t>(page->stride) * page->height);
    s.stride = page->stride;
    s.bpp = page->is8Bit ? 1 : 3;
    return s;
}

// Checks the destination after an operation: inside the (clipped) pair the
// rule applied to the pixels as they were before, outside unchanged.
::testing::AssertionResult Follows(const TPage* dst, const TSnapshot& dstBefore, const TSnapshot& srcBefore,
                                   const TSnapshot* maskBefore, TRect sr, TRect dr, const TPixelRule& rule) {
    // The depth of the destination sets how many bytes are compared, and the rule has to fill that
    // many. The check stops at the first wrong byte and reports its position.
    const int bpp = dst->is8Bit ? 1 : 3;
    for (int y = 0; y < dst->height; ++y) {
        for (int x = 0; x < dst->width; ++x) {
            uint8_t expected[3];
            const uint8_t* before = dstBefore.At(x, y);
            // Starting from the old pixel makes "unchanged" the expectation wherever the rule is
            // not applied.
            std::copy(before, before + bpp, expected);
            // The size comes from dr alone; sr gives just the offset. Callers pass rectangles that
            // are already cut to both pages, or the source read below would leave its snapshot.
            if (x >= dr.x && x < dr.x + dr.w && y >= dr.y && y < dr.y + dr.h) {
                // With sr at (1, 1) and dr at (3, 2), destination pixel (4, 4) reads source pixel
                // (2, 3).
                const int sx = sr.x + x - dr.x, sy = sr.y + y - dr.y;
                // The mask is addressed with source coordinates, as it belongs to the source page.
                // Without one the rule gets 0.
                const int m = maskBefore != nullptr ? *maskBefore->At(sx, sy) : 0;
                // Both inputs come from snapshots, which is what makes the reference right when
                // source and destination are rectangles of one page.
                rule(expected, before, srcBefore.At(sx, sy), m);
            }
            const uint8_t* got = PagePixel(dst, x, y);
            for (int ch = 0; ch < bpp; ++ch) {
                if (got[ch] != expected[ch])
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") byte " << ch << " is "
                                                         << int(got[ch]) << ", expected " << int(expected[ch]);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Turns a formula on one destination byte and one source byte into a rule for a whole pixel. bpp
// must match the destination page: with 3 on an 8-bit page the formula would also read the
// neighbouring pixels.
TPixelRule PerByte(std::function<int(int c, int s)> f, int bpp = 3) {
    return [f, bpp](uint8_t* out, const uint8_t* c, const uint8_t* s, int) {
        // The cast keeps the low 8 bits, so a formula that leaves 0 to 255 wraps around instead of
        // being limited.
        for (int ch = 0; ch < bpp; ++ch) out[ch] = static_cast<uint8_t>(f(c[ch], s[ch]));
    };
}

// The weights add up to 257, which makes both ends exact after the shift: w = 0 gives (c + 256 *
// s) >> 8 = s, and w = 255 gives c.
int Exact(int c, int s, int w) { return ((w + 1) * c + (256 - w) * s) >> 8; }
// Shifts each product on its own and so can come out one lower than Exact. For c = s = 1 and w =
// 128 both products shift to 0, while Exact gives 257 >> 8 = 1.
int Table(int c, int s, int w) { return ((c * (w + 1)) >> 8) + ((s * (256 - w)) >> 8); }

TEST_F(BlittersTest, FillsWriteTheColourOrBlendItInsideTheClippedRectOnly) {
    TPage* p24 = RandomPage(9, 7, false);
    TPage* p8 = RandomPage(9, 7, true);
    const int colour = 0x11 | 0x22 << 8 | 0x33 << 16;
    const TRect rect{-2, 3, 6, 10};     // cut to (0, 3, 4, 4)
    const TRect clipped{0, 3, 4, 4};
    TSnapshot b24 = Snap(p24), b8 = Snap(p8);
    FillPageRect(p24, rect, colour);
    // Of a colour too large for an index, the plain fill keeps the low byte, 0x34.
    FillPageRect(p8, rect, 0x1234);
    // The colour's bytes in the order the page stores them, highest first.
    const uint8_t k[3] = {0x33, 0x22, 0x11};
    EXPECT_TRUE(Follows(p24, b24, b24, nullptr, clipped, clipped,
                        [&](uint8_t* o, const uint8_t*, const uint8_t*, int) { std::copy(k, k + 3, o); }));
    EXPECT_TRUE(Follows(p8, b8, b8, nullptr, clipped, clipped,
                        [](uint8_t* o, const uint8_t*, const uint8_t*, int) { o[0] = 0x34; }));

    // The weight is the share of the old pixel and runs from 1 to 256, one more than a rate.
    // Weight 1 gives the pure colour and 256 leaves the page as it was.
    for (int weight : {1, 2, 100, 255, 256}) {
        Randomise(p24);
        Randomise(p8);
        b24 = Snap(p24);
        b8 = Snap(p8);
        BlendFillPageRect(p24, rect, colour, weight);
        // Unlike the plain fill, the blend cuts to a byte at the end. At weight 1 the sum shifts
        // down to 300, which is stored as 44.
        BlendFillPageRect(p8, rect, 300, weight);  // the whole colour value as index
        EXPECT_TRUE(Follows(p24, b24, b24, nullptr, clipped, clipped,
                            [&](uint8_t* o, const uint8_t* c, const uint8_t*, int) {
                                for (int ch = 0; ch < 3; ++ch)
                                    o[ch] = static_cast<uint8_t>((k[ch] * (257 - weight) + c[ch] * weight) >> 8);
                            }))
            << weight;
        EXPECT_TRUE(Follows(p8, b8, b8, nullptr, clipped, clipped,
                            [&](uint8_t* o, const uint8_t* c, const uint8_t*, int) {
                                o[0] = static_cast<uint8_t>((c[0] * weight + 300 * (257 - weight)) >> 8);
                            }))
            << weight;
    }

    // Wholly outside: nothing changes.
    b24 = Snap(p24);
    // Both rectangles just touch the page: column 9 is the first one beyond it, and rows -4 to -1
    // end right above row 0. An off-by-one in the clipping would draw here.
    FillPageRect(p24, TRect{9, 0, 4, 4}, colour);
    BlendFillPageRect(p24, TRect{0, -4, 4, 4}, colour, 1);
    EXPECT_EQ(Snap(p24).bits, b24.bits);
}

TEST_F(BlittersTest, CopiesBetweenDepths) {
    TPage* src8 = RandomPage(7, 5, true);   // stride 8
    TPage* src24 = RandomPage(7, 5, false);  // stride 24
    TPage* dst24 = RandomPage(10, 9, false);  // stride 32
    TPage* dst8 = RandomPage(10, 9, true);
    // Equal sizes and different positions, inside all four pages, so nothing is clipped and a
    // mix-up of the two rectangles shows.
    const TRect sr{1, 1, 5, 4}, dr{3, 2, 5, 4};
    TSnapshot before = Snap(dst24);
    CopyPageRect(src8, sr, dst24, dr);
    const uint8_t* palette = src8->palette;
    EXPECT_TRUE(Follows(dst24, before, Snap(src8), nullptr, sr, dr,
                        [&](uint8_t* o, const uint8_t*, const uint8_t* s, int) {
                            std::copy(palette + s[0] * 4, palette + s[0] * 4 + 3, o);
                        }))
        << "an index becomes its palette entry's b, g, r";
    // The destination keeps the result of the previous copy, so it has to be snapped again before
    // each one.
    before = Snap(dst24);
    CopyPageRect(src24, sr, dst24, dr);
    EXPECT_TRUE(Follows(dst24, before, Snap(src24), nullptr, sr, dr, PerByte([](int, int s) { return s; })));
    before = Snap(dst8);
    CopyPageRect(src8, sr, dst8, dr);
    EXPECT_TRUE(Follows(dst8, before, Snap(src8), nullptr, sr, dr, PerByte([](int, int s) { return s; }, 1)));
    before = Snap(dst8);
    // The function itself ignores this pair of depths silently; the message for it comes from the
    // grp_copy built-in.
    CopyPageRect(src24, sr, dst8, dr);
    EXPECT_EQ(Snap(dst8).bits, before.bits) << "24 -> 8 copies nothing";
}

TEST_F(BlittersTest, BlendsOnEveryPathAndDepth) {
    TPage* src24 = RandomPage(7, 6, false);
    TPage* src8 = RandomPage(7, 6, true);
    TPage* dst24 = RandomPage(11, 9, false);
    TPage* dst8 = RandomPage(11, 9, true);
    // The destination lies above the source rows: rows run top-down, and
    // each page's rows advance by its own stride.
    const TRect sr{0, 2, 6, 4}, dr{4, 0, 6, 4};
    // Both ends, their neighbours and two middle values, since the ends are where rounding must
    // not disturb an exact copy or an untouched page.
    for (int rate : {0, 1, 77, 128, 254, 255}) {
        // The path stays selected until it is set again, so every blend below depends on the
        // latest call.
        SetRowKernelPath(kRowPathFast);
        TSnapshot before = Snap(dst24);
        BlendPageRect(src24, sr, dst24, dr, rate);
        EXPECT_TRUE(Follows(dst24, before, Snap(src24), nullptr, sr, dr,
                            PerByte([rate](int c, int s) { return Exact(c, s, rate); })))
            << "fast 24 -> 24 at " << rate;
        // For 24 to 24 bits the two paths round differently: the fast one follows Exact, the plain
        // one Table. A change to either kernel has to keep its own formula.
        SetRowKernelPath(kRowPathPlain);
        before = Snap(dst24);
        BlendPageRect(src24, sr, dst24, dr, rate);
        EXPECT_TRUE(Follows(dst24, before, Snap(src24), nullptr, sr, dr,
                            PerByte([rate](int c, int s) { return Table(c, s, rate); })))
            << "plain 24 -> 24 at " << rate;
        // These two depth pairs do not depend on the path. 8 to 8 follows Exact and 8 to 24
        // follows Table on both.
        for (TRowKernelPath path : {kRowPathFast, kRowPathPlain}) {
            SetRowKernelPath(path);
            before = Snap(dst8);
            BlendPageRect(src8, sr, dst8, dr, rate);
            EXPECT_TRUE(Follows(dst8, before, Snap(src8), nullptr, sr, dr,
                                PerByte([rate](int c, int s) { return Exact(c, s, rate); }, 1)))
                << "8 -> 8 blends the indices at " << rate;
            before = Snap(dst24);
            BlendPageRect(src8, sr, dst24, dr, rate);
            const uint8_t* palette = src8->palette;
            EXPECT_TRUE(Follows(dst24, before, Snap(src8), nullptr, sr, dr,
                                [&](uint8_t* o, const uint8_t* c, const uint8_t* s, int) {
                                    for (int ch = 0; ch < 3; ++ch)
                                        o[ch] = static_cast<uint8_t>(Table(c[ch], palette[s[0] * 4 + ch], rate));
                                }))
                << "8 -> 24 through the palette at " << rate;
        }
    }
    TSnapshot before = Snap(dst8);
    // Rate 0 would replace every pixel in the rectangle if the blend ran, so an unchanged page
    // shows that it did not.
    BlendPageRect(src24, sr, dst8, dr, 0);
    EXPECT_EQ(Snap(dst8).bits, before.bits) << "24 -> 8 blends nothing";
}

// The reference for one byte of a masked copy. Mask value m and opacity o both count towards
// keeping the old byte c: 0 and 0 give the source, and o = 255 gives c whatever the mask says.
int MaskedByte(int c, int s, int m, int o) {
    if (o > 254) return c;
    // Agrees with the general case below, where a would be m + 1: m >= 254 is the same as a >=
    // 255, and m <= 1 the same as a <= 2.
    if (o == 0) return m >= 254 ? c : m <= 1 ? s : (c * (m + 1) + s * (256 - m)) >> 8;
    // The old byte's weight out of 257. For m = 100 and o = 100 it is 201, leaving 56 for the
    // source. The sum can pass 257, as with 200 and 100, so the upper test must come before the
    // blend to keep the source's weight from going negative.
    const int a = m + o + 1;
    return a >= 255 ? c : a <= 2 ? s : (c * a + s * (257 - a)) >> 8;
}

TEST_F(BlittersTest, MaskedCopyBlendsThroughTheSourceAlphaAndMultipliesTheDestinationAlpha) {
    for (bool eightBitSource : {false, true}) {
        for (int o : {0, 1, 2, 100, 254, 255}) {
            // New pages in every round, since a copy changes both the destination and its alpha
            // page.
            TPage* src = RandomPage(8, 6, eightBitSource);
            src->alphaPage = RandomPage(8, 6, true);
            TPage* dst = RandomPage(9, 7, false);
            dst->alphaPage = RandomPage(9, 7, true);
            const TRect sr{1, 0, 6, 5}, dr{2, 2, 6, 5};
            // The old alpha and the mask are snapped with the pixels, because the call writes to
            // the destination's alpha page as well.
            const TSnapshot before = Snap(dst), alphaBefore = Snap(dst->alphaPage), mask = Snap(src->alphaPage);
            MaskedCopyRect(src, sr, dst, dr, o);
            const uint8_t* palette = src->palette;
            EXPECT_TRUE(Follows(dst, before, Snap(src), &mask, sr, dr,
                                [&](uint8_t* out, const uint8_t* c, const uint8_t* s, int m) {
                                    // An 8-bit source is turned into colour bytes before blending,
                                    // so the mask mixes colours here and not indices.
                                    const uint8_t* sp = eightBitSource ? palette + s[0] * 4 : s;
                                    for (int ch = 0; ch < 3; ++ch) out[ch] = MaskedByte(c[ch], sp[ch], m, o);
                                }))
                << "8-bit source " << eightBitSource << ", opacity " << o;
            // The opacity plays no part in this formula: the alpha is multiplied even at 255,
            // where the colours stay. A mask byte of 0 makes the destination opaque, 255 keeps its
            // alpha, and 127 turns 200 into 100.
            EXPECT_TRUE(Follows(dst->alphaPage, alphaBefore, mask, nullptr, sr, dr,
                                PerByte([](int a, int m) { return (a * (m + 1)) >> 8; }, 1)))
                << "the destination alpha stays transparent only where both were";
        }
    }
}

TEST_F(BlittersTest, AMaskSmallerThanItsSourceCutsTheCopy) {
    TPage* src = RandomPage(8, 8, false);
    src->alphaPage = Page8(3, 2);  // all 0: opaque where it exists
    TPage* dst = RandomPage(8, 8, false);
    const TSnapshot before = Snap(dst);
    MaskedCopyRect(src, TRect{1, 0, 6, 6}, dst, TRect{0, 0, 6, 6}, 0);
    // The copy starts at column 1 and the mask ends after column 2 and row 1, which leaves 2 by 2
    // pixels of the 6 by 6 asked for. The destination shrinks by the same amount.
    const TRect cut{1, 0, 2, 2};  // only the columns and rows the mask has
    EXPECT_TRUE(Follows(dst, before, Snap(src), nullptr, cut, TRect{0, 0, 2, 2}, PerByte([](int, int s) { return s; })));
    const TSnapshot after = Snap(dst);
    // The source starts at (4, 4), past the mask's 3 columns and 2 rows, so the cut rectangle is
    // empty.
    MaskedCopyRect(src, TRect{4, 4, 2, 2}, dst, TRect{0, 0, 2, 2}, 0);
    EXPECT_EQ(Snap(dst).bits, after.bits) << "a source wholly beyond its mask copies nothing";
}

TEST_F(BlittersTest, AdditiveAndMultiplyingCopies) {
    const TRect sr{0, 1, 5, 4}, dr{2, 0, 5, 4};
    // The values -10 and 300 lie outside the rate range and check how each copy limits it.
    for (int rate : {-10, 0, 1, 100, 254, 255, 300}) {
        TPage* src = RandomPage(6, 6, false);
        TPage* dst = RandomPage(8, 6, false);
        TSnapshot before = Snap(dst);
        AddCopyRect(src, sr, dst, dr, rate);
        // The source's share when adding. Rate -10 is held at 255, and 300 gives -45, which the
        // rule below treats as nothing to add.
        const int f = std::min(255 - rate, 255);
        EXPECT_TRUE(Follows(dst, before, Snap(src), nullptr, sr, dr, PerByte([rate, f](int c, int s) {
                                if (rate == 255) return c;
                                // Rate 0 adds the source byte in full. The scaled formula with 255
                                // would fall short, since (255 * 255) >> 8 is 254, and that lower
                                // value is what rate -10 gives.
                                if (rate == 0) return std::min(255, c + s);
                                if (f < 0) return c;
                                return std::min(255, c + ((f * s) >> 8));
                            })))
            << "add at " << rate;
        // The additive copy has already changed this page, so the multiplying copy needs a
        // snapshot of its own.
        before = Snap(dst);
        MulBlendRect(src, sr, dst, dr, rate);
        // Rate -10 counts as 0 and 300 as 255. At 256 the old byte has the whole weight and the
        // page stays as it was.
        const int b = std::clamp(rate + 1, 1, 256);
        EXPECT_TRUE(Follows(dst, before, Snap(src), nullptr, sr, dr, PerByte([b](int c, int s) {
                                return (b * c + (256 - b) * ((c * (s + 1)) >> 8)) >> 8;
                            })))
            << "multiply at " << rate;
    }
    TPage* s8 = RandomPage(6, 6, true);
    TPage* d8 = RandomPage(8, 6, true);
    TSnapshot before = Snap(d8);
    // A source byte of 255 multiplies by 256 / 256 and keeps the destination, while 0 turns it
    // into 0.
    MulCopyRect(s8, sr, d8, dr);
    EXPECT_TRUE(Follows(d8, before, Snap(s8), nullptr, sr, dr,
                        PerByte([](int c, int s) { return (c * (s + 1)) >> 8; }, 1)));
    before = Snap(d8);
    // The same product on inverted values, so the ends swch roles: source 0 keeps the destination
    // and source 255 turns it into 255.
    RevMulCopyRect(s8, sr, d8, dr);
    EXPECT_TRUE(Follows(d8, before, Snap(s8), nullptr, sr, dr,
                        PerByte([](int c, int s) { return 255 - (((255 - c) * (256 - s)) >> 8); }, 1)));
}

TEST_F(BlittersTest, PaintThroughMaskAndAlphaTables) {
    TPage* mask = RandomPage(6, 5, true);
    TPage* dst = RandomPage(9, 9, false);
    dst->alphaPage = RandomPage(9, 9, true);
    const int colour = 0x01 | 0x80 << 8 | 0xFE << 16;
    const int k[3] = {0xFE, 0x80, 0x01};
    const TRect mr{1, 1, 5, 4}, dr{3, 4, 5, 4};
    const TSnapshot before = Snap(dst), alphaBefore = Snap(dst->alphaPage), m = Snap(mask);
    PaintThroughMask(mask, mr, dst, dr, colour);
    // The mask is passed as the source too, only to give Follows a snapshot to read; the rule uses
    // the mask byte alone. From 254 up the page stays, and up to 1 it takes the pure colour.
    EXPECT_TRUE(Follows(dst, before, m, &m, mr, dr, [&](uint8_t* o, const uint8_t* c, const uint8_t*, int mm) {
        for (int ch = 0; ch < 3; ++ch)
            o[ch] = mm >= 254 ? c[ch] : mm <= 1 ? k[ch] : (k[ch] * (256 - mm) + c[ch] * (mm + 1)) >> 8;
    }));
    // The destination's alpha is multiplied by the mask, just as in a masked copy.
    EXPECT_TRUE(Follows(dst->alphaPage, alphaBefore, m, nullptr, mr, dr,
                        PerByte([](int a, int mm) { return (a * (mm + 1)) >> 8; }, 1)));

    uint8_t table[256];
    // Runs from 255 down to 128, so no copy that skips the table could pass by chance for low
    // indices.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i / 2);
    TPage* base = RandomPage(7, 3, true);
    TPage* small = RandomPage(4, 6, true);
    const TSnapshot smallBefore = Snap(small);
    // The base is wider and the target is taller, so each page limits one direction and the
    // target's rows 3 to 5 must stay.
    MakeAlfaTableRect(base, small, table);
    const TRect both{0, 0, 4, 3};  // the columns and rows both pages have
    EXPECT_TRUE(Follows(small, smallBefore, Snap(base), nullptr, both, both,
                        PerByte([&](int, int s) { return table[s]; }, 1)));
    // Returns a new page of the base's size, where MakeAlfaTableRect writes into an existing one.
    TPage* made = Track(AlfaTabledCopyRect(base, table));
    // A fatal check, because the lines below read through the pointer.
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->width, 7);
    EXPECT_EQ(made->height, 3);
    EXPECT_EQ(made->is8Bit, 1);
    EXPECT_EQ(made->keep, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) ASSERT_EQ(*PagePixel(made, x, y), table[*PagePixel(base, x, y)]);
}

TEST_F(BlittersTest, ToneChanges) {
    TPage* page = RandomPage(6, 5, false);
    const TRect rect{1, 1, 4, 3};
    const int colour = 0x40 | 0x80 << 8 | 0xFF << 16;
    const int k[3] = {0xFF, 0x80, 0x40};
    TSnapshot before = Snap(page);
    // A colour byte of 255 keeps the pixel byte and 0x40 takes about a quarter: (65 * 200) >> 8 is
    // 50.
    MulFillRect(page, rect, colour);
    EXPECT_TRUE(Follows(page, before, before, nullptr, rect, rect, [&](uint8_t* o, const uint8_t* c, const uint8_t*, int) {
        for (int ch = 0; ch < 3; ++ch) o[ch] = static_cast<uint8_t>(((k[ch] + 1) * c[ch]) >> 8);
    }));
    before = Snap(page);
    // Dark bytes are multiplied and bright ones take the inverse form. For byte 200 and colour
    // 0x80 the inner division gives 100, and 2 * (200 + 128 - 100) - 255 is 201. Both forms stay
    // within a byte.
    OverlayFillRect(page, rect, colour);
    EXPECT_TRUE(Follows(page, before, before, nullptr, rect, rect, [&](uint8_t* o, const uint8_t* c, const uint8_t*, int) {
        for (int ch = 0; ch < 3; ++ch)
            o[ch] = static_cast<uint8_t>(c[ch] < 128 ? (2 * c[ch] * k[ch]) / 255
                                                     : 2 * (c[ch] + k[ch] - (c[ch] * k[ch]) / 255) - 255);
    }));
    before = Snap(page);
    ReverseRect(page, rect);
    EXPECT_TRUE(Follows(page, before, before, nullptr, rect, rect, PerByte([](int c, int) { return 255 - c; })));

    // Overlay values: colour 0 turns bytes below 128 into 0 and 128 into 1;
    // colour 255 keeps 255 and doubles 100.
    TPage* one = Page24(1, 1);
    // Bytes 127 and 128 sit on either side of the switch between the two overlay formulas.
    struct Case {
        int byte, channel, expected;
    } overlay[] = {{100, 0, 0}, {127, 0, 0}, {128, 0, 1}, {255, 255, 255}, {100, 255, 200}};
    for (const Case& c : overlay) {
        std::fill(one->bits, one->bits + 3, static_cast<uint8_t>(c.byte));
        // Multiplying by 0x010101 puts the value in all three colour bytes, so checking one byte
        // of the pixel is enough.
        OverlayFillRect(one, TRect{0, 0, 1, 1}, c.channel * 0x010101);
        EXPECT_EQ(one->bits[0], c.expected) << c.byte << " with " << c.channel;
    }

    // Sepia: a white pixel toned from black to white gives (255 x 1786) >> 11.
    std::fill(one->bits, one->bits + 3, 255);
    SepiaRect(one, TRect{0, 0, 1, 1}, 0, 0xFFFFFF, 0, 0);
    EXPECT_EQ(one->bits[0], 222);
    EXPECT_EQ(one->bits[2], 222);
    for (int rate : {0, 100, 255}) {
        Randomise(page);
        before = Snap(page);
        const int dark = 0x102030, light = 0xF0E0D0;
        // The argument before the rate is 1 here and 0 in the white pixel check, yet both results
        // follow the same formula.
        SepiaRect(page, rect, dark, light, 1, rate);
        EXPECT_TRUE(Follows(page, before, before, nullptr, rect, rect, [&](uint8_t* o, const uint8_t* c, const uint8_t*, int) {
            // The brightness: the middle byte counts four times, the last twice and the first
            // once. The 1 at the end puts the range at 1 to 1786, so even white does not reach the
            // light colour in full.
            const int l = c[0] + 4 * c[1] + 2 * c[2] + 1;
            const int d[3] = {0x10, 0x20, 0x30}, li[3] = {0xF0, 0xE0, 0xD0};
            for (int ch = 0; ch < 3; ++ch) {
                // The two weights add up to 2049, so like the 257 in the blends they return a byte
                // unchanged when dark and light are equal there.
                const int toned = (d[ch] * (2049 - l) + li[ch] * l) >> 11;
                // The rate keeps rate + 1 parts of the old byte out of 257; at 255 the toned value
                // has one part left and vanishes in the division.
                o[ch] = static_cast<uint8_t>(((rate + 1) * c[ch] + (256 - rate) * toned) / 256);
            }
        })) << rate;
        if (rate == 255) {
            EXPECT_EQ(Snap(page).bits, before.bits) << "rate 255 leaves the pixels";
        }
    }
    TPage* p8 = Page8(2, 2);
    SepiaPalette(p8, 0, 0xFFFFFF, 0, 0);
    EXPECT_EQ(p8->palette[255 * 4], 222) << "an 8-bit page is toned through its palette";
    // Black has brightness 1, and 255 >> 11 is 0, so entry 0 stays black.
    EXPECT_EQ(p8->palette[0], 0);
}

TEST_F(BlittersTest, OverlappingRectanglesOnOnePageReadTheSourceAsItWas) {
    // One operation with its reference. The numbers in run and rule belong together: adding at
    // rate 50 leaves 255 - 50 = 205 for the source, and multiplying at rate 60 uses the weights 61
    // and 195.
    struct Op {
        const char* name;
        bool eightBit;
        std::function<void(TPage*, TRect, TRect)> run;
        TPixelRule rule;
    };
    const std::vector<Op> ops = {
        {"copy", false, [](TPage* p, TRect s, TRect d) { CopyPageRect(p, s, p, d); }, PerByte([](int, int s) { return s; })},
        {"copy 8", true, [](TPage* p, TRect s, TRect d) { CopyPageRect(p, s, p, d); },
         PerByte([](int, int s) { return s; }, 1)},
        {"blend", false, [](TPage* p, TRect s, TRect d) { BlendPageRect(p, s, p, d, 100); },
         PerByte([](int c, int s) { return Exact(c, s, 100); })},
        {"blend 8", true, [](TPage* p, TRect s, TRect d) { BlendPageRect(p, s, p, d, 30); },
         PerByte([](int c, int s) { return Exact(c, s, 30); }, 1)},
        {"add", false, [](TPage* p, TRect s, TRect d) { AddCopyRect(p, s, p, d, 50); },
         PerByte([](int c, int s) { return std::min(255, c + ((205 * s) >> 8)); })},
        {"multiply", false, [](TPage* p, TRect s, TRect d) { MulBlendRect(p, s, p, d, 60); },
         PerByte([](int c, int s) { return (61 * c + 195 * ((c * (s + 1)) >> 8)) >> 8; })},
        {"multiply 8", true, [](TPage* p, TRect s, TRect d) { MulCopyRect(p, s, p, d); },
         PerByte([](int c, int s) { return (c * (s + 1)) >> 8; }, 1)},
        {"reverse multiply 8", true, [](TPage* p, TRect s, TRect d) { RevMulCopyRect(p, s, p, d); },
         PerByte([](int c, int s) { return 255 - (((255 - c) * (256 - s)) >> 8); }, 1)},
    };
    // The 24-bit blend in the list is checked against Exact, which is the rounding of the fast
    // path.
    SetRowKernelPath(kRowPathFast);
    for (const Op& op : ops) {
        // The shifts cover every direction, including no move at all. The 8 by 6 rectangle starts
        // at (4, 4) and stays within columns 1 to 14 and rows 2 to 11, so clipping does not come
        // into it.
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -3; dx <= 3; ++dx) {
                TPage* page = RandomPage(16, 12, op.eightBit);
                const TRect src{4, 4, 8, 6}, dst{4 + dx, 4 + dy, 8, 6};
                // Serves as both old destination and source below, because the two are the same
                // page.
                const TSnapshot before = Snap(page);
                op.run(page, src, dst);
                EXPECT_TRUE(Follows(page, before, before, nullptr, src, dst, op.rule))
                    << op.name << " moved by (" << dx << ", " << dy << ")";
                // The loops make 280 pages, so each one is released as soon as it has been
                // checked.
                FreePage(page, 1);
            }
        }
    }
    // The masked copy: the source pixels and its mask as they were, and the
    // alpha page multiplied by itself as it was.
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            TPage* page = RandomPage(16, 12, false);
            page->alphaPage = RandomPage(16, 12, true);
            const TRect src{4, 4, 8, 6}, dst{4 + dx, 4 + dy, 8, 6};
            // This one alpha page is the mask and also the alpha that gets multiplied, so its old
            // bytes are needed in both roles.
            const TSnapshot before = Snap(page), mask = Snap(page->alphaPage);
            MaskedCopyRect(page, src, page, dst, 0);
            EXPECT_TRUE(Follows(page, before, before, &mask, src, dst,
                                [](uint8_t* o, const uint8_t* c, const uint8_t* s, int m) {
                                    for (int ch = 0; ch < 3; ++ch) o[ch] = MaskedByte(c[ch], s[ch], m, 0);
                                }))
                << "masked copy moved by (" << dx << ", " << dy << ")";
            // The old alpha at the destination times the old alpha at the source. Without a move a
            // byte is multiplied by itself: 200 becomes (200 * 201) >> 8 = 157.
            EXPECT_TRUE(Follows(page->alphaPage, mask, mask, nullptr, src, dst,
                                PerByte([](int a, int m) { return (a * (m + 1)) >> 8; }, 1)))
                << "alpha moved by (" << dx << ", " << dy << ")";
            // The alpha page goes first, since its pointer is read from the page that the next
            // line frees.
            FreePage(page->alphaPage, 1);
            FreePage(page, 1);
        }
    }
}

TEST_F(BlittersTest, SwapsExchangeRectanglesOfOneDepth) {
    TPage* a = RandomPage(6, 5, false);
    TPage* b = RandomPage(7, 6, false);
    // The rectangles have one size and different positions, so an exchange that used one position
    // for both pages would be noticed.
    const TRect ra{0, 1, 4, 3}, rb{3, 2, 4, 3};
    const TSnapshot beforeA = Snap(a), beforeB = Snap(b);
    SwapPageRect(a, ra, b, rb);
    EXPECT_TRUE(Follows(b, beforeB, beforeA, nullptr, ra, rb, PerByte([](int, int s) { return s; })));
    // The roles are turned round: rb is now where the pixels came from and ra where they went.
    EXPECT_TRUE(Follows(a, beforeA, beforeB, nullptr, rb, ra, PerByte([](int, int s) { return s; })));
    TPage* c = RandomPage(7, 6, true);
    // Page b is snapped again because the first swap has already changed it.
    const TSnapshot beforeC = Snap(c), afterB = Snap(b);
    SwapPageRect(b, rb, c, rb);
    EXPECT_EQ(Snap(b).bits, afterB.bits) << "pages of two depths are not swapped";
    EXPECT_EQ(Snap(c).bits, beforeC.bits);
}

}  // namespace
