// The display page in the headless window: bars, offsets and the grey strip
// as the framebuffer shows them, the scaled page rebuilt per dirty cell,
// the window rectangles of changed page rectangles, coordinates both ways,
// the view kept or reset by a new display page, a scale of 0 refused, the
// reduced window showing the whole screen scaled, and the display built-ins.
#include "graphics/display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/values.h"
#include "graphics/blitters.h"
#include "graphics/dirty_tiles.h"
#include "graphics/display_builtins.h"
#include "graphics/full_screen.h"
#include "page_fixture.h"
#include "platform/window.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/main_window.h"

namespace {

// No page built here can show this word: a coordinate page has 0x80 in the blue byte, and the cell
// colours have 0x20 in the green one. A probe that reads it therefore proves the paint left that
// pixel alone.
constexpr uint32_t kSentinel = 0xFF00FF;  // framebuffer words 0x00RRGGBB
constexpr uint32_t kBlackPixel = 0x000000;
constexpr uint32_t kWhitePixel = 0xFFFFFF;

// The framebuffer word of a script colour (r | g << 8 | b << 16).
uint32_t Pixel(int colour) {
    // Swaps the outer bytes and leaves green in place: CellColour(0, 0) is 0x102030, which is r
    // 0x30, g 0x20, b 0x10, and becomes the word 0x302010.
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// Gives each test a real headless window of 200 x 150 with the paint handler attached. Tests
// change the display state, let the messages run and read pixels back. That state is global and
// outlives a test, so TearDown has to put back what the tests change.
class DisplayTest : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        RegisterDisplayBuiltins();
        OpenWindow(200, 150);
    }
    void TearDown() override {
        // The page is taken off the display while the window is still open and before the base
        // fixture is torn down.
        SetDisplayPage(nullptr);
        // A new display page leaves the full-screen offset as it is, so it has to be cleared by
        // hand or it would shift the pictures of the next test.
        SetFullScreenOffset(0, 0);
        SetClientDisplayOffset(0, 0);
        CloseWindow();
        // Back to a geometry that knows no screen (no window to size).
        SetWindowReduction(0);
        InitWindowGeometry(0, 0, 0);
        // The mode found for the screen is kept; the next test searches anew.
        ResetFullScreenState();
        FreeEnvFile();
        ResetConfigGetters();
        PageFixture::TearDown();
    }
    // An ASSERT in this helper leaves only the helper, not the test that called it. A test may
    // call this again after CloseWindow to get a window of another size.
    void OpenWindow(int width, int height) {
        platform::TWindowDesc desc;
        desc.caption = "display";
        desc.clientWidth = width;
        desc.clientHeight = height;
        desc.proc = MainWindowProc;
        window_ = platform::CreateWindow(desc);
        ASSERT_NE(window_, platform::kNoWindow);
        SetMainWindow(window_);
        AddMessageHandler(DisplayPaintHandler);
        // Handles the messages that opening the window left behind, so that a test starts with
        // none of them waiting.
        PumpMessages();
    }
    void CloseWindow() {
        // The handler goes before the window does, so it is not called for messages sent while the
        // window is being destroyed.
        RemoveMessageHandler(DisplayPaintHandler);
        platform::DestroyWindow(window_);
        SetMainWindow(platform::kNoWindow);
        // The main window's end posts the quit message, which a pump would
        // end the test program with: it is taken here without acting on it.
        platform::TMessage message;
        // The true takes each message out of the queue, so the empty loop ends once nothing is
        // left.
        while (platform::PeekMessage(&message, true)) {
        }
    }
    // The getters are reset after the new text is parsed, so that the next read of a setting comes
    // from this text and not from an earlier one.
    static void SetEnvironment(const std::string& text) {
        FreeEnvFile();
        ParseEnvText(text.data(), text.size());
        ResetConfigGetters();
    }
    // The whole window painted again, over a sentinel colour that shows
    // what the paint left alone.
    void Repaint() {
        // A platform::TRect holds left, top, right and bottom, while the TRect of a page holds x,
        // y, width and height. The 9999 merely reaches past every window opened here.
        platform::FillClientRect(window_, platform::TRect{0, 0, 9999, 9999}, kSentinel);
        // This goes straight to the window and not through InvalidatePageRect, so it flags no cell
        // of the scaled page. The scaling test depends on that to see old cells come back.
        platform::InvalidateRect(window_, nullptr);
        PumpMessages();
    }
    uint32_t Shown(int x, int y) const { return platform::HeadlessClientPixel(window_, x, y); }
    // Every pixel tells where it lies: r = x, g = y, b = 0x80.
    TPage* CoordinatePage(int w, int h) {
        TPage* page = Page24(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // A 24-bit pixel lies in memory as blue, green, red. The coordinates are cut to a
                // byte, so they stay unique only on pages up to 256 pixels wide and high.
                uint8_t* p = At(page, x, y);
                p[0] = 0x80;
                p[1] = static_cast<uint8_t>(y);
                p[2] = static_cast<uint8_t>(x);
            }
        return page;
    }
    // The framebuffer word of the CoordinatePage pixel at x, y: (5, 3) gives 0x050380.
    static uint32_t PagePixel(int x, int y) { return static_cast<uint32_t>(x << 16 | y << 8 | 0x80); }
    // The row changes only the blue byte and the column only the red one. The largest, row 2 and
    // column 3, is 0x7020F0, so nothing carries into a neighbouring byte and all twelve colours
    // differ.
    static int CellColour(int row, int column) { return 0x102030 + row * 0x300000 + column * 0x40; }
    // A page of 4 x 3 solid cells, each of its own colour.
    TPage* CellPage(int w, int h) {
        // The width must divide by 4 and the height by 3, or a strip at the right or bottom edge
        // stays unfilled. The 4 x 3 layout is the same as that of the dirtyCells bits, where a
        // cell's bit is row * 4 + column.
        TPage* page = Page24(w, h);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                FillPageRect(page, TRect{column * (w / 4), row * (h / 3), w / 4, h / 3}, CellColour(row, column));
        return page;
    }
    // Calls a built-in with a single float argument, which grp_zoom needs. The argument goes on
    // the value stack, the result is read from its top, and one pop then removes it.
    static int32_t CallFloat(const char* name, float value) {
        TScriptValue v{};
        v.type = kTypeFloat;
        v.f = value;
        PushValue(&v);
        bool retry = false;
        DispatchBuiltin(ComputeBuiltinSelector(name), 1, 0, &retry);
        const int32_t result = TopValue()->i;
        PopValue();
        return result;
    }

