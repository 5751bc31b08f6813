// The glyph cache with the text renderer: text drawn through the cache is
// the text drawn without it, pixel for pixel, whether the glyphs were stored
// by drawing, read back from a file or built at start-up; when a cache
// serves a font; storing glyphs and growing the data; and the start-up
// builder's keys, list and files.
#include "graphics/glyph_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "engine/skip_modes.h"
#include "graphics/glyph_cache_builder.h"
#include "platform/code_page_text.h"
#include "glyph_cache_fixture.h"

namespace {

using GlyphCacheTest = GlyphCacheFixture;

// Each case draws the same text four times and compares the bytes with a reference drawn while no
// cache is open: into an empty cache, from the glyphs held in memory, after a write and a
// reopening from the file. The order matters, because each stage depends on what the stage before
// left in the cache or on disk.
TEST_F(GlyphCacheTest, TextDrawnThroughTheCacheEqualsTextDrawnWithoutIt) {
    struct Case {
        std::string face;
        int size, width;
        int edge;
        const char* what;
    } cases[] = {
        {Sjis("ＭＳ ゴシック"), 20, 10, kNoEdge, "the installed Gothic"},
        {Sjis("ＭＳ ゴシック"), 21, 10, 0x01FF0000, "an odd size (a wider font) with an outline"},
        {Sjis("ＭＳ 明朝"), 17, 8, 0x00000080, "a Mincho face, drawn with its extra strikes, and a shadow"},
        {MinchoFace(), 20, 10, kNoEdge, "the Mincho boxes font"},
    };
    const std::string text = Sjis("漢字とカナ、ABc。■");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before this one ends with its cache open, so it has to be closed or the
        // reference drawing would not be independent of the cache.
        CloseGlyphCache();
        TFontState state = State(nullptr, c.face, c.size, c.width, 3, 2);
        state.edge = c.edge;
        int plainWidth = 0;
        const std::vector<uint8_t> plain = Draw(state, text, 320, 40, &plainWidth);

        OpenGlyphCache(c.face.c_str(), c.size, c.width);
        // The flag lives in the state and is worked out against the cache open at this moment, so
        // it has to be computed after the opening and before the first cached drawing.
        state.cacheMatch = MatchGlyphCache(&state);
        ASSERT_EQ(state.cacheMatch, 1);
        int width = 0;
        EXPECT_EQ(Draw(state, text, 320, 40, &width), plain) << "drawn and stored";
        EXPECT_EQ(width, plainWidth);
        EXPECT_TRUE(IsGlyphCacheDirty());
        EXPECT_EQ(GlyphCacheHolds(GlyphCodeOf(Sjis("漢"))), 1);
        EXPECT_EQ(GlyphCacheHolds('A'), 1);
        // Closing without a write throws the stored glyphs away. The advance of 'A' is then
        // measured with no cache open, so the number compared further down comes from the font and
        // not from a stored glyph.
        CloseGlyphCache();
        int measured = 0;
        MeasureText(&state, "A", 0, &measured, nullptr);
        OpenGlyphCache(c.face.c_str(), c.size, c.width);
        EXPECT_EQ(GetCachedAdvance('A'), 0) << "the cache was not written";
        // After the reopening the cache is empty again, so this drawing fills it and the next one
        // copies from it. Checking the second drawing alone would not tell whether the glyphs had
        // been stored or merely drawn again.
        Draw(state, text, 320, 40);
        EXPECT_EQ(GetCachedAdvance('A'), measured) << "a single-byte advance as measured";
        EXPECT_EQ(Draw(state, text, 320, 40, &width), plain) << "copied from the cache";
        EXPECT_EQ(width, plainWidth);

        // Written, read back and drawn from the file's glyphs.
        WriteGlyphCache();
        EXPECT_FALSE(IsGlyphCacheOpen());
        // Files are named by the cell, which is four times the font: size 20 and width 10 give 40
        // x 80, and the odd size 21 gives 40 x 84.
        ASSERT_TRUE(std::filesystem::exists(UserCachePath(c.face, 4 * c.width, 4 * c.size)));
        OpenGlyphCache(c.face.c_str(), c.size, c.width);
        ASSERT_EQ(GlyphCacheHolds(GlyphCodeOf(Sjis("漢"))), 1) << "read from the file";
        EXPECT_EQ(Draw(state, text, 320, 40, &width), plain) << "from the file";
        EXPECT_EQ(width, plainWidth);
        // A matching picture alone could hide a glyph missing from the file, since the renderer
        // would draw and store it. The clean flag rules that out.
        EXPECT_FALSE(IsGlyphCacheDirty()) << "nothing new was stored";
    }
}

