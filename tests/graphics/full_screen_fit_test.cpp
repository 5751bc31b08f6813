// The full-screen display-mode search and the fit modes, as tables: the
// aspect classes, which listed mode a page gets for each monitor class, and
// the view, scales and centring each fit mode gives.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/full_screen.h"

namespace {

using platform::TDisplayMode;

// Rows of plain numbers go into three functions, and the results are compared field by field; no
// page or window is made, and no row depends on another. The tests follow the way a full-screen
// mode is chosen: width and height give an aspect class, the search picks a listed mode by class
// and size, and the fit turns page and mode sizes into a view, scales and centring. Scales are in
// thousandths, so 1000 leaves a side as it is.
TEST(FullScreenFitTest, AspectClassesSplitAt135And175) {
    struct TCase {
        const char* what;
        // The aspect is width x 100 / height in whole numbers. 1080 x 800 gives exactly 135 and
        // stays in class 0; 1749 x 1000 gives 174.9, cut to 174, and stays in class 1. A height of
        // 0 goes to class 2 without dividing.
        int width, height, aspect;
    };
    const TCase cases[] = {
        {"1280 x 1024 (125) is 4:3", 1280, 1024, 0},
        {"1024 x 768 (133) is 4:3", 1024, 768, 0},
        {"1080 x 800 (135) is still 4:3", 1080, 800, 0},
        {"1280 x 800 (160) is 16:10", 1280, 800, 1},
        {"1749 x 1000 (174) is 16:10", 1749, 1000, 1},
        {"1920 x 1080 (177) is wider", 1920, 1080, 2},
        {"a mode without height divides nothing", 800, 0, 2},
    };
    for (const TCase& c : cases) EXPECT_EQ(DisplayModeAspectClass(c.width, c.height), c.aspect) << c.what;
}

TEST(FullScreenFitTest, SearchKeepsTheSmallestQualifyingModeOfTheFirstAspectClassThatHasOne) {
    const std::vector<TDisplayMode> fourByThree = {{800, 600, 32, 60}, {1024, 768, 32, 60}, {1280, 960, 32, 60}};
    const std::vector<TDisplayMode> mixed = {
        {1920, 1080, 32, 60}, {1280, 800, 32, 60}, {1280, 1024, 32, 60}, {1024, 768, 32, 60}};
    const std::vector<TDisplayMode> wideOnly = {{1280, 800, 32, 60}, {1920, 1080, 32, 60}};
    const std::vector<TDisplayMode> noWide = {{1280, 1024, 32, 60}, {1280, 800, 32, 60}};
    // The first two modes are large enough for an 800 x 600 page and fail on their depth alone, so
    // the larger 16-bit mode is taken.
    const std::vector<TDisplayMode> shallow = {{800, 600, 8, 60}, {1024, 768, 14, 60}, {1280, 1024, 16, 60}};
    const std::vector<TDisplayMode> largerFirst = {{1280, 960, 32, 60}, {1024, 768, 32, 60}};
    // A later mode narrower but higher does not replace the kept one.
    const std::vector<TDisplayMode> crossing = {{1280, 768, 32, 60}, {1200, 800, 32, 60}};
    struct TCase {
        const char* what;
        const std::vector<TDisplayMode>* modes;
        // The monitor class is where the search starts, and it falls back towards 4:3 only. Class
        // 2 with noWide takes 1280 x 800 although a 4:3 mode is listed before it, while class 0
        // with wideOnly finds nothing. The page must fit in both directions: 1024 x 600 passes
        // over 800 x 600 and takes 1024 x 768.
        int monitorClass, width, height;
        bool found;
        int foundWidth, foundHeight;
    };
    const TCase cases[] = {
        {"an 800 x 600 page takes the 800 x 600 mode", &fourByThree, 0, 800, 600, true, 800, 600},
        {"a 1024 x 600 page takes 1024 x 768", &fourByThree, 0, 1024, 600, true, 1024, 768},
        {"nothing is large enough", &fourByThree, 0, 1600, 1200, false, 0, 0},
        {"4:3 monitor: only 4:3 modes count", &mixed, 0, 800, 600, true, 1024, 768},
        {"4:3 monitor: 1280 x 800 does not qualify", &wideOnly, 0, 800, 600, false, 0, 0},
        {"16:10 monitor: 16:10 first", &mixed, 1, 800, 600, true, 1280, 800},
        {"wide monitor: the wide class first", &mixed, 2, 800, 600, true, 1920, 1080},
        {"wide monitor falls back to 16:10", &noWide, 2, 800, 600, true, 1280, 800},
        {"16:10 monitor falls back to 4:3", &fourByThree, 1, 800, 600, true, 800, 600},
        {"14 bits per pixel and less never qualify", &shallow, 0, 800, 600, true, 1280, 1024},
        {"a smaller later mode replaces a larger one", &largerFirst, 0, 800, 600, true, 1024, 768},
        {"narrower but higher keeps the first", &crossing, 1, 800, 600, true, 1280, 768},
        {"an unknown monitor class finds nothing", &fourByThree, 3, 800, 600, false, 0, 0},
    };
    for (const TCase& c : cases) {
        const TModeSearch search =
            SearchDisplayModes(c.modes->data(), c.modes->size(), c.monitorClass, c.width, c.height);
        EXPECT_EQ(search.found, c.found) << c.what;
        // Rows that expect no mode hold 0, 0 as filler, so their size is not compared.
        if (!c.found) continue;
        EXPECT_EQ(search.width, c.foundWidth) << c.what;
        EXPECT_EQ(search.height, c.foundHeight) << c.what;
    }
}

TEST(FullScreenFitTest, FitModesScaleAndCentreThePicture) {
    struct TCase {
        const char* what;
        int fit, reduction, pageWidth, pageHeight, modeWidth, modeHeight;
        // The corrections are half of what the view gains over the page: 800 x 600 shown as 1280 x
        // 960 gives (1280 - 800) / 2 = 240 and (960 - 600) / 2 = 180.
        TFullScreenFit expected;
    };
    // Results are cut to whole pixels: in fit 2, 576 x 1300 / 1000 = 748.8 becomes 748, and the
    // correction is (748 - 576) / 2 = 86. In fit 3 the height scale is 1024 x 100 / 600 = 170 per
    // cent, so 600 becomes 1020, short of the mode's 1024. Fit 4 adds a width of 800 x 1.06 = 848.
    const TCase cases[] = {
        {"fit 1: e = min(80, 85), 800 x 600 on 1280 x 1024", 1, 0, 800, 600, 1280, 1024,
         {true, 1280, 960, 1600, 1600, 240, 180}},
        {"fit 0 with reduction 0 leaves the view", 0, 0, 800, 600, 1280, 1024, {}},
        {"fit 0 with reduction 1 fits as fit 1", 0, 1, 800, 600, 1280, 1024, {true, 1280, 960, 1600, 1600, 240, 180}},
        {"fit 0 with reduction 2 fits as fit 1", 0, 2, 1280, 720, 1920, 1080,
         {true, 1920, 1080, 1500, 1500, 320, 180}},
        {"fit 2 with a 1024-wide page: y scale 1300", 2, 0, 1024, 576, 1280, 1024,
         {true, 1024, 748, 1000, 1300, 0, 86}},
        {"fit 2 with an 800-wide page: y scale 1200", 2, 0, 800, 450, 1280, 1024, {true, 800, 540, 1000, 1200, 0, 45}},
        {"fit 3 stretches the height only", 3, 0, 800, 600, 1280, 1024, {true, 800, 1020, 1000, 1700, 0, 210}},
        {"fit 4 widens by 6 per cent", 4, 0, 800, 600, 1280, 1024, {true, 848, 1020, 1060, 1700, 24, 210}},
        {"an unknown fit mode leaves the view", 7, 0, 800, 600, 1280, 1024, {}},
        {"a page without size leaves the view", 1, 0, 0, 600, 1280, 1024, {}},
    };
    for (const TCase& c : cases) {
        const TFullScreenFit fit =
            ComputeFullScreenFit(c.fit, c.reduction, c.pageWidth, c.pageHeight, c.modeWidth, c.modeHeight);
        EXPECT_EQ(fit.fitted, c.expected.fitted) << c.what;
        // Rows written as {} expect no fit, and for them only the flag counts.
        if (!c.expected.fitted) continue;
        EXPECT_EQ(fit.viewWidth, c.expected.viewWidth) << c.what;
        EXPECT_EQ(fit.viewHeight, c.expected.viewHeight) << c.what;
        EXPECT_EQ(fit.xScale, c.expected.xScale) << c.what;
        EXPECT_EQ(fit.yScale, c.expected.yScale) << c.what;
        EXPECT_EQ(fit.correctionX, c.expected.correctionX) << c.what;
        EXPECT_EQ(fit.correctionY, c.expected.correctionY) << c.what;
    }
}

}  // namespace
