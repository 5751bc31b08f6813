// grp_modcopy, fuchidori_copy and make_mosaic called through the
// dispatcher: each check in the order of its message, what each draws on
// pixel and alpha pages, and the rectangle each marks dirty.
#include "graphics/stretch_builtins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/stretch_copy.h"
#include "sprite_fixture.h"

namespace {

// The tests call the builtins by name with Call or CallList, as a script would, and then compare
// pixels, alpha and tiles with a copy taken before the call.
class StretchBuiltinsTest : public SpriteFixture {
protected:
    // The base set-up runs first, then the builtins are registered, since a call by name finds
    // nothing before that. The tile setting has to be in place before a test adds its first dirty
    // map.
    void SetUp() override {
        SpriteFixture::SetUp();
        RegisterStretchBuiltins();
        // One-pixel tiles: a map shows exactly the marked rectangle.
        SetEnvironment("CLIENT_WIDTH 4\n");
    }
    // The tiles a map of a w x h page shows after marking `rect` alone.
    static std::string TilesOf(int w, int h, TRect rect) {
        // One character per pixel and a line break after each row, the layout that Tiles is
        // compared with. The rectangle is half open, so {2, 3, 4, 4} on an 8 x 8 page gives
        // 00111100 in rows 3 to 6, and a width or height of 0 gives a text without a single 1.
        std::string text;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                text += x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h ? '1' : '0';
            text += '\n';
        }
        return text;
    }
    // The alpha page has the size of its page and random bytes, so that a copied alpha can be told
    // from one left alone. The page itself is returned, which lets a test wrap the call that
    // creates it.
    TPage* WithAlpha(TPage* page) {
        page->alphaPage = Track(NewPage8(page->width, page->height, 0));
        Randomise(page->alphaPage);
        return page;
    }
};

// Script arrays hold signed numbers, so an entry with its top bit set, such as 0x80332211, goes in
// as a negative one with the same bits.
std::vector<int32_t> Table(int n, uint32_t entry) { return std::vector<int32_t>(n, static_cast<int32_t>(entry)); }

// Most rows are wrong in more than one argument, and the message shows which check comes first.
// With both pages missing, grp_modcopy names the source page; fuchidori_copy gets the short table
// in rows that must fail on a page before the table is looked at.
TEST_F(StretchBuiltinsTest, EveryCheckReportsItsMessageAndDrawsNothing) {
    TPage* p24 = RandomPage(6, 5, false);
    TPage* q24 = RandomPage(6, 5, false);
    TPage* p8 = RandomPage(6, 5, true);
    // A number well away from a real handle stands for a page that does not exist.
    const int32_t none = Handle(p24) + 12345;
    const int32_t a = Handle(p24), b = Handle(q24), e = Handle(p8);
    const std::vector<int32_t> full = Table(256, 0);
    // One entry short of the 256 that the index bytes 0 to 255 can pick. The full table has
    // exactly 256 and must pass.
    const std::vector<int32_t> shortTable = Table(255, 0);
    struct Case {
        const char* name;
        std::vector<TArg> args;
        const char* message;
    } cases[] = {
        {"grp_modcopy", {none, 0, 0, 2, 2, none, 0, 0, 4, 4}, "grp_modcopy : 転送元ページが存在しません"},
        {"grp_modcopy", {a, 0, 0, 2, 2, none, 0, 0, 4, 4}, "grp_modcopy : 転送先ページが存在しません"},
        {"fuchidori_copy", {none, none, none, 0, 0, shortTable}, "fuchidori_copy : 転送元ページが存在しません"},
        {"fuchidori_copy", {a, none, none, 0, 0, shortTable}, "fuchidori_copy : 転送先ページが存在しません"},
        {"fuchidori_copy", {a, b, none, 0, 0, shortTable}, "fuchidori_copy : αテーブルページが存在しません"},
        {"fuchidori_copy", {a, b, a, 0, 0, shortTable}, "fuchidori_copy : αテーブルページが８ビットでは有りません"},
        {"fuchidori_copy", {e, b, e, 0, 0, shortTable}, "fuchidori_copy : 8bitには対応していません"},
        {"fuchidori_copy", {a, e, e, 0, 0, shortTable}, "fuchidori_copy : 8bitには対応していません"},
        {"fuchidori_copy", {a, b, e, 0, 0, shortTable}, "fuchidori_copy : 配列の要素が不足しています。"},
        {"fuchidori_copy", {a, b, e, 0, 0, 256}, "fuchidori_copy : 配列の要素が不足しています。"},
        {"make_mosaic", {none, 0, 0, 2, 2, none, 0, 0, 2}, "make_mosaic : 転送元ページが存在しません"},
        {"make_mosaic", {a, 0, 0, 2, 2, none, 0, 0, 2}, "make_mosaic : 転送先ページが存在しません"},
        {"make_mosaic", {e, 0, 0, 2, 2, b, 0, 0, 2}, "make_mosaic : 8Bitには対応していません"},
        {"make_mosaic", {a, 0, 0, 2, 2, e, 0, 0, 2}, "make_mosaic : 8Bitには対応していません"},
    };
    // Just these two pages are named as an existing destination in the table. The page behind a
    // serves as a source or as a wrong index page, so it is not compared.
    const std::vector<uint8_t> before24 = Pixels(q24), before8 = Pixels(p8);
    for (const Case& c : cases) {
        // A refused call returns 0, and so does the successful one at the end of the test. The
        // message is what tells them apart, not the result.
        EXPECT_EQ(CallList(c.name, c.args), 0) << c.message;
        EXPECT_TRUE(ShowedOnly(c.message));
        EXPECT_EQ(Pixels(q24), before24) << c.message;
        EXPECT_EQ(Pixels(p8), before8) << c.message;
    }
    // With every argument sound, the effect copy draws (the table was the
    // only fault left).
    EXPECT_EQ(Call("fuchidori_copy", {a, b, e, 0, 0, full}), 0);
    EXPECT_TRUE(TakeBoxes().empty());
    // Table entries of 0 have mode 0, which copies the source, so the random destination changes.
    EXPECT_NE(Pixels(q24), before24);
}