// A glyph in the cache is what the renderer draws: the mask rows come from
// the cache's data, not from the font.
TEST_F(GlyphCacheTest, ACachedGlyphIsCopiedFromTheCache) {
    // The test plants a file whose glyph the font could not produce: 7 columns and 80 / 4 = 20
    // rows, each byte holding its row number. If those values turn up in the mask, the renderer
    // took them from the cache.
    const std::string face = BoxesFace();
    TGlyphCache* block = new TGlyphCache{};
    OneGlyphCache(block, face, 40, 80, GlyphCodeOf(Sjis("■")), 7);
    ASSERT_TRUE(WriteGlyphCacheFile(*block));
    // The glyph data and the block are released separately: this call frees the data the block
    // points to, and the delete then frees the block itself.
    FreeGlyphCacheData(block);
    delete block;

    OpenGlyphCache(face.c_str(), 20, 10);
    TFontState state = State(nullptr, face, 20, 10);
    state.cacheMatch = MatchGlyphCache(&state);
    int width = 0;
    MeasureText(&state, Sjis("■H").c_str(), 1, &width, nullptr);
    // The 7 is the advance planted in the file. The file has no H, so its 9 comes from measuring
    // the font, which shows that cached and uncached characters mix within one text.
    EXPECT_EQ(width, 7 + 9) << "the cached advance, then the measured one";
    TPage* page = Page24(40, 20);
    RenderText(&state, page, Sjis("■").c_str(), nullptr);
    const auto mask = MaskRows(8, 20);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 7; ++x) ASSERT_EQ(mask[y][x], y) << x << "," << y;
        // Column 7 is the first one past the planted advance. The glyph's bytes run from 0 to 19,
        // so 255 here shows that the copy stopped at the advance.
        EXPECT_EQ(mask[y][7], 255);
    }
}

// A cache opened for size 20 and width 10 holds cells of 40 x 80. The table changes one condition
// at a time; the row with size 80 and width 40 at factor 1 has the same cell numbers, yet must not
// match, so comparing cell sizes is not enough.
TEST_F(GlyphCacheTest, ACacheServesOnlyItsFaceAndSizeAtFactorFour) {
    const std::string face = Sjis("ＭＳ ゴシック");
    OpenGlyphCache(face.c_str(), 20, 10);
    struct Case {
        std::string face;
        int size, width, mode;
        bool skipping;
        int match;
        const char* what;
    } cases[] = {
        {face, 20, 10, 1, false, 1, "the face at size 20, width 10, factor 4"},
        {face, 20, 10, 0, false, 0, "factor 1 (mode 0)"},
        {face, 20, 10, 2, true, 0, "mode 2 while skipping draws at factor 1"},
        {face, 20, 10, 2, false, 1, "mode 2 outside skipping draws at factor 4"},
        {face, 80, 40, 0, false, 0, "at factor 1 a font of the cell size is no match either"},
        {face, 20, 11, 1, false, 0, "another width"},
        {face, 22, 10, 1, false, 0, "another size"},
        {BoxesFace(), 20, 10, 1, false, 0, "another face"},
    };
    for (const Case& c : cases) {
        // The factor comes from the anti-alias mode and the skip state, which are global and not
        // part of the font state, so both are set afresh before each match.
        SetAntiAliasMode(c.mode);
        SetSkipMode(c.skipping ? kSkipModeForce : kSkipModeOff);
        // Without this check a skip mode that failed to take effect would turn the two mode 2 rows
        // into the same test.
        ASSERT_EQ(IsSkipping() != 0, c.skipping) << c.what;
        const TFontState state = State(nullptr, c.face, c.size, c.width);
        EXPECT_EQ(MatchGlyphCache(&state), c.match) << c.what;
    }
    // fontout_font sets the flag; set_font_cache leaves it as it was.
    SetAntiAliasMode(1);
    SetSkipMode(kSkipModeOff);
    CallText("fontout_font", {face, 20, 10});
    EXPECT_EQ(GetThreadFontState(CurrentThread)->cacheMatch, 1);
    // This opens a cache for another face while the thread's font stays the same, so the flag of 1
    // is now out of date. The renderer has to cope with that, which the next test covers.
    CallText("set_font_cache", {BoxesFace(), 20, 10});
    EXPECT_EQ(GetThreadFontState(CurrentThread)->cacheMatch, 1) << "not recomputed";
}

