// The frame compositor: the operation chosen for each draw mode and alpha
// case, a picture of several sprites over a background composed tile by
// tile and read back pixel by pixel, the draw order, only dirty tiles
// recomposed, off-screen pages before the display page, maps released with
// their page, and the frame limiter on the virtual clock.
#include "graphics/compositor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/blitters.h"
#include "sprite_fixture.h"

namespace {

using CompositorTest = SpriteFixture;

TEST_F(CompositorTest, BlitSpriteRectChoosesTheOperationByModeAndAlpha) {
    struct Case {
        int drawMode;
        bool sourceAlpha, destAlpha;
        int t;
        const char* shows;
    } cases[] = {
        {1, false, false, 0, "mode 1 adds"},
        {1, true, true, 100, "mode 1 adds whatever the alpha pages"},
        {3, false, false, 40, "mode 3 multiplies"},
        {3, true, false, 0, "mode 3 multiplies whatever the alpha pages"},
        {0, true, false, 0, "an alpha page: masked copy"},
        {2, true, true, 60, "any other mode is normal; masked copy also merges the alpha pages"},
        {0, false, false, 0, "no alpha, opaque: copy"},
        {0, false, false, 90, "no alpha, transparent: blend"},
        {0, false, true, 0, "destination alpha: copy, then opaque alpha"},
        {0, false, true, 90, "destination alpha: blend, then alpha blended toward opaque"},
    };
    for (const Case& c : cases) {
        TPage* src = RandomPage(12, 9, false);
        src->drawMode = c.drawMode;
        if (c.sourceAlpha) src->alphaPage = RandomPage(12, 9, true);
        TPage* dst = RandomPage(20, 20, false);
        if (c.destAlpha) dst->alphaPage = RandomPage(20, 20, true);
        TPage* expected = Page24(20, 20);
        CopyPageRect(dst, TRect{0, 0, 20, 20}, expected, TRect{0, 0, 20, 20});
        TPage* expectedAlpha = c.destAlpha ? Page8(20, 20) : nullptr;
        if (expectedAlpha != nullptr) {
            CopyPageRect(dst->alphaPage, TRect{0, 0, 20, 20}, expectedAlpha, TRect{0, 0, 20, 20});
            expected->alphaPage = expectedAlpha;
        }
        const TRect sr{2, 1, 7, 6};
        const TRect dr{5, 8, 7, 6};
        // The operation the table names, by hand.
        if (c.drawMode == 1) AddCopyRect(src, sr, expected, dr, c.t);
        else if (c.drawMode == 3) MulBlendRect(src, sr, expected, dr, c.t);
        else if (c.sourceAlpha) MaskedCopyRect(src, sr, expected, dr, c.t);
        else if (c.t == 0) CopyPageRect(src, sr, expected, dr);
        else BlendPageRect(src, sr, expected, dr, c.t);
        if (expectedAlpha != nullptr && c.drawMode != 1 && c.drawMode != 3 && !c.sourceAlpha) {
            for (int y = dr.y; y < dr.y + dr.h; ++y)
                for (int x = dr.x; x < dr.x + dr.w; ++x) {
                    uint8_t& a = *PagePixel(expectedAlpha, x, y);
                    a = c.t == 0 ? 0 : static_cast<uint8_t>((a * c.t) >> 8);
                }
        }
        BlitSpriteRect(src, sr, dst, dr, c.t);
        EXPECT_EQ(Pixels(dst), Pixels(expected)) << c.shows;
        if (c.destAlpha) {
            EXPECT_EQ(Pixels(dst->alphaPage), Pixels(expectedAlpha)) << c.shows;
        }
        expected->alphaPage = nullptr;
    }
}

TEST_F(CompositorTest, SpritesOverABackgroundComposeTileByTile) {
    // The display is 2 x 2 tiles of 80 x 106; every sprite but the last
    // crosses a tile edge or a page edge.
    TPage* background = RandomPage(160, 212, false);
    TPage* opaque = RandomPage(70, 60, false);
    TPage* masked = RandomPage(40, 40, false);
    masked->alphaPage = Page8(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) *PagePixel(masked->alphaPage, x, y) = static_cast<uint8_t>(x < 10 ? 0 : x < 20 ? 255 : x * 6);
    TPage* blended = RandomPage(50, 30, false);
    TPage* added = RandomPage(60, 20, false);
    added->drawMode = 1;
    TPage* cells = RandomPage(64, 16, true);  // an 8-bit page: a cell of it

    Show(background, 0, 0);
    TSprite* a = Show(opaque, 30, 50);
    TSprite* b = Show(masked, 70, 90);
    TSprite* c = Show(blended, -10, 150);
    c->transparency = 128;
    TSprite* d = Show(added, 120, 10);
    TSprite* e = NewSprite(cells, 16, 0, 16, 16, display_);  // a cell 16 pixels in
    e->x = 5;
    e->y = 190;
    TSprite* hidden = Show(RandomPage(30, 30, false), 0, 0);
    hidden->hideCounter = -1;
    TSprite* invisible = Show(RandomPage(30, 30, false), 100, 100);
    invisible->transparency = 255;
    NewSprite(RandomPage(30, 30, false), 0, 0, 30, 30, display_);  // never placed
    // Bottom to top: background, a, b, c, d, e, then the three not drawn.
    for (TSprite* s : {a, b, c, d, e}) {
        UnlinkSprite(s);
        LinkSpriteAtHead(s);
    }
    for (TSprite* s : {hidden, invisible}) {
        UnlinkSprite(s);
        LinkSpriteAtHead(s);
    }

    // The reference: each drawn sprite whole, bottom up, by the same rule.
    TPage* expected = Page24(160, 212);
    for (const TSprite* s : {static_cast<const TSprite*>(GetSpriteListTail()), static_cast<const TSprite*>(a),
                             static_cast<const TSprite*>(b), static_cast<const TSprite*>(c),
                             static_cast<const TSprite*>(d), static_cast<const TSprite*>(e)}) {
        TRect sr{s->sourceX, s->sourceY, s->width, s->height};
        TRect dr{s->x, s->y, 0, 0};
        if (ClipRectPair(s->sourcePage, &sr, expected, &dr) == 0)
            BlitSpriteRect(s->sourcePage, sr, expected, dr, s->transparency);
    }
    // Two tiles corner to corner: each is composed alone, cutting every
    // sprite that crosses its edges; the other two stay as they were.
    MarkPageRect(display_, TRect{0, 0, 1, 1});
    MarkPageRect(display_, TRect{159, 211, 1, 1});
    UpdateFrame();
    for (int y = 0; y < 212; ++y)
        for (int x = 0; x < 160; ++x) {
            const bool composed = (x < 80) == (y < 106);
            ASSERT_EQ(Colour(display_, x, y), composed ? Colour(expected, x, y) : 0) << x << "," << y;
        }
    EXPECT_EQ(Tiles(FindDirtyMap(display_)), "00\n00\n");
    // The other two, side by side in no row: the whole picture.
    MarkPageRect(display_, TRect{80, 0, 1, 1});
    MarkPageRect(display_, TRect{0, 106, 1, 1});
    UpdateFrame();
    EXPECT_EQ(Pixels(display_), Pixels(expected));
    // All four at once, composed as one rectangle: the same picture.
    FillPageRect(display_, TRect{0, 0, 160, 212}, 0);
    MarkPageRect(display_, TRect{0, 0, 160, 212});
    UpdateFrame();
    EXPECT_EQ(Pixels(display_), Pixels(expected));
    EXPECT_EQ(FindDirtyMap(display_)->dirty, 0);
    EXPECT_EQ(Tiles(FindDirtyMap(display_)), "00\n00\n");

    // A few pixels by hand, against mistakes the reference could share.
    EXPECT_EQ(Colour(display_, 0, 0), Colour(background, 0, 0)) << "only the background there";
    EXPECT_EQ(Colour(display_, 85, 60), Colour(opaque, 55, 10)) << "the opaque sprite across the tile edge";
    EXPECT_EQ(Colour(display_, 75, 95), Colour(masked, 5, 5)) << "mask 0 copies";
    EXPECT_EQ(Colour(display_, 85, 95), Colour(opaque, 55, 45)) << "mask 255 keeps what lies below";
    for (int k = 0; k < 3; ++k) {
        const int below = PagePixel(background, 130, 15)[k];
        const int add = PagePixel(added, 10, 5)[k];
        EXPECT_EQ(PagePixel(display_, 130, 15)[k], std::min(255, below + add)) << "mode 1 adds";
    }
    const uint8_t* index = PagePixel(cells, 16 + 3, 2);
    EXPECT_EQ(Colour(display_, 8, 192), cells->palette[*index * 4 + 2] | cells->palette[*index * 4 + 1] << 8 |
                                            cells->palette[*index * 4] << 16)
        << "an 8-bit cell through its palette, from its own source x";
}

TEST_F(CompositorTest, OnlyMarkedTilesAreComposedAgainAndTheDrawOrderDecides) {
    TPage* red = Solid(160, 212, 0x0000FF);
    TPage* green = Solid(160, 212, 0x00FF00);
    TSprite* below = Show(red, 0, 0);
    TSprite* above = Show(green, 0, 0);  // newest: on top
    MarkPageRect(display_, TRect{0, 0, 160, 212});
    UpdateFrame();
    EXPECT_EQ(Colour(display_, 10, 10), 0x00FF00);

    // Priority changes only reorder; the tile shows it once marked.
    UnlinkSprite(above);
    LinkSpriteAtTail(above);
    *PagePixel(display_, 150, 200) = 7;  // a stray byte in the last tile
    MarkPageRect(display_, TRect{0, 0, 1, 1});
    UpdateFrame();
    EXPECT_EQ(Colour(display_, 10, 10), 0x0000FF) << "the marked tile is composed with the new order";
    EXPECT_EQ(Colour(display_, 90, 10), 0x00FF00) << "an unmarked tile keeps its pixels";
    EXPECT_EQ(PagePixel(display_, 150, 200)[0], 7);

    // The redraw lock keeps marks and frames back; a pushed sprite is not
    // drawn once its area is composed again.
    below->hideCounter = -1;
    RaiseRedrawLock();
    MarkPageRect(display_, TRect{0, 0, 160, 212});
    UpdateFrame();
    EXPECT_EQ(Colour(display_, 10, 10), 0x0000FF);
    LowerRedrawLock();
    MarkPageRect(display_, TRect{0, 0, 160, 212});
    UpdateFrame();
    EXPECT_EQ(Colour(display_, 10, 10), 0x00FF00);
    EXPECT_EQ(PagePixel(display_, 150, 200)[0], 0);
}

TEST_F(CompositorTest, OffScreenPagesAreComposedBeforeTheDisplayShowsThem) {
    // picture -> panel (off screen) -> display, all in one frame.
    TPage* picture = Solid(10, 10, 0x112233);
    TPage* panel = Solid(60, 60, 0x445566);
    Show(picture, 5, 5, panel);
    Show(panel, 50, 100);
    MarkPageRect(panel, TRect{0, 0, 60, 60});
    UpdateFrame();
    EXPECT_EQ(Colour(display_, 50 + 7, 100 + 7), 0x112233);
    EXPECT_EQ(Colour(display_, 50 + 40, 100 + 40), 0x445566);

    // A change of the picture reaches the display through the panel.
    FillPageRect(picture, TRect{0, 0, 10, 10}, 0x778899);
    UpdateFrame();
    EXPECT_EQ(Colour(display_, 50 + 7, 100 + 7), 0x778899);
}

TEST_F(CompositorTest, AMapGoesWithItsReleasedPage) {
    // A page that was the display page keeps its map for its last frame; a
    // release before that frame must not leave the map drawing into freed
    // memory (the sanitizers watch).
    TPage* old = NewPage(160, 212, 0);
    SetDisplayPage(old);
    CreateDisplayDirtyMap(1);
    MarkPageRect(old, TRect{0, 0, 160, 212});
    SetDisplayPage(display_);
    EXPECT_EQ(FreePage(old, 0), 0);
    EXPECT_EQ(CountDirtyMaps(), 2);
    UpdateFrame();
    EXPECT_EQ(CountDirtyMaps(), 1);
    EXPECT_NE(FindDirtyMap(display_), nullptr);
}

TEST_F(CompositorTest, TheFrameLimiterHoldsMaxFpsOnTheVirtualClock) {
    struct Case {
        const char* env;
        uint32_t interval;
        const char* shows;
    } cases[] = {
        {"", 12, "default 1000 is held to 80: 12 ms"},
        {"MAX_FPS 80\n", 12, "80"},
        {"MAX_FPS 30\n", 33, "30: 1000 / 30"},
        {"MAX_FPS 1\n", 1000, "1"},
        {"MAX_FPS 0\n", 1000, "0 gives 1 frame a second"},
        {"MAX_FPS -5\n", 1000, "negative gives 1 frame a second"},
    };
    for (const Case& c : cases) {
        SetEnvironment(c.env);
        platform::SetVirtualClock(500000);
        EXPECT_EQ(IsFrameDue(0), 1) << c.shows;
        platform::AdvanceVirtualClock(c.interval - 1);
        EXPECT_EQ(IsFrameDue(0), 0) << c.shows;
        platform::AdvanceVirtualClock(1);
        EXPECT_EQ(IsFrameDue(0), 1) << c.shows;
        EXPECT_EQ(IsFrameDue(0), 0) << c.shows;
        EXPECT_EQ(IsFrameDue(1), 1) << "a forced frame ignores the interval: " << c.shows;
    }
    // The clock set back counts by distance.
    platform::SetVirtualClock(400000);
    EXPECT_EQ(IsFrameDue(0), 1);
    RaiseRedrawLock();
    platform::AdvanceVirtualClock(5000);
    EXPECT_EQ(IsFrameDue(1), 0) << "not even a forced frame under the redraw lock";
    LowerRedrawLock();
    EXPECT_EQ(IsFrameDue(0), 1);
}

TEST_F(CompositorTest, ComposingAPageThatShowsItselfLeavesNoTileDirty) {
    // The display page has an alpha page, and a sprite shows the display
    // page on itself: making the alpha opaque under a composed picture must
    // not mark the display again, or every frame would compose it anew.
    display_->alphaPage = Page8(160, 212);
    Show(Solid(20, 20, 0x0000FF), 10, 10);
    TSprite* mirror = NewSprite(display_, 0, 0, 40, 40, display_);
    mirror->x = 100;
    mirror->y = 120;
    MarkPageRect(display_, TRect{0, 0, 160, 212});
    UpdateFrame();
    const TDirtyMap* map = FindDirtyMap(display_);
    EXPECT_EQ(map->dirty, 0);
    EXPECT_EQ(Tiles(map), "00\n00\n");
    EXPECT_EQ(*PagePixel(display_->alphaPage, 10, 10), 0) << "the alpha under the picture is made opaque";
    EXPECT_EQ(Colour(display_, 110, 130), 0x0000FF) << "the display shown on itself";
    display_->alphaPage = nullptr;
}

}  // namespace