TEST_F(StretchBuiltinsTest, ModCopyStretchesThePixelsAndTheAlphaWithTheScriptsRectangles) {
    TPage* src = WithAlpha(RandomPage(60, 3, false));
    TPage* dst = WithAlpha(RandomPage(64, 4, false));
    TPage* dstAlpha = dst->alphaPage;
    const std::vector<uint8_t> before = Pixels(dst), alphaBefore = Pixels(dstAlpha);
    // The map is emptied before the call, so that the tiles read afterwards are the marks of this
    // one copy.
    TDirtyMap* map = AddDirtyMapUse(dst);
    ClearTiles(map);
    // Starts 50 pixels left of the source, equal sizes: the visible ten
    // columns land unscaled 50 pixels right.
    EXPECT_EQ(Call("grp_modcopy", {Handle(src), -50, 0, 60, 3, Handle(dst), 0, 1, 60, 3}), 0);
    EXPECT_TRUE(TakeBoxes().empty());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 64; ++x) {
            // Source columns 0 to 9 land in columns 50 to 59, and rows 0 to 2 in rows 1 to 3:
            // destination pixel (57, 2) shows source pixel (7, 1). Everything else must keep its
            // old bytes.
            const bool moved = x >= 50 && x < 60 && y >= 1;
            const uint8_t* want = moved ? At(src, x - 50, y - 1) : &before[(y * 64 + x) * 3];
            EXPECT_EQ(std::memcmp(At(dst, x, y), want, 3), 0) << x << ", " << y;
            const uint8_t alphaWant = moved ? *At(src->alphaPage, x - 50, y - 1) : alphaBefore[y * 64 + x];
            EXPECT_EQ(*At(dstAlpha, x, y), alphaWant) << x << ", " << y;
        }
    // The mark is the clipped rectangle that was drawn, not the 60 x 3 the script asked for.
    EXPECT_EQ(Tiles(map), TilesOf(64, 4, {50, 1, 10, 3}));
    FreeDirtyMap(map);
}

TEST_F(StretchBuiltinsTest, ModCopyLeavesTheAlphaUnlessBothPagesHaveOne) {
    struct Case {
        bool srcAlpha, dstAlpha, src8;
        bool pixelsChange, alphaChanges;
        const char* shows;
    } cases[] = {
        {false, true, false, true, false, "no source alpha: the destination alpha stays"},
        {true, false, false, true, false, "no destination alpha: the source alpha goes nowhere"},
        {true, true, true, true, true, "8 -> 24 through the palette, alpha 8 -> 8"},
    };
    for (const Case& c : cases) {
        TPage* src = RandomPage(4, 4, c.src8);
        TPage* dst = RandomPage(8, 8, false);
        if (c.srcAlpha) WithAlpha(src);
        // This page exists in each case but is attached in just those with a destination alpha. In
        // the other case it shows that a page not attached is left alone.
        TPage* ownAlpha = Page8(8, 8);
        if (c.dstAlpha) dst->alphaPage = ownAlpha;
        const std::vector<uint8_t> before = Pixels(dst), alphaBefore = Pixels(ownAlpha);
        EXPECT_EQ(Call("grp_modcopy", {Handle(src), 0, 0, 4, 4, Handle(dst), 0, 0, 8, 8}), 0);
        EXPECT_EQ(Pixels(dst) != before, c.pixelsChange) << c.shows;
        EXPECT_EQ(Pixels(ownAlpha) != alphaBefore, c.alphaChanges) << c.shows;
        if (c.alphaChanges) {
            // Doubling 4 x 4 to 8 x 8 makes the last destination pixel show the last source pixel.
            EXPECT_EQ(*At(ownAlpha, 7, 7), *At(src->alphaPage, 3, 3)) << c.shows;
        }
        if (c.src8) {
            // Palette entries are four bytes apart, and the first three are in the order of a
            // 24-bit pixel. Destination (2, 5) is half of itself in the source, rounded down: (1,
            // 2).
            const uint8_t* entry = src->palette + *At(src, 1, 2) * 4;
            EXPECT_EQ(std::memcmp(At(dst, 2, 5), entry, 3), 0) << c.shows << ": doubled, through the palette";
        }
    }
}