// A state keeps its flag when another cache is opened, and a factor may
// change after the flag was set: neither must put the state's glyphs into a
// cache made for another font or size.
TEST_F(GlyphCacheTest, AStaleMatchFlagNeitherTakesNorGivesGlyphs) {
    // Two ways to make the flag stale are tried: first the open cache is swapped for another face,
    // then the right cache is open but the drawing factor has changed. In both the flag stays at
    // 1, so the renderer has to check again before it reads or stores a glyph.
    const std::string gothic = Sjis("ＭＳ ゴシック");
    const std::string text = Sjis("漢字");
    TFontState state = State(nullptr, gothic, 20, 10);
    const std::vector<uint8_t> plain = Draw(state, text, 80, 24);

    OpenGlyphCache(gothic.c_str(), 20, 10);
    state.cacheMatch = MatchGlyphCache(&state);
    ASSERT_EQ(state.cacheMatch, 1);
    // Size and width are the same as before, so the two caches have equal cells and differ in the
    // face alone. A check of the cell size would let the Gothic glyphs in.
    OpenGlyphCache(BoxesFace().c_str(), 20, 10);
    EXPECT_EQ(Draw(state, text, 80, 24), plain);
    EXPECT_FALSE(IsGlyphCacheDirty()) << "nothing stored in the boxes font's cache";
    EXPECT_EQ(GlyphCacheHolds(GlyphCodeOf(Sjis("漢"))), 0);

    OpenGlyphCache(gothic.c_str(), 20, 10);
    SetAntiAliasMode(2);
    SetSkipMode(kSkipModeForce);
    Draw(state, text, 80, 24);
    EXPECT_FALSE(IsGlyphCacheDirty()) << "no glyph drawn at factor 1 goes into a 4x cache";
    SetSkipMode(kSkipModeOff);
    // The counterpart of the check above: with skipping off, mode 2 draws at factor 4 again, so
    // the same state and the same flag now fill the cache. This shows that the refusal came from
    // the factor.
    EXPECT_EQ(Draw(state, text, 80, 24), plain);
    EXPECT_TRUE(IsGlyphCacheDirty()) << "outside skipping the cache fills";
}

// With full-width glyphs of about 20 columns, the first two end near column 40 and the third would
// reach 60, past the configured width of 50. A cut glyph must stay out of the cache, because it
// would be copied in its cut form wherever it is drawn later.
TEST_F(GlyphCacheTest, GlyphsThatDoNotFitTheMaskAreNotStored) {
    UseEnv("CLIENT_WIDTH 50\n");
    const std::string face = Sjis("ＭＳ ゴシック");
    OpenGlyphCache(face.c_str(), 20, 10);
    TFontState state = State(nullptr, face, 20, 10);
    state.cacheMatch = MatchGlyphCache(&state);
    // The page is 80 columns wide and has room for all three characters, so the cut comes from the
    // mask and not from the page.
    Draw(state, Sjis("一二三"), 80, 24);
    EXPECT_EQ(GlyphCacheHolds(GlyphCodeOf(Sjis("一"))), 1);
    EXPECT_EQ(GlyphCacheHolds(GlyphCodeOf(Sjis("二"))), 1);
    EXPECT_EQ(GlyphCacheHolds(GlyphCodeOf(Sjis("三"))), 0) << "cut at the mask's right edge";
}

