// The page built-ins called through the dispatcher: sizes and their
// message, pictures that are not found, draw mode, release and the keep
// rule, alpha pages, single pixels and colours; every bad handle (zero,
// stale, forged) gets its built-in's message and fallback result.
#include "graphics/page_builtins.h"

#include <gtest/gtest.h>

#include <string>

#include "page_fixture.h"

namespace {

using PageBuiltinsTest = PageFixture;

TEST_F(PageBuiltinsTest, PageCreateSizes) {
    // Strides are rounded up to a multiple of 4 bytes: 5 pixels of 3 bytes make 15, stored as 16,
    // and a width of 3 in 8 bits makes 4. Sizes below 1 are raised to 1, with one message even if
    // both are wrong.
    struct Case {
        const char* name;
        std::vector<int> args;
        const char* message;  // null: no box
        int width, height, is8Bit, stride;
        const char* shows;
    } cases[] = {
        {"page_create", {0, 10}, "page_create : 大きさが０以下のページは作成できません", 1, 10, 0, 4, "zero width becomes 1"},
        {"page_create", {-3, -4}, "page_create : 大きさが０以下のページは作成できません", 1, 1, 0, 4, "both sizes, one message"},
        {"page_create", {3, 2, 0}, nullptr, 3, 2, 1, 4, "full = 0 gives an 8-bit page"},
        {"page_create", {5, 1}, nullptr, 5, 1, 0, 16, "24-bit stride padded"},
        {"page_create", {5, 1, 7}, nullptr, 5, 1, 0, 16, "any full other than 0 is 24-bit"},
        {"page_create_withalfa", {4, 0}, "page_create_withalfa : 大きさが０以下のページは作成できません", 4, 1, 0, 12,
         "its own message"},
        {"page_create_withalfa", {2, 3, 0}, nullptr, 2, 3, 1, 4, "8-bit with alpha"},
    };
    for (const Case& c : cases) {
        int result = 0;
        if (c.args.size() == 2) result = Call(c.name, {c.args[0], c.args[1]});
        else result = Call(c.name, {c.args[0], c.args[1], c.args[2]});
        if (c.message != nullptr) {
            EXPECT_TRUE(ShowedOnly(c.message)) << c.shows;
        } else {
            EXPECT_TRUE(TakeBoxes().empty()) << c.shows;
        }
        TPage* page = TrackHandle(result);
        // The checks below read through the pointer, so a missing page has to end the test here.
        ASSERT_NE(page, nullptr) << c.shows;
        EXPECT_EQ(page->width, c.width) << c.shows;
        EXPECT_EQ(page->height, c.height) << c.shows;
        EXPECT_EQ(page->is8Bit, c.is8Bit) << c.shows;
        EXPECT_EQ(page->stride, c.stride) << c.shows;
        EXPECT_EQ(page->keep, 0) << c.shows;
        // The product is formed in 64 bits and covers the row padding too, so every byte of the
        // new page must be zero.
        for (int64_t i = 0; i < int64_t{page->stride} * page->height; ++i) ASSERT_EQ(page->bits[i], 0) << c.shows;
        if (c.is8Bit) {
            // A palette entry takes 4 bytes, so entry 7 begins at byte 28.
            EXPECT_EQ(page->palette[7 * 4], 7) << "grey ramp: " << c.shows;
        }
        const bool withAlpha = std::string(c.name) == "page_create_withalfa";
        if (withAlpha) {
            TPage* alpha = Track(page->alphaPage);
            ASSERT_NE(alpha, nullptr) << c.shows;
            EXPECT_EQ(page->ownsAlpha, 1);
            EXPECT_EQ(alpha->is8Bit, 1);
            EXPECT_EQ(alpha->width, page->width);
            EXPECT_EQ(alpha->height, page->height);
            EXPECT_EQ(alpha->bits[0], 0) << "cleared: fully opaque";
        } else {
            EXPECT_EQ(page->alphaPage, nullptr) << c.shows;
        }
    }
    // A size no page can have gives no page and touches no memory.
    const int before = CountPages();
    EXPECT_EQ(Call("page_create", {100000, 100000}), 0);
    // 65536 x 65536 is 2 to the power 32, which wraps to 0 in 32 bits, so a size test on a 32-bit
    // product would take this page for an empty one.
    EXPECT_EQ(Call("page_create_withalfa", {65536, 65536, 0}), 0);
    EXPECT_EQ(CountPages(), before);
}

TEST_F(PageBuiltinsTest, AMissingPictureIsReportedAndStandsInAsACleared1x1Page) {
    // The message names the picture without folder and extension, so cg\title.png is reported as
    // title. A name ending in an underscore yields an 8-bit page, and the 300-letter name is
    // reported in full.
    struct Case {
        const char* builtin;
        std::string name;
        const char* base;
        int is8Bit;
    } cases[] = {
        {"page_create_file", "cg\\title.png", "title", 0},
        {"page_create_file", "cg\\title_.png", "title_", 1},  // an alpha name
        {"page_create_file_withalfa", "bg01", "bg01", 0},
        {"page_create_file", std::string(300, 'a'), nullptr, 0},  // too long for a path
    };
    for (const Case& c : cases) {
        // The argument is a string, so the value is built and pushed by hand, unlike the int
        // arguments given to Call elsewhere.
        TScriptValue name{};
        name.type = kTypeString;
        name.str = NewScriptStringZ(c.name.c_str());
        PushValue(&name);
        bool retry = false;
        DispatchBuiltin(ComputeBuiltinSelector(c.builtin), 1, 0, &retry);
        const int handle = TopValue()->i;
        PopValue();
        const std::string base = c.base != nullptr ? c.base : c.name;
        // The prefix is page_create_file for both built-ins, also when page_create_file_withalfa
        // was called.
        EXPECT_TRUE(ShowedOnly("page_create_file : ファイル[" + base + "]が存在しません")) << c.name;
        TPage* page = TrackHandle(handle);
        ASSERT_NE(page, nullptr) << c.name;
        EXPECT_EQ(page->width, 1);
        EXPECT_EQ(page->height, 1);
        EXPECT_EQ(page->is8Bit, c.is8Bit) << c.name;
        EXPECT_EQ(page->bits[0], 0);
    }
}

TEST_F(PageBuiltinsTest, BadHandlesGetTheirMessageAndFallback) {
    TPage* stale = NewPage(2, 2, 0);
    // The handle has to be read while the page is alive; after FreePage only this number remains,
    // which makes it a stale handle.
    const int32_t staleHandle = Handle(stale);
    FreePage(stale, 0);
    TPage* live = Page24(3, 2);
    // The message prefix is not always the name called: page_set_antidata reports a bad parent
    // page as set_antidata. Scripts see these texts, so they are matched exactly.
    struct Case {
        const char* name;
        int extra;  // further int arguments after the handle
        const char* message;
        int fallback;
    } cases[] = {
        {"page_drawmode", 1, "page_drawmode : ページが存在しません", 0},
        {"page_release", 0, "page_release : ページが存在しません", 0},
        {"page_len_x", 0, "page_len_x : ページが存在しません", 0},
        {"page_len_y", 0, "page_len_y : ページが存在しません", 0},
        {"page_set_antidata", 1, "set_antidata : 設定の親ページが存在しません", 0},
        {"get_alfapage", 0, "get_alfapage : 指定ページが存在しません", 0},
        {"grp_point_get", 2, "grp_point_get : ページが存在しません", 0},
        {"grp_point_set", 3, "grp_point_set : ページが存在しません", 0},
    };
    // These are zero, a handle whose page was freed, a live handle off by one, and three plain
    // numbers that were never given out. Each must be refused by lookup alone.
    const int32_t forged[] = {0, staleHandle, Handle(live) + 1, 1, -1, 0x10000000};
    for (const Case& c : cases) {
        for (int32_t handle : forged) {
            int result = 0;
            // The number of arguments must suit the built-in, and the extra ones are all 0, so
            // only the handle can be the reason for the message.
            switch (c.extra) {
                case 0: result = Call(c.name, {handle}); break;
                case 1: result = Call(c.name, {handle, 0}); break;
                case 2: result = Call(c.name, {handle, 0, 0}); break;
                default: result = Call(c.name, {handle, 0, 0, 0}); break;
            }
            EXPECT_EQ(result, c.fallback) << c.name << " " << handle;
            EXPECT_TRUE(ShowedOnly(c.message)) << c.name << " " << handle;
        }
        EXPECT_EQ(Call("page_is_exist", {forged[1]}), 0);
    }
    for (int32_t handle : forged) EXPECT_EQ(Call("page_is_exist", {handle}), 0) << handle;
    EXPECT_EQ(Call("page_is_exist", {Handle(live)}), 1);
    EXPECT_TRUE(TakeBoxes().empty()) << "page_is_exist never reports";
    EXPECT_EQ(Call("page_len_x", {Handle(live)}), 3);
    EXPECT_EQ(Call("page_len_y", {Handle(live)}), 2);
}

TEST_F(PageBuiltinsTest, DrawModeChangesOnlyOn24BitPages) {
    TPage* p24 = Page24(2, 2);
    TPage* p8 = Page8(2, 2);
    EXPECT_EQ(Call("page_drawmode", {Handle(p24), 3}), 0);
    EXPECT_EQ(p24->drawMode, 3);
    // The refused call also returns 0, so the message and the unchanged mode are what set it apart
    // from a success.
    EXPECT_EQ(Call("page_drawmode", {Handle(p8), 1}), 0);
    EXPECT_TRUE(ShowedOnly("page_drawmode : ８ビットページは変更できません"));
    EXPECT_EQ(p8->drawMode, 0);
}

TEST_F(PageBuiltinsTest, ReleaseFreesOwnedAlphaAndLeavesKeptPagesSilently) {
    const int32_t withAlpha = Call("page_create_withalfa", {4, 4});
    TPage* page = FindPage(static_cast<uint32_t>(withAlpha));
    ASSERT_NE(page, nullptr);
    // The id is saved before the release, because afterwards neither the page nor its alpha page
    // may be read.
    const uint32_t alphaId = page->alphaPage->id;
    const int before = CountPages();
    EXPECT_EQ(Call("page_release", {withAlpha}), 0);
    EXPECT_EQ(FindPage(static_cast<uint32_t>(withAlpha)), nullptr);
    EXPECT_EQ(FindPage(alphaId), nullptr) << "the owned alpha page goes with it";
    // Both pages were counted in before, so the owned alpha page accounts for the second one
    // missing.
    EXPECT_EQ(CountPages(), before - 2);

    // The third argument sets the keep mark, which makes page_release leave the page alone while
    // still returning 0.
    TPage* kept = Track(NewPage(2, 2, 1));
    EXPECT_EQ(Call("page_release", {Handle(kept)}), 0);
    EXPECT_TRUE(IsLive(kept));
    EXPECT_TRUE(TakeBoxes().empty()) << "a kept page stays without a message";

    // A page attached as alpha to another (not owned) stays with the page.
    TPage* owner = Page24(2, 2);
    TPage* shared = Page8(2, 2);
    // Attaching through page_set_antidata does not pass ownership, so releasing the parent must
    // not free the alpha page, which other pages could be using.
    EXPECT_EQ(Call("page_set_antidata", {Handle(owner), Handle(shared)}), 0);
    EXPECT_EQ(Call("page_release", {Handle(owner)}), 0);
    EXPECT_TRUE(IsLive(shared));
}

TEST_F(PageBuiltinsTest, SetAntidataChecksInOrderThenAttaches) {
    TPage* page = Page24(4, 3);
    TPage* alpha = Page8(4, 3);
    TPage* alpha24 = Page24(4, 3);
    TPage* wrongSize = Page8(4, 4);
    // Each case breaks a single rule: the 24-bit page has the right size and the 4 x 4 page has
    // the right depth. The prefix changes from set_antidata for a missing page to
    // page_set_antidata for the other two.
    struct Case {
        int32_t alpha;
        const char* message;
        const char* shows;
    } cases[] = {
        {Handle(page) + 99, "set_antidata : αページが存在しません", "an alpha handle that is not a page"},
        {Handle(alpha24), "page_set_antidata : αデータのページは８ビットで無いといけません", "a 24-bit alpha page"},
        {Handle(wrongSize), "page_set_antidata : ページの大きさをそろえる必要が有ります。", "another size"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call("page_set_antidata", {Handle(page), c.alpha}), 0) << c.shows;
        EXPECT_TRUE(ShowedOnly(c.message)) << c.shows;
        // A refused alpha page must leave the parent as it was, here without any alpha.
        EXPECT_EQ(page->alphaPage, nullptr) << c.shows;
    }
    EXPECT_EQ(Call("page_set_antidata", {Handle(page), Handle(alpha)}), 0);
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(page->alphaPage, alpha);
    EXPECT_EQ(page->ownsAlpha, 0);
    EXPECT_EQ(Call("get_alfapage", {Handle(page)}), Handle(alpha));
    EXPECT_EQ(Call("get_alfapage", {Handle(alpha)}), 0) << "a page without alpha gives 0";

    // Detaching frees an owned alpha page.
    const int32_t owning = Call("page_create_withalfa", {4, 3});
    TPage* owner = TrackHandle(owning);
    const uint32_t ownedId = owner->alphaPage->id;
    // Handle 0 means detach here and is not reported as a missing alpha page.
    EXPECT_EQ(Call("page_set_antidata", {owning, 0}), 0);
    EXPECT_EQ(owner->alphaPage, nullptr);
    EXPECT_EQ(owner->ownsAlpha, 0);
    EXPECT_EQ(FindPage(ownedId), nullptr);

    // Attaching the owned alpha page again keeps it alive.
    const int32_t again = Call("page_create_withalfa", {4, 3});
    TPage* second = TrackHandle(again);
    // The alpha page is tracked on its own because the call below ends its parent's ownership, and
    // releasing the parent would then no longer free it.
    TPage* itsAlpha = Track(second->alphaPage);
    // Replacing an owned alpha page normally frees the old one. Here old and new are the same
    // page, so freeing it first would leave the parent pointing at a dead page.
    EXPECT_EQ(Call("page_set_antidata", {again, Handle(itsAlpha)}), 0);
    EXPECT_TRUE(IsLive(itsAlpha));
    EXPECT_EQ(second->alphaPage, itsAlpha);
    EXPECT_EQ(second->ownsAlpha, 0);
}

TEST_F(PageBuiltinsTest, PointsAndColours) {
    TPage* p24 = Page24(4, 3);
    TPage* p8 = Page8(4, 3);
    // A script colour holds red in the low byte, then green, then blue, so this is red 1, green 2,
    // blue 3. The page stores the bytes the other way round.
    EXPECT_EQ(Call("grp_point_set", {Handle(p24), 1, 2, 1 | 2 << 8 | 3 << 16}), 0);
    const uint8_t* px = PagePixel(p24, 1, 2);
    EXPECT_EQ((std::vector<int>{px[0], px[1], px[2]}), (std::vector<int>{3, 2, 1})) << "stored b, g, r";
    EXPECT_EQ(Call("grp_point_get", {Handle(p24), 1, 2}), 1 | 2 << 8 | 3 << 16);
    EXPECT_EQ(Call("grp_point_set", {Handle(p8), 3, 0, 0x1207}), 0);
    EXPECT_EQ(*PagePixel(p8, 3, 0), 7) << "the colour's low byte";
    EXPECT_EQ(Call("grp_point_get", {Handle(p8), 3, 0}), 7 | 7 << 8 | 7 << 16) << "the palette colour of index 7";
    const std::vector<uint8_t> before = Pixels(p24);
    struct Case {
        int x, y;
    } outside[] = {{4, 0}, {0, 3}, {-1, 0}, {0, -1}, {INT32_MAX, INT32_MAX}, {INT32_MIN, 0}};
    for (const Case& c : outside) {
        // A point outside gives -1, while a bad page handle gives 0 with a message; outside points
        // stay silent.
        EXPECT_EQ(Call("grp_point_get", {Handle(p24), c.x, c.y}), -1) << c.x << ", " << c.y;
        EXPECT_EQ(Call("grp_point_set", {Handle(p24), c.x, c.y, 0xFFFFFF}), 0);
    }
    EXPECT_EQ(Pixels(p24), before) << "no point outside the page is written";
    EXPECT_TRUE(TakeBoxes().empty());

    struct Colour {
        std::vector<int> args;
        int expected;
    } colours[] = {
        {{300, -5, 128}, 255 | 128 << 16},
        {{1, 2, 3}, 1 | 2 << 8 | 3 << 16},
        {{1, 2, 3, 300}, static_cast<int>(1u | 2u << 8 | 3u << 16 | 255u << 24)},
        {{0, 0, 0, -1}, 0},
    };
    for (const Colour& c : colours) {
        if (c.args.size() == 3) EXPECT_EQ(Call("rgb", {c.args[0], c.args[1], c.args[2]}), c.expected);
        else EXPECT_EQ(Call("rgba", {c.args[0], c.args[1], c.args[2], c.args[3]}), c.expected);
    }
}

}  // namespace