// The refusal is silent: the call returns 0 as usual, without a message, and the destination gets
// no mark because no pixel changed.
TEST_F(StretchBuiltinsTest, ModCopyFromTwentyFourBitsOntoEightBitsDrawsNothing) {
    TPage* src = RandomPage(4, 4, false);
    TPage* dst = RandomPage(8, 8, true);
    const std::vector<uint8_t> before = Pixels(dst);
    TDirtyMap* map = AddDirtyMapUse(dst);
    ClearTiles(map);
    EXPECT_EQ(Call("grp_modcopy", {Handle(src), 0, 0, 4, 4, Handle(dst), 0, 0, 8, 8}), 0);
    EXPECT_TRUE(TakeBoxes().empty()) << "no message";
    EXPECT_EQ(Pixels(dst), before);
    EXPECT_EQ(map->dirty, 0) << "nothing drawn, nothing marked";
    FreeDirtyMap(map);
}

// The table has 300 entries, more than the 256 needed, and that is accepted. The top byte of
// 0x00FFFFFF is mode 0, so its white must not appear anywhere.
TEST_F(StretchBuiltinsTest, FuchidoriModeZeroCopiesTheSourceAndItsAlphaOverTheIndexPagesPart) {
    TPage* src = WithAlpha(RandomPage(5, 4, false));
    TPage* index = RandomPage(4, 6, true);  // narrower, taller: 4 x 4 is copied
    TPage* dst = WithAlpha(RandomPage(8, 8, false));
    struct Case {
        int dx, dy;
        TRect copied;  // in the destination; the source from its own (0, 0) + the cut
        const char* shows;
    } cases[] = {
        {2, 3, {2, 3, 4, 4}, "the smaller width and height of the source and the index page"},
        {-2, 6, {0, 6, 2, 2}, "clipped at the left and bottom edges"},
        {8, 0, {0, 0, 0, 0}, "wholly outside: nothing, and nothing marked"},
    };
    for (const Case& c : cases) {
        // The pages are shared by the cases, so the destination is filled anew; otherwise pixels
        // left by the case before could pass for a copy.
        Randomise(dst);
        Randomise(dst->alphaPage);
        const std::vector<uint8_t> before = Pixels(dst), alphaBefore = Pixels(dst->alphaPage);
        TDirtyMap* map = AddDirtyMapUse(dst);
        ClearTiles(map);
        EXPECT_EQ(Call("fuchidori_copy", {Handle(src), Handle(dst), Handle(index), c.dx, c.dy, Table(300, 0x00FFFFFF)}),
                  0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool copied = x >= c.copied.x && x < c.copied.x + c.copied.w && y >= c.copied.y &&
                                    y < c.copied.y + c.copied.h;
                // The source position follows from the unclipped destination: at (-2, 6),
                // destination pixel (0, 6) shows source pixel (2, 0). These can be negative
                // outside the copied part, so they are used for copied pixels alone.
                const int sx = x - c.dx, sy = y - c.dy;
                const uint8_t* want = copied ? At(src, sx, sy) : &before[(y * 8 + x) * 3];
                EXPECT_EQ(std::memcmp(At(dst, x, y), want, 3), 0) << c.shows << " at " << x << ", " << y;
                const uint8_t alphaWant = copied ? *At(src->alphaPage, sx, sy) : alphaBefore[y * 8 + x];
                EXPECT_EQ(*At(dst->alphaPage, x, y), alphaWant) << c.shows << " at " << x << ", " << y;
            }
        EXPECT_EQ(Tiles(map), TilesOf(8, 8, c.copied)) << c.shows;
        FreeDirtyMap(map);
    }
}