// One block is set up three times with different cells, and its data is freed between the rounds.
// The rounds cover refused arguments with growth in many small steps, growth by several steps at
// once, and a cell too low to hold a row.
TEST_F(GlyphCacheTest, StoringRefusesWhatTheTablesCannotHoldAndGrowsTheData) {
    auto cache = std::make_unique<TGlyphCache>();
    SetUpGlyphCache(cache.get(), "face", 400, 400);  // 100 rows
    EXPECT_EQ(cache->used, kGlyphDataStart);
    EXPECT_EQ(cache->capacity, kGlyphDataGrowth);
    std::vector<uint8_t> rows(255 * 100);
    EXPECT_FALSE(StoreGlyph(cache.get(), 'A', 0, rows.data(), 255)) << "advance 0 means not cached";
    EXPECT_FALSE(StoreGlyph(cache.get(), 'A', 256, rows.data(), 255)) << "an advance above 255";
    EXPECT_FALSE(StoreGlyph(cache.get(), 0, 10, rows.data(), 255)) << "code 0";
    // Codes index the tables, so the count itself is the first code out of range and the largest
    // usable one is one less.
    EXPECT_FALSE(StoreGlyph(cache.get(), kGlyphCodeCount, 10, rows.data(), 255)) << "a code beyond the table";
    // A refused call must leave no trace, or a later lookup would find a glyph without data.
    EXPECT_FALSE(GlyphCacheHoldsCode(*cache, 'A'));
    // 40 glyphs of 25,500 bytes outgrow the first 512 KiB.
    for (int k = 1; k <= 40; ++k) {
        // Filling each glyph with its own number makes it recognisable afterwards. 21 glyphs take
        // 535,500 bytes, more than the 524,288 of the first step, so the buffer has grown by the
        // 21st at the latest.
        std::fill(rows.begin(), rows.end(), static_cast<uint8_t>(k));
        ASSERT_TRUE(StoreGlyph(cache.get(), 0x889F + k, 255, rows.data(), 255)) << k;
    }
    EXPECT_EQ(cache->used, kGlyphDataStart + 40u * 25500u);
    EXPECT_GT(cache->capacity, cache->used);
    EXPECT_EQ(cache->capacity % kGlyphDataGrowth, 0u);
    // Glyphs lie one after another without gaps, so glyph k starts (k - 1) x 25,500 bytes after
    // the start of the data. Looking at the first and the last byte of each shows that growing
    // kept the earlier glyphs and that no glyph overlaps its neighbour.
    for (int k = 1; k <= 40; ++k) {
        const uint32_t at = cache->offset[0x889F + k];
        EXPECT_EQ(at, kGlyphDataStart + (k - 1) * 25500u);
        EXPECT_EQ(cache->data[at], k);
        EXPECT_EQ(cache->data[at + 25499], k);
    }
    FreeGlyphCacheData(cache.get());

    // A glyph larger than two growth steps (255 x 4,200 bytes) grows the
    // buffer by as many as it needs.
    SetUpGlyphCache(cache.get(), "face", 40, 4 * 4200);
    std::vector<uint8_t> tall(255 * 4200, 5);
    // The glyph takes 1,071,000 bytes, while two steps make 1,048,576. Adding one step to the
    // fresh buffer would therefore not be enough, and the copy would run past its end.
    ASSERT_TRUE(StoreGlyph(cache.get(), 'T', 255, tall.data(), 255));
    EXPECT_GT(cache->capacity, kGlyphDataStart + 255u * 4200u);
    EXPECT_EQ(cache->data[kGlyphDataStart + 255 * 4200 - 1], 5);
    FreeGlyphCacheData(cache.get());

    // A cell of less than one row stores nothing.
    SetUpGlyphCache(cache.get(), "face", 40, 3);
    // The row count is a whole-number division, and 3 / 4 gives 0.
    EXPECT_FALSE(StoreGlyph(cache.get(), 'A', 10, rows.data(), 255));
    FreeGlyphCacheData(cache.get());
}

