// Pages: sizes from game data (the environment file's client size) are
// checked before anything is allocated.
#include "graphics/pages.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(PagesTest, SizesAreCheckedAndANegativeHeightCountsAsItsSize) {
    struct Case {
        int width;
        int height;
        bool made;
        int madeHeight;
    } cases[] = {
        {4, 3, true, 3},
        {4, -3, true, 3},  // a bottom-up height
        {4, INT_MIN, false, 0},
        {0, 3, false, 0},
        {4, 0, false, 0},
        {INT_MAX, INT_MAX, false, 0},  // more than a page can address
    };
    for (const Case& c : cases) {
        const int before = CountPages();
        TPage* page = AllocPage(c.width, c.height, 0, 0);
        EXPECT_EQ(page != nullptr, c.made) << c.width << "x" << c.height;
        if (page != nullptr) {
            EXPECT_EQ(page->height, c.madeHeight);
            EXPECT_EQ(page->stride, 12);
            EXPECT_EQ(FreePage(page, 1), 0);
        }
        EXPECT_EQ(CountPages(), before);
    }
}

}  // namespace