    TWindowHandle window_ = platform::kNoWindow;
};

// The script and full-screen offsets add up, and a page pixel lands at its own position less that
// sum. With (-4, 0) and (-2, -4) the sum is (-6, -4), so page (0, 0) shows at (6, 4) and the
// picture ends before (46, 34).
TEST_F(DisplayTest, BarsOffsetsAndTheGreyStripInTheFramebuffer) {
    SetDisplayPage(CoordinatePage(40, 30));
    struct Probe {
        // x and y are window coordinates. Black as the expected pixel means a bar was painted
        // there, and the sentinel means the paint did not touch it.
        int x, y;
        uint32_t pixel;
    };
    struct Case {
        int scriptX, scriptY, fullX, fullY;
        std::vector<Probe> probes;
        const char* shows;
    } cases[] = {
        {0, 0, 0, 0,
         {{0, 0, PagePixel(0, 0)}, {39, 29, PagePixel(39, 29)}, {40, 10, kSentinel}, {10, 30, kSentinel}},
         "no offsets: the page 1:1 and nothing painted beside it"},
        {5, 3, 0, 0,
         {{0, 0, PagePixel(5, 3)}, {34, 26, PagePixel(39, 29)}, {35, 10, kBlackPixel}, {10, 27, kBlackPixel},
          {150, 100, kBlackPixel}},
         "a script offset moves the picture up-left; bars right of and below the view"},
        {5, 0, -5, 0,
         {{0, 0, PagePixel(0, 0)}, {39, 29, PagePixel(39, 29)}, {45, 10, kSentinel}},
         "script and full-screen offsets that cancel: no bars"},
        {-4, 0, -2, -4,
         {{6, 4, PagePixel(0, 0)}, {5, 10, kBlackPixel}, {10, 3, kBlackPixel}, {46, 10, kBlackPixel},
          {10, 34, kBlackPixel}, {45, 33, PagePixel(39, 29)}},
         "a negative sum moves it down-right with bars on all four sides"},
    };
    for (const Case& c : cases) {
        // Each case sets all four offsets, so none is carried over from the case before.
        SetScreenOffset(c.scriptX, c.scriptY);
        SetFullScreenOffset(c.fullX, c.fullY);
        Repaint();
        for (const Probe& p : c.probes)
            EXPECT_EQ(Shown(p.x, p.y), p.pixel) << c.shows << " at " << p.x << ", " << p.y;
    }

    // The grey strip under a view smaller than the client area.
    SetScreenOffset(0, 0);
    SetFullScreenOffset(0, 0);
    // The view is cut to 20 of the page's 30 rows with the scale kept. Window row 19 is the last
    // one of the picture, and row 20 is where a strip would begin.
    SetView(0, 0, 40, 20, kKeepViewScale, kKeepViewScale);
    Repaint();
    EXPECT_EQ(Shown(10, 19), PagePixel(10, 19));
    EXPECT_EQ(Shown(10, 20), kSentinel) << "with no menu shift the strip is empty";

    // No display page: the client area is white.
    SetDisplayPage(nullptr);
    Repaint();
    // The two probes, one inside the old picture's area and one at the last pixel of the 200 x 150
    // client area, show that white covers both.
    EXPECT_EQ(Shown(10, 10), kWhitePixel);
    EXPECT_EQ(Shown(199, 149), kWhitePixel);
}