// The list is a run of byte pairs closed by a zero byte. Entry 0 is checked by itself and left out
// of the loop: its code 0xA1A1 is higher than those that follow, so it would break the ascending
// order.
TEST_F(GlyphCacheTest, TheCharacterListHasItsStructure) {
    const uint8_t* list = GetCacheCharList();
    EXPECT_EQ(list[0], 0xA1);
    EXPECT_EQ(list[1], 0xA1);
    EXPECT_EQ(list[2 * kCacheCharCount], 0) << "ends with a zero byte";
    int symbols = 0, hiragana = 0, katakana = 0, kanji = 0;
    int previous = 0;
    for (size_t k = 1; k < kCacheCharCount; ++k) {
        const std::string pair(reinterpret_cast<const char*>(list + 2 * k), 2);
        ASSERT_EQ(platform::CharWidthAt(pair, 0), 2u) << k << ": a double-byte character";
        // The lead byte goes into the high half, so the bytes 0x81 and 0x41 become 0x8141. The
        // groups below are told apart by comparing this number, which works because the codes of
        // each group lie together.
        const int code = list[2 * k] << 8 | list[2 * k + 1];
        ASSERT_GT(code, previous) << k << ": ascending";
        previous = code;
        if (code <= 0x8297) ++symbols;
        else if (code <= 0x82F1) ++hiragana;
        else if (code <= 0x8396) ++katakana;
        else ++kanji;
    }
    // The four counts add up to 2221, and with entry 0 the list has 2222 entries. Symbols take
    // indices 1 to 29, kana 30 to 192 and kanji 193 to 2221, which is where the indices in the
    // spot checks below come from.
    EXPECT_EQ(symbols, 29);
    EXPECT_EQ(hiragana, 80);
    EXPECT_EQ(katakana, 83);
    EXPECT_EQ(kanji, 2029);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list + 2), 2), Sjis("、"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list + 2 * 29), 2), Sjis("ｗ"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list + 2 * 193), 2), Sjis("亜"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list + 2 * 2221), 2), Sjis("靡"));
}

