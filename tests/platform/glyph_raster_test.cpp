// Glyph rasterising: GDI-like cell metrics, advances under the horizontal
// scale, two-level bitmaps placed from the top of the cell, and characters
// of engine text converted to Unicode.
#include "platform/glyph_raster.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/font_faces.h"
#include "platform/text_codec.h"
#include "support/scratch.h"
#include "test_font_file.h"

namespace {

class GlyphRasterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string folder = MakeScratchFolder("raster");
        BoxesFile = folder + "/boxes.ttf";
        ASSERT_TRUE(WriteWholeFile(BoxesFile, BuildTestFont(BoxesFontLayout("Lumeto Raster Boxes"))));
    }
    static platform::TFontFace Boxes() {
        platform::TFontFace face;
        face.file = BoxesFile;
        return face;
    }
    static inline std::string BoxesFile;
};

TEST_F(GlyphRasterTest, TheCellHeightSetsTheEmThroughAscentAndDescent) {
    platform::TGlyphFont* font = platform::OpenGlyphFont(Boxes(), 80, 40);
    ASSERT_NE(font, nullptr);
    const platform::TGlyphFontMetrics metrics = platform::GetGlyphFontMetrics(font);
    EXPECT_EQ(metrics.ascent, 64);
    EXPECT_EQ(metrics.descent, 16);
    platform::CloseGlyphFont(font);

    // IPA Gothic's cell (Windows ascent 1802 + descent 401 of 2048 units)
    // is taller than its em: the cell asked for holds ascent and descent.
    platform::TGlyphFont* gothic =
        platform::OpenGlyphFont(platform::FindFontFace("ＭＳ ゴシック", platform::kPitchDefault), 80, 40);
    ASSERT_NE(gothic, nullptr);
    EXPECT_EQ(platform::GetGlyphFontMetrics(gothic).ascent, 65);
    EXPECT_EQ(platform::GetGlyphFontMetrics(gothic).descent, 15);
    platform::CloseGlyphFont(gothic);
}

TEST_F(GlyphRasterTest, AdvancesFollowTheHalfWidthWidth) {
    struct Case {
        int height;
        int halfWidth;
        uint32_t codePoint;
        int advance;
        const char* what;
    } cases[] = {
        {80, 40, 0x25A0, 80, "a full-width character is twice the half width"},
        {80, 40, 'H', 40, "a half-width character is the half width"},
        {80, 20, 0x25A0, 40, "a narrower width scales horizontally only"},
        {80, 0, 0x25A0, 80, "width 0 keeps the face's proportions"},
        {20, 10, 'H', 10, "at the drawing size of factor 1"},
        {80, 40, 0x4E00, 40, "a character the face lacks takes the missing glyph's advance"},
    };
    for (const Case& c : cases) {
        platform::TGlyphFont* font = platform::OpenGlyphFont(Boxes(), c.height, c.halfWidth);
        ASSERT_NE(font, nullptr) << c.what;
        EXPECT_EQ(platform::GetGlyphAdvance(font, c.codePoint), c.advance) << c.what;
        platform::CloseGlyphFont(font);
    }
    // The installed Gothic: full-width kana and half-width letters.
    platform::TGlyphFont* gothic =
        platform::OpenGlyphFont(platform::FindFontFace("ＭＳ ゴシック", platform::kPitchDefault), 80, 40);
    ASSERT_NE(gothic, nullptr);
    EXPECT_EQ(platform::GetGlyphAdvance(gothic, 0x3042), 80);
    EXPECT_EQ(platform::GetGlyphAdvance(gothic, 'A'), 40);
    platform::CloseGlyphFont(gothic);
}

