// Page records and the live list: sizes (checked before anything is
// allocated), strides, the bitmap header kept as data, the keep and free
// rules, handles, and the two rectangle clippers.
#include "graphics/pages.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "graphics/display.h"
#include "page_fixture.h"

namespace {

using PagesTest = PageFixture;

// Each row of the table goes through AllocPage and, where a page is made, through its record, its
// header and its release. The expected stride is the row's bytes rounded up to the next multiple
// of 4: width 5 at 24 bits gives 15 bytes and a stride of 16, width 3 at 8 bits gives 4.
TEST_F(PagesTest, SizesStridesAndHeaders) {
    struct Case {
        int width;
        int height;
        int is8Bit;
        bool made;
        // The expected height and stride are compared only for pages that are made, so refused
        // rows hold 0 in both.
        int madeHeight;
        int stride;
        const char* shows;
    } cases[] = {
        {4, 3, 0, true, 3, 12, "24-bit rows are 3 x width padded to 4"},
        {5, 1, 0, true, 1, 16, "15 bytes pad to 16"},
        {3, 2, 1, true, 2, 4, "8-bit rows pad to 4"},
        {8, 2, 1, true, 2, 8, "an exact multiple is not padded"},
        {4, -3, 0, true, 3, 12, "a negative height counts as its size"},
        {4, INT_MIN, 0, false, 0, 0, "a height whose magnitude does not fit is refused"},
        {0, 3, 0, false, 0, 0, "zero width"},
        {-4, 3, 0, false, 0, 0, "negative width"},
        {4, 0, 1, false, 0, 0, "zero height"},
        {INT_MAX, 1, 0, false, 0, 0, "a stride beyond 32 bits"},
        {715827882, 1, 0, false, 0, 0, "3 x width fits 32 bits, the padded stride does not"},
        {65536, 65536, 1, false, 0, 0, "width x height beyond 32 bits"},
        {30000, 30000, 0, false, 0, 0, "width x height x 3 beyond 32 bits"},
    };
    for (const Case& c : cases) {
        // Counted afresh for each case, so a refused size is shown to leave no page in the live
        // list and a made one to add exactly one.
        const int before = CountPages();
        TPage* page = AllocPage(c.width, c.height, c.is8Bit, 0);
        EXPECT_EQ(page != nullptr, c.made) << c.shows;
        // A refused size ends here, since the checks below read the record. Among the refusals, 3
        // x 715827882 is 2147483646, which still fits an int, but padding to 4 makes it
        // 2147483648, which does not; 30000 x 30000 x 3 is 2700000000, also too large.
        if (page == nullptr) {
            EXPECT_EQ(CountPages(), before) << c.shows;
            continue;
        }
        EXPECT_EQ(page->width, c.width) << c.shows;
        EXPECT_EQ(page->height, c.madeHeight) << c.shows;
        EXPECT_EQ(page->stride, c.stride) << c.shows;
        EXPECT_EQ(page->is8Bit, c.is8Bit) << c.shows;
        EXPECT_EQ(page->drawMode, 0);
        EXPECT_EQ(page->alphaPage, nullptr);
        const TBitmapInfoHeader& h = *page->header;
        EXPECT_EQ(h.size, 40u);
        EXPECT_EQ(h.width, c.width);
        // The header keeps the height negated, which in a Windows bitmap header means the first
        // row in memory is the top one. The record's own height stays positive, so code that reads
        // the header must not mix up the two.
        EXPECT_EQ(h.height, -c.madeHeight) << "top-down rows";
        EXPECT_EQ(h.planes, 1);
        EXPECT_EQ(h.bitCount, c.is8Bit ? 8 : 24);
        EXPECT_EQ(h.compression, 0u);
        EXPECT_EQ(h.clrUsed, c.is8Bit ? 256u : 0u);
        if (c.is8Bit) {
            // The palette pointer points into the header's own block, directly behind its 40
            // bytes, so header and colours can be handed on together as one bitmap description.
            EXPECT_EQ(page->palette, reinterpret_cast<uint8_t*>(page->header) + 40) << "palette follows the header";
        } else {
            EXPECT_EQ(page->palette, nullptr);
        }
        EXPECT_EQ(CountPages(), before + 1);
        // Freed inside the loop rather than tracked, because the next line compares the count
        // straight away.
        EXPECT_EQ(FreePage(page, 1), 0);
        EXPECT_EQ(CountPages(), before);
    }
}

// The two clearing loops run over stride x height, so the padding bytes must be zero as well: the
// 5 pixel wide page has 15 bytes of pixels but 16 per row. ASSERT stops at the first wrong byte
// instead of reporting each one.
TEST_F(PagesTest, NewPagesAreClearedAndEightBitOnesGetTheGreyRamp) {
    TPage* black = Track(NewPage(5, 3, 0));
    TPage* grey = Track(NewPage8(3, 2, 0));
    // Only the palette of this page is checked below; nothing is expected of its pixels.
    TPage* rampOnly = Track(NewPage8Uncleared(3, 2, 0));
    for (int64_t i = 0; i < black->stride * 3; ++i) ASSERT_EQ(black->bits[i], 0);
    for (int64_t i = 0; i < grey->stride * 2; ++i) ASSERT_EQ(grey->bits[i], 0);
    for (const TPage* page : {grey, rampOnly}) {
        for (int i = 0; i < 256; ++i) {
            // A palette entry is four bytes, three colour bytes and a zero. Entry 200 sits at
            // bytes 800 to 803 and must read 200, 200, 200, 0, so an index shows as its own grey
            // level.
            EXPECT_EQ(page->palette[i * 4 + 0], i);
            EXPECT_EQ(page->palette[i * 4 + 1], i);
            EXPECT_EQ(page->palette[i * 4 + 2], i);
            EXPECT_EQ(page->palette[i * 4 + 3], 0);
        }
    }
    TPage* raw = Track(AllocPage(2, 2, 1, 0));
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(raw->palette[i], 0) << "AllocPage leaves the palette zero";
}

// A page's keep mark guards it against a normal release and against FreeUnkeptPages; only a forced
// FreePage gets past it. The pages are not tracked, because the test itself frees each one.
TEST_F(PagesTest, KeepAndFreeRules) {
    TPage* kept = NewPage(2, 2, 1);
    TPage* loose = NewPage(2, 2, 0);
    // The id is saved now because the record is gone after FreeUnkeptPages. IsLive reads the
    // record, so it serves only for pages that survive, and the freed one is looked up by id.
    const uint32_t looseId = loose->id;
    EXPECT_EQ(FreePage(nullptr, 0), 0);
    EXPECT_EQ(FreePage(kept, 0), 1) << "a kept page refuses a normal release";
    EXPECT_TRUE(IsLive(kept));
    FreeUnkeptPages();
    EXPECT_TRUE(IsLive(kept));
    EXPECT_EQ(FindPage(looseId), nullptr);
    TPage* later = NewPage(2, 2, 0);
    KeepAllPages();
    EXPECT_EQ(later->keep, 1);
    FreeUnkeptPages();
    EXPECT_TRUE(IsLive(later));
    // Force is needed here too: KeepAllPages marked this page, though it was made unkept.
    EXPECT_EQ(FreePage(later, 1), 0);
    EXPECT_EQ(FreePage(kept, 1), 0) << "force frees a kept page";
}

// PageCheck and FindPage must agree: for a live id PageCheck gives 0 and FindPage the record, for
// any of the forged values PageCheck gives 1 and FindPage null. Note that 0 is the good answer of
// PageCheck.
TEST_F(PagesTest, HandlesAreIdsThatAStaleOrForgedValueNeverFinds) {
    TPage* page = NewPage(2, 2, 0);
    const uint32_t id = page->id;
    EXPECT_EQ(PageCheck(id), 0);
    EXPECT_EQ(FindPage(id), page);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(static_cast<uint64_t>(id), static_cast<uint64_t>(PageHandle(page)));
    EXPECT_NE(reinterpret_cast<uintptr_t>(page) & 0xFFFFFFFFu, id) << "a handle is not the record's address";
    FreePage(page, 0);
    TPage* next = Track(NewPage(2, 2, 0));
    EXPECT_NE(next->id, id) << "an id is not reused";
    // The values tried are zero, the id of the freed page, one far beyond it, 1, all bits set, and
    // the live id with a single bit flipped.
    for (uint32_t forged : {0u, id, id + 1000, 1u, 0xFFFFFFFFu, next->id ^ 0x10000000u}) {
        EXPECT_EQ(PageCheck(forged), 1) << forged;
        EXPECT_EQ(FindPage(forged), nullptr) << forged;
    }
}

// The first page is made with keep 1 and the alpha page with keep 0, so the reset frees just the
// alpha page. If the pointer were not cleared, the surviving page would go on drawing through
// freed memory.
TEST_F(PagesTest, FreeingAnAlphaPageDetachesItFromEveryPageThatUsesIt) {
    TPage* page = Track(NewPage(4, 4, 1));
    TPage* alpha = NewPage8(4, 4, 0);
    page->alphaPage = alpha;  // attached, not owned
    FreeUnkeptPages();        // a reset frees the unkept alpha page
    EXPECT_EQ(page->alphaPage, nullptr);
    EXPECT_EQ(page->ownsAlpha, 0);
    // The page was also tracked, which does no harm: at the end its id finds nothing, and FreePage
    // takes null.
    FreePage(page, 1);
}

// Being on display does not keep a page: a normal release frees it. The display's pointer has to
// be cleared with it, or GetDisplayPage would hand out a freed record.
TEST_F(PagesTest, FreeingTheDisplayPageDetachesItFromTheWindow) {
    TPage* page = NewPage(4, 4, 0);
    SetDisplayPage(page);
    FreePage(page, 0);
    EXPECT_EQ(GetDisplayPage(), nullptr);
}

// ClipRectToPage changes the rectangle in place and gives 0 when something is left, 1 when nothing
// is. In the third row x runs from -3 to -3 + 6 = 3, so 3 columns remain from 0. When nothing is
// left, all four fields must be zero.
TEST_F(PagesTest, ClipRectToPage) {
    TPage* page = Page24(10, 8);
    struct Case {
        TRect in;
        int result;
        TRect out;
        const char* shows;
    } cases[] = {
        {{0, 0, 10, 8}, 0, {0, 0, 10, 8}, "the whole page"},
        {{2, 3, 4, 2}, 0, {2, 3, 4, 2}, "inside"},
        {{-3, -2, 6, 5}, 0, {0, 0, 3, 3}, "left and top cut"},
        {{7, 6, 10, 10}, 0, {7, 6, 3, 2}, "right and bottom cut"},
        {{10, 0, 1, 1}, 1, {0, 0, 0, 0}, "just right of the page"},
        {{0, -1, 1, 1}, 1, {0, 0, 0, 0}, "just above the page"},
        {{20, 20, 5, 5}, 1, {0, 0, 0, 0}, "wholly outside"},
        {{2, 2, 0, 3}, 1, {0, 0, 0, 0}, "zero width"},
        {{2, 2, -5, 3}, 1, {0, 0, 0, 0}, "negative width"},
        {{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, 1, {0, 0, 0, 0}, "x + w would wrap in 32 bits"},
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 1, {0, 0, 0, 0}, "w + x far below zero"},
        {{-5, -5, INT_MAX, INT_MAX}, 0, {0, 0, 10, 8}, "huge sizes from a negative start"},
    };
    for (const Case& c : cases) {
        // Clipped on a copy, since the case itself is const and the function writes its result
        // over its input.
        TRect r = c.in;
        EXPECT_EQ(ClipRectToPage(page, &r), c.result) << c.shows;
        EXPECT_EQ(r.x, c.out.x) << c.shows;
        EXPECT_EQ(r.y, c.out.y) << c.shows;
        EXPECT_EQ(r.w, c.out.w) << c.shows;
        EXPECT_EQ(r.h, c.out.h) << c.shows;
    }
}

// Source and target are cut together, so each source pixel keeps its place in the target. In the
// first row 3 columns are lost left of the source page: the source starts at 0 with width 7 and
// the target moves from 0 to 3. With both pages cut, 20 - 18 leaves 2 columns and the small page's
// height leaves 4 rows.
TEST_F(PagesTest, ClipRectPair) {
    TPage* big = Page24(20, 20);
    TPage* small = Page24(5, 4);
    struct Case {
        const TPage* srcPage;
        TRect src;
        const TPage* dstPage;
        int dx, dy;
        int result;
        TRect outSrc, outDst;
        const char* shows;
    } cases[] = {
        {big, {-3, 0, 10, 10}, big, 0, 0, 0, {0, 0, 7, 10}, {3, 0, 7, 10}, "a source left of its page moves the target"},
        {big, {0, -2, 4, 4}, big, 1, 1, 0, {0, 0, 4, 2}, {1, 3, 4, 2}, "the same for the top"},
        {big, {0, 0, 10, 10}, big, -4, -1, 0, {4, 1, 6, 9}, {0, 0, 6, 9}, "a target left of its page moves the source"},
        {big, {0, 0, 10, 10}, small, 2, 1, 0, {0, 0, 3, 3}, {2, 1, 3, 3}, "cut to the target page"},
        {small, {3, 2, 10, 10}, big, 0, 0, 0, {3, 2, 2, 2}, {0, 0, 2, 2}, "cut to the source page"},
        {big, {18, 0, 5, 5}, small, 0, 0, 0, {18, 0, 2, 4}, {0, 0, 2, 4}, "both pages cut"},
        {big, {0, 0, 5, 5}, small, 5, 0, 1, {0, 0, 0, 0}, {0, 0, 0, 0}, "target just right of the page"},
        {big, {20, 0, 5, 5}, big, 0, 0, 1, {0, 0, 0, 0}, {0, 0, 0, 0}, "source just right of the page"},
        {big, {0, 0, 0, 5}, big, 0, 0, 1, {0, 0, 0, 0}, {0, 0, 0, 0}, "nothing to copy"},
        {big, {INT_MAX, 0, INT_MAX, 5}, big, INT_MIN, 0, 1, {0, 0, 0, 0}, {0, 0, 0, 0}, "no 32-bit wrap"},
        {big, {-INT_MAX, 0, INT_MAX, 5}, big, INT_MAX, 0, 1, {0, 0, 0, 0}, {0, 0, 0, 0}, "target pushed beyond 32 bits"},
        {big, {0, 0, INT_MAX, INT_MAX}, small, -2, -1, 0, {2, 1, 5, 4}, {0, 0, 5, 4}, "huge sizes cut"},
    };
    for (const Case& c : cases) {
        TRect s = c.src;
        // No expected size is 77, so a width or height that the clipper fails to write shows up,
        // also when it reports that nothing is left.
        TRect d{c.dx, c.dy, 77, 77};  // the target's size is only written
        EXPECT_EQ(ClipRectPair(c.srcPage, &s, c.dstPage, &d), c.result) << c.shows;
        // Comparing the four fields as one vector makes a failure print the whole rectangle.
        EXPECT_EQ((std::vector<int>{s.x, s.y, s.w, s.h}),
                  (std::vector<int>{c.outSrc.x, c.outSrc.y, c.outSrc.w, c.outSrc.h}))
            << c.shows;
        EXPECT_EQ((std::vector<int>{d.x, d.y, d.w, d.h}),
                  (std::vector<int>{c.outDst.x, c.outDst.y, c.outDst.w, c.outDst.h}))
            << c.shows;
    }
}

}  // namespace
