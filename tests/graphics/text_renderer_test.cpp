// The text renderer: advances of half- and full-width characters at both
// drawing factors, the 4 x 4 reduction and its grey levels, the extra
// Mincho strikes, edge styles, colours, clipping, and a Japanese line drawn
// and read back.
#include "graphics/text_renderer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "graphics/blitters.h"
#include "graphics/text_edges.h"
#include "text_fixture.h"

namespace {

using TextRendererTest = TextFixture;

// The mask levels the reduction can give: 255 k / 20 for k = 0..20.
std::set<int> ReductionLevels() {
    // The reduction weighs 16 pixels: the 12 on the border of the 4 x 4 block count once and the 4
    // inner ones twice, 20 in all. A level is the background's share of those weights.
    std::set<int> levels;
    // The division truncates, so k = 7 gives 1785 / 20 = 89 and not 89.25. The expected mask bytes
    // 51 (k = 4) and 89 in the tests below come from this same rounding.
    for (int k = 0; k <= 20; ++k) levels.insert(255 * k / 20);
    return levels;
}

TEST_F(TextRendererTest, AdvancesOfHalfAndFullWidthCharacters) {
    // The width passed to the renderer is that of a half-width cell, so a full-width character at
    // width 10 takes 20. Size 21 at factor 4 asks for 4 x 10 + 2 = 42, and the full-width cell of
    // 84 then gives (84 + 3) / 4 = 21.
    struct Case {
        std::string face;
        int size, width, mode;
        std::string text;
        int expected;
        const char* what;
    } cases[] = {
        {BoxesFace(), 20, 10, 1, Sjis("■"), 20, "full width at factor 4: (80 + 3) / 4"},
        {BoxesFace(), 20, 10, 1, "H", 9, "half width at factor 4 is one narrower than ceil(40 / 4)"},
        {BoxesFace(), 20, 10, 0, "H", 10, "half width at factor 1 is the extent itself"},
        {BoxesFace(), 20, 10, 0, Sjis("■"), 20, "full width at factor 1"},
        {BoxesFace(), 20, 10, 1, Sjis("■H■"), 49, "the sum of the advances"},
        {BoxesFace(), 21, 10, 1, Sjis("■"), 21, "an odd size asks for a width 2 larger at factor 4"},
        {BoxesFace(), 21, 10, 0, Sjis("■"), 20, "and for no more at factor 1"},
        {BoxesFace(), 20, 5, 1, Sjis("■"), 10, "the width scales full-width characters too"},
        {Sjis("ＭＳ ゴシック"), 20, 10, 1, Sjis("あ"), 20, "the installed Gothic, full width"},
        {Sjis("ＭＳ ゴシック"), 20, 10, 1, "A", 9, "the installed Gothic, half width"},
        {BoxesFace(), 20, 10, 1, "", 0, "an empty text"},
    };
    for (const Case& c : cases) {
        SetAntiAliasMode(c.mode);
        // Measuring works without a target page, so the state carries none.
        const TFontState state = State(nullptr, c.face, c.size, c.width);
        // Both start at -1 because the empty text expects width 0: an output that was never
        // written would otherwise pass. The height is the state's size for the empty text too.
        int width = -1, height = -1;
        MeasureText(&state, c.text.c_str(), 1, &width, &height);
        EXPECT_EQ(width, c.expected) << c.what;
        EXPECT_EQ(height, c.size) << c.what;
    }
    // The list holds each character's advance.
    SetAntiAliasMode(1);
    const TFontState state = State(nullptr, BoxesFace(), 20, 10);
    // Both outputs may be null when just the advance list is wanted. The list describes the text
    // measured last, so it has to be read before another text is measured or drawn.
    MeasureText(&state, Sjis("■H■").c_str(), 1, nullptr, nullptr);
    ASSERT_EQ(GetCharWidthCount(), 3);
    EXPECT_EQ(GetCharWidthList()[0], 20);
    EXPECT_EQ(GetCharWidthList()[1], 9);
    EXPECT_EQ(GetCharWidthList()[2], 20);
}

TEST_F(TextRendererTest, TheReductionWeighsTheInnerPixelsTwice) {
    // A box filling the whole cell is drawn one 4x pixel right of and below
    // the cell (centred at 4a + 1, top at 1): the first column and row of
    // the mask keep 4 of 20 weights of background (51), their corner 7 (89).
    TPage* page = Page24(40, 30);
    // The state keeps its default cursor (0, 0) and default colour. The checks read the mask,
    // where 0 is full ink and 255 is background, and not the painted page.
    const TFontState state = State(page, BoxesFace(), 20, 10);
    TRect rect{};
    EXPECT_EQ(RenderText(&state, page, Sjis("■").c_str(), &rect), 20);
    const auto mask = MaskRows(20, 20);
    // MaskRows returns no rows when there is no mask page, so this has to stop the test before the
    // rows are indexed.
    ASSERT_EQ(mask.size(), 20u);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // The corner block misses its whole first column and first row, 4 + 4 - 1 = 7 border
            // pixels of weight 1, hence 255 x 7 / 20 = 89. A block on one side misses 4, hence 51.
            const int expected = (x == 0 && y == 0) ? 89 : (x == 0 || y == 0) ? 51 : 0;
            ASSERT_EQ(mask[y][x], expected) << x << "," << y;
        }
    // Half width: 9 columns from column 2a of a glyph centred at 4a + 1.
    RenderText(&state, page, "H", &rect);
    // One column more than the advance is read, so that the check after the loop can see where the
    // glyph ends. Here a = 9: the box, 40 wide and centred at 37, covers columns 17 to 56, and the
    // copy takes 18 to 53. No background enters at the left, so column 0 is full ink below the
    // first row.
    const auto half = MaskRows(10, 20);
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(half[0][x], 51) << x;
        EXPECT_EQ(half[10][x], 0) << x;
    }
    EXPECT_EQ(half[10][9], 255) << "nothing beyond the advance";
}