TEST_F(GlyphRasterTest, GlyphsAreTwoLevelBitmapsFromTheCellTop) {
    platform::TGlyphFont* font = platform::OpenGlyphFont(Boxes(), 80, 40);
    ASSERT_NE(font, nullptr);
    struct Case {
        uint32_t codePoint;
        int left, top, width, height;
    } cases[] = {
        {0x25A0, 0, 0, 80, 80},   // the whole cell
        {'H', 0, 0, 40, 80},      // the left half
        {0x3042, 20, 24, 40, 40}, // (250, 0) - (750, 500): baseline at row 64
    };
    for (const Case& c : cases) {
        platform::TGlyphBitmap glyph{};
        ASSERT_TRUE(platform::RasterGlyph(font, c.codePoint, &glyph));
        EXPECT_EQ(glyph.left, c.left) << c.codePoint;
        EXPECT_EQ(glyph.top, c.top) << c.codePoint;
        EXPECT_EQ(glyph.width, c.width) << c.codePoint;
        EXPECT_EQ(glyph.height, c.height) << c.codePoint;
        for (int y = 0; y < glyph.height; ++y)
            for (int x = 0; x < glyph.width; ++x)
                ASSERT_EQ(glyph.coverage[y * glyph.pitch + x], 255) << c.codePoint << " at " << x << "," << y;
    }
    platform::CloseGlyphFont(font);

    // A real kanji at the 4x drawing size: only the two levels, both used.
    platform::TGlyphFont* gothic =
        platform::OpenGlyphFont(platform::FindFontFace("ＭＳ ゴシック", platform::kPitchDefault), 80, 40);
    ASSERT_NE(gothic, nullptr);
    platform::TGlyphBitmap glyph{};
    ASSERT_TRUE(platform::RasterGlyph(gothic, 0x6F22, &glyph));  // 漢
    std::set<int> levels;
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x) levels.insert(glyph.coverage[y * glyph.pitch + x]);
    EXPECT_EQ(levels, (std::set<int>{0, 255}));
    EXPECT_GE(glyph.top, 0);
    EXPECT_LE(glyph.top + glyph.height, 80);
    platform::CloseGlyphFont(gothic);
}

TEST_F(GlyphRasterTest, FontsThatCannotBeMadeAreRefused) {
    EXPECT_EQ(platform::OpenGlyphFont(Boxes(), 0, 10), nullptr);
    EXPECT_EQ(platform::OpenGlyphFont(Boxes(), -5, 10), nullptr);
    EXPECT_EQ(platform::OpenGlyphFont(Boxes(), platform::kMaxGlyphFontSize + 1, 10), nullptr);
    EXPECT_EQ(platform::OpenGlyphFont(Boxes(), 20, -1), nullptr);
    platform::TFontFace missing;
    missing.file = BoxesFile + ".missing";
    EXPECT_EQ(platform::OpenGlyphFont(missing, 20, 10), nullptr);
    EXPECT_EQ(platform::OpenGlyphFont(platform::TFontFace{}, 20, 10), nullptr);
    // No font: no advance, no bitmap.
    platform::TGlyphBitmap glyph{};
    EXPECT_FALSE(platform::RasterGlyph(nullptr, 'A', &glyph));
    EXPECT_EQ(platform::GetGlyphAdvance(nullptr, 'A'), 0);
}

TEST(CharCodePointTest, EngineCharactersConvertToUnicode) {
    struct Case {
        int codePage;
        std::string bytes;
        uint32_t point;
    } cases[] = {
        {932, "A", 'A'},
        {932, "\x82\xA0", 0x3042},   // あ
        {932, "\x8A\xBF", 0x6F22},   // 漢
        {932, "\xB1", 0xFF71},       // half-width ｱ
        {932, "\x81", '?'},          // a lead byte without its trail byte
        {949, "\xB0\xA1", 0xAC00},   // 가
        {949, "\xB0", '?'},          // in 949 a lead byte alone does not convert,
        {932, "\xB0", 0xFF70},       // that lead byte alone is ｰ in 932: the table follows the code page
    };
    for (const Case& c : cases) {
        platform::SetActiveCodePage(c.codePage);
        EXPECT_EQ(platform::CharCodePoint(c.bytes), c.point) << c.codePage << " " << c.bytes;
    }
    platform::SetActiveCodePage(932);
}

}  // namespace