// The whole page turns black but only a 5 x 5 part is reported, so old and new pixels must stand
// side by side in the framebuffer.
TEST_F(DisplayTest, APaintDrawsOnlyItsUpdateRectangle) {
    TPage* page = CoordinatePage(40, 30);
    SetDisplayPage(page);
    Repaint();
    // A change that was not reported stays unseen where nothing is repainted.
    FillPageRect(page, TRect{0, 0, 40, 30}, 0x000000);
    TRect changed{10, 10, 5, 5};
    InvalidatePageRect(&changed);
    // Only the pending messages are run here. Repaint would invalidate the whole window and bring
    // the black to (20, 20) as well.
    PumpMessages();
    EXPECT_EQ(Shown(12, 12), kBlackPixel) << "inside the reported rectangle";
    EXPECT_EQ(Shown(20, 20), PagePixel(20, 20)) << "outside it the old picture stays";
}

// A scaled view is painted from a scaled copy of the page, divided into 4 x 3 cells.
// InvalidatePageRect sets the bits of the cells a rectangle touches, and the next paint rebuilds
// those cells and clears the bits.
TEST_F(DisplayTest, ScaledCellsAreRebuiltOnlyWhereFlagged) {
    TPage* page = CellPage(80, 60);  // cells of 20 x 20
    SetDisplayPage(page);
    // 2000 per mille doubles the 80 x 60 page to 160 x 120, which still fits in the window. Each
    // cell of 20 x 20 becomes 40 x 40, and the probes below read the cell centres.
    SetViewScale(80, 60, 2000, 2000);
    ASSERT_NE(GetDisplayView().scaledPage, nullptr);
    EXPECT_EQ(GetDisplayView().scaledPage->width, 160);
    Repaint();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(Shown(column * 40 + 20, row * 40 + 20), Pixel(CellColour(row, column))) << row << ", " << column;

    // Two cells change; only one is reported. A repaint of the whole window
    // shows the reported one and the old scaled picture of the other.
    FillPageRect(page, TRect{20, 40, 20, 20}, 0x0000FF);
    FillPageRect(page, TRect{0, 0, 20, 20}, 0x00FF00);
    // The rectangle stays two pixels inside its cell. With the cell's full 20 x 20 it would end on
    // the cell's edge and flag the neighbours too.
    TRect reported{22, 42, 16, 16};
    InvalidatePageRect(&reported);
    EXPECT_EQ(GetDisplayView().dirtyCells, 1u << (2 * 4 + 1));
    Repaint();
    EXPECT_EQ(Shown(60, 100), Pixel(0x0000FF)) << "the flagged cell is rebuilt";
    EXPECT_EQ(Shown(20, 20), Pixel(CellColour(0, 0))) << "an unflagged cell keeps its scaled copy";
    EXPECT_EQ(GetDisplayView().dirtyCells, 0u);
    // Null reports the whole page, so the cell whose change went unreported is now rebuilt as
    // well.
    InvalidatePageRect(nullptr);
    Repaint();
    EXPECT_EQ(Shown(20, 20), Pixel(0x00FF00));

    // Which cells a rectangle touches: the grid's edges count on both sides.
    struct Case {
        TRect rect;
        uint32_t cells;
        const char* shows;
    } cases[] = {
        {{5, 5, 5, 5}, 1u << 0, "inside one cell"},
        {{15, 15, 10, 10}, 1u << 0 | 1u << 1 | 1u << 4 | 1u << 5, "across a corner: four cells"},
        {{0, 0, 20, 19}, 1u << 0 | 1u << 1, "ending on a cell edge also flags the next cell"},
        {{60, 40, 20, 20}, 1u << 11, "the last cell"},
        {{-50, -50, 10, 10}, 0u, "left of and above the page: none"},
    };
    for (const Case& c : cases) {
        PumpMessages();
        InvalidatePageRect(&c.rect);
        EXPECT_EQ(GetDisplayView().dirtyCells, c.cells) << c.shows;
        // The repaint uses up the flags, so the next case starts from 0 and sees only its own.
        Repaint();
    }
}