// The one plain strike leaves a light first column and row, as in the test before. With a = 20 a
// strike centred at 4a - 1 = 79 covers columns 39 to 118 of the 4x bitmap and so fills column 40,
// where the copy begins. Together with the strike at 4a + 1 it leaves no background in the cell.
TEST_F(TextRendererTest, MinchoFacesGetThreeMoreStrikesUnlessTheCacheIsSmart) {
    TPage* page = Page24(40, 30);
    struct Case {
        std::string env;
        int mode;
        int corner;  // mask byte at (0, 0)
        int edge;    // mask byte at (0, 5)
        const char* what;
    } cases[] = {
        {"", 1, 0, 0, "the strikes at (4a - 1, 1), (4a + 1, -1), (4a - 1, -1) fill the first column and row"},
        {"FONTCACHESMART 1\n", 1, 89, 51, "with FONTCACHESMART the glyph is drawn once"},
        {"", 0, 0, 0, "at factor 1 the second strike lies inside the copied columns"},
    };
    for (const Case& c : cases) {
        // This must come before the drawing: it drops the values the config getters hold and
        // parses the new text, so a setting from the case before does not carry over.
        UseEnv(c.env);
        SetAntiAliasMode(c.mode);
        TFontState state = State(page, MinchoFace(), 20, 10);
        // State derives this flag from the face name. Without it the extra strikes would not be
        // asked for and the case would test nothing.
        ASSERT_EQ(state.mincho, 1);
        TRect rect{};
        RenderText(&state, page, Sjis("■").c_str(), &rect);
        const auto mask = MaskRows(20, 20);
        EXPECT_EQ(mask[0][0], c.corner) << c.what;
        EXPECT_EQ(mask[5][0], c.edge) << c.what;
        // An inner pixel is full ink after one strike, and further strikes must leave it so.
        EXPECT_EQ(mask[5][5], 0) << c.what;
    }
}

TEST_F(TextRendererTest, FactorOneCopiesTheGlyphWithoutReduction) {
    SetAntiAliasMode(0);
    TPage* page = Page24(40, 30);
    const TFontState state = State(page, BoxesFace(), 20, 10);
    TRect rect{};
    // At factor 1 the half-width advance is the full 10, so the sum is 20 + 10 = 30, where factor
    // 4 would give 29.
    EXPECT_EQ(RenderText(&state, page, Sjis("■H").c_str(), &rect), 30);
    // Column 30 is read as well: it must still be background, which shows that the glyphs stop at
    // the summed advance.
    const auto mask = MaskRows(31, 20);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) ASSERT_EQ(mask[y][x], 0) << x << "," << y;
        EXPECT_EQ(mask[y][30], 255);
    }
}

