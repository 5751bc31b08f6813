// The row kernels against reference loops written from their formulas, on
// random rows and at every weight 0..255: the fast and plain blends give
// the same bytes, the table blend its own (at most one less), and the
// masked copies and the mask painter their thresholds.
#include "graphics/row_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The kernel path and the step width are settings for the whole program, so they are put back
// after each test, also when a failed ASSERT has left one early.
class RowKernelsTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetRowKernelPath(kRowPathAuto);
        SetFastRowKernelWidth(0);
    }
    // The generator belongs to the fixture, and the framework makes a new fixture for each test.
    // Rows drawn within a test differ, yet each test starts again from the same seed and does not
    // depend on the order of the tests.
    std::vector<uint8_t> Random(size_t n) {
        std::vector<uint8_t> v(n);
        for (uint8_t& b : v) b = static_cast<uint8_t>(random_() & 0xFF);
        return v;
    }
    std::mt19937 random_{777};
};

// The weights add up to 257, not 256, which makes both ends exact. At w = 0 the sum is a + 256 x
// b, and a is under 256, so the shift leaves b; at w = 255 it leaves a. The largest sum, 255 x 257
// = 65535, still shifts to 255 and fits the byte.
uint8_t ExactBlend(int a, int b, int w) { return static_cast<uint8_t>(((w + 1) * a + (256 - w) * b) >> 8); }
// Each product is shifted on its own, so two fractions are dropped instead of one. With a = b = 1
// and w = 127 both halves give 0, while the exact form gives 257 >> 8 = 1.
uint8_t TableBlend(int a, int b, int w) {
    return static_cast<uint8_t>(((a * (w + 1)) >> 8) + ((b * (256 - w)) >> 8));
}

// Every step width the fast path has (a width the processor lacks falls
// back to the next narrower one, so each value still runs a real path).
constexpr int kWidths[] = {128, 256, 512};

TEST_F(RowKernelsTest, BlendRowGivesTheFormulaOnBothPathsAtEveryWeight) {
    // Lengths around the vector widths, so the narrower steps and the
    // single-byte tail are covered.
    for (int width : kWidths)
    for (int count : {1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 200}) {
        SetFastRowKernelWidth(width);
        const std::vector<uint8_t> a = Random(count), b = Random(count);
        for (int w = 0; w <= 255; ++w) {
            // The in-place row starts again from a at each weight, because the call below
            // overwrites it.
            std::vector<uint8_t> fast(count), plain(count), inPlace = a;
            SetRowKernelPath(kRowPathFast);
            BlendRow(fast.data(), a.data(), b.data(), count, w);
            // The output may be the same row as the first input. A step that wrote bytes before it
            // had read them would show here and not in the separate buffers.
            BlendRow(inPlace.data(), inPlace.data(), b.data(), count, w);  // out = a
            SetRowKernelPath(kRowPathPlain);
            BlendRow(plain.data(), a.data(), b.data(), count, w);
            for (int i = 0; i < count; ++i) {
                // The fast row is held against the formula first, then the other two against the
                // fast row, so the first failure tells which of them is wrong.
                ASSERT_EQ(fast[i], ExactBlend(a[i], b[i], w)) << "count " << count << " w " << w << " i " << i;
                ASSERT_EQ(plain[i], fast[i]) << "count " << count << " w " << w << " i " << i;
                ASSERT_EQ(inPlace[i], fast[i]) << "count " << count << " w " << w << " i " << i;
            }
        }
    }
}

TEST_F(RowKernelsTest, BlendRowOverEveryByteValuePair) {
    // All 65536 (a, b) pairs in one row, at every weight and step width.
    std::vector<uint8_t> a(65536), b(65536), out(65536);
    for (int i = 0; i < 65536; ++i) {
        // The low byte of the index becomes a and the high byte b: index 0x1234 pairs a = 0x34
        // with b = 0x12, so no pair is missed or repeated.
        a[i] = static_cast<uint8_t>(i & 0xFF);
        b[i] = static_cast<uint8_t>(i >> 8);
    }
    for (int width : kWidths) {
        SetFastRowKernelWidth(width);
        for (int w = 0; w <= 255; ++w) {
            for (TRowKernelPath path : {kRowPathFast, kRowPathPlain}) {
                SetRowKernelPath(path);
                BlendRow(out.data(), a.data(), b.data(), 65536, w);
                for (int i = 0; i < 65536; ++i)
                    ASSERT_EQ(out[i], ExactBlend(a[i], b[i], w)) << "width " << width << " w " << w << " i " << i;
            }
        }
    }
    SetFastRowKernelWidth(0);
    SetRowKernelPath(kRowPathFast);
    BlendRow(out.data(), a.data(), b.data(), 65536, 0);
    // These two compare whole rows without the reference function, so the ends of the weight range
    // do not hang on ExactBlend being right.
    EXPECT_EQ(out, b) << "weight 0 is the source exactly";
    BlendRow(out.data(), a.data(), b.data(), 65536, 255);
    EXPECT_EQ(out, a) << "weight 255 leaves the destination";
}

