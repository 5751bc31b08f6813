// Dirty tiles: the grid from CLIENT_WIDTH, the block a rectangle marks, a
// change passed on through the sprites that show a page (plain, transform,
// chains and cycles of pages), the redraw lock, and the map use counts.
#include "graphics/dirty_tiles.h"

#include <gtest/gtest.h>

#include "sprite_fixture.h"

namespace {

using DirtyTilesTest = SpriteFixture;

TEST_F(DirtyTilesTest, TheGridComesFromTheClientWidth) {
    struct Case {
        const char* env;
        int pageW, pageH;
        int tileW, tileH, columns, rows;
        const char* shows;
    } cases[] = {
        {"", 640, 480, 80, 106, 8, 5, "640 gives 80 x 106 tiles, 8 x 5 of them; the last row is 56 high"},
        {"CLIENT_WIDTH 800\nCLIENT_HEIGHT 600\n", 800, 600, 100, 133, 8, 5, "both sizes come from the width"},
        {"CLIENT_WIDTH 640\n", 641, 107, 80, 106, 9, 2, "a partial tile counts"},
        {"CLIENT_WIDTH 4\n", 10, 10, 1, 1, 10, 10, "never below 1 pixel (start-up refuses so small an area)"},
    };
    for (const Case& c : cases) {
        SetEnvironment(c.env);
        EXPECT_EQ(GetTileWidth(), c.tileW) << c.shows;
        EXPECT_EQ(GetTileHeight(), c.tileH) << c.shows;
        TPage* page = Page24(c.pageW, c.pageH);
        TDirtyMap* map = AddDirtyMapUse(page);
        EXPECT_EQ(map->columns, c.columns) << c.shows;
        EXPECT_EQ(map->rows, c.rows) << c.shows;
        FreeDirtyMap(map);
    }
}

TEST_F(DirtyTilesTest, ARectangleMarksTheBlockOfTilesItTouches) {
    TPage* page = Page24(640, 480);
    TDirtyMap* map = AddDirtyMapUse(page);
    struct Case {
        TRect rect;
        const char* tiles;  // 8 x 5
        const char* shows;
    } cases[] = {
        {{0, 0, 1, 1}, "10000000\n00000000\n00000000\n00000000\n00000000\n", "one pixel"},
        {{79, 105, 2, 2}, "11000000\n11000000\n00000000\n00000000\n00000000\n", "across a corner"},
        {{600, 450, 1000, 1000}, "00000000\n00000000\n00000000\n00000000\n00000001\n", "cut at the last tile"},
        {{-50, 200, 30, 10}, "00000000\n10000000\n00000000\n00000000\n00000000\n",
         "just left of the page: the division truncates toward zero"},
        {{-500, 200, 100, 10}, "00000000\n00000000\n00000000\n00000000\n00000000\n", "further left: nothing"},
        {{640, 0, 10, 10}, "00000000\n00000000\n00000000\n00000000\n00000000\n", "right of the page: nothing"},
        {{INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX}, "00000000\n00000000\n00000000\n00000000\n00000000\n",
         "huge values do not wrap"},
    };
    for (const Case& c : cases) {
        ClearTiles(map);
        MarkPageRect(page, c.rect);
        EXPECT_EQ(Tiles(map), c.tiles) << c.shows;
        EXPECT_EQ(map->dirty, 1) << c.shows;
    }
    // The redraw lock stops marking.
    ClearTiles(map);
    RaiseRedrawLock();
    MarkPageRect(page, TRect{0, 0, 640, 480});
    EXPECT_EQ(map->dirty, 0);
    LowerRedrawLock();
    MarkPageRect(page, TRect{0, 0, 640, 480});
    EXPECT_EQ(map->dirty, 1);
    FreeDirtyMap(map);
}

TEST_F(DirtyTilesTest, AChangeReachesEveryPageThatShowsItTranslated) {
    // source --a--> middle --b--> display, and c shows source's alpha page
    // on the display too; d is a transform sprite of source.
    TPage* source = Page24(40, 40);
    source->alphaPage = Page8(40, 40);
    TPage* middle = Page24(320, 320);
    TSprite* a = NewSprite(source, 10, 0, 20, 20, middle);
    a->x = 150;  // source x 10 lands at 150
    a->y = 110;
    TSprite* b = Show(middle, -100, 0);  // middle's (100, 0) lands at the display's (0, 0)
    TDirtyMap* middleMap = FindDirtyMap(middle);
    TDirtyMap* displayMap = FindDirtyMap(display_);
    ASSERT_NE(middleMap, nullptr);
    ASSERT_NE(displayMap, nullptr);
    EXPECT_EQ(middleMap->useCount, 1);

    ClearTiles(middleMap);
    ClearTiles(displayMap);
    // (12, 5) of the source: (152, 115) on middle, tile (1, 1); (52, 115) on
    // the display, tile (0, 1). Outside a's source rectangle still counts.
    MarkPageRect(source, TRect{12, 5, 1, 1});
    EXPECT_EQ(Tiles(middleMap), "0000\n0100\n0000\n0000\n") << "middle: 320 / 80 columns, 320 / 106 rows";
    EXPECT_EQ(Tiles(displayMap), "00\n10\n");

    ClearTiles(middleMap);
    ClearTiles(displayMap);
    MarkPageRect(source->alphaPage, TRect{12, 5, 1, 200});
    EXPECT_EQ(Tiles(middleMap), "0000\n0100\n0100\n0000\n") << "the alpha page counts as the page";
    EXPECT_EQ(Tiles(displayMap), "00\n10\n");

    // A transform sprite: a change of its work page lands at the work
    // position; a change of its source marks everything and asks for a
    // new render.
    TSprite* d = NewSprite(source, 0, 0, 40, 40, display_);
    d->transform = 1;
    d->workPage = Page24(50, 50);
    d->workX = 90;
    d->workY = 0;
    d->renderStamp = 77;
    ClearTiles(displayMap);
    MarkPageRect(d->workPage, TRect{0, 120, 5, 5});
    EXPECT_EQ(Tiles(displayMap), "00\n01\n");
    EXPECT_EQ(d->renderStamp, 77u);
    MarkPageRect(source, TRect{0, 0, 1, 1});
    EXPECT_EQ(Tiles(displayMap), "11\n11\n");
    EXPECT_EQ(d->renderStamp, 0u);
    (void)b;
}

TEST_F(DirtyTilesTest, PagesThatShowEachOtherEndTheChain) {
    // middle shows on the display and the display on middle: a change of
    // either comes back to it. Each page's tiles are marked, and the chain
    // stops where it meets a page already on it.
    TPage* middle = Page24(160, 212);
    Show(middle, 80, 0);
    Show(display_, 0, 106, middle);
    TSprite* self = Show(display_, 0, 0);  // the display on itself: never followed
    (void)self;
    TDirtyMap* middleMap = FindDirtyMap(middle);
    TDirtyMap* displayMap = FindDirtyMap(display_);
    ClearTiles(middleMap);
    ClearTiles(displayMap);
    MarkPageRect(display_, TRect{0, 0, 1, 1});
    // display (0,0) -> middle (0,106) -> display (80,106) -> middle stops.
    EXPECT_EQ(Tiles(displayMap), "10\n01\n");
    EXPECT_EQ(Tiles(middleMap), "00\n10\n");
}

TEST_F(DirtyTilesTest, UseCountsFollowTheSpritesAndTheDisplayPage) {
    TPage* page = Page24(8, 8);
    TPage* target = Page24(100, 100);
    TSprite* a = Show(page, 0, 0, target);
    TSprite* b = Show(page, 0, 0, target);
    TDirtyMap* map = FindDirtyMap(target);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->useCount, 2);
    EXPECT_EQ(GetDirtyMapList(), map) << "a new map enters at the head";
    FreeSprite(a);
    EXPECT_EQ(map->useCount, 1);
    FreeSprite(b);
    EXPECT_EQ(map->useCount, 0);
    EXPECT_EQ(CountDirtyMaps(), 2);
    UpdateFrame();
    EXPECT_EQ(FindDirtyMap(target), nullptr) << "a frame frees a map nothing uses";
    EXPECT_NE(FindDirtyMap(display_), nullptr);

    // The display page's own use: dropped after an interpreter return unless
    // the map is kept.
    TDirtyMap* displayMap = FindDirtyMap(display_);
    ReleaseDisplayDirtyMapUse(display_);
    EXPECT_EQ(displayMap->useCount, 0);
    displayMap->useCount = 1;
    displayMap->keep = 1;
    ReleaseDisplayDirtyMapUse(display_);
    EXPECT_EQ(displayMap->useCount, 1);
}

}  // namespace