// The page rectangle goes through the view position, the scale and the offsets to window edges. In
// the last case x 10 becomes 5 at half size, the origin of 20 adds 10, and a margin of 1 gives 14;
// the right edge 40 becomes 20 + 10 + 1 = 31.
TEST_F(DisplayTest, InvalidatePageRectInvalidatesTheWindowRectangle) {
    SetDisplayPage(CoordinatePage(100, 80));
    struct Case {
        int viewX, viewY, scale, scriptX, scriptY;
        TRect rect;
        platform::TRect window;
        const char* shows;
    } cases[] = {
        {0, 0, 1000, 0, 0, {10, 20, 30, 40}, {10, 20, 40, 60}, "1:1: the same rectangle"},
        {5, 7, 1000, 0, 0, {10, 20, 30, 40}, {5, 13, 35, 53}, "the view position moves it"},
        {0, 0, 1000, 3, 4, {10, 20, 30, 40}, {7, 16, 37, 56}, "and so do the offsets"},
        {0, 0, 2000, 0, 0, {10, 20, 30, 40}, {19, 39, 81, 121}, "scaled, with a pixel's margin"},
        {-20, -10, 500, 0, 0, {10, 20, 30, 40}, {14, 14, 31, 36}, "scaled down from a shifted origin"},
    };
    for (const Case& c : cases) {
        SetView(c.viewX, c.viewY, 100, 80, c.scale, c.scale);
        SetScreenOffset(c.scriptX, c.scriptY);
        // Whatever the view changes left to paint is painted first, so that the update rectangle
        // read below comes from this one call.
        PumpMessages();
        InvalidatePageRect(&c.rect);
        platform::TRect update;
        ASSERT_TRUE(platform::GetUpdateRect(window_, &update)) << c.shows;
        EXPECT_EQ(update.left, c.window.left) << c.shows;
        EXPECT_EQ(update.top, c.window.top) << c.shows;
        EXPECT_EQ(update.right, c.window.right) << c.shows;
        EXPECT_EQ(update.bottom, c.window.bottom) << c.shows;
    }
}