TEST_F(RowKernelsTest, BlendRow24FastIsExactAndPlainIsTheTableForm) {
    for (int width : kWidths)
    for (int pixels : {1, 5, 6, 11, 21, 22, 64, 101}) {
        // The lengths are in pixels, so the rows have 3, 15, 18, 33, 63, 66, 192 and 303 bytes,
        // which lie around the 16, 32 and 64 byte steps and mostly end inside one.
        SetFastRowKernelWidth(width);
        const std::vector<uint8_t> a = Random(3 * pixels), b = Random(3 * pixels);
        for (int w = 0; w <= 255; ++w) {
            std::vector<uint8_t> fast(3 * pixels), plain(3 * pixels);
            SetRowKernelPath(kRowPathFast);
            BlendRow24(fast.data(), a.data(), b.data(), pixels, w);
            // The plain path runs second, so the blend tables read after the loop belong to this
            // row's weight.
            SetRowKernelPath(kRowPathPlain);
            BlendRow24(plain.data(), a.data(), b.data(), pixels, w);
            for (int i = 0; i < 3 * pixels; ++i) {
                ASSERT_EQ(fast[i], ExactBlend(a[i], b[i], w)) << pixels << " " << w << " " << i;
                ASSERT_EQ(plain[i], TableBlend(a[i], b[i], w)) << pixels << " " << w << " " << i;
                // With both bytes 200 and w = 100 the table form gives 78 + 121 = 199, while the
                // exact form gives 51400 >> 8 = 200.
                ASSERT_TRUE(plain[i] == fast[i] || plain[i] + 1 == fast[i]) << "the table form is at most one less";
            }
            // The tables are left as the row built them.
            EXPECT_EQ(BlendTableDst[200], (200 * (w + 1)) >> 8);
            EXPECT_EQ(BlendTableSrc[200], (200 * (256 - w)) >> 8);
        }
    }
}

TEST_F(RowKernelsTest, BlendRowPalUsesThePaletteEntryInTheTableForm) {
    const int pixels = 40;
    // The palette has 256 entries of 4 bytes. The fourth is random too and takes no part in the
    // expected value, so a kernel that stepped by 3 would fail.
    const std::vector<uint8_t> a = Random(3 * pixels), indices = Random(pixels), palette = Random(1024);
    for (int w = 0; w <= 255; ++w) {
        std::vector<uint8_t> out(3 * pixels);
        BlendRowPal(out.data(), a.data(), indices.data(), palette.data(), pixels, w);
        for (int x = 0; x < pixels; ++x)
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_EQ(out[3 * x + ch], TableBlend(a[3 * x + ch], palette[indices[x] * 4 + ch], w)) << w << " " << x;
    }
}

// The masked-copy rule for one byte, from the formula.
int MaskedReference(int c, int s, int m, int o) {
    // This comes before the sums, so an opacity of 255 keeps the destination at any mask value, 0
    // included.
    if (o > 254) return c;
    // The branch agrees with the general rule below at o = 0: there the weight is m + 1, and m >=
    // 254 and m <= 1 are its limits 255 and 2.
    if (o == 0) {
        if (m >= 254) return c;
        if (m <= 1) return s;
        return (c * (m + 1) + s * (256 - m)) >> 8;
    }
    // Mask and opacity add up to one weight. With m = 100, o = 50, c = 10 and s = 200 it is 151,
    // and (1510 + 21200) >> 8 = 88.
    const int a = m + o + 1;
    // The limits change results and are not mere shortcuts. With c = 10 and s = 200 the formula
    // would give 11 at weight 255, where 10 is kept, and 199 at weight 2, where 200 is copied.
    // Returning here also keeps 257 - a positive.
    if (a >= 255) return c;
    if (a <= 2) return s;
    return (c * a + s * (257 - a)) >> 8;
}

TEST_F(RowKernelsTest, MaskedCopiesFollowTheirThresholdsAtEveryMaskAndOpacity) {
    // One pixel per mask value, so every m meets every o.
    const int width = 256;
    std::vector<uint8_t> mask(width);
    for (int m = 0; m < width; ++m) mask[m] = static_cast<uint8_t>(m);
    const std::vector<uint8_t> dst0 = Random(3 * width), src = Random(3 * width), indices = Random(width),
                               palette = Random(1024);
    for (int o = 0; o <= 255; ++o) {
        // The copies blend into the row they are given, so each opacity starts from fresh
        // destinations and dst0 stays as the reference.
        std::vector<uint8_t> d24 = dst0, dPal = dst0;
        MaskedCopyRow24(d24.data(), src.data(), width, mask.data(), o);
        MaskedCopyRowPal(dPal.data(), indices.data(), palette.data(), width, mask.data(), o);
        for (int x = 0; x < width; ++x) {
            for (int ch = 0; ch < 3; ++ch) {
                const int i = 3 * x + ch;
                ASSERT_EQ(d24[i], MaskedReference(dst0[i], src[i], x, o)) << "m " << x << " o " << o;
                ASSERT_EQ(dPal[i], MaskedReference(dst0[i], palette[indices[x] * 4 + ch], x, o)) << "m " << x;
            }
        }
    }
}