// The boxes font gives few partly covered blocks, so this test draws real strokes with the
// installed Gothic. It checks the set of mask values and not their places, so it does not depend
// on the exact outlines.
TEST_F(TextRendererTest, JapaneseTextHasTheReductionsGreyLevels) {
    TPage* page = Page24(400, 40);
    const TFontState state = State(page, Sjis("ＭＳ ゴシック"), 20, 10);
    TRect rect{};
    const int w = RenderText(&state, page, Sjis("漢字とかなの混じった文。").c_str(), &rect);
    // A zero width would leave the set of seen values empty, and the loop over the levels would
    // then pass without checking anything.
    ASSERT_GT(w, 0);
    std::set<int> seen;
    for (const auto& row : MaskRows(w, 20)) seen.insert(row.begin(), row.end());
    const std::set<int> levels = ReductionLevels();
    for (int level : seen) EXPECT_TRUE(levels.count(level)) << level << " is no level of the reduction";
    EXPECT_TRUE(seen.count(0));
    EXPECT_TRUE(seen.count(255));
    // Ink and background alone would give 2 values, so at least 6 intermediate ones of the 19
    // possible must turn up.
    EXPECT_GE(seen.size(), 8u) << "edges of strokes give intermediate levels";
}

TEST_F(TextRendererTest, AJapaneseLineInksOnlyInsideItsMeasuredBox) {
    TPage* page = Page24(420, 100);
    // The page is made white and the text black, so a pixel that is not exactly white counts as
    // ink, however light its grey.
    FillPageRect(page, TRect{0, 0, 420, 100}, 0xFFFFFF);
    TFontState state = State(page, Sjis("ＭＳ ゴシック"), 20, 10, 30, 40);
    state.colour = 0;
    const std::string line = Sjis("吾輩は猫である。名前はまだ無い。ABC");
    int w = 0, h = 0;
    MeasureText(&state, line.c_str(), 0, &w, &h);
    // Sixteen full-width characters, the two full stops among them, give 320, and the three Latin
    // letters give 27. The line is 347 wide and ends at column 377 of the 420, so clipping cannot
    // hide ink that strays to the right.
    EXPECT_EQ(w, 16 * 20 + 3 * 9);
    EXPECT_EQ(h, 20);
    TRect rect{};
    // Measuring and drawing must agree on the width, since callers place text by the measured box.
    // The rectangle starts at the state's cursor.
    EXPECT_EQ(RenderText(&state, page, line.c_str(), &rect), w);
    EXPECT_EQ(rect.x, 30);
    EXPECT_EQ(rect.y, 40);
    EXPECT_EQ(rect.w, w);
    EXPECT_EQ(rect.h, 20);
    int inside = 0, outside = 0;
    for (int y = 0; y < page->height; ++y)
        for (int x = 0; x < page->width; ++x) {
            if (Colour(page, x, y) == 0xFFFFFF) continue;
            const bool in = x >= 30 && x < 30 + w && y >= 40 && y < 40 + h;
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 16 * 20) << "every character inks";
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(state.cursorX, 30) << "drawing leaves the cursor";
}

