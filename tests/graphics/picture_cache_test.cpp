// Picture lookup and the picture cache: the probe order and the alpha-name
// rule over loose files and an archive, the lookup memo, the budget and the
// recency order, copies against the cached page, pictures that no reader
// gives, and the merge of difference pictures with their base.
#include "graphics/picture_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/pages.h"
#include "graphics/png_reader.h"
#include "graphics/rct_reader.h"
#include "picture_fixture.h"

namespace {

using PictureCacheTest = PictureFixture;

// Builds a PNG in memory from the four settings that vary most here; the rest of the spec keeps
// its defaults. A test that needs another field, such as fill, builds its own spec.
std::string Png(int width, int height, int colourType = PNG_COLOR_TYPE_RGB, uint32_t seed = 1) {
    TPngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colourType = colourType;
    spec.seed = seed;
    return MakePng(spec);
}

// The cases run in order and share the lookup memo, so they must not be shuffled: B is probed and
// found as B.bmp, and b straight after is answered from the memo with that same spelling. For f_,
// k_ and s_ no file of that name is put; the alpha data lies inside the file without the
// underscore.
TEST_F(PictureCacheTest, TheLookupFindsTheFirstFormatAndTheAlphaPictureByItsName) {
    Put("a.png", Png(2, 2));
    Put("a.bmp", MakeBmp({}).bytes);
    Put("b.bmp", MakeBmp({}).bytes);
    Put("c.jpg", MakeJpeg({}));
    Put("d.rct", "any bytes");
    Put("e.rc8", "any bytes");
    Put("f.png", Png(2, 2, PNG_COLOR_TYPE_RGB_ALPHA));
    Put("g.png", Png(2, 2, PNG_COLOR_TYPE_RGB));
    Put("h.jpg", MakeJpeg({}));
    Put("h_.jpg", MakeJpeg({.components = 1}));
    Put("k.bmp", MakeBmp({.bitCount = 32}).bytes);
    Put("m.bmp", MakeBmp({.bitCount = 32, .alphaZero = true}).bytes);
    Put("n_.rc8", "any bytes");
    // a.jpg is in the archive as well, so the lookups of a also show that a loose file wins.
    PutArchive("pictures", {{"p.png", Png(3, 3)}, {"q.jpg", MakeJpeg({})}, {"a.jpg", MakeJpeg({})},
                            {"s.png", Png(3, 3, PNG_COLOR_TYPE_GRAY_ALPHA)}});
    struct Case {
        std::string name;
        int result;
        const char* out;
        const char* shows;
    } cases[] = {
        {"a", 0, "a.png", "PNG before BMP"},
        {"a.bmp", 0, "a.png", "the given extension is ignored"},
        {"cg\\bg\\a.jpg", 0, "a.png", "the folder part is ignored; loose before the archive"},
        {"A", 0, "a.png", "the memo compares base names ignoring case"},
        {"B", 0, "B.bmp", "case does not matter to the data files"},
        {"b", 0, "B.bmp", "the memo answers with the name it found"},
        {"c", 0, "c.jpg", "JPEG"},
        {"d", 0, "d.rct", "RCT"},
        {"e", 0, "e.rc8", "RC8"},
        {"f_", 0, "f_.png", "the alpha channel of an RGBA PNG"},
        {"g_", -1, "g_", "an RGB PNG has no alpha picture"},
        {"h_", 0, "h_.jpg", "a JPEG alpha picture is a file of its own"},
        {"k_", 0, "k_.bmp", "the alpha of a 32-bit BMP"},
        {"m_", -1, "m_", "a 32-bit BMP whose alpha bytes are all 0"},
        {"n_", 0, "n_.rc8", "an RC8 alpha picture is a file of its own"},
        {"p", 0, "p.png", "an archive entry"},
        {"q", 0, "q.jpg", "a JPEG in the archive"},
        {"s_", 0, "s_.png", "the alpha of a PNG in the archive"},
        {"zz", -1, "zz", "nothing: the base name comes back"},
        {std::string(256, 'x') + ".png", -1, nullptr, "a name longer than 259 bytes with its extension"},
        {std::string(256, 'x'), -1, nullptr, "a base name with no room for an extension"},
    };
    for (const Case& c : cases) {
        // Preset so that a lookup which writes nothing fails the comparison. A failed lookup must
        // still write the base name, as the zz case shows. The extra byte is for the terminating
        // zero.
        char out[kPictureNameMax + 1] = "untouched";
        EXPECT_EQ(FindPictureFile(c.name.c_str(), out), c.result) << c.shows;
        if (c.out != nullptr) {
            EXPECT_STREQ(out, c.out) << c.shows;
        }
    }
    // Looking into PNG files for an alpha channel must not show an error.
    EXPECT_EQ(TakePngErrorBoxes(), 0);
}

// The memo holds one name and is not checked against the disk: after late.png is removed it still
// answers, even though late.bmp is there by then. Only the failed search for another name clears
// it, and the next search finds the BMP.
TEST_F(PictureCacheTest, TheMemoAnswersForTheLastFoundNameAndAFailedProbeSearchesAgain) {
    char out[kPictureNameMax + 1];
    EXPECT_EQ(FindPictureFile("late", out), -1);
    Put("late.png", Png(2, 2));
    EXPECT_EQ(FindPictureFile("late", out), 0) << "a failed probe is not remembered";
    EXPECT_STREQ(out, "late.png");
    Put("late.bmp", MakeBmp({}).bytes);
    Remove("late.png");
    EXPECT_EQ(FindPictureFile("LATE.jpg", out), 0) << "the memo answers for the same base name";
    EXPECT_STREQ(out, "late.png");
    EXPECT_EQ(FindPictureFile("other", out), -1);
    EXPECT_EQ(FindPictureFile("late", out), 0) << "the failed probe of another name cleared the memo";
    EXPECT_STREQ(out, "late.bmp");
}

// LoadPicture gives the caller a page of its own, to be freed like any other, while GetPicture
// gives the cache's page, to be handed back with ReleasePicture. The pages from LoadPicture are
// therefore tracked and those from GetPicture are not.
TEST_F(PictureCacheTest, LoadPictureCopiesAndGetPictureHandsOutTheCachedPage) {
    Put("bg.png", Png(6, 4));
    TPage* first = Track(LoadPicture("bg.png"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->keep, 0);
    EXPECT_EQ(CountPictureCache(), 1);
    // A row of 6 pixels is 18 bytes, padded to 20, and there are 4 rows; the cache adds a fixed
    // overhead for each 24-bit page.
    EXPECT_EQ(GetPictureCacheUsedBytes(), 20 * 4 + kCachedPage24Overhead);
    const TPage* cached = FindCachedPicture("bg");
    ASSERT_NE(cached, nullptr);
    EXPECT_NE(cached, first);
    // The keep mark protects the cached page from FreeUnkeptPages and from a normal FreePage.
    EXPECT_EQ(cached->keep, 1);
    TPage* second = Track(LoadPicture("bg.png"));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, cached);
    EXPECT_EQ(Pixels(second), Pixels(first));
    // The found name of a cached picture comes from the cache.
    Remove("bg.png");
    char out[kPictureNameMax + 1];
    EXPECT_EQ(FindPictureFile("bg", out), 0);
    EXPECT_STREQ(out, "bg.png");

    // Both calls give the same page, whatever the case of the name, and each needs its own
    // release.
    TPage* a = GetPicture("bg.png");
    TPage* b = GetPicture("BG.png");
    EXPECT_EQ(a, cached);
    EXPECT_EQ(b, cached);
    EXPECT_EQ(FreePage(a, 0), 1) << "a kept cached page stays";
    ReleasePicture(a);
    ReleasePicture(b);
    // Giving the page back does not drop it from the cache while the budget has room.
    EXPECT_EQ(FindCachedPicture("bg"), cached);
    // The first LoadPicture missed; the second one and both GetPicture calls hit.
    // FindCachedPicture and FindPictureFile were called in between and do not count as lookups.
    EXPECT_EQ(GetPictureCacheHitRatio(), 75) << "3 hits of 4 lookups";

    // An 8-bit picture is copied with its palette.
    Put("idx.bmp", MakeBmp({.width = 3, .height = 2, .bitCount = 8}).bytes);
    TPage* indexed = Track(LoadPicture("idx.bmp"));
    // The first load decodes the file and this one copies the cached page, so the comparison shows
    // that the copy takes the palette along.
    TPage* again = Track(LoadPicture("idx.bmp"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->is8Bit, 1);
    EXPECT_EQ(std::vector<uint8_t>(again->palette, again->palette + kPaletteBytes),
              std::vector<uint8_t>(indexed->palette, indexed->palette + kPaletteBytes));
    // The 8-bit rows of 3 pixels pad to 4 bytes, times 2 rows, with the overhead for 8-bit pages
    // on top.
    EXPECT_EQ(GetPictureCacheUsedBytes(), 20 * 4 + kCachedPage24Overhead + 4 * 2 + kCachedPage8Overhead);
}

// The budget of 16777216 bytes has room for one big picture and the small one, but not for two big
// ones. A cached big picture takes 2048 x 3 x 2048 = 12582912 bytes of pixels, as the grey PNG is
// kept at 24 bits; the 12583540 below is that plus 628.
TEST_F(PictureCacheTest, TheBudgetEvictsTheLeastRecentlyUsed) {
    SetImageCacheBudget(16 * 1024 * 1024);
    TPngSpec big;
    big.width = 2048;
    big.height = 2048;
    big.colourType = PNG_COLOR_TYPE_GRAY;
    big.fill = 40;
    Put("big1.png", MakePng(big));
    big.fill = 90;
    Put("big2.png", MakePng(big));
    Put("small.png", Png(8, 8));
    Track(LoadPicture("small.png"));
    Track(LoadPicture("big1.png"));
    EXPECT_EQ(GetPictureCacheUsedBytes(), 24 * 8 + kCachedPage24Overhead + 12583540);
    Track(LoadPicture("small.png"));  // a hit: small is now the most recent
    // The order of use is now big1, then small, so making room for big2 removes big1, and that
    // alone brings the total under the budget.
    Track(LoadPicture("big2.png"));
    EXPECT_EQ(FindCachedPicture("big1"), nullptr) << "the least recently used goes";
    EXPECT_NE(FindCachedPicture("big2"), nullptr);
    EXPECT_NE(FindCachedPicture("small"), nullptr) << "refreshed by its hit, and the budget holds again";
    EXPECT_LE(GetPictureCacheUsedBytes(), 16 * 1024 * 1024);

    // A picture held through GetPicture is not freed under its holder: the
    // newcomer that does not fit beside it goes instead.
    TPage* held = GetPicture("big2.png");
    Track(LoadPicture("big1.png"));
    EXPECT_EQ(FindCachedPicture("big2"), held);
    EXPECT_EQ(FindCachedPicture("big1"), nullptr);
    EXPECT_LE(GetPictureCacheUsedBytes(), 16 * 1024 * 1024);
    // Over budget while held (the budget shrank): evicted once given back.
    SetImageCacheBudget(1000);
    // Run by hand, as changing the budget is not relied on to evict. The held page stays although
    // it is far over 1000 bytes.
    EvictPictureCache();
    EXPECT_EQ(FindCachedPicture("big2"), held);
    // No eviction is called after this, so the release itself must remove the page that is over
    // budget.
    ReleasePicture(held);
    EXPECT_EQ(FindCachedPicture("big2"), nullptr);

    // A picture larger than the whole budget is never kept.
    SetImageCacheBudget(500);
    ResetPictureCache();
    // The caller still gets its page when the cache cannot keep the picture; only the count shows
    // the difference.
    EXPECT_NE(Track(LoadPicture("small.png")), nullptr);
    EXPECT_EQ(CountPictureCache(), 0);
    // The cache off: nothing is cached.
    SetImageCacheBudget(0);
    EXPECT_NE(Track(LoadPicture("small.png")), nullptr);
    EXPECT_EQ(CountPictureCache(), 0);
}

// Pages can be freed by force without the cache being asked. The entry, the count and the used
// bytes must all follow, or the next lookup would hand out a freed page. A later load then decodes
// the file again.
TEST_F(PictureCacheTest, ACachedPageFreedBehindTheCachesBackTakesItsEntryWithIt) {
    Put("bg.png", Png(4, 4));
    Track(LoadPicture("bg.png"));
    const TPage* cached = FindCachedPicture("bg");
    ASSERT_NE(cached, nullptr);
    // Force is needed because a cached page is kept, and the cast because the cache hands the page
    // out as const.
    FreePage(const_cast<TPage*>(cached), 1);  // as FreeAllPages does at exit
    EXPECT_EQ(FindCachedPicture("bg"), nullptr);
    EXPECT_EQ(CountPictureCache(), 0);
    EXPECT_EQ(GetPictureCacheUsedBytes(), 0);
    TPage* again = Track(LoadPicture("bg.png"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->width, 4);
}

// PNG, BMP and JPEG files are decoded to get the answer, and the page stays in the cache. No file
// named x exists, so the last three are answered from the extension alone: rct is full colour,
// while rc8 and a name without extension are not. An alpha picture counts as not full colour.
TEST_F(PictureCacheTest, FullColourTestsDecodeAndCacheWhatTheyDecode) {
    Put("rgb.png", Png(4, 4));
    Put("idx.bmp", MakeBmp({.bitCount = 8}).bytes);
    Put("photo.jpg", MakeJpeg({}));
    Put("rgba.png", Png(4, 4, PNG_COLOR_TYPE_RGB_ALPHA));
    struct Case {
        const char* name;
        int full;
        bool cached;
    } cases[] = {
        {"rgb.png", 1, true},     {"idx.bmp", 0, true},       {"photo.jpg", 1, true}, {"rgba_.png", 0, true},
        {"x.rct", 1, false},      {"x.rc8", 0, false},        {"x", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFullColorPicture(c.name), c.full) << c.name;
        EXPECT_EQ(FindCachedPicture(PictureBaseName(c.name).c_str()) != nullptr, c.cached) << c.name;
    }
    // With no budget and an emptied cache, the decoded page has nowhere to stay.
    SetImageCacheBudget(0);
    ResetPictureCache();
    const int before = CountPages();
    EXPECT_EQ(IsFullColorPicture("rgb.png"), 1);
    // The PNG reader's memos are dropped before the count, so that pages they may still hold do
    // not pass for a leak.
    ForgetPngMemos();
    EXPECT_EQ(CountPages(), before) << "without a cache the decoded page is freed";
}

// A file can be found by its name and still fail to decode. Both names are asked for twice,
// through LoadPicture and GetPicture, and neither attempt may leave an entry in the cache.
TEST_F(PictureCacheTest, APictureNoReaderGivesIsNotCachedAndPageCreateFileGivesZero) {
    std::string corrupt = Png(8, 8);
    // Twenty bytes are more than the closing chunk of a PNG, which takes 12, so the cut reaches
    // into the chunk before it.
    corrupt.resize(corrupt.size() - 20);
    Put("corrupt.png", corrupt);
    Put("d.rct", "any bytes");
    for (const char* name : {"corrupt.png", "d.rct"}) {
        EXPECT_EQ(LoadPicture(name), nullptr) << name;
        EXPECT_EQ(GetPicture(name), nullptr) << name;
    }
    EXPECT_EQ(CountPictureCache(), 0);
    EXPECT_EQ(TakePngErrorBoxes(), 1) << "the failed file is decoded once";
    // Pushed by hand, as the page fixture's Call takes only ints and int arrays.
    TScriptValue name{};
    name.type = kTypeString;
    name.str = NewScriptStringZ("corrupt");
    PushValue(&name);
    bool retry = false;
    DispatchBuiltin(ComputeBuiltinSelector("page_create_file"), 1, 0, &retry);
    // Zero is the handle that FindPage never resolves, so a script can tell the failure from a
    // real page.
    EXPECT_EQ(TopValue()->i, 0);
    PopValue();
    EXPECT_TRUE(TakeBoxes().empty()) << "found, so not reported; the reader's box was shown once already";
}

// Only pixels that are exactly pure red are replaced, each by the base pixel at the same position.
// Pixels are stored blue, green, red, so pure red is 0, 0, 255, and a green of 1 is already enough
// to keep a pixel.
TEST_F(PictureCacheTest, ADifferencePictureTakesItsPureRedPixelsFromTheBase) {
    Put("base.png", Png(3, 2, PNG_COLOR_TYPE_RGB, 5));
    TPage* base = Track(LoadPicture("base.png"));
    ASSERT_NE(base, nullptr);
    TPage* page = Page24(4, 2);  // one column wider than the base
    const uint8_t red[3] = {0, 0, 255};
    const uint8_t almost[3] = {0, 1, 255};
    std::memcpy(PagePixel(page, 0, 0), red, 3);
    std::memcpy(PagePixel(page, 2, 1), red, 3);
    // The base is 3 columns wide, so column 3 has nothing to take from it, and the merge must not
    // read past the base's row.
    std::memcpy(PagePixel(page, 3, 1), red, 3);  // outside the base: stays
    std::memcpy(PagePixel(page, 1, 0), almost, 3);
    // The base name is set apart from the merge and stays in force until it is set again.
    SetDiffBaseName("base.png");
    MergeDiffPicture(page, "diff.rct");
    EXPECT_EQ(0, std::memcmp(PagePixel(page, 0, 0), PagePixel(base, 0, 0), 3));
    EXPECT_EQ(0, std::memcmp(PagePixel(page, 2, 1), PagePixel(base, 2, 1), 3));
    EXPECT_EQ(0, std::memcmp(PagePixel(page, 3, 1), red, 3));
    EXPECT_EQ(0, std::memcmp(PagePixel(page, 1, 0), almost, 3));
    EXPECT_EQ(PagePixel(page, 0, 1)[0], 0) << "black stays";
    EXPECT_NE(FindCachedPicture("base"), nullptr) << "the base is cached and not freed under the cache";
    EXPECT_TRUE(TakeBoxes().empty());

    // No base name: nothing happens.
    SetDiffBaseName("");
    // Painted red again, because the first merge replaced this pixel.
    std::memcpy(PagePixel(page, 0, 0), red, 3);
    MergeDiffPicture(page, "diff.rct");
    EXPECT_EQ(0, std::memcmp(PagePixel(page, 0, 0), red, 3));
}

// In each case one message is shown and the page is left as it was. The third row shows that a
// circle is recognised whatever the folder and the case of the name, while the message quotes the
// base name as it was set.
TEST_F(PictureCacheTest, AMissingOrCircularBaseLeavesThePictureUnmerged) {
    // These bytes are no RCT picture, yet the message expected is the one about the circle and not
    // one about a bad file.
    Put("self.rct", "any bytes");
    struct Case {
        const char* base;
        const char* picture;
        const char* message;
    } cases[] = {
        {"nobase.png", "diff.rct", "差分元画像[nobase.png]が存在しません"},
        {"self.rct", "self.rct", "差分元画像[self.rct]の参照が循環しているか深すぎます"},
        {"SELF.RCT", "cg\\self.rct", "差分元画像[SELF.RCT]の参照が循環しているか深すぎます"},
    };
    for (const Case& c : cases) {
        TPage* page = Page24(2, 2);
        const uint8_t red[3] = {0, 0, 255};
        std::memcpy(PagePixel(page, 0, 0), red, 3);
        SetDiffBaseName(c.base);
        MergeDiffPicture(page, c.picture);
        EXPECT_TRUE(ShowedOnly(c.message)) << c.base;
        // The red pixel would have been replaced by any merge, so its survival shows that none
        // took place.
        EXPECT_EQ(0, std::memcmp(PagePixel(page, 0, 0), red, 3)) << c.base;
    }
    // The name outlasts the pages of the loop, so it is reset here to keep SELF.RCT from serving
    // as the base of a later merge.
    SetDiffBaseName("");
}

}  // namespace
