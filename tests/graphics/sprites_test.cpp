// Sprite records and the sprite list: a new sprite's state, handles that
// name nothing, the pages a sprite holds on to, keep marks, and what the
// reset and the teardown leave.
#include "graphics/sprites.h"

#include <gtest/gtest.h>

#include "sprite_fixture.h"

namespace {

using SpritesTest = SpriteFixture;

TEST_F(SpritesTest, ANewSpriteIsOnTopUnplacedAndItsOwnGroup) {
    TPage* page = Page24(30, 20);
    TSprite* first = NewSprite(page, 3, 4, 10, 8, display_);
    TSprite* second = NewSprite(page, 0, 0, 30, 20, display_);
    EXPECT_EQ(GetSpriteListHead(), second);
    EXPECT_EQ(GetSpriteListTail(), first);
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(first->prev, second);
    EXPECT_EQ(first->x, kUnplaced);
    EXPECT_EQ(first->y, kUnplaced);
    EXPECT_EQ(first->initialSourceX, 3);
    EXPECT_EQ(first->initialSourceY, 4);
    EXPECT_EQ(first->xScale.scale, 1.0f);
    EXPECT_EQ(first->yScale.scale, 1.0f);
    EXPECT_EQ(first->cells.startTick, 5000u);
    EXPECT_EQ(first->alpha.startTick, 5000u);
    EXPECT_EQ(first->groupLeader, first->id);
    EXPECT_EQ(FindDirtyMap(display_)->useCount, 3) << "the display's own use and two sprites";
    EXPECT_EQ(CountSprites(), 2);

    // Handles: tagged apart from pages, stale and forged ones find nothing.
    EXPECT_EQ(first->id & 0xF0000000u, 0x20000000u);
    EXPECT_EQ(FindSprite(first->id), first);
    EXPECT_EQ(SpriteCheck(first->id), 0);
    EXPECT_EQ(SpriteCheck(PageHandle(page)), 1) << "a page handle is no sprite";
    EXPECT_EQ(FindPage(first->id), nullptr) << "a sprite handle is no page";
    EXPECT_EQ(GetSpriteSourcePage(second->id), page);
    const uint32_t stale = first->id;
    FreeSprite(first);
    EXPECT_EQ(FindSprite(stale), nullptr);
    EXPECT_EQ(SpriteCheck(0), 1);
    EXPECT_EQ(SpriteCheck(0x20000000u), 1);
    EXPECT_EQ(GetSpriteSourcePage(stale), nullptr);
    TSprite* third = NewSprite(page, 0, 0, 1, 1, display_);
    EXPECT_NE(third->id, stale) << "ids are not reused";
}

TEST_F(SpritesTest, APageInUseByASpriteIsReportedAsSuch) {
    TPage* source = Page24(10, 10);
    source->alphaPage = Page8(10, 10);
    TPage* target = Page24(50, 50);
    TPage* other = Page24(5, 5);
    TSprite* s = Show(source, 0, 0, target);
    s->workPage = Page24(4, 4);
    s->smooth.page = Page24(10, 10);
    struct Case {
        const TPage* page;
        int inUse;
        const char* shows;
    } cases[] = {
        {source, 1, "shown"},
        {target, 1, "drawn onto: releasing it would leave the sprite composing into freed memory"},
        {s->workPage, 1, "rendered into"},
        {s->smooth.page, 1, "cross-faded through"},
        {source->alphaPage, 0, "an alpha page does not count"},
        {other, 0, "unrelated"},
        {nullptr, 0, "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSpriteSourcePage(c.page), c.inUse) << c.shows;
    FreeSprite(s);  // frees its work and smooth pages
    EXPECT_EQ(IsSpriteSourcePage(source), 0);
    EXPECT_EQ(IsSpriteSourcePage(target), 0);
}

TEST_F(SpritesTest, AWorkPageAnotherSpriteShowsOutlivesItsOwner) {
    // A script may name any page, a sprite's work page too: freeing the owner
    // must not leave the other sprite showing freed memory.
    TSprite* owner = Show(Page24(8, 8), 0, 0);
    owner->transform = 1;
    owner->workPage = NewPage(10, 10, 0);
    owner->workPage->alphaPage = NewPage8(10, 10, 0);
    owner->workPage->ownsAlpha = 1;
    TPage* work = owner->workPage;
    const uint32_t workId = PageHandle(work);
    Show(work, 20, 20);
    FreeSprite(owner);
    ASSERT_EQ(FindPage(workId), work);
    ASSERT_NE(work->alphaPage, nullptr);
    FillPageRect(work, TRect{0, 0, 10, 10}, 0x0A0B0C);
    UpdateFrame();
    EXPECT_EQ(Colour(display_, 25, 25), 0x0A0B0C);
    // The reset frees it with the sprite that showed it.
    display_->keep = 1;
    ResetSpriteAll();
    EXPECT_EQ(FindPage(workId), nullptr);
}

TEST_F(SpritesTest, AKeptSpriteIsNotFreedUntilTheTeardown) {
    TSprite* kept = Show(Page24(4, 4), 1, 1);
    KeepSpriteAll();
    EXPECT_EQ(kept->keep, 1);
    EXPECT_EQ(FindDirtyMap(display_)->keep, 1);
    FreeSprite(kept);
    EXPECT_EQ(FindSprite(kept->id), kept);
    ReleaseSpriteAll();
    EXPECT_EQ(CountSprites(), 0);
    EXPECT_EQ(CountDirtyMaps(), 0);
}

TEST_F(SpritesTest, TheResetLeavesKeptSpritesAtRestAndFreesTheRest) {
    display_->keep = 1;
    TPage* keptPage = Page24(40, 40);
    keptPage->keep = 1;
    TPage* offScreen = Page24(40, 40);
    offScreen->keep = 1;
    TSprite* kept = Show(keptPage, 10, 10);
    kept->transform = 1;
    kept->workWidth = 30;
    kept->workHeight = 20;
    kept->hideCounter = -2;
    kept->move.state = 1;
    kept->cells.state = 2;
    kept->alpha.state = 1;
    kept->rotation.state = 2;
    kept->xScale.state = 1;
    kept->yScale.state = 1;
    // Its work page was made before the keep marks, so it is kept too; the
    // reset frees it with its alpha page instead of leaving it behind.
    kept->workPage = NewPage(30, 20, 1);
    kept->workPage->alphaPage = NewPage8(30, 20, 1);
    kept->workPage->ownsAlpha = 1;
    TSprite* keptOffScreen = Show(keptPage, 0, 0, offScreen);
    KeepSpriteAll();
    // Made after the keep marks: these go.
    TPage* unkeptPage = NewPage(8, 8, 0);
    TSprite* later = Show(unkeptPage, 0, 0);
    TPage* target = NewPage(20, 20, 0);
    Show(keptPage, 0, 0, target);
    // A kept sprite with a cross-fade page made after the keep: the reset
    // frees that page, so the sprite must let go of it.
    keptOffScreen->smooth.page = NewPage(40, 40, 0);
    keptOffScreen->smooth.page->alphaPage = NewPage8(40, 40, 0);
    keptOffScreen->smooth.page->ownsAlpha = 1;
    keptOffScreen->smooth.on = 1;
    RaiseRedrawLock();
    const uint32_t laterId = later->id;
    const int pagesBefore = CountPages();

    ResetSpriteAll();

    EXPECT_EQ(FindSprite(laterId), nullptr);
    EXPECT_EQ(CountSprites(), 2);
    EXPECT_EQ(kept->move.state + kept->cells.state + kept->alpha.state + kept->rotation.state + kept->xScale.state +
                  kept->yScale.state,
              0);
    EXPECT_EQ(kept->hideCounter, 0);
    EXPECT_EQ(kept->x, kUnplaced);
    EXPECT_EQ(kept->y, kUnplaced);
    EXPECT_EQ(kept->workX, kUnplaced - 15);
    EXPECT_EQ(kept->workY, kUnplaced - 10);
    EXPECT_EQ(kept->workPage, nullptr);
    EXPECT_EQ(keptOffScreen->smooth.page, nullptr);
    EXPECT_EQ(keptOffScreen->smooth.on, 0);
    // Work page and its alpha, the smooth page and its alpha, the later
    // sprite's page and the unkept target: six pages fewer.
    EXPECT_EQ(CountPages(), pagesBefore - 6);
    EXPECT_EQ(FindDirtyMap(target), nullptr);
    EXPECT_NE(FindDirtyMap(offScreen), nullptr);
    EXPECT_EQ(GetRedrawLock(), 0);
    // Frames after the reset touch none of the freed pages.
    MarkPageRect(keptPage, TRect{0, 0, 40, 40});
    UpdateFrame();
}

TEST_F(SpritesTest, AKeptSpriteWhosePagesTheResetFreesGoesWithThem) {
    TPage* unkeptSource = NewPage(8, 8, 0);
    TSprite* s = Show(unkeptSource, 0, 0);
    s->keep = 1;
    const uint32_t id = s->id;
    ResetSpriteAll();
    EXPECT_EQ(FindSprite(id), nullptr);
    // The display page is not kept here either: its map went with it, and
    // the display page itself was freed by the reset.
    EXPECT_EQ(GetDisplayPage(), nullptr);
    EXPECT_EQ(CountDirtyMaps(), 0);
}

TEST_F(SpritesTest, TheResetGivesTheDisplayPageAMap) {
    display_->keep = 1;
    ReleaseSpriteAll();
    EXPECT_EQ(FindDirtyMap(display_), nullptr);
    ResetSpriteAll();
    ASSERT_NE(FindDirtyMap(display_), nullptr);
    EXPECT_EQ(FindDirtyMap(display_)->useCount, 1);
}

}  // namespace
