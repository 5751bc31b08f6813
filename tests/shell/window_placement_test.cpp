// The main window's opening rectangle: stored positions kept on the screen.
#include <gtest/gtest.h>

#include "platform/headless/headless_control.h"
#include "shell/startup.h"
#include "shell/window_placement.h"

namespace {

// Right and bottom are the origin plus the larger of two extents. Across, 3840 beats 1920, giving
// -1920 + 3840 = 1920; in the second call 800 x 600 is smaller than 1920 x 1080, so the latter
// counts.
TEST(WindowPlacementTest, VirtualScreenTakesTheLargerExtent) {
    const TVirtualScreen screen = MeasureVirtualScreen(-1920, -100, 1920, 1080, 3840, 1200);
    EXPECT_EQ(screen.left, -1920);
    EXPECT_EQ(screen.top, -100);
    EXPECT_EQ(screen.right, -1920 + 3840);
    EXPECT_EQ(screen.bottom, -100 + 1200);
    const TVirtualScreen small = MeasureVirtualScreen(0, 0, 1920, 1080, 800, 600);
    EXPECT_EQ(small.right, 1920);
    EXPECT_EQ(small.bottom, 1080);
}

// The screen a stored position is checked against is every monitor united,
// so a window left on a second monitor opens there again.
TEST(WindowPlacementTest, PlacementScreenUnitesEveryMonitor) {
    // The expected rectangle takes the outermost edge on each side. In the second row the other
    // monitor supplies left -1280 and top -200, while the primary one supplies right 1920 and
    // bottom 1080.
    const struct {
        const char* shows;
        std::vector<platform::TRect> others;
        TVirtualScreen expected;
        int storedX;  // kept on this screen, off the primary one alone
    } cases[] = {
        {"a second monitor to the right", {{1920, 0, 3840, 1080}}, {0, 0, 3840, 1080}, 2500},
        {"a second monitor to the left and higher", {{-1280, -200, 0, 824}}, {-1280, -200, 1920, 1080}, -900},
    };
    platform::HeadlessSetScreenSize(1920, 1080);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        platform::HeadlessSetOtherMonitors(c.others);
        const TVirtualScreen screen = MeasureScreenForPlacement();
        EXPECT_EQ(screen.left, c.expected.left);
        EXPECT_EQ(screen.top, c.expected.top);
        EXPECT_EQ(screen.right, c.expected.right);
        EXPECT_EQ(screen.bottom, c.expected.bottom);
        TWindowPlacementInput input;
        input.screen = screen;
        input.storedX = c.storedX;
        input.storedY = 100;
        const TWindowPlacement placement = PlaceMainWindow(input);
        EXPECT_FALSE(placement.defaultPosition);
        EXPECT_EQ(placement.x, c.storedX);
    }
    // The headless monitor list outlives the loop. Emptying it cleans up for later tests and also
    // shows that the measurement falls back to the primary screen.
    platform::HeadlessSetOtherMonitors({});
    const TVirtualScreen alone = MeasureScreenForPlacement();
    EXPECT_EQ(alone.right, 1920);
    EXPECT_EQ(alone.left, 0);
}

// There is no expected x: a kept position must return storedX unchanged, and for a rejected one
// the test leaves x open. The height is expected in both cases.
struct TPlacementCase {
    const char* what;
    int storedX, storedY;
    bool defaultPosition;
    int y;
};

// Screen 0..1920 x 0..1080, client 800 x 600: the left edge may go down to
// -640 (4/5 of the width off the screen) and up to 1760; the top stays
// between 0 and 1080 - 200.
const TPlacementCase kPlacementCases[] = {
    {"never stored", -9999, -9999, true, 0},
    {"on the screen", 100, 50, false, 50},
    {"left edge at the lowest kept", -640, 10, false, 10},
    {"left edge one past the lowest", -641, 10, true, 10},
    {"left edge at the highest kept", 1760, 10, false, 10},
    {"left edge one past the highest", 1761, 10, true, 10},
    {"top above the screen", 10, -30, false, 0},
    {"top just above the lowest", 10, 879, false, 879},
    {"top at the lowest", 10, 880, false, 880},
    {"top below the screen", 10, 5000, false, 880},
};

// The two axes follow different rules: an x out of range rejects the stored position, while a y
// out of range is just clamped. At both x limits 160 pixels stay on the screen, a fifth of 800:
// -640 + 800 = 160 and 1920 - 1760 = 160.
TEST(WindowPlacementTest, StoredPositionRules) {
    for (const TPlacementCase& row : kPlacementCases) {
        TWindowPlacementInput input;
        input.screen = MeasureVirtualScreen(0, 0, 1920, 1080, 1920, 1080);
        input.storedX = row.storedX;
        input.storedY = row.storedY;
        input.clientWidth = 800;
        input.clientHeight = 600;
        const TWindowPlacement placement = PlaceMainWindow(input);
        EXPECT_EQ(placement.defaultPosition, row.defaultPosition) << row.what;
        // An off-screen position also drops the full-screen restore.
        EXPECT_EQ(placement.restoreScreenMode, !row.defaultPosition) << row.what;
        // Checked for rejected rows too, because the clamp works independently of x: the row at
        // -641 still yields its y of 10, and the never-stored -9999 becomes 0.
        EXPECT_EQ(placement.y, row.y) << row.what;
        if (!row.defaultPosition) { EXPECT_EQ(placement.x, row.storedX) << row.what; }
    }
}

TEST(WindowPlacementTest, ExtremeStoredPositionsAndSizesDoNotOverflow) {
    TWindowPlacementInput input;
    input.screen = MeasureVirtualScreen(0, 0, 1920, 1080, 1920, 1080);
    // Ten below the largest int, so adding the width or height to the stored position in 32 bits
    // would overflow.
    input.storedX = INT32_MAX - 10;
    input.storedY = INT32_MAX - 10;
    input.clientWidth = 1000000000;
    input.clientHeight = 1000000000;
    input.frame = {3, 42, 3, 3};
    const TWindowPlacement placement = PlaceMainWindow(input);
    EXPECT_TRUE(placement.defaultPosition);
    // The client width plus the left and right frame: 1000000000 + 3 + 3.
    EXPECT_EQ(placement.outerWidth, 1000000006);
    // The lowest allowed top is the screen bottom less a third of the client height, the same rule
    // that gives 1080 - 200 = 880 for a height of 600. Here it is -333332253, and this limit wins
    // even though it lies above the screen's top.
    EXPECT_EQ(placement.y, 1080 - 1000000000 / 3);
}

TEST(WindowPlacementTest, FrameAndStatusBarGrowTheOuterSize) {
    TWindowPlacementInput input;
    input.screen = MeasureVirtualScreen(0, 0, 1920, 1080, 1920, 1080);
    input.storedX = 100;
    input.storedY = 100;
    input.clientWidth = 640;
    input.clientHeight = 480;
    // The frame adds 3 + 3 to the width, 640 to 646, and 42 + 3 to the height, 480 to 525.
    input.frame = {3, 42, 3, 3};
    input.captionHeight = 19;
    TWindowPlacement release = PlaceMainWindow(input);
    EXPECT_EQ(release.outerWidth, 646);
    EXPECT_EQ(release.outerHeight, 525);
    // The same input is placed again with just this flag changed, so the difference comes from
    // development mode alone: caption height 19 plus 5 more in height, 525 to 549, and nothing in
    // width.
    input.developmentMode = true;
    TWindowPlacement development = PlaceMainWindow(input);
    EXPECT_EQ(development.outerWidth, 646);
    EXPECT_EQ(development.outerHeight, 525 + 19 + 5);
}

}  // namespace