// PlanTextEdges works out offsets and colours without drawing. At size 36 the expected offsets are
// U = 2 and V = 4, at size 17 both are 1. The order of the paints is part of the result, because a
// later paint covers an earlier one.
TEST_F(TextRendererTest, EdgeStylesPaintBeforeTheTextAndGrowTheRectangle) {
    const int c = 0x123456;
    // The three settings are bold, shadow and outline in this order, as the cases of styles 4 and
    // 5 show. Styles 0 to 3 are planned here with the usual values.
    const TEdgeSettings usual{0, 1, 1};
    // Eight copies around the text: the four corners, then right, left, up and down. The offset b
    // replaces u to the right and in the last, downward paint, so b = 3 and u = 2 give (3, 2)
    // among the corners and (0, 3) at the end.
    auto outline = [](int b, int u, int colour) {
        return std::vector<TEdgePaint>{{b, u, colour},  {-u, u, colour}, {b, -u, colour}, {-u, -u, colour},
                                       {b, 0, colour},  {-u, 0, colour}, {0, -u, colour}, {0, b, colour}};
    };
    // Appends b behind a, so the argument order is the paint order. Style 2 puts its outline
    // first, style 3 its shadow.
    auto join = [](std::vector<TEdgePaint> a, const std::vector<TEdgePaint>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        // The top byte selects the style and the low 24 bits are the edge colour. The lighter
        // shadows set bits in each channel: 0x123456 | 0x808080 is 0x92B4D6, and with 0x505050 it
        // is 0x527456.
        int32_t edge;
        int size;
        TEdgeSettings settings;
        std::vector<TEdgePaint> paints;
        int growWidth, growHeight;
        const char* what;
    } cases[] = {
        {0x00000000 | c, 36, usual, {{4, 2, c}}, 5, 2, "style 0: one shadow at (V, U)"},
        {0x00000000 | c, 17, usual, {{1, 1, c}}, 2, 1, "size 17: U = V = 1"},
        {0x01000000 | c, 36, usual, outline(2, 2, c), 5, 2, "style 1: the outline"},
        {0x02000000 | c, 36, usual, join(outline(2, 2, c), {{4, 4, c}, {4, 2, c}}), 9, 4, "style 2: outline, shadow"},
        {0x03000000 | c, 36, usual, join({{4, 4, c | 0x808080}, {4, 2, c | 0x808080}}, outline(2, 2, c)), 9, 4,
         "style 3: light shadow first"},
        {0x04000000 | c, 36, usual, join({{4, 4, c | 0x505050}, {4, 4, c | 0x505050}}, outline(2, 2, c)), 9, 4,
         "style 4 with shadow and outline"},
        {0x04000000 | c, 36, {1, 1, 1},
         join(join({{5, 4, c | 0x505050}, {5, 4, c | 0x505050}}, outline(3, 2, c)), {{1, 0, 0xABCDEF}}), 9, 4,
         "style 4 bold: B = U + 1, and the text once more at (1, 0)"},
        {0x04000000 | c, 36, {0, 0, 0}, {}, 9, 4, "style 4 with every setting off still grows"},
        {0x05000000 | c, 36, {0, 1, 0}, {{5, 4, c | 0x505050}, {5, 4, c | 0x505050}}, 9, 4,
         "style 5: the shadow one further right"},
        {0x06000000 | c, 36, {0, 1, 0}, {{4, 4, c}, {4, 4, c}}, 9, 4, "style 6: the edge colour as it is"},
        {0x07000000 | c, 36, {0, 1, 0}, {{4, 4, c}, {4, 4, c}}, 9, 4, "style 7 as 6"},
        {-1, 36, usual, {}, 0, 0, "edge word -1: no edge"},
        {0x08000000 | c, 36, usual, {}, 0, 0, "style 8: no edge"},
    };
    for (const Case& k : cases) {
        // The text colour differs from the edge colour, so the paint that repeats the text for
        // bold can be told from the edge paints.
        const TEdgePlan plan = PlanTextEdges(k.edge, k.size, 0xABCDEF, k.settings);
        // The counts have to match before the loop, which indexes the expected list by the plan's
        // count.
        ASSERT_EQ(plan.count, static_cast<int>(k.paints.size())) << k.what;
        for (int i = 0; i < plan.count; ++i) {
            EXPECT_EQ(plan.paints[i].dx, k.paints[i].dx) << k.what << " paint " << i;
            EXPECT_EQ(plan.paints[i].dy, k.paints[i].dy) << k.what << " paint " << i;
            EXPECT_EQ(plan.paints[i].colour, k.paints[i].colour) << k.what << " paint " << i;
        }
        // The growth follows from the style and the size, not from the paints: style 4 with all
        // settings off paints nothing and still grows by 9 and 4. Style 0 grows by V + 1 and U,
        // which is 5 and 2 at size 36.
        EXPECT_EQ(plan.growWidth, k.growWidth) << k.what;
        EXPECT_EQ(plan.growHeight, k.growHeight) << k.what;
    }
}