// Window = (page + origin) * scale / 1000 - offsets, where the origin is the negated view
// position. In the third case x is (100 + 10) * 0.8 - 2 = 86, and the way back is (86 + 2) / 0.8 -
// 10 = 100.
TEST_F(DisplayTest, CoordinatesMapBothWays) {
    SetDisplayPage(CoordinatePage(100, 80));
    struct Case {
        int viewX, viewY, scale, scriptX, scriptY, fullX, fullY;
        int pageX, pageY, windowX, windowY;
        const char* shows;
    } cases[] = {
        {0, 0, 1000, 0, 0, 0, 0, 17, 23, 17, 23, "1:1"},
        {0, 0, 800, 0, 0, 0, 0, 100, 50, 80, 40, "800 per mille: 100 maps to 80"},
        {-10, -20, 800, 3, 4, -1, -2, 100, 50, 86, 54, "plus the scaled origin (8, 16), less the offsets (2, 2)"},
        {5, 5, 1000, 0, 0, 2, 0, 10, 10, 3, 5, "a view position and a full-screen offset"},
        {0, 0, 2000, 0, 0, 0, 0, 7, 3, 14, 6, "doubled"},
    };
    for (const Case& c : cases) {
        SetView(c.viewX, c.viewY, 100, 80, c.scale, c.scale);
        SetScreenOffset(c.scriptX, c.scriptY);
        SetFullScreenOffset(c.fullX, c.fullY);
        EXPECT_EQ(PageToWindowX(c.pageX), c.windowX) << c.shows;
        EXPECT_EQ(PageToWindowY(c.pageY), c.windowY) << c.shows;
        EXPECT_EQ(WindowToPageX(c.windowX), c.pageX) << c.shows;
        EXPECT_EQ(WindowToPageY(c.windowY), c.pageY) << c.shows;
    }
    // At 1:1 every point goes there and back, offsets or not.
    SetView(-6, 9, 100, 80, 1000, 1000);
    SetScreenOffset(4, -3);
    for (int x = -50; x < 150; ++x) {
        ASSERT_EQ(WindowToPageX(PageToWindowX(x)), x);
        ASSERT_EQ(WindowToPageY(PageToWindowY(x)), x);
    }
    SetScreenOffset(0, 0);
    SetFullScreenOffset(0, 0);
    // Points far out stop at the int range instead of wrapping.
    SetView(0, 0, 100, 80, 2000, 2000);
    // Doubling gives 4000000000, above the largest int of 2147483647. Further down, the way back
    // at half size reaches the same number, since it divides by the scale.
    EXPECT_EQ(PageToWindowX(2000000000), INT32_MAX);
    EXPECT_EQ(PageToWindowY(-2000000000), INT32_MIN);
    SetView(0, 0, 100, 80, 500, 500);
    EXPECT_EQ(WindowToPageX(2000000000), INT32_MAX);

    // The view's right and bottom edges count as inside.
    SetView(0, 0, 40, 30, 1000, 1000);
    // The offset moves the 40 x 30 view to window x -2 to 38 and y -1 to 29, both ends counted as
    // inside.
    SetScreenOffset(2, 1);
    struct InView {
        int x, y, in;
        const char* shows;
    } points[] = {
        {-2, -1, 1, "the top-left corner, moved by the offset"},
        {-3, 5, 0, "left of it"},
        {38, 29, 1, "the right and bottom edge"},
        {39, 10, 0, "one past the right edge"},
        {10, 30, 0, "one past the bottom edge"},
    };
    for (const InView& p : points) EXPECT_EQ(IsWindowPointInDisplayView(p.x, p.y), p.in) << p.shows;
}