// Both key sets are built first, each into a file of its own. The text is then drawn once with no
// cache and once from the built file, so the builder is held to the renderer's own output.
TEST_F(GlyphCacheTest, BuiltGlyphsAreTheGlyphsTheRendererDraws) {
    const std::string gothic = Sjis("ＭＳ ゴシック");
    const std::string mincho = Sjis("ＭＳ 明朝");
    // "|" stands for the blank in an environment value.
    UseEnv(Sjis("FC_NAME ＭＳ|ゴシック\nFC_WIDTH 10\nFC_HEIGHT 20\nFC_NAME2 ＭＳ|明朝\nFC_WIDTH2 8\nFC_HEIGHT2 17\n"));
    // A result of 1 means that a file was built. The start-up test below also shows 0 for nothing
    // to do and -1 for a refused face name.
    EXPECT_EQ(BuildGlyphCache(), 1);
    EXPECT_EQ(BuildGlyphCache2(), 1);
    const std::string text = Sjis("「亜」、あア愛。");
    struct Case {
        std::string face;
        int size, width;
    } cases[] = {{gothic, 20, 10}, {mincho, 17, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        CloseGlyphCache();
        ASSERT_TRUE(std::filesystem::exists(UserCachePath(c.face, 4 * c.width, 4 * c.size)));
        TFontState state = State(nullptr, c.face, c.size, c.width);
        const std::vector<uint8_t> plain = Draw(state, text, 200, 24);
        OpenGlyphCache(c.face.c_str(), c.size, c.width);
        EXPECT_EQ(GlyphCacheHolds(GlyphCodeOf(Sjis("亜"))), 1);
        EXPECT_EQ(GlyphCacheHolds(GlyphCodeOf(Sjis("ん"))), 1);
        EXPECT_EQ(GlyphCacheHolds(0xA1A1), 1) << "the first entry, under its pair's code";
        EXPECT_EQ(GlyphCacheHolds('A'), 0) << "not in the list";
        state.cacheMatch = MatchGlyphCache(&state);
        ASSERT_EQ(state.cacheMatch, 1);
        EXPECT_EQ(Draw(state, text, 200, 24), plain);
        // A character missing from the file would be drawn from the font and stored, and the
        // pictures would still agree. The dirty flag is what reveals such a gap.
        EXPECT_FALSE(IsGlyphCacheDirty()) << "every glyph of the text came from the built file";
    }
}

TEST_F(GlyphCacheTest, StartUpBuildsOnlyWhatIsConfiguredAllowedAndMissing) {
    const std::string face = Sjis("ＭＳ ゴシック");
    const std::string keys = Sjis("FC_NAME ＭＳ|ゴシック\nFC_WIDTH 6\nFC_HEIGHT 12\n");
    struct Case {
        std::string env;
        int result;
        const char* what;
    } cases[] = {
        {"", 0, "no face"},
        {"FC_NAME " + face + "\nFC_WIDTH 0\nFC_HEIGHT 12\n", 0, "no width"},
        {"FC_NAME " + face + "\nFC_WIDTH 6\n", 0, "no height"},
        {"FC_NAME " + face + "\nFC_WIDTH -6\nFC_HEIGHT 12\n", 0, "a negative width names no font"},
        {keys + "LOADSAVEDISABLE 2\n", 0, "saving disabled"},
        {"FC_NAME ..\\..\\escape\nFC_WIDTH 6\nFC_HEIGHT 12\n", -1, "a face that names a path"},
        {"FC_NAME a/b\nFC_WIDTH 6\nFC_HEIGHT 12\n", -1, "a face with a slash"},
    };
    // These cases run before any successful build, because each one also checks that the
    // "savedata" folder has not been created. A build that worked earlier in the test would make
    // that check fail.
    for (const Case& c : cases) {
        UseEnv(c.env);
        EXPECT_EQ(BuildGlyphCache(), c.result) << c.what;
        EXPECT_FALSE(std::filesystem::exists(folder_ + "/savedata")) << c.what;
    }
    // From "savedata", two steps up lead out of the test's folder, so the place where such a file
    // would land is checked as well. Width 6 and height 12 give the 024x048 in its name.
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/../escape_024x048.fcd"));

    // Built once; an existing file, even one of other glyphs, is kept.
    UseEnv(keys);
    EXPECT_EQ(BuildGlyphCache(), 1);
    const std::string path = UserCachePath(face, 24, 48);
    ASSERT_TRUE(std::filesystem::exists(path));
    // A loose lower bound: 2000 glyphs of 6 x 12 bytes make 144,000 bytes beyond the header. A
    // file with a header and few or no glyphs would fail it.
    EXPECT_GT(std::filesystem::file_size(path), kGlyphCacheHeaderSize + 2000u * 6 * 12);
    // The new content is no glyph cache at all, so the 0 that follows shows that the builder goes
    // by the file's existence and does not look inside.
    ASSERT_TRUE(WriteWholeFile(path, "another list"));
    EXPECT_EQ(BuildGlyphCache(), 0);
    EXPECT_EQ(ReadWholeFileText(path), "another list");
    EXPECT_EQ(BuildGlyphCache2(), 0) << "the second key set is not configured";

    // FONTCACHESMART builds the "fca_" file beside it.
    UseEnv(keys + "FONTCACHESMART 1\n");
    // The file under the plain name is still there but does not count, since the builder looks for
    // the prefixed name. That one is missing, so the result is 1 again.
    EXPECT_EQ(BuildGlyphCache(), 1);
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/savedata/" + platform::ToUtf8("fca_" + face + "_024x048.fcd")));
}

}  // namespace