// The text covers columns and rows 10 to 29. Its shadow, moved by (2, 1), covers columns 12 to 31
// and rows 11 to 30, so (31, 20) lies in the shadow's last column and (20, 30) in its last row.
TEST_F(TextRendererTest, TextAndShadowColoursLandWhereTheStyleSays) {
    // White box text at (10, 10), size 20 (U = 1, V = 2), on grey.
    struct Case {
        // Colours are packed with red in the low byte, as Colour reads them, so edge 0x000000FF
        // gives a red shadow.
        int32_t edge;
        int32_t colour;
        int textPixel;    // at (20, 20), inside the text
        int shadowRight;  // at (31, 20): shadow only
        int shadowBelow;  // at (20, 30): shadow only
        int beyond;       // at (32, 20)
        int rectW, rectH;
        const char* what;
    } cases[] = {
        {0x00000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x000000, 0x808080, 23, 21, "style 0, edge 0: a black shadow"},
        {0x000000FF, 0x7F00FF00, 0x00FF00, 0x0000FF, 0x0000FF, 0x808080, 23, 21,
         "colour bits 24-31 are not painted"},
        {-1, 0x112233, 0x112233, 0x808080, 0x808080, 0x808080, 20, 20, "edge word -1: the text alone"},
    };
    for (const Case& k : cases) {
        TPage* page = Page24(60, 50);
        FillPageRect(page, TRect{0, 0, 60, 50}, 0x808080);
        TFontState state = State(page, BoxesFace(), 20, 10, 10, 10);
        state.edge = k.edge;
        state.colour = k.colour;
        TRect rect{};
        RenderText(&state, page, Sjis("■").c_str(), &rect);
        // The shadow covers this pixel too, so finding the text colour here shows that the text is
        // painted after it.
        EXPECT_EQ(Colour(page, 20, 20), k.textPixel) << k.what;
        EXPECT_EQ(Colour(page, 31, 20), k.shadowRight) << k.what;
        EXPECT_EQ(Colour(page, 20, 30), k.shadowBelow) << k.what;
        // The reported width is 20 + V + 1 = 23, so column 32 is still inside the rectangle
        // although the shadow ends at 31. The page colour must survive there.
        EXPECT_EQ(Colour(page, 32, 20), k.beyond) << k.what;
        EXPECT_EQ(rect.x, 10);
        EXPECT_EQ(rect.y, 10);
        EXPECT_EQ(rect.w, k.rectW) << k.what;
        EXPECT_EQ(rect.h, k.rectH) << k.what;
    }
}

TEST_F(TextRendererTest, TextIsClippedAtPageEdgesAndTheMaskWidth) {
    struct Case {
        int x, y;
        const char* what;
    } cases[] = {
        {-7, -5, "above and left of the page"},
        {20, 15, "past the right and bottom edges"},
        {-100, 200, "wholly outside"},
    };
    for (const Case& c : cases) {
        TPage* page = RandomPage(30, 25, false);
        // The page is filled with random bytes and copied before the draw, so a stray write shows
        // up whatever colour it paints.
        const std::vector<uint8_t> before = Pixels(page);
        TFontState state = State(page, BoxesFace(), 20, 10, c.x, c.y);
        TRect rect{};
        // The return value is the sum of the advances and takes no account of clipping: the text
        // wholly outside the page gives 60 as well.
        EXPECT_EQ(RenderText(&state, page, Sjis("■■■").c_str(), &rect), 60) << c.what;
        EXPECT_EQ(rect.w, 60) << "the reported rectangle is not clipped";
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 30; ++x) {
                // The uncut text box in page coordinates. For the first case it spans columns -7
                // to 52 and rows -5 to 14, of which the page shows columns 0 to 29 and rows 0 to
                // 14.
                const bool covered = x >= c.x && x < c.x + 60 && y >= c.y && y < c.y + 20;
                const uint8_t* p = At(page, x, y);
                // The copy holds rows of 30 pixels at 3 bytes each without padding, so the offset
                // is computed here, while the page itself is read through At.
                const uint8_t* q = before.data() + (y * 30 + x) * 3;
                // Uncovered pixels must match the copy byte for byte. In covered ones the first
                // column and row of each box are blended with the random page, so no fixed colour
                // can be expected there and they are left out.
                if (!covered) {
                    ASSERT_TRUE(p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) << c.what << " " << x << "," << y;
                } else if ((x - c.x) % 20 != 0 && y > c.y) {
                    // Inside a box, away from its light first column and row.
                    ASSERT_EQ(Colour(page, x, y), 0xFFFFFF) << c.what << " " << x << "," << y;
                }
            }
    }
    // A line wider than CLIENT_WIDTH (640) is cut at the mask's edge.
    TPage* wide = Page24(900, 24);
    const TFontState state = State(wide, BoxesFace(), 20, 10);
    std::string line;
    for (int k = 0; k < 40; ++k) line += Sjis("■");
    TRect rect{};
    // Forty boxes of 20 make 800, reported in full although the mask holds 640 columns. The two
    // pixels checked next lie on either side of that limit.
    EXPECT_EQ(RenderText(&state, wide, line.c_str(), &rect), 800);
    EXPECT_EQ(Colour(wide, 639, 10), 0xFFFFFF);
    EXPECT_EQ(Colour(wide, 640, 10), 0);
    // An 8-bit target takes no paint.
    TPage* eight = Page8(40, 30);
    // The copy is compared as a whole: on the 8-bit page the call still returns the advance of 20
    // but must not change a byte.
    const std::vector<uint8_t> before = Pixels(eight);
    EXPECT_EQ(RenderText(&state, eight, Sjis("■").c_str(), &rect), 20);
    EXPECT_EQ(Pixels(eight), before);
}