// Whether the view survives depends on the size of the new page, not on which page it is. The
// script offset goes with the view, while the full-screen offset is kept in both cases.
TEST_F(DisplayTest, ANewDisplayPageKeepsOrResetsTheView) {
    TPage* first = CoordinatePage(100, 80);
    SetDisplayPage(first);
    SetView(-10, -10, 90, 70, 800, 800);
    SetScreenOffset(3, 4);
    SetFullScreenOffset(-7, 0);

    SetDisplayPage(CoordinatePage(100, 80));
    TDisplayView same = GetDisplayView();
    EXPECT_EQ(same.xScale, 800) << "a page of the same size keeps the scale";
    EXPECT_EQ(same.viewWidth, 90);
    // The origin is kept in page pixels: the view position -10 gives 10, not the 8 it measures on
    // the window at 800 per mille.
    EXPECT_EQ(same.originX, 10);
    EXPECT_EQ(same.scriptOffsetX, 3);

    // Only the width differs, and that is enough to reset both scales, the view size and the
    // origin.
    SetDisplayPage(CoordinatePage(120, 80));
    TDisplayView other = GetDisplayView();
    EXPECT_EQ(other.xScale, 1000) << "another size goes back to 1:1";
    EXPECT_EQ(other.yScale, 1000);
    EXPECT_EQ(other.viewWidth, 120);
    EXPECT_EQ(other.originX, 0);
    EXPECT_EQ(other.scriptOffsetX, 0);
    EXPECT_EQ(other.scriptOffsetY, 0);
    EXPECT_EQ(other.fullScreenOffsetX, -7) << "the full-screen offset stays";
    EXPECT_EQ(other.scaledPage, nullptr);
}

// Going from window to page divides by the scale, so a scale of 0 must not get into the view. A
// refused call leaves everything as it was: SetView asks for a width of 50 here, yet the width
// stays 100.
TEST_F(DisplayTest, AScaleOfZeroIsRefused) {
    SetDisplayPage(CoordinatePage(100, 80));
    SetView(-10, -20, 100, 80, 800, 800);
    SetEnvironment("CLIENT_WIDTH 100\nCLIENT_HEIGHT 80\n");
    struct Case {
        const char* shows;
        // A lambda without captures converts to this plain function pointer, so the fixture is
        // handed in as the argument for the cases that need CallFloat.
        void (*call)(DisplayTest*);
    } cases[] = {
        {"SetView with x scale 0", [](DisplayTest*) { SetView(0, 0, 50, 50, 0, 1000); }},
        {"SetViewScale with y scale 0", [](DisplayTest*) { SetViewScale(50, 50, 1000, 0); }},
        {"grp_zoom(0)", [](DisplayTest* t) { EXPECT_EQ(t->CallFloat("grp_zoom", 0.0f), 0); }},
        {"grp_zoom(0.0015): 1 per mille, made even", [](DisplayTest* t) { t->CallFloat("grp_zoom", 0.0015f); }},
    };
    for (const Case& c : cases) {
        c.call(this);
        const TDisplayView view = GetDisplayView();
        EXPECT_EQ(view.xScale, 800) << c.shows;
        EXPECT_EQ(view.yScale, 800) << c.shows;
        EXPECT_EQ(view.originX, 10) << c.shows;
        EXPECT_EQ(view.viewWidth, 100) << c.shows;
        // The old view still converts: the origin of 10 measures 8 at 800 per mille, and (88 - 8)
        // / 0.8 = 100.
        EXPECT_EQ(WindowToPageX(88), 100) << c.shows;
    }
}

TEST_F(DisplayTest, AReducedWindowShowsTheWholeScreenScaled) {
    // The 200 x 150 window from SetUp is replaced by one the size of the screen given below.
    // TearDown then closes this second one.
    CloseWindow();
    OpenWindow(1280, 720);
    TPage* page = CellPage(1280, 720);
    SetWindowReduction(1);
    InitWindowGeometry(1280, 720, 0);
    SetDisplayPage(page);
    ApplyWindowReduction();
    platform::TRect client;
    ASSERT_TRUE(platform::GetClientRect(window_, &client));
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 576);
    // 1024 / 1280 = 0.8, and the height agrees: 576 / 720 = 0.8.
    EXPECT_EQ(GetDisplayView().xScale, 800);
    PumpMessages();
    // Cells of 320 x 240 become 256 x 192.
    EXPECT_EQ(Shown(128, 96), Pixel(CellColour(0, 0)));
    // The centre of the last cell, (896, 480). The next probe lies 4 and 6 pixels from the far
    // edges and shows that the picture fills the reduced window.
    EXPECT_EQ(Shown(3 * 256 + 128, 2 * 192 + 96), Pixel(CellColour(2, 3)));
    EXPECT_EQ(Shown(1020, 570), Pixel(CellColour(2, 3)));
    EXPECT_EQ(WindowToPageX(1000), 1250);

    // Reduction 2: 800 x 450 at 625 per mille.
    SetWindowReduction(2);
    ApplyWindowReduction();
    ASSERT_TRUE(platform::GetClientRect(window_, &client));
    EXPECT_EQ(client.right, 800);
    PumpMessages();
    EXPECT_EQ(Shown(2 * 200 + 100, 150 + 75), Pixel(CellColour(1, 2)));
}

