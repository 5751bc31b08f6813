// The rotate-and-scale copy and the bilinear scaled copy: exact pixels of
// turned and mirrored pictures, which angles count as whole turns, the
// centred copy's offset, the alpha rules, and the scaled copy giving the
// same bytes on one thread and on many; grp_modify_copy through the
// dispatcher.
#include "graphics/modify_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/blitters.h"
#include "graphics/modify_copy_builtins.h"
#include "graphics/scaled_copy.h"
#include "sprite_fixture.h"

namespace {

using ModifyCopyTest = PageFixture;

// The indices of an 8-bit page as text, one line a row ("123\n...").
std::string Indices(const TPage* page) {
    std::string text;
    for (int y = 0; y < page->height; ++y) {
        // Adding the value to '0' gives one readable digit only for 0 to 9, so pages compared
        // through this helper must hold no larger index.
        for (int x = 0; x < page->width; ++x) text += static_cast<char>('0' + *PagePixel(page, x, y));
        text += '\n';
    }
    return text;
}

// A 3 x 3 8-bit page holding 1..9 row by row.
TPage* Numbered(TPage* page) {
    // Numbering starts at 1 so that 0 in a result can only mean a pixel that was never drawn.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) *PagePixel(page, x, y) = static_cast<uint8_t>(1 + x + 3 * y);
    return page;
}

TEST_F(ModifyCopyTest, TurnsAndMirrorsSmallPagesPixelForPixel) {
    // Every case works on 3 x 3 pages, so the centre pixel 5 maps onto itself whenever something
    // is drawn. For 90 degrees the source column 1, 4, 7 is read from the bottom up and becomes
    // the top row 741.
    struct Case {
        double angle, xScale, yScale;
        const char* expected;
        const char* shows;
    } cases[] = {
        {90, 1, 1, "741\n852\n963\n", "a quarter turn clockwise: the left column becomes the top row"},
        {-90, 1, 1, "369\n258\n147\n", "a quarter turn the other way"},
        {180, 1, 1, "987\n654\n321\n", "half a turn"},
        {0, -1, 1, "321\n654\n987\n", "no turn and x scale -1 mirrors through the rotation"},
        {360, 1, -1, "789\n456\n123\n", "a whole turn with y scale -1 mirrors upside down"},
        {45, 0.001, 1, "000\n000\n000\n", "a scale within 0.002 of 0 draws nothing"},
    };
    for (const Case& c : cases) {
        // Both pages are made anew for each case, since a destination left over from the previous
        // one would hide a copy that draws nothing.
        TPage* src = Numbered(Page8(3, 3));
        TPage* dst = Page8(3, 3);
        ModifyCopyRect(src, TRect{0, 0, 3, 3}, dst, TRect{0, 0, 3, 3}, c.angle, c.xScale, c.yScale);
        EXPECT_EQ(Indices(dst), c.expected) << c.shows;
    }
}

TEST_F(ModifyCopyTest, TheCentreOffsetMapsByTheTurn) {
    // Angle 90: the pixel right of the destination centre shows the pixel
    // above the source centre; below the centre, the one to its right.
    TPage* src = Page8(9, 9);
    // The values 0 to 80 are all different and fit a byte, so a value read from the destination
    // names its source position: x is the value modulo 9 and y is the value divided by 9.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) *PagePixel(src, x, y) = static_cast<uint8_t>(x + 9 * y);
    TPage* dst = Page8(21, 21);
    // The centres are (4, 4) in the source and (10, 10) in the destination. At 90 degrees a
    // destination offset (dx, dy) reads the source offset (dy, -dx), so (1, 0) reads (0, -1), one
    // pixel up.
    ModifyCopyRect(src, TRect{0, 0, 9, 9}, dst, TRect{0, 0, 21, 21}, 90, 1, 1);
    EXPECT_EQ(*PagePixel(dst, 10, 10), 4 + 9 * 4) << "centre onto centre";
    EXPECT_EQ(*PagePixel(dst, 11, 10), 4 + 9 * 3) << "right of the centre: above the source centre";
    EXPECT_EQ(*PagePixel(dst, 10, 11), 5 + 9 * 4) << "below the centre: right of the source centre";
    // Offset (-10, -10) from the centre leads to source (4 - 10, 4 + 10) = (-6, 14), outside the 9
    // x 9 page.
    EXPECT_EQ(*PagePixel(dst, 0, 0), 0) << "outside the turned picture nothing is drawn";
}

TEST_F(ModifyCopyTest, WholeTurnsCopyCentredAndOtherAnglesRotate) {
    // A 4 x 4 source in a 5 x 5 rectangle: the centred copy starts at
    // (1, 1) and shows source (1, 1) in the middle; the rotation turns
    // source centre (2, 2) onto the middle.
    struct Case {
        double angle;
        bool centred;
        const char* shows;
    } cases[] = {
        {720, true, "two whole turns"},
        {360.0004, true, "360000 thousandths after truncation"},
        {-360, true, "a whole turn backwards"},
        {359.9, false, "short of a whole turn"},
        {0.5, false, "half a degree"},
    };
    for (const Case& c : cases) {
        TPage* src = Page8(4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) *PagePixel(src, x, y) = static_cast<uint8_t>(1 + x + 4 * y);
        TPage* dst = Page8(5, 5);
        ModifyCopyRect(src, TRect{0, 0, 4, 4}, dst, TRect{0, 0, 5, 5}, c.angle, 1, 1);
        // With values 1 + x + 4 * y, source (1, 1) holds 1 + 1 + 4 = 6 and source (2, 2) holds 1 +
        // 2 + 8 = 11. The one middle pixel therefore tells which of the two paths ran.
        EXPECT_EQ(*PagePixel(dst, 2, 2), c.centred ? 6 : 11) << c.shows;
    }

    // A whole turn with positive scales is the bilinear scaled copy.
    TPage* big = RandomPage(30, 20, false);
    TPage* viaTurn = Page24(50, 40);
    TPage* direct = Page24(50, 40);
    ModifyCopyRect(big, TRect{0, 0, 30, 20}, viaTurn, TRect{0, 0, 50, 40}, 360, 1.5, 1.75);
    HQGrpModifyCopy(big, TRect{0, 0, 30, 20}, direct, TRect{0, 0, 50, 40}, 1.5, 1.75);
    EXPECT_EQ(Pixels(viaTurn), Pixels(direct));
    // Two untouched pages would also be equal, so this compares the result with an empty page to
    // show that the equality above means something.
    EXPECT_NE(Pixels(direct), Pixels(Page24(50, 40))) << "the scaled copy drew";

    // 100 x 50 into a 200 x 100 rectangle at (10, 20) lands at (60, 45).
    TPage* src = RandomPage(100, 50, false);
    TPage* dst = Page24(220, 130);
    ModifyCopyRect(src, TRect{0, 0, 100, 50}, dst, TRect{10, 20, 200, 100}, 720, 1, 1);
    TPage* expected = Page24(220, 130);
    // The expected page comes from the plain copy at an offset worked out by hand: 10 + (200 -
    // 100) / 2 = 60 across and 20 + (100 - 50) / 2 = 45 down.
    CopyPageRect(src, TRect{0, 0, 100, 50}, expected, TRect{60, 45, 0, 0});
    EXPECT_EQ(Pixels(dst), Pixels(expected));
}

TEST_F(ModifyCopyTest, DepthsAndAlphaPages) {
    // 24-bit into 8-bit: nothing, whatever the angle.
    TPage* src24 = RandomPage(3, 3, false);
    TPage* dst8 = Page8(3, 3);
    ModifyCopyRect(src24, TRect{0, 0, 3, 3}, dst8, TRect{0, 0, 3, 3}, 90, 1, 1);
    EXPECT_EQ(Indices(dst8), "000\n000\n000\n");

    // 8-bit into 24-bit writes the palette colours.
    TPage* src8 = Numbered(Page8(3, 3));
    TPage* dst24 = Page24(3, 3);
    ModifyCopyRect(src8, TRect{0, 0, 3, 3}, dst24, TRect{0, 0, 3, 3}, 90, 1, 1);
    // At 90 degrees destination (0, 0) shows source (0, 2), which holds index 7. Its grey entry
    // has 7 in the first byte of the pixel.
    EXPECT_EQ(*PagePixel(dst24, 0, 0), 7) << "the grey ramp entry of index 7";

    struct Case {
        double angle, scale;
        bool sourceAlpha;
        const char* shows;
    } cases[] = {
        {90, 1, false, "rotation: the drawn pixels become opaque"},
        {0, 1, false, "centred copy: the destination rectangle becomes opaque"},
        {0, 1.5, false, "scaled copy: the destination rectangle becomes opaque"},
        {90, 1, true, "rotation: the source alpha of the same source pixel"},
        {0, 1, true, "centred copy: the alpha pages copied alike"},
    };
    for (const Case& c : cases) {
        TPage* src = Numbered(Page8(3, 3));
        if (c.sourceAlpha) {
            src->alphaPage = Numbered(Page8(3, 3));
            // The diagonal of the source alpha becomes 200, so its rows read 200 2 3, 4 200 6 and
            // 7 8 200. The corners (0, 0) and (0, 2) now differ clearly, which lets the checks
            // tell a turned alpha page from an unturned one.
            for (int k = 0; k < 3; ++k) *PagePixel(src->alphaPage, k, k) = 200;
        }
        TPage* dst = Page24(5, 5);
        dst->alphaPage = Page8(5, 5);
        // Opaque is 0 and is also what a cleared page holds, so the alpha page is first filled
        // with 255. Only then does a 0 prove that the copy wrote there.
        FillPageRect(dst->alphaPage, TRect{0, 0, 5, 5}, 255);
        // The 3 x 3 rectangle at (1, 1) leaves a border one pixel wide in the 5 x 5 page, and (0,
        // 0) in that border must keep its 255.
        ModifyCopyRect(src, TRect{0, 0, 3, 3}, dst, TRect{1, 1, 3, 3}, c.angle, c.scale, c.scale);
        const TPage* alpha = dst->alphaPage;
        EXPECT_EQ(*PagePixel(alpha, 0, 0), 255) << c.shows << ": outside the rectangle";
        if (!c.sourceAlpha) {
            EXPECT_EQ(*PagePixel(alpha, 1, 1), 0) << c.shows;
            EXPECT_EQ(*PagePixel(alpha, 3, 3), 0) << c.shows;
        } else if (c.angle == 90) {
            // Destination (1, 1) shows source (0, 2), (3, 1) shows (0, 0).
            EXPECT_EQ(*PagePixel(alpha, 1, 1), 7) << c.shows;
            EXPECT_EQ(*PagePixel(alpha, 3, 1), 200) << c.shows;
        } else {
            // The unturned copy puts source (0, 0) at (1, 1), giving the 200 of the diagonal, and
            // source (1, 0) at (2, 1), giving 2.
            EXPECT_EQ(*PagePixel(alpha, 1, 1), 200) << c.shows;
            EXPECT_EQ(*PagePixel(alpha, 2, 1), 2) << c.shows;
        }
    }
}

// The bilinear copy computed pixel by pixel from the rule, without row
// buffers or threads, over the rectangle it must leave written.
std::vector<uint8_t> ReferenceScale(const TPage* src, TRect s, const TPage* dstShape, TRect d, double xs, double ys) {
    TPage copy = *dstShape;
    std::vector<uint8_t> bytes(static_cast<size_t>(copy.stride) * copy.height, 0);
    // Source positions are fixed point with 14 fraction bits, so 16384 is one pixel and the later
    // shift by 14 undoes one multiplication by a weight.
    const int64_t one = 16384;
    // The centres must be taken before the rectangles are clipped. Taken afterwards, they would
    // shift the whole picture whenever a rectangle reaches over the edge of its page.
    const int64_t scx = s.x + s.w / 2, scy = s.y + s.h / 2, dcx = d.x + d.w / 2, dcy = d.y + d.h / 2;
    ClipRectToPage(src, &s);
    ClipRectToPage(dstShape, &d);
    // These are the source steps for one destination pixel, cut to whole units: a scale of 1.5
    // gives 16384 / 1.5 = 10922.
    const int64_t f = static_cast<int64_t>(one / xs), k = static_cast<int64_t>(one / ys);
    const int bpp = src->is8Bit ? 1 : 3;
    for (int y = d.y; y < d.y + d.h; ++y) {
        // The half steps line up pixel middles instead of pixel corners. At scale 1 they cancel,
        // so the centre row reads exactly row scy; at scale 2 the step is 8192 and the centre row
        // reads 4096 - 8192 = -4096 from there, a quarter of a pixel higher.
        const int64_t sy = scy * one + k / 2 - k * (dcy - y) - one / 2;
        // The blend reads the row below as well, so the last source row serves only as a
        // neighbour. With 100 rows the upper row is at most 98, and destination rows beyond that
        // stay unwritten.
        if (sy < s.y * one || sy >= (s.y + s.h - 1) * one) continue;
        for (int x = d.x; x < d.x + d.w; ++x) {
            const int64_t sx = scx * one + f / 2 - f * (dcx - x) - one / 2;
            if (sx < s.x * one || sx >= (s.x + s.w - 1) * one) continue;
            // The two weights differ in precision: the vertical one keeps the top 8 of the 14
            // fraction bits, the horizontal one keeps all 14. Exact bytes depend on this
            // difference.
            const int64_t w = (sy >> 6) & 255, fx = sx & (one - 1);
            const uint8_t* top = PagePixel(src, static_cast<int>(sx / one), static_cast<int>(sy / one));
            const uint8_t* bottom = top + src->stride;
            for (int b = 0; b < bpp; ++b) {
                const int64_t upper = (top[b] * (one - fx) + top[b + bpp] * fx) >> 14;
                const int64_t lower = (bottom[b] * (one - fx) + bottom[b + bpp] * fx) >> 14;
                // The weights w + 1 and 256 - w add up to 257, yet the result fits a byte: 255 in
                // both rows gives 65535 >> 8 = 255. For w = 0 the upper value comes out unchanged,
                // as with upper 10 and lower 200, where 2760 >> 8 = 10.
                bytes[static_cast<size_t>(y) * copy.stride + static_cast<size_t>(x) * bpp + b] =
                    static_cast<uint8_t>(((w + 1) * lower + (256 - w) * upper) >> 8);
            }
        }
    }
    return bytes;
}

std::vector<uint8_t> AllBytes(const TPage* page) {
    // Whole strides are taken, so the padding at the end of each row is compared too and a write
    // past the width shows up.
    return std::vector<uint8_t>(page->bits, page->bits + static_cast<size_t>(page->stride) * page->height);
}

class ScaledCopyTest : public PageFixture {
protected:
    void TearDown() override {
        // The processor count set by a test outlives it. Resetting it in TearDown works even when
        // an assertion ends the test early.
        SetScaledCopyProcessorCount(0);
        PageFixture::TearDown();
    }
};

TEST_F(ScaledCopyTest, TheThreadCountNeverChangesTheBytes) {
    struct Shape {
        bool eightBit;
        int sourceRows;
        double xScale, yScale;
        const char* shows;
    } shapes[] = {
        {false, 100, 1.7, 1.3, "24-bit, both axes scaled, 100 source rows"},
        {false, 120, 1.0, 2.5, "24-bit, rows only: the blend of whole source pixels"},
        {true, 140, 0.6, 0.8, "8-bit, shrunk"},
        {false, 99, 1.5, 1.5, "99 source rows stay on the calling thread"},
    };
    struct Split {
        int processors;
        int workers;  // for 100 source rows or more
    } splits[] = {{1, 0}, {2, 2}, {3, 2}, {4, 4}, {7, 4}, {8, 8}, {16, 8}};
    for (const Shape& shape : shapes) {
        TPage* src = RandomPage(90, shape.sourceRows, shape.eightBit);
        std::vector<uint8_t> single;
        for (const Split& split : splits) {
            TPage* dst = shape.eightBit ? Page8(150, 260) : Page24(150, 260);
            SetScaledCopyProcessorCount(split.processors);
            // The rectangle spans columns 5 to 144 and rows 3 to 252 of a 150 x 260 page, so there
            // is a margin on every side in which a stray write would be seen.
            HQGrpModifyCopy(src, TRect{0, 0, 90, shape.sourceRows}, dst, TRect{5, 3, 140, 250}, shape.xScale,
                            shape.yScale);
            const int workers = shape.sourceRows < kScaledCopyThreadRows ? 0 : split.workers;
            // Equal bytes alone could come from runs that never started a thread, so the number of
            // workers is checked as well.
            EXPECT_EQ(GetLastScaledCopyWorkerCount(), workers) << shape.shows << ", " << split.processors;
            // The first split has one processor, and its bytes become the measure for the other
            // six. Only this run is compared with the slow reference.
            if (single.empty()) {
                single = AllBytes(dst);
                EXPECT_EQ(single, ReferenceScale(src, TRect{0, 0, 90, shape.sourceRows}, dst, TRect{5, 3, 140, 250},
                                                 shape.xScale, shape.yScale))
                    << shape.shows;
            } else {
                EXPECT_EQ(AllBytes(dst), single) << shape.shows << ", " << split.processors << " processors";
            }
        }
    }
}

TEST_F(ScaledCopyTest, OtherDepthPairsWriteNothingAndSaySo) {
    // Four processors and 120 source rows would be enough for worker threads, so the refusal is
    // tested at a size where the work would otherwise be split.
    SetScaledCopyProcessorCount(4);
    TPage* src = RandomPage(20, 120, false);
    TPage* dst = Page8(30, 130);
    testing::internal::CaptureStderr();
    HQGrpModifyCopy(src, TRect{0, 0, 20, 120}, dst, TRect{0, 0, 30, 130}, 1.2, 1.0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("HQGrpModifyCopy NotSupportFormat\n"), std::string::npos);
    EXPECT_EQ(AllBytes(dst), std::vector<uint8_t>(static_cast<size_t>(dst->stride) * dst->height, 0));
}

class ModifyCopyBuiltinTest : public SpriteFixture {
protected:
    void SetUp() override {
        SpriteFixture::SetUp();
        RegisterModifyCopyBuiltins();
    }
    // grp_modify_copy with ten ints and three floats; the int result.
    static int CallModifyCopy(const std::vector<int32_t>& ints, float angle, float xScale, float yScale) {
        // The depth is taken before the pushes, so the later check proves that all 13 arguments
        // were removed and exactly one result was left.
        const int depth = StackDepth();
        PushFloat(yScale);
        PushFloat(xScale);
        PushFloat(angle);
        // Arguments go on the stack last to first, which is why the floats precede the ints and
        // yScale precedes angle. The first script argument ends on top.
        for (auto it = ints.rbegin(); it != ints.rend(); ++it) PushInt(*it);
        bool retry = false;
        DispatchBuiltin(ComputeBuiltinSelector("grp_modify_copy"), 13, 0, &retry);
        EXPECT_FALSE(retry);
        EXPECT_EQ(StackDepth(), depth + 1);
        const int result = TopValue()->i;
        PopValue();
        return result;
    }
};

TEST_F(ModifyCopyBuiltinTest, CopiesMarksAndReportsBadPages) {
    TPage* src = Solid(100, 50, 0x123456);
    const int32_t s = Handle(src), d = Handle(display_);
    TDirtyMap* map = FindDirtyMap(display_);

    // Two whole turns: the source lands 50 and 25 pixels into the rectangle;
    // the rectangle the script gave is marked (80 x 106 tiles).
    ClearTiles(map);
    EXPECT_EQ(CallModifyCopy({s, 0, 0, 100, 50, d, 0, 110, 200, 100}, 720.0f, 1.0f, 1.0f), 0);
    // The picture covers columns 50 to 149 and rows 110 + 25 = 135 to 184. Two opposite corners
    // must be coloured, and the pixels just left and right of them must stay black.
    EXPECT_EQ(Colour(display_, 50, 135), 0x123456);
    EXPECT_EQ(Colour(display_, 149, 184), 0x123456);
    EXPECT_EQ(Colour(display_, 49, 135), 0);
    EXPECT_EQ(Colour(display_, 150, 184), 0);
    EXPECT_EQ(Tiles(map), "00\n11\n") << "rows 110 to 209 lie in the second tile row";

    // A scale of 0.001 draws nothing.
    TPage* blank = Page24(40, 40);
    EXPECT_EQ(CallModifyCopy({s, 0, 0, 100, 50, Handle(blank), 0, 0, 40, 40}, 0.0f, 0.001f, 1.0f), 0);
    EXPECT_EQ(Pixels(blank), std::vector<uint8_t>(40 * 40 * 3, 0));
    EXPECT_TRUE(TakeBoxes().empty());

    const int32_t none = s + 4321;
    // The first call marked tiles, so they are cleared again; otherwise the last check could not
    // show that the failed calls marked nothing.
    ClearTiles(map);
    CallModifyCopy({none, 0, 0, 10, 10, d, 0, 0, 10, 10}, 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(ShowedOnly("grp_modify_copy : 転送元ページが存在しません"));
    CallModifyCopy({s, 0, 0, 10, 10, none, 0, 0, 10, 10}, 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(ShowedOnly("grp_modify_copy : 転送先ページが存在しません"));
    EXPECT_EQ(Tiles(map), "00\n00\n") << "nothing marked after a bad page";
}

}  // namespace
