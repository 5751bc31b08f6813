// The animation step beyond the move: cell tables with catch-up after long
// frames, the smooth cross-fade, transparency keyframes, rotation, the eased
// x and y scales, and the render of transform sprites into work pages that
// the compositor then draws.
#include "graphics/sprite_animation.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/engine_clock.h"
#include "graphics/row_kernels.h"
#include "sprite_fixture.h"

namespace {

// These tests drive AnimateSprite through chosen pass ticks and check what one step does to a
// sprite's fields, to the display's dirty tiles and to the pixels of its pages. A test sets up a
// sprite, by a built-in call through CallOn or by writing its fields, then steps it with RunAt and
// compares. The pass tick is shared state: a definition counts from the tick in force when it is
// made, which is 5000 at the start of a test. A table loop that has stepped further therefore puts
// the tick back before its next row. Where the drawn result matters, UpdateFrame runs after the
// steps and display_ is read.
class SpriteAnimationTest : public SpriteFixture {
protected:
    // Steps the sprite at each tick in turn.
    static void RunAt(TSprite* s, const std::vector<uint32_t>& ticks) {
        // AnimateSprite takes no time argument, so the tick has to be set before each step. Only
        // the given sprite is stepped; others left over from earlier rows stay as they are.
        for (uint32_t tick : ticks) {
            SetPassTick(tick);
            AnimateSprite(s);
        }
    }
    // A built-in call on a sprite with int arguments after it.
    static void CallOn(const char* name, const TSprite* s, std::vector<int32_t> rest) {
        std::vector<TArg> args{static_cast<int32_t>(SpriteHandle(s))};
        for (int32_t v : rest) args.emplace_back(v);
        // PageFixture::Call takes an initializer list: dispatch the same way.
        const int depth = StackDepth();
        // Pushing from the last argument to the first leaves the sprite handle on top of the
        // stack. The depth was read before these pushes, so depth + 1 below means that the call
        // consumed its arguments and left one result.
        for (auto it = args.rbegin(); it != args.rend(); ++it) PushInt(it->value);
        bool retry = false;
        DispatchBuiltin(ComputeBuiltinSelector(name), static_cast<int>(args.size()), 0, &retry);
        // ASSERT needs a function returning void, which this helper is. A failure leaves only the
        // helper, and the calling test goes on.
        ASSERT_FALSE(retry) << name;
        ASSERT_EQ(StackDepth(), depth + 1) << name;
        PopValue();
    }
    // A 3 x 3 page whose pixel (x, y) has red 16 x (1 + x + 3y).
    TPage* Numbered3() {
        TPage* page = Page24(3, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) FillPageRect(page, TRect{x, y, 1, 1}, NumberedColour(x, y));
        return page;
    }
    // Colours are 0xBBGGRR, so a value below 256 is pure red. The nine values run from 16 at (0,
    // 0) to 144 at (2, 2): all differ, which shows where a turned pixel went, and none is 0, the
    // colour of an undrawn display.
    static int NumberedColour(int x, int y) { return 16 * (1 + x + 3 * y); }
    // Frees every sprite; the display page keeps its map.
    static void ClearSprites() {
        ReleaseSpriteAll();
        // The map is made anew after the release, so a pointer from an earlier FindDirtyMap must
        // not be used beyond this call.
        CreateDisplayDirtyMap(1);
    }
};

// Passed entries move startTick on by their own durations, not to the current tick. At 5250 the
// 100 ms entries 0 and 1 are used up, so entry 2 counts from 5200 and is already 50 ms old. A
// final cell instead takes the tick at which it was reached, 5150.
TEST_F(SpriteAnimationTest, CellTablesCatchUpLoopAndStop) {
    // A 30 x 20 page of 10 x 10 cells: three a row.
    struct Case {
        // Pairs of cell and duration in ms; an odd last value is a final cell without a time. Cell
        // 4 on a page three cells wide is column 1 of row 1, source (10, 10).
        std::vector<int32_t> table;
        std::vector<uint32_t> ticks;
        int index, state, sourceX, sourceY;
        uint32_t startTick;
        const char* shows;
    } cases[] = {
        {{0, 100, 1, 100, 2, 100}, {5000}, 0, 1, 0, 0, 5000, "the first step shows entry 0"},
        {{0, 100, 1, 100, 2, 100}, {5000, 5250}, 2, 1, 20, 0, 5200, "a long frame skips a cell and keeps the phase"},
        {{0, 100, 1, 100, 2, 100}, {5000, 5350}, 0, 2, 0, 0, 5300, "past the last entry: wrapped, state 2"},
        {{0, 100, 4}, {5000, 5150}, 1, 0, 10, 10, 5150, "a final cell ends the animation on it (second row)"},
        {{0, 100, 4}, {5000, 5150, 9000}, 1, 0, 10, 10, 5150, "and it stays there"},
        {{0, 100, -2}, {5000, 5100}, 1, 0, 10, 10, 5100, "cell -2 returns to the source given at creation"},
        {{5, 0, 3, 0, 2, 100}, {5000}, 2, 1, 20, 0, 5000, "entries of no time pass at once"},
    };
    for (const Case& c : cases) {
        // The sprite is created on source (10, 10), not on cell 0. The first row can thus see the
        // step move the source to (0, 0), and the row with cell -2 can see it come back.
        TSprite* s = NewSprite(Page24(30, 20), 10, 10, 10, 10, display_);
        s->x = 0;
        s->y = 0;
        CallOn("sprite_animate_define", s, c.table);
        RunAt(s, c.ticks);
        EXPECT_EQ(s->cells.index, c.index) << c.shows;
        EXPECT_EQ(s->cells.state, c.state) << c.shows;
        EXPECT_EQ(s->sourceX, c.sourceX) << c.shows;
        EXPECT_EQ(s->sourceY, c.sourceY) << c.shows;
        EXPECT_EQ(s->cells.startTick, c.startTick) << c.shows;
        // The next row's definition takes its start from the pass tick, which the last step may
        // have left as late as 9000.
        SetPassTick(5000);
    }
}

// One step passes at most 100 entries, which bounds the work after a long pause with very short
// durations. The time not yet used stays in startTick, so nothing is lost and later steps work it
// off.
TEST_F(SpriteAnimationTest, CatchUpStopsAfterAHundredEntriesAFrame) {
    // Show takes the whole 20 pixel wide page, so the width is cut to 10 to get two cells side by
    // side.
    TSprite* s = Show(Page24(20, 10), 0, 0);
    s->width = 10;
    CallOn("sprite_animate_define", s, {0, 1, 1, 1});
    RunAt(s, {5000, 6000});
    // 1000 ms of 1 ms entries: 100 are passed, 900 ms are still owed.
    EXPECT_EQ(s->cells.startTick, 6000u - 900u);
    EXPECT_EQ(s->cells.index, 0) << "100 steps from entry 0 of 2";
    EXPECT_EQ(s->cells.state, 2);
    // The tick does not advance here. The step still passes another 100 entries of 1 ms, taking
    // startTick from 5100 to 5200.
    RunAt(s, {6000});
    EXPECT_EQ(s->cells.startTick, 6000u - 800u) << "the next frame goes on catching up";
}

// Marking depends on whether the cell differs from the one shown, not on whether the table moved
// to another entry. Both tables reach entry 1 at 5100, but in the first it holds cell 0 again. In
// the tile text each line is a row of tiles, so the sprite at (90, 120) lies in the lower right
// one.
TEST_F(SpriteAnimationTest, OnlyAChangedCellIsRecomposed) {
    struct Case {
        std::vector<int32_t> table;
        const char* tiles;
        const char* shows;
    } cases[] = {
        {{0, 100, 0, 100}, "00\n00\n", "the same cell again marks nothing"},
        {{0, 100, 1, 100}, "00\n01\n", "another cell marks the sprite's place"},
    };
    for (const Case& c : cases) {
        TSprite* s = NewSprite(Page24(20, 10), 0, 0, 10, 10, display_);
        s->x = 90;
        s->y = 120;
        CallOn("sprite_animate_define", s, c.table);
        // Looked up in each row, because ClearSprites at the end of the row before made a new map.
        TDirtyMap* map = FindDirtyMap(display_);
        RunAt(s, {5000});
        EXPECT_EQ(Tiles(map), "00\n01\n") << c.shows << ": the first step always counts as a change";
        // The marks of the first step are wiped so that the next check sees only those of the
        // second.
        ClearTiles(map);
        RunAt(s, {5100});
        EXPECT_EQ(Tiles(map), c.tiles) << c.shows;
        ClearSprites();
        SetPassTick(5000);
    }
}

// The blend goes to a page of the sprite's own, and the weight of the next cell is the elapsed
// share of the current entry on a scale of 256. At 5050 that is 50 of 100 ms, level 128: blue gets
// 255 x 128 / 256, cut to 127 (0x7F), and red keeps the other 128 (0x80).
TEST_F(SpriteAnimationTest, TheCrossFadeBlendsTowardTheNextCell) {
    SetRowKernelPath(kRowPathFast);  // the exact blend
    TPage* cells = Page24(2, 1);
    FillPageRect(cells, TRect{0, 0, 1, 1}, 0x0000FF);  // red
    FillPageRect(cells, TRect{1, 0, 1, 1}, 0xFF0000);  // blue
    TSprite* s = NewSprite(cells, 0, 0, 1, 1, display_);
    s->x = 5;
    s->y = 5;
    CallOn("sprite_set_smooth_animation", s, {});
    CallOn("sprite_animate_define", s, {0, 100, 1, 100});
    ASSERT_NE(s->smooth.page, nullptr);
    // The pointer is kept across all steps, so the checks also require that blending goes on in
    // the same page.
    const TPage* smooth = s->smooth.page;
    struct Step {
        uint32_t tick;
        int colour;
        const char* shows;
    } steps[] = {
        {5000, 0x0000FF, "at the cell's start: the current cell alone"},
        {5049, 0x0000FF, "not 50 ms yet: not blended again"},
        {5050, 0x7F0080, "half way: level 128 of the next cell over the current one"},
        {5060, 0x7F0080, "10 ms later: not due yet"},
        {5100, 0xFF0000, "the next cell forces a render: blue, fading toward red"},
    };
    // Blending is limited to once in 50 ms. At 5049 nearly half of the entry has passed, yet the
    // page must still be pure red; a blend on every step would show a mixed colour there.
    for (const Step& step : steps) {
        RunAt(s, {step.tick});
        EXPECT_EQ(Colour(smooth, 0, 0), step.colour) << step.shows;
    }
    UpdateFrame();
    EXPECT_EQ(Colour(display_, 5, 5), 0xFF0000) << "the compositor draws the cross-fade page";
}

// Each entry is a level and the time taken to reach it from the level before. In {100, 100, 200,
// 100} the sprite goes from 0 to 100 by 5100, then to 200 by 5200, so 5150 gives 150. After the
// wrap it goes from 200 back to 100, and 5250 gives 150 again, now in state 2.
TEST_F(SpriteAnimationTest, TransparencyKeyframesInterpolateLoopAndStop) {
    struct Case {
        // The level before the definition, from which the first entry fades. From 255 to 0 in 500
        // ms, the half way value 127.5 is cut to 127.
        int start;
        const char* name;
        std::vector<int32_t> args;
        std::vector<uint32_t> ticks;
        int transparency, state;
        const char* shows;
    } cases[] = {
        {255, "sprite_alfa_set", {0, 500}, {5000, 5250}, 127, 1, "a fade in half way"},
        {255, "sprite_alfa_set", {0, 500}, {5000, 5250, 5600}, 0, 0, "the fade ends on its level"},
        {0, "sprite_alfa_define", {100, 100, 200, 100}, {5000, 5150}, 150, 1, "from the left entry's level"},
        {0, "sprite_alfa_define", {100, 100, 200, 100}, {5000, 5150, 5250}, 150, 2, "a table without end loops"},
        {0, "sprite_alfa_define", {100, 100, 40}, {5000, 5300, 9000}, 40, 0, "a final level ends it there"},
        {0, "sprite_alfa_define", {-50, 100, 300}, {5000, 5100}, 255, 0, "levels are held to 0..255"},
    };
    for (const Case& c : cases) {
        TSprite* s = Show(Solid(10, 10, 0xFFFFFF), 90, 120);
        s->transparency = c.start;
        CallOn(c.name, s, c.args);
        RunAt(s, c.ticks);
        EXPECT_EQ(s->transparency, c.transparency) << c.shows;
        EXPECT_EQ(s->alpha.state, c.state) << c.shows;
        SetPassTick(5000);
    }

    // A changed level recomposes a plain sprite's place.
    TSprite* s = Show(Solid(10, 10, 0xFFFFFF), 90, 120);
    // The sprite starts at 0, so 50 of the 100 ms toward 200 give level 100 at the second step.
    CallOn("sprite_alfa_set", s, {200, 100});
    TDirtyMap* map = FindDirtyMap(display_);
    RunAt(s, {5000});
    ClearTiles(map);
    RunAt(s, {5050});
    EXPECT_EQ(s->transparency, 100);
    EXPECT_EQ(Tiles(map), "00\n01\n");
}

// All rows go from scale 1 to 2. Half way in time, easing out has covered sin(pi / 4) = 0.7071 of
// the distance and easing in 1 - cos(pi / 4) = 0.2929. Each axis reads only its own pair of bits.
TEST_F(SpriteAnimationTest, ScalesFollowTheirEasing) {
    struct Case {
        const char* name;
        // The duration in ms in the low bits and the easing flags in the high ones. With the flags
        // taken off, 0x20000000 alone is a duration of 0.
        int32_t timeWord;
        double at500;
        const char* shows;
    } cases[] = {
        {"sprite_xmodify_set", 1000, 1.5, "x: linear"},
        {"sprite_xmodify_set", 0x20000000 | 1000, 1.7071068, "x: ease out (bit 29), sin(pi / 4) of the way"},
        {"sprite_xmodify_set", 0x40000000 | 1000, 1.2928932, "x: ease in (bit 30)"},
        {"sprite_xmodify_set", 0x08000000 | 1000, 1.5, "x: a vertical bit does not ease it"},
        {"sprite_ymodify_set", 0x08000000 | 1000, 1.7071068, "y: ease out (bit 27)"},
        {"sprite_ymodify_set", 0x10000000 | 1000, 1.2928932, "y: ease in (bit 28)"},
        {"sprite_xmodify_set", 0x20000000, 2.0, "easing bits and no time: the target at once"},
    };
    for (const Case& c : cases) {
        TSprite* s = Show(Solid(10, 10, 0xFFFFFF), 80, 100);
        CallOn(c.name, s, {2, c.timeWord});
        // Index 7 is the letter after "sprite_", x or y.
        const TSpriteScale& scale = c.name[7] == 'x' ? s->xScale : s->yScale;
        RunAt(s, {5000, 5500});
        EXPECT_NEAR(scale.scale, c.at500, 1e-5) << c.shows;
        RunAt(s, {7000});
        EXPECT_EQ(scale.scale, 2.0f) << c.shows;
        EXPECT_EQ(scale.state, 0) << c.shows;
        // The scale under test is 2, so a product of 2 means that the other axis is still exactly
        // 1.
        EXPECT_EQ(s->xScale.scale * s->yScale.scale, 2.0f) << c.shows << ": the other axis stays";
        SetPassTick(5000);
    }

    // Keyframes interpolate from the scale the entry left.
    TSprite* s = Show(Solid(10, 10, 0xFFFFFF), 80, 100);
    // From here the fields are filled by hand instead of by a built-in. Index -1 with duration 0
    // means that no entry has begun: the first step passes on to entry 0 at once and counts it
    // from startTick.
    s->transform = 1;
    s->xScale.table[0] = TScaleKey{3.0f, 100};
    s->xScale.table[1] = TScaleKey{1.0f, 200};
    s->xScale.count = 2;
    s->xScale.state = 1;
    s->xScale.index = -1;
    s->xScale.duration = 0;
    s->xScale.previous = 1.0f;
    s->xScale.startTick = 5000;
    RunAt(s, {5050});
    EXPECT_FLOAT_EQ(s->xScale.scale, 2.0f);
    // Entry 0 ended at 5100 with scale 3, so 100 of the 200 ms back to 1 have passed.
    RunAt(s, {5200});
    EXPECT_FLOAT_EQ(s->xScale.scale, 2.0f) << "half way back from 3 to 1";
    // The table takes 300 ms and begins again at 5300. The wrapped entry 0 starts from the 1 that
    // entry 1 left, and 50 of its 100 ms give 2.
    RunAt(s, {5350});
    EXPECT_FLOAT_EQ(s->xScale.scale, 2.0f) << "looped: half way from 1 to 3";
    EXPECT_EQ(s->xScale.state, 2);
}

// The angle follows from the time since the call, so a single step at any tick is enough and no
// step at 5000 comes first. A looped turn is not held at its target: 90 degrees a second give 135
// after 1.5 s, and 360 after 4 s, not wrapped to 0.
TEST_F(SpriteAnimationTest, RotationsTurnAndLoopedOnesKeepTurning) {
    struct Case {
        std::vector<int32_t> args;
        uint32_t tick;
        float angle;
        int state;
        const char* shows;
    } cases[] = {
        {{90, 1000}, 5500, 45.0f, 1, "half way"},
        {{90, 1000}, 6500, 90.0f, 0, "stops on the angle"},
        {{90, 1000, 1}, 6500, 135.0f, 2, "with loop it keeps turning at the same speed"},
        {{90, 1000, 1}, 9000, 360.0f, 2, "four seconds: a whole turn"},
        {{-90}, 5500, -90.0f, 0, "no time: at once"},
    };
    for (const Case& c : cases) {
        TSprite* s = Show(Solid(10, 10, 0xFFFFFF), 80, 100);
        CallOn("sprite_rotate", s, c.args);
        RunAt(s, {c.tick});
        EXPECT_FLOAT_EQ(s->rotation.angle, c.angle) << c.shows;
        EXPECT_EQ(s->rotation.state, c.state) << c.shows;
        // The stamp holds the pass tick of the last render, so equality proves that this very step
        // rendered.
        EXPECT_EQ(s->renderStamp, c.tick) << c.shows << ": rendered with the new angle";
        SetPassTick(5000);
    }
}

// Follows one sprite through render, composition, a step without change, a new angle and a move
// out of sight. The angle is set by hand, so the render comes from the transform flag and a stamp
// of 0, not from a running turn.
TEST_F(SpriteAnimationTest, ATurnedSpriteIsRenderedAndComposed) {
    // Black covers the display, so every place the work page does not cover, or has left, reads 0
    // in the checks below.
    Show(Solid(160, 212, 0x000000), 0, 0);  // the background, at the bottom
    TSprite* s = Show(Numbered3(), 80, 100);
    s->transform = 1;
    s->rotation.angle = 90.0f;
    TDirtyMap* map = FindDirtyMap(display_);
    ClearTiles(map);
    RunAt(s, {5000});
    const TPage* work = s->workPage;
    ASSERT_NE(work, nullptr);
    // A 3 x 3 picture fits the smallest square, 100 x 100, centred on the
    // sprite's position.
    EXPECT_EQ(s->workX, 30);
    // The square begins half its side before the position: 80 - 50 = 30 and 100 - 50 = 50. Work
    // page pixel (50, 50) is therefore display pixel (80, 100), and (49, 49) is (79, 99).
    EXPECT_EQ(s->workY, 50);
    EXPECT_EQ(s->workWidth, 100);
    EXPECT_EQ(s->workHeight, 100);
    EXPECT_EQ(Tiles(map), "11\n11\n") << "the work page's square is marked where it lies";
    // A quarter turn clockwise: the left column, bottom up, is the top row.
    EXPECT_EQ(Colour(work, 49, 49), NumberedColour(0, 2));
    EXPECT_EQ(Colour(work, 51, 49), NumberedColour(0, 0));
    EXPECT_EQ(Colour(work, 50, 50), NumberedColour(1, 1));
    EXPECT_EQ(Colour(work, 51, 51), NumberedColour(2, 0));
    EXPECT_EQ(Colour(work, 0, 0), NumberedColour(0, 0)) << "the background is the source's first pixel";
    UpdateFrame();
    EXPECT_EQ(Colour(display_, 79, 99), NumberedColour(0, 2)) << "the compositor draws the work page";
    EXPECT_EQ(Colour(display_, 81, 101), NumberedColour(2, 0));
    EXPECT_EQ(Colour(display_, 30, 50), NumberedColour(0, 0));
    EXPECT_EQ(Colour(display_, 29, 50), 0) << "left of the work page";

    // Nothing changed: no new render (a mark left on the page stays).
    FillPageRect(s->workPage, TRect{0, 0, 1, 1}, 0x00FF00);
    RunAt(s, {5100});
    EXPECT_EQ(s->renderStamp, 5000u);
    EXPECT_EQ(Colour(work, 0, 0), 0x00FF00);
    // A new angle renders again into the same page.
    s->rotation.angle = 180.0f;
    // A stamp of 0 asks for a render. Writing the angle directly does not clear it, as
    // sprite_rotate would.
    s->renderStamp = 0;
    RunAt(s, {5200});
    EXPECT_EQ(s->workPage, work) << "same size: the page is reused";
    EXPECT_EQ(Colour(work, 49, 49), NumberedColour(2, 2));
    EXPECT_EQ(Colour(work, 0, 0), NumberedColour(0, 0));

    // Moved off the client area: the old picture is drawn no more.
    s->x = kUnplaced;
    s->y = kUnplaced;
    s->renderStamp = 0;
    RunAt(s, {5300});
    // A width of 0 is what tells the compositor that there is no picture to draw.
    EXPECT_EQ(s->workWidth, 0);
    UpdateFrame();
    EXPECT_EQ(Colour(display_, 80, 100), 0);
    EXPECT_EQ(Colour(display_, 30, 50), 0);
}

// The square starts at the position minus half its side. A start below 0 becomes 0 with the full
// width kept: 10 - 50 = -40 gives workX 0, and the picture's centre lands in column 10. On the
// right it is cut instead: 550 + 100 passes 640 by 10, which leaves 90. With x at -60 the square
// ends at -10, so nothing is left.
TEST_F(SpriteAnimationTest, TheWorkSquareGrowsWithTheScaleAndIsCutToTheClientArea) {
    struct Case {
        int x, y;
        float xScale;
        int workX, workY, workWidth, workHeight;
        int centreX;  // the picture's centre column in the work page (-1: blended, not checked)
        const char* shows;
    } cases[] = {
        {80, 100, 1.0f, 30, 50, 100, 100, 50, "the smallest square"},
        {80, 100, 40.0f, 0, 0, 200, 200, -1, "radius 1.4 x 40: a 200 square, its corner above and left of the page"},
        {10, 100, 1.0f, 0, 50, 100, 100, 10, "left of the client area: the picture moves into the page"},
        {600, 300, 1.0f, 550, 250, 90, 100, 50, "cut at the client area's right edge (640)"},
        {-60, 100, 1.0f, 0, 0, 0, 0, -1, "wholly left of the client area: nothing shows"},
    };
    for (const Case& c : cases) {
        TSprite* s = Show(Numbered3(), c.x, c.y);
        s->transform = 1;
        s->xScale.scale = c.xScale;
        RunAt(s, {5000});
        EXPECT_EQ(s->workX, c.workX) << c.shows;
        EXPECT_EQ(s->workY, c.workY) << c.shows;
        EXPECT_EQ(s->workWidth, c.workWidth) << c.shows;
        EXPECT_EQ(s->workHeight, c.workHeight) << c.shows;
        if (c.workWidth > 0) {
            ASSERT_NE(s->workPage, nullptr) << c.shows;
            EXPECT_EQ(s->workPage->width, c.workWidth) << c.shows;
        }
        if (c.centreX >= 0) {
            // The work page's row 0 lies at workY on the display, so the picture's centre row is
            // the sprite's y less workY.
            const int row = c.y - c.workY;
            EXPECT_EQ(Colour(s->workPage, c.centreX, row), NumberedColour(1, 1)) << c.shows;
        }
        ClearSprites();
    }
}

// Time goes on for a sprite that can't be seen, but the render is left out and its stamp stays 0.
// That pending render is then made by the first step that finds the sprite visible.
TEST_F(SpriteAnimationTest, HiddenAndInvisibleSpritesAnimateButAreNotRendered) {
    struct Case {
        int hide, transparency;
        const char* shows;
    } cases[] = {
        {-1, 0, "hidden"},
        {0, 255, "transparency 255"},
    };
    for (const Case& c : cases) {
        TSprite* s = Show(Numbered3(), 80, 100);
        s->hideCounter = c.hide;
        s->transparency = c.transparency;
        CallOn("sprite_rotate", s, {90, 1000});
        RunAt(s, {5500});
        EXPECT_FLOAT_EQ(s->rotation.angle, 45.0f) << c.shows << ": the turn goes on";
        EXPECT_EQ(s->workPage, nullptr) << c.shows;
        EXPECT_EQ(s->renderStamp, 0u) << c.shows;
        UpdateFrame();
        // If it were drawn, this pixel would show the picture's centre, red 80, so 0 proves that
        // nothing was.
        EXPECT_EQ(Colour(display_, 80, 100), 0) << c.shows << ": not drawn";
        // Shown again, it renders on the next step.
        s->hideCounter = 0;
        s->transparency = 0;
        RunAt(s, {5600});
        EXPECT_NE(s->workPage, nullptr) << c.shows;
        ClearSprites();
        SetPassTick(5000);
    }
}

// With angle 0 and scale 1, the transform flag alone sends the picture through a work page. The 3
// x 3 source then fills columns and rows 49 to 51 unturned, its centre at (50, 50).
TEST_F(SpriteAnimationTest, WorkPagesFollowThePictureTheyShow) {
    // An 8-bit source: an 8-bit work page with the source's palette.
    TPage* indexed = Page8(3, 3);
    // A palette entry has four bytes, so i / 4 is the entry's number and all its bytes are 255
    // less that number. Entry 9 gets 246, which is the 0xF6 expected in each channel below.
    for (int i = 0; i < 1024; ++i) indexed->palette[i] = static_cast<uint8_t>(255 - i / 4);
    *PagePixel(indexed, 1, 1) = 9;
    TSprite* s = Show(indexed, 80, 100);
    s->transform = 1;
    RunAt(s, {5000});
    ASSERT_NE(s->workPage, nullptr);
    EXPECT_TRUE(s->workPage->is8Bit);
    EXPECT_EQ(s->workPage->palette[9 * 4], 255 - 9);
    EXPECT_EQ(*PagePixel(s->workPage, 50, 50), 9);

    // Through the cross-fade page (24-bit) the work page is 24-bit too.
    TSprite* faded = Show(indexed, 80, 100);
    faded->transform = 1;
    CallOn("sprite_set_smooth_animation", faded, {});
    RunAt(faded, {5000});
    ASSERT_NE(faded->workPage, nullptr);
    EXPECT_FALSE(faded->workPage->is8Bit);
    EXPECT_EQ(Colour(faded->workPage, 50, 50), 0xF6F6F6) << "palette entry 9";

    // A source with an alpha page: the square is transparent around the
    // picture and takes the source's alpha inside it.
    TPage* masked = Numbered3();
    // In alpha pages 0 is opaque and 255 transparent. Only the centre differs from 0 here, so 77
    // there and 0 at (49, 49) show that the levels are copied pixel by pixel.
    masked->alphaPage = Page8(3, 3);
    *PagePixel(masked->alphaPage, 1, 1) = 77;
    Show(Solid(160, 212, 0x000000), 0, 0);
    TSprite* m = Show(masked, 80, 100);
    m->transform = 1;
    RunAt(m, {5000});
    ASSERT_NE(m->workPage, nullptr);
    ASSERT_NE(m->workPage->alphaPage, nullptr);
    EXPECT_EQ(*PagePixel(m->workPage->alphaPage, 0, 0), 255);
    EXPECT_EQ(*PagePixel(m->workPage->alphaPage, 50, 50), 77);
    EXPECT_EQ(*PagePixel(m->workPage->alphaPage, 49, 49), 0);
}

}  // namespace