// Switching the front page moves one map use from the old page to the new one and returns the old
// page's handle. A map with keep set is left out of this counting.
TEST_F(DisplayTest, SetFrontbufferShowsAPageAndCountsItsMapUse) {
    SetEnvironment("CLIENT_WIDTH 160\nCLIENT_HEIGHT 120\n");
    TPage* main = CellPage(160, 120);
    SetDisplayPage(main);
    CreateDisplayDirtyMap(1);
    TPage* other = CellPage(160, 120);
    TPage* stale = Page24(8, 8);
    // The handle has to be taken while the page still exists; after FreePage it stands for a page
    // that is gone.
    const int32_t staleHandle = Handle(stale);
    FreePage(stale, 1);
    // Each bad handle must return 0, show the one message and leave the display page alone.
    for (int32_t bad : {0, staleHandle, 0x7FFFFFFF}) {
        EXPECT_EQ(Call("set_frontbuffer", {bad}), 0) << bad;
        EXPECT_TRUE(ShowedOnly("set_frontbuffer : ページが存在しません")) << bad;
        EXPECT_EQ(GetDisplayPage(), main);
    }
    EXPECT_EQ(Call("get_frontbuffer", {}), Handle(main));

    EXPECT_EQ(Call("set_frontbuffer", {Handle(other)}), Handle(main));
    EXPECT_EQ(GetDisplayPage(), other);
    EXPECT_EQ(Call("get_frontbuffer", {}), Handle(other));
    EXPECT_EQ(FindDirtyMap(main)->useCount, 0) << "the old page's map lost its use";
    TDirtyMap* map = FindDirtyMap(other);
    ASSERT_NE(map, nullptr) << "the new page got a map";
    EXPECT_EQ(map->useCount, 1);
    for (int i = 0; i < map->columns * map->rows; ++i) EXPECT_EQ(map->tiles[i], 1) << "the whole page is dirty";

    // A kept map counts no uses.
    FindDirtyMap(main)->keep = 1;
    EXPECT_EQ(Call("set_frontbuffer", {Handle(main)}), Handle(other));
    EXPECT_EQ(FindDirtyMap(main)->useCount, 0);
    EXPECT_EQ(FindDirtyMap(other)->useCount, 0);
    EXPECT_EQ(Call("set_frontbuffer", {Handle(other)}), Handle(main));
    EXPECT_EQ(FindDirtyMap(main)->useCount, 0);
    EXPECT_EQ(FindDirtyMap(other)->useCount, 1);
    // None of the successful switches showed a message.
    EXPECT_TRUE(TakeBoxes().empty());
    FindDirtyMap(main)->keep = 0;
    FreeDirtyMap(FindDirtyMap(main));
    FreeDirtyMap(FindDirtyMap(other));
}