TEST_F(StretchBuiltinsTest, FuchidoriModeOneTwentyEightPaintsTheColourAndMultipliesTheAlpha) {
    TPage* src = WithAlpha(RandomPage(3, 3, false));
    TPage* index = RandomPage(3, 3, true);
    TPage* dst = WithAlpha(RandomPage(3, 3, false));
    const std::vector<uint8_t> alphaBefore = Pixels(dst->alphaPage);
    // Mode 128 in the top byte, then blue 0x33, green 0x22 and red 0x11 in the lowest byte. A page
    // stores the pixel blue first, hence the reversed order in want.
    const uint32_t entry = 0x80000000u | 0x11 | 0x22 << 8 | 0x33 << 16;
    EXPECT_EQ(Call("fuchidori_copy", {Handle(src), Handle(dst), Handle(index), 0, 0, Table(256, entry)}), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const uint8_t want[3] = {0x33, 0x22, 0x11};
            EXPECT_EQ(std::memcmp(At(dst, x, y), want, 3), 0) << x << ", " << y;
            // The shift divides by 256, not 255, so two alphas of 255 give 254.
            EXPECT_EQ(*At(dst->alphaPage, x, y), (alphaBefore[y * 3 + x] * *At(src->alphaPage, x, y)) >> 8)
                << x << ", " << y;
        }
}

// In these cases each cell that is drawn covers one pixel, so the three samples of its mean are
// the same pixel and the result equals the source. That makes an exact comparison possible without
// seeding the random numbers.
TEST_F(StretchBuiltinsTest, MosaicSizesAndMarks) {
    struct Case {
        int sx, sy, w, h;
        int dx, dy;
        int cell;
        TRect changed;  // in the destination
        const char* shows;
    } cases[] = {
        {1, 1, 4, 3, 2, 2, 1, {2, 2, 4, 3}, "cell 1 copies the rectangle"},
        {2, 3, 0, -5, 0, 0, 4, {0, 0, 1, 1}, "a width or height of 0 or less becomes 1"},
        {0, 0, 6, 6, -2, 5, 1, {0, 5, 4, 1}, "clipped as a pair"},
        {0, 0, 6, 6, 6, 0, 1, {0, 0, 0, 0}, "wholly outside: nothing, and nothing marked"},
    };
    TPage* src = RandomPage(6, 6, false);
    TPage* dst = Page24(6, 6);
    for (const Case& c : cases) {
        Randomise(dst);
        const std::vector<uint8_t> before = Pixels(dst);
        TDirtyMap* map = AddDirtyMapUse(dst);
        ClearTiles(map);
        EXPECT_EQ(Call("make_mosaic", {Handle(src), c.sx, c.sy, c.w, c.h, Handle(dst), c.dx, c.dy, c.cell}), 0);
        EXPECT_TRUE(TakeBoxes().empty()) << c.shows;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool changed = x >= c.changed.x && x < c.changed.x + c.changed.w && y >= c.changed.y &&
                                     y < c.changed.y + c.changed.h;
                // For the clipped pair, destination (0, 5) shows source (2, 0): the two columns
                // lost on the left are skipped in the source as well.
                const uint8_t* want =
                    changed ? At(src, c.sx + x - c.dx, c.sy + y - c.dy) : &before[(y * 6 + x) * 3];
                EXPECT_EQ(std::memcmp(At(dst, x, y), want, 3), 0) << c.shows << " at " << x << ", " << y;
            }
        EXPECT_EQ(Tiles(map), TilesOf(6, 6, c.changed)) << c.shows;
        FreeDirtyMap(map);
    }
}

// The random numbers are not seeded, so this checks that a cell has one colour and not which
// colour it is.
TEST_F(StretchBuiltinsTest, MosaicInPlaceTurnsEachCellIntoOneColour) {
    TPage* page = RandomPage(10, 10, false);
    EXPECT_EQ(Call("make_mosaic", {Handle(page), 0, 0, 10, 10, Handle(page), 0, 0, 4}), 0);
    // Cells start at -3, 1, 5 and 9 each way.
    const int starts[] = {0, 1, 5, 9, 10};
    // Finds the cell that holds v: 4 is in the one from 1, and 5 starts the next. The closing 10
    // in starts ends the loop for the last cell, as v is at most 9.
    auto cellOf = [&](int v) {
        int k = 0;
        while (v >= starts[k + 1]) ++k;
        return k;
    };
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const uint8_t* first = At(page, starts[cellOf(x)], starts[cellOf(y)]);
            EXPECT_EQ(std::memcmp(At(page, x, y), first, 3), 0) << x << ", " << y;
        }
}

}  // namespace