TEST_F(RowKernelsTest, MaskedCopyEdgeValues) {
    // The cases sit on both sides of the limits. Opacity 1 with mask 0 has weight 2 and copies
    // 200, while opacity 2 has weight 3 and blends to 50830 >> 8 = 198.
    struct Case {
        int m, o, c, s, expected;
        const char* shows;
    } cases[] = {
        {254, 0, 10, 200, 10, "mask 254 leaves the destination"},
        {255, 0, 10, 200, 10, "mask 255 leaves the destination"},
        {0, 0, 10, 200, 200, "mask 0 copies the source"},
        {1, 0, 10, 200, 200, "mask 1 copies the source"},
        {128, 0, 10, 200, (10 * 129 + 200 * 128) >> 8, "mask 128"},
        {0, 1, 10, 200, 200, "opacity 1 and mask 0 copy exactly"},
        {0, 2, 10, 200, (10 * 3 + 200 * 254) >> 8, "opacity 2 and mask 0"},
        {0, 255, 10, 200, 10, "opacity 255 draws nothing"},
        {100, 154, 10, 200, 10, "m + o + 1 = 255 keeps"},
    };
    for (const Case& c : cases) {
        // One pixel with equal channels, so a single expected number serves for both the first and
        // the last byte.
        uint8_t d[3] = {static_cast<uint8_t>(c.c), static_cast<uint8_t>(c.c), static_cast<uint8_t>(c.c)};
        const uint8_t s[3] = {static_cast<uint8_t>(c.s), static_cast<uint8_t>(c.s), static_cast<uint8_t>(c.s)};
        const uint8_t m = static_cast<uint8_t>(c.m);
        MaskedCopyRow24(d, s, 1, &m, c.o);
        EXPECT_EQ(d[0], c.expected) << c.shows;
        EXPECT_EQ(d[2], c.expected) << c.shows;
    }
}

TEST_F(RowKernelsTest, PaintMaskRowWritesTheColourThroughTheMask) {
    const int width = 256;
    std::vector<uint8_t> mask(width);
    for (int m = 0; m < width; ++m) mask[m] = static_cast<uint8_t>(m);
    const std::vector<uint8_t> dst0 = Random(3 * width);
    // Shifts bind tighter than the bitwise or, so this is 0xF09030, with red in the lowest byte.
    // The pixel order is the reverse, which the three different channel values would reveal.
    const int colour = 0x30 | 0x90 << 8 | 0xF0 << 16;  // r 0x30, g 0x90, b 0xF0
    const int k[3] = {0xF0, 0x90, 0x30};              // in pixel order b, g, r
    std::vector<uint8_t> d = dst0;
    PaintMaskRow(d.data(), mask.data(), width, colour);
    for (int m = 0; m < width; ++m) {
        for (int ch = 0; ch < 3; ++ch) {
            const int c = dst0[3 * m + ch];
            // The limits are those of a masked copy at opacity 0, with the colour in place of the
            // source. At m = 128 blue 240 over 0 gives (240 x 128) >> 8 = 120.
            const int expected = m >= 254 ? c : m <= 1 ? k[ch] : (k[ch] * (256 - m) + c * (m + 1)) >> 8;
            ASSERT_EQ(d[3 * m + ch], expected) << "m " << m << " channel " << ch;
        }
    }
}

TEST_F(RowKernelsTest, TheAutomaticChoiceFollowsTheProcessorAnswer) {
    // A forced path is reported as it was set. Only after the automatic choice is restored does
    // the answer depend on the processor.
    SetRowKernelPath(kRowPathFast);
    EXPECT_EQ(UsesFastRowKernels(), 1);
    SetRowKernelPath(kRowPathPlain);
    EXPECT_EQ(UsesFastRowKernels(), 0);
    SetRowKernelPath(kRowPathAuto);
#if defined(__x86_64__)
    EXPECT_EQ(UsesFastRowKernels(), 1) << "every x86-64 processor reports MMX";
    EXPECT_GE(GetFastRowKernelWidth(), 128);
    // SSE2 is part of x86-64 itself, so a width of 128 can be asked for on any such processor and
    // must come back unchanged.
    SetFastRowKernelWidth(128);
    EXPECT_EQ(GetFastRowKernelWidth(), 128);
#endif
}

}  // namespace