TEST_F(DisplayTest, GrpHomeGrpZoomAndClientViewWindow) {
    SetEnvironment("CLIENT_WIDTH 160\nCLIENT_HEIGHT 120\n");
    TPage* page = CellPage(160, 120);
    SetDisplayPage(page);

    EXPECT_EQ(Call("grp_home", {5, -3}), 0);
    EXPECT_EQ(GetDisplayView().scriptOffsetX, 5) << "window mode: the home is (0, 0)";
    EXPECT_EQ(GetDisplayView().scriptOffsetY, -3);
    SetEnvironment("CLIENT_WIDTH 160\nCLIENT_HEIGHT 120\nIGNORESCREENMODE 1\n");
    // With this setting the home is (7, 9), so grp_home(5, -3) gives 5 + 7 = 12 and -3 + 9 = 6.
    SetClientDisplayOffset(7, 9);
    Call("grp_home", {5, -3});
    EXPECT_EQ(GetDisplayView().scriptOffsetX, 12) << "IGNORESCREENMODE: counted from the client display offset";
    EXPECT_EQ(GetDisplayView().scriptOffsetY, 6);
    ResetScreenOffset();
    EXPECT_EQ(GetClientDisplayOffsetX(), 0);
    // The home is (0, 0) again, so this clears the script offset. A leftover one would shift all
    // the window positions checked for the zooms.
    Call("grp_home", {0, 0});

    // Zooms keep the page's centre at the view's centre.
    struct Zoom {
        float factor;
        int scale;
        int leftEdge;  // window x of page x 0
        const char* shows;
    } zooms[] = {
        {2.0f, 2000, -80, "doubled"},
        {0.5f, 500, 40, "halved"},
        {1.0015f, 1000, 0, "1001 per mille is odd: 1000"},
        {1.25f, 1250, -20, "a quarter more"},
    };
    for (const Zoom& z : zooms) {
        EXPECT_EQ(CallFloat("grp_zoom", z.factor), 0) << z.shows;
        EXPECT_EQ(GetDisplayView().xScale, z.scale) << z.shows;
        EXPECT_EQ(GetDisplayView().viewWidth, 160) << z.shows;
        EXPECT_EQ(PageToWindowX(80), 80) << z.shows;
        EXPECT_EQ(PageToWindowY(60), 60) << z.shows;
        EXPECT_EQ(PageToWindowX(0), z.leftEdge) << z.shows;
    }
    // Zoomed in, the window is covered by the middle of the page.
    CallFloat("grp_zoom", 2.0f);
    Repaint();
    // At double size around the centre, window (10, 10) shows page ((10 + 80) / 2, (10 + 60) / 2)
    // = (45, 35), which is row 0, column 1 of the 40 x 40 cells. In the same way (150, 110) shows
    // (115, 85), row 2, column 2.
    EXPECT_EQ(Shown(10, 10), Pixel(CellColour(0, 1)));
    EXPECT_EQ(Shown(150, 110), Pixel(CellColour(2, 2)));
    CallFloat("grp_zoom", 1.0f);

    // The arguments are width, height, x and y. The position enters the view negated, as with
    // SetView, while GetClientView returns it as given.
    EXPECT_EQ(Call("client_view_window", {100, 60, 10, 20}), 0);
    const TDisplayView view = GetDisplayView();
    EXPECT_EQ(view.viewWidth, 100);
    EXPECT_EQ(view.viewHeight, 60);
    EXPECT_EQ(view.originX, -10);
    EXPECT_EQ(view.originY, -20);
    EXPECT_EQ(GetClientView().x, 10);
    EXPECT_EQ(GetClientView().height, 60);
    for (uint8_t byte : Pixels(page)) ASSERT_EQ(byte, 0) << "the display page is cleared";
}

// The window is never switched to full screen here, so neither a direct request nor the mouse near
// the top edge may leave a bar showing or shift the picture.
TEST_F(DisplayTest, TheMenuBarShowsOnlyInFullScreen) {
    SetDisplayPage(CoordinatePage(40, 30));
    ShowMenuBar(1);
    EXPECT_EQ(IsMenuBarShown(), 0) << "auto-hide off: nothing";
    SetMenuBarAutoHide(1);
    TrackMenuBarMouse(10, 2);
    EXPECT_EQ(IsMenuBarShown(), 0) << "in window mode a shown bar is taken away at once";
    EXPECT_EQ(GetMenuBarShift(), 0);
    EXPECT_EQ(GetMenuBarAutoHide(), 1);
    // TearDown does not reset the auto-hide setting, so the test turns it off itself.
    SetMenuBarAutoHide(0);
}

}  // namespace