TEST_F(TextRendererTest, AGlyphWiderThanTheBitmapIsCutThere) {
    // "…" of the boxes font is 1.5 cells: a = 30 at size 20, so its blocks
    // reach column 2a + 4 x 29 + 3 = 179 of a bitmap 4 x 40 = 160 wide. The
    // columns past the bitmap read as background.
    TPage* page = Page24(60, 30);
    const TFontState state = State(page, BoxesFace(), 20, 10);
    TRect rect{};
    // The advance is (120 + 3) / 4 = 30 and is not shortened by the bitmap. The last five mask
    // columns, 25 to 29, belong to the character but hold no ink.
    EXPECT_EQ(RenderText(&state, page, Sjis("…").c_str(), &rect), 30);
    const auto mask = MaskRows(30, 20);
    EXPECT_EQ(mask[10][0], 51);
    EXPECT_EQ(mask[10][24], 0) << "block at columns 156..159, inside";
    EXPECT_EQ(mask[10][25], 255) << "block at columns 160..163, past the bitmap";
    EXPECT_EQ(mask[10][29], 255);
}

TEST_F(TextRendererTest, AForcedLineWidthIsReportedOnce) {
    TPage* page = Page24(200, 30);
    const TFontState state = State(page, BoxesFace(), 20, 10, 5, 0);
    // The forced width replaces the measured one and is reported one larger: 100 gives 101 where
    // the box alone would give 20.
    SetForcedLineWidth(100);
    TRect rect{};
    EXPECT_EQ(RenderText(&state, page, Sjis("■").c_str(), &rect), 101);
    EXPECT_EQ(rect.w, 101);
    // Drawing consumes the forced width. It has to be set again before each line that needs it,
    // and the second draw therefore reports 20.
    EXPECT_EQ(GetForcedLineWidth(), 0);
    EXPECT_EQ(RenderText(&state, page, Sjis("■").c_str(), &rect), 20);
    EXPECT_EQ(rect.w, 20);
}

TEST_F(TextRendererTest, AMissingFaceIsDrawnWithTheGothicAndLoggedOnce) {
    TPage* page = Page24(100, 30);
    const TFontState gothic = State(page, Sjis("ＭＳ ゴシック"), 20, 10);
    TRect rect{};
    RenderText(&gothic, page, Sjis("あ").c_str(), &rect);
    // The mask holds just the last text, so the rows of the Gothic must be copied before the
    // missing face is drawn.
    const auto expected = MaskRows(20, 20);
    const TFontState missing = State(page, "No Such Face For Text", 20, 10);
    RenderText(&missing, page, Sjis("あ").c_str(), &rect);
    EXPECT_EQ(MaskRows(20, 20), expected);
    // Drawing the Gothic in between means that the next draw changes to the missing face again,
    // which must not log a second line.
    RenderText(&gothic, page, Sjis("あ").c_str(), &rect);
    RenderText(&missing, page, Sjis("あ").c_str(), &rect);
    const std::string log = DebugLogText();
    // The line names the font that was really used, so the test needs IPAGothic to be the font
    // this lookup ends at.
    const std::string line = "font face [No Such Face For Text] not found; drawn with IPAGothic";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // Searching from the front and from the back finds the same place exactly when the line occurs
    // once.
    EXPECT_EQ(log.find(line), log.rfind(line)) << "one line per face";
}

