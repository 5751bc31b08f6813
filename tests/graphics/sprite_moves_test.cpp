// The move part of the animation step: an untimed move lands on the next
// frame and recomposes the place it left and the one it took; timed moves
// follow their easing and arrive; a transform sprite only asks for a new
// render.
#include <gtest/gtest.h>

#include "engine/engine_clock.h"
#include "graphics/sprite_animation.h"
#include "sprite_fixture.h"

namespace {

using SpriteMovesTest = SpriteFixture;

// Starts a move as sprite_move does: from where the sprite stands, at tick
// 5000, with the time word's duration and easing bits.
void StartMove(TSprite* s, int x, int y, uint32_t timeWord) {
    s->move.state = 1;
    s->move.fromX = s->x;
    s->move.fromY = s->y;
    s->move.deltaX = x - s->x;
    s->move.deltaY = y - s->y;
    s->move.duration = static_cast<int32_t>(timeWord & 0x84FFFFFFu);
    s->move.easing = static_cast<int32_t>(timeWord & 0x78000000u);
    s->move.startTick = 5000;
}

TEST_F(SpriteMovesTest, AnUntimedMoveLandsAndMarksTheOldAndTheNewPlace) {
    TSprite* s = Show(Solid(20, 20, 0x0000FF), 10, 10);
    TDirtyMap* map = FindDirtyMap(display_);
    ClearTiles(map);
    StartMove(s, 100, 120, 0);
    AnimateSprite(s);
    EXPECT_EQ(s->x, 100);
    EXPECT_EQ(s->y, 120);
    EXPECT_EQ(s->move.state, 2) << "arrived";
    EXPECT_EQ(s->marked, 1);
    // 80 x 106 tiles: (10, 10) lies in the top-left tile, (100, 120) to
    // (119, 139) in the bottom-right one.
    EXPECT_EQ(Tiles(map), "10\n01\n");
    // A second step of an arrived move changes nothing.
    ClearTiles(map);
    AnimateSprite(s);
    EXPECT_EQ(Tiles(map), "00\n00\n");
    EXPECT_EQ(s->marked, 0);

    // A sprite never placed lands too: its old place lies outside the page.
    TSprite* fresh = Show(Solid(4, 4, 0xFFFFFF), kUnplaced, kUnplaced);
    StartMove(fresh, 0, 0, 0x40000000u);  // easing bits with no time: a jump
    AnimateSprite(fresh);
    EXPECT_EQ(fresh->x, 0);
    EXPECT_EQ(fresh->y, 0);
}

TEST_F(SpriteMovesTest, TimedMovesFollowTheirEasing) {
    struct Case {
        uint32_t timeWord;
        int x, y;  // at 500 of 1000 ms, from (0, 0) toward (1000, 1000)
        const char* shows;
    } cases[] = {
        {1000, 500, 500, "linear on both axes"},
        {0x20000000u | 1000, 707, 500, "ease out horizontally: sin(pi / 4) of the way"},
        {0x40000000u | 0x08000000u | 1000, 292, 707, "ease in horizontally, ease out vertically"},
        {0x10000000u | 1000, 500, 292, "ease in vertically"},
    };
    for (const Case& c : cases) {
        TSprite* s = Show(Solid(4, 4, 0xFFFFFF), 0, 0);
        StartMove(s, 1000, 1000, c.timeWord);
        SetPassTick(5500);
        AnimateSprite(s);
        EXPECT_EQ(s->x, c.x) << c.shows;
        EXPECT_EQ(s->y, c.y) << c.shows;
        EXPECT_EQ(s->move.state, 1) << c.shows;
        // Past its time the move stops on the target.
        SetPassTick(7000);
        AnimateSprite(s);
        EXPECT_EQ(s->x, 1000) << c.shows;
        EXPECT_EQ(s->y, 1000) << c.shows;
        EXPECT_EQ(s->move.state, 2) << c.shows;
        SetPassTick(5000);
    }
}

TEST_F(SpriteMovesTest, ATransformSpriteStoresItsCentreAndAsksForARender) {
    TSprite* s = Show(Solid(20, 20, 0x00FF00), 50, 50);
    s->transform = 1;
    s->renderStamp = 4000;
    TDirtyMap* map = FindDirtyMap(display_);
    ClearTiles(map);
    StartMove(s, 90, 130, 0);
    // The move part alone: the whole step would render the work page at once.
    UpdateSpriteMove(s);
    EXPECT_EQ(s->x, 90);
    EXPECT_EQ(s->y, 130);
    EXPECT_EQ(s->renderStamp, 0u);
    EXPECT_EQ(s->marked, 1);
    EXPECT_EQ(Tiles(map), "00\n00\n") << "its work page's render marks, not the move";
}

}  // namespace