// Mode 0 gives factor 1 and the other modes give 4, except that mode 2 drops to 1 while text is
// skipped. A mode outside 0 to 2, here 7, behaves as mode 1.
TEST_F(TextRendererTest, TheDrawingFactorFollowsTheModeAndSkipping) {
    struct Case {
        int mode;
        bool skipping;
        int factor;
    } cases[] = {
        {0, false, 1}, {0, true, 1}, {1, false, 4}, {1, true, 4}, {2, false, 4}, {2, true, 1}, {7, true, 4},
    };
    for (const Case& c : cases) {
        SetAntiAliasMode(c.mode);
        SetSkipMode(c.skipping ? kSkipModeForce : kSkipModeOff);
        // The factor depends on what IsSkipping reports, so the case counts only if the skip mode
        // really took effect.
        ASSERT_EQ(IsSkipping(), c.skipping);
        EXPECT_EQ(GetDrawingFactor(), c.factor) << c.mode << " " << c.skipping;
    }
}

TEST_F(TextRendererTest, LongTextsAndFaceNamesAreBounded) {
    // The advance list holds 1024 characters; the rest are not measured.
    const TFontState state = State(nullptr, BoxesFace(), 20, 10);
    int width = 0;
    MeasureText(&state, std::string(1100, 'H').c_str(), 1, &width, nullptr);
    EXPECT_EQ(GetCharWidthCount(), kCharWidthListMax);
    // Each H advances 9, so the 1024 characters kept give 9216 instead of the 9900 of all 1100.
    // RenderText stops at the same limit.
    EXPECT_EQ(width, 9 * kCharWidthListMax);
    TPage* page = Page24(100, 30);
    TRect rect{};
    EXPECT_EQ(RenderText(&state, page, std::string(1100, 'H').c_str(), &rect), 9 * kCharWidthListMax);

    // Sizes no font is drawn at make neither a font nor a mask page.
    for (int size : {0, -20, 1 << 20}) {
        const TFontState odd = State(page, BoxesFace(), size, 10);
        // A refused size gives the advance 0 and no mask page, so code that reads the mask after a
        // draw must allow for null, as MaskRows does.
        EXPECT_EQ(RenderText(&odd, page, Sjis("■").c_str(), &rect), 0) << size;
        EXPECT_EQ(GetGlyphMaskPage(), nullptr) << size;
    }

    // A face of 40 double-byte characters is cut at a character boundary.
    TFontState named = MakeDefaultFontState();
    std::string longFace;
    for (int k = 0; k < 40; ++k) longFace += Sjis("あ");
    // The 40 characters take 80 bytes. The state keeps 30 of them, 15 whole characters, and takes
    // the Mincho flag from what is kept, so the ending added here is lost to it.
    SetFontStateFace(&named, (longFace + Sjis("明朝")).c_str());
    EXPECT_EQ(std::string(named.face), longFace.substr(0, 30));
    EXPECT_EQ(named.mincho, 0) << "the cut name no longer holds 明朝";

    // 明朝 is found only at character starts: here its bytes begin inside
    // the double-byte character 0x82 0x96.
    EXPECT_EQ(IsMinchoFace("\x82\x96\xBE\x92\xA9"), 0);
    // The counterpart of the check above: the same four bytes count when the first of them starts
    // a character, here after the space.
    EXPECT_EQ(IsMinchoFace(Sjis("ＭＳ 明朝").c_str()), 1);
    EXPECT_EQ(IsMinchoFace(Sjis("ＭＳ ゴシック").c_str()), 0);
}

}  // namespace
