// The blitter built-ins called through the dispatcher: each check in the
// order of its message, the copy arguments' defaults, the rates at their
// ends, alpha pages that travel with a copy, and the alpha-table copies.
#include "graphics/blit_builtins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/blitters.h"
#include "page_fixture.h"

namespace {

using BlitBuiltinsTest = PageFixture;

// Builds the table in which entry i holds i. With 256 entries it maps every byte to itself; the
// tests also use the 255-entry form as a table that is one entry too short.
std::vector<int32_t> Ramp(int n) {
    std::vector<int32_t> v(n);
    for (int i = 0; i < n; ++i) v[i] = i;
    return v;
}

// Rows of one built-in leave later arguments wrong too, so the expected message shows which check
// runs first. The first grp_copy row has neither page and must name the source; the first
// grp_alfa_tabled_copy rows add one good argument at a time and still carry the short table.
TEST_F(BlitBuiltinsTest, EveryCheckReportsItsMessageAndDrawsNothing) {
    TPage* p24 = RandomPage(6, 5, false);
    TPage* p8 = RandomPage(6, 5, true);
    TPage* p8a = RandomPage(6, 5, true);
    // Gives this page alpha so that one grp_extcopy row can reject an 8-bit source with alpha
    // going into an 8-bit page. The same copy without alpha is accepted in a later test.
    p8a->alphaPage = Page8(6, 5);
    // A handle that must belong to no page; the offset keeps it well away from the three created
    // above.
    const int32_t none = Handle(p24) + 12345;
    const int32_t a = Handle(p24), e = Handle(p8), ea = Handle(p8a);
    // Bytes index the table, so 0 to 255 need 256 entries. This one stops at 254.
    const std::vector<int32_t> shortTable = Ramp(255);
    // The number of arguments in a row picks the call in the switch below, so a new row must have
    // 3, 5, 6, 7 or 10 of them, or the switch needs another case.
    struct Case {
        const char* name;
        std::vector<TArg> args;
        const char* message;
    } cases[] = {
        {"grp_boxfill", {none, 0, 0, 2, 2, 0}, "grp_boxfill : ページが存在しません"},
        {"grp_extboxfill", {none, 0, 0, 2, 2, 0, 0}, "grp_extboxfill : ページが存在しません"},
        {"grp_mulboxfill", {none, 0, 0, 2, 2, 0}, "grp_mulboxfill : ページが存在しません"},
        {"grp_mulboxfill", {e, 0, 0, 2, 2, 0}, "grp_mulboxfill : 256色には対応していません。"},
        {"grp_overlayboxfill", {none, 0, 0, 2, 2, 0}, "grp_mulboxfill : ページが存在しません"},
        {"grp_overlayboxfill", {e, 0, 0, 2, 2, 0}, "grp_mulboxfill : 256色には対応していません。"},
        {"grp_reverse", {none, 0, 0, 2, 2}, "grp_reverse : ページが存在しません"},
        {"grp_reverse", {e, 0, 0, 2, 2}, "grp_reverse : 256色には対応していません。"},
        {"grp_sepia", {none, 0, 0, 2, 2, 0, 0}, "grp_sepia : ページが存在しません"},
        {"grp_copy", {none, 0, 0, 2, 2, none}, "grp_copy : 転送元ページが存在しません"},
        {"grp_copy", {a, 0, 0, 2, 2, none}, "grp_copy : 転送先ページが存在しません"},
        {"grp_copy", {a, 0, 0, 2, 2, e}, "grp_copy : 24Bit->8Bitのコピーです"},
        {"grp_swap", {none, 0, 0, 2, 2, a}, "grp_swap : 転送元ページが存在しません"},
        {"grp_swap", {a, 0, 0, 2, 2, none}, "grp_swap : 転送先ページが存在しません"},
        {"grp_swap", {a, 0, 0, 2, 2, e}, "grp_swap : 24Bit->8Bitのコピーです"},
        {"grp_swap", {e, 0, 0, 2, 2, a}, "grp_swap : 8Bit->24Bitのコピーです"},
        {"grp_extcopy", {none, 0, 0, 2, 2, a}, "grp_extcopy : 転送元ページが存在しません"},
        {"grp_extcopy", {a, 0, 0, 2, 2, none}, "grp_extcopy : 転送先ページが存在しません"},
        {"grp_extcopy", {a, 0, 0, 2, 2, e}, "grp_extcopy : 転送先に8ビットは指定できません"},
        {"grp_extcopy", {ea, 0, 0, 2, 2, e}, "grp_extcopy : 転送先に8ビットは指定できません"},
        {"grp_mulcopy", {none, 0, 0, 2, 2, e}, "grp_mulcopy : 転送元ページが存在しません"},
        {"grp_mulcopy", {e, 0, 0, 2, 2, none}, "grp_mulcopy : 転送先ページが存在しません"},
        {"grp_mulcopy", {e, 0, 0, 2, 2, a}, "grp_mulcopy : 転送元、転送先共にに8ビットしか指定できません"},
        {"grp_revmulcopy", {none, 0, 0, 2, 2, e}, "grp_revmulcopy : 転送元ページが存在しません"},
        {"grp_revmulcopy", {e, 0, 0, 2, 2, none}, "grp_revmulcopy : 転送先ページが存在しません"},
        {"grp_revmulcopy", {a, 0, 0, 2, 2, e}, "grp_revmulcopy : 転送元、転送先共にに8ビットしか指定できません"},
        {"grp_alfa_tabled_copy", {none, 0, 0, 2, 2, none, 0, 0, none, shortTable},
         "grp_alfa_tabled_copy : 転送元ページが存在しません"},
        {"grp_alfa_tabled_copy", {a, 0, 0, 2, 2, none, 0, 0, none, shortTable},
         "grp_alfa_tabled_copy : 転送先ページが存在しません"},
        {"grp_alfa_tabled_copy", {a, 0, 0, 2, 2, a, 0, 0, none, shortTable},
         "grp_alfa_tabled_copy : αのベースページが存在しません"},
        {"grp_alfa_tabled_copy", {a, 0, 0, 2, 2, a, 0, 0, a, shortTable},
         "grp_alfa_tabled_copy : αのページが８ビットでは有りません"},
        {"grp_alfa_tabled_copy", {a, 0, 0, 2, 2, e, 0, 0, e, shortTable},
         "grp_alfa_tabled_copy : 24Bit->8Bitのコピーです"},
        {"grp_alfa_tabled_copy", {a, 0, 0, 2, 2, a, 0, 0, e, shortTable},
         "grp_alfa_tabled_copy : 配列の要素が不足しています。"},
        {"grp_alfa_tabled_copy", {a, 0, 0, 2, 2, a, 0, 0, e, 7}, "grp_alfa_tabled_copy : 配列の要素が不足しています。"},
        {"make_alfa_table", {none, none, shortTable}, "make_alfa_table : 転送元ページが存在しません"},
        {"make_alfa_table", {e, none, shortTable}, "make_alfa_table : 転送先ページが存在しません"},
        {"make_alfa_table", {a, e, shortTable}, "make_alfa_table : 転送元αのページが８ビットでは有りません"},
        {"make_alfa_table", {e, a, shortTable}, "make_alfa_table : 転送先αのページが８ビットでは有りません"},
        {"make_alfa_table", {e, ea, shortTable}, "make_alfa_table : 配列の要素が不足しています。"},
        {"make_alfa_table", {e, ea, 0}, "make_alfa_table : 配列の要素が不足しています。"},
    };
    // The snapshots are taken once, before the first case. A stray write is therefore noticed at
    // the end of the test but not tied to the row that caused it.
    const std::vector<uint8_t> before24 = Pixels(p24), before8 = Pixels(p8), before8a = Pixels(p8a);
    for (const Case& c : cases) {
        // A braced argument list has its length fixed in the source, so a row held in a vector has
        // to be unpacked by count.
        const int result = [&] {
            switch (c.args.size()) {
                case 3: return Call(c.name, {c.args[0], c.args[1], c.args[2]});
                case 5: return Call(c.name, {c.args[0], c.args[1], c.args[2], c.args[3], c.args[4]});
                case 6: return Call(c.name, {c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5]});
                case 7:
                    return Call(c.name, {c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5], c.args[6]});
                default:
                    // This branch reads up to args[9] and so needs ten arguments; a shorter row
                    // landing here would read past the end of its vector.
                    return Call(c.name, {c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5], c.args[6],
                                         c.args[7], c.args[8], c.args[9]});
            }
        }();
        // Successful calls in the other tests return 0 as well, so the result cannot tell failure
        // from success. The message is what does.
        EXPECT_EQ(result, 0) << c.message;
        EXPECT_TRUE(ShowedOnly(c.message)) << c.name;
    }
    EXPECT_EQ(Pixels(p24), before24);
    EXPECT_EQ(Pixels(p8), before8);
    EXPECT_EQ(Pixels(p8a), before8a);
}

TEST_F(BlitBuiltinsTest, FillsAtTheEndsOfTheirRates) {
    TPage* page = RandomPage(5, 4, false);
    // The lowest byte of a colour is the last byte of a pixel in memory: 0x302010 is stored as
    // 0x30, 0x20, 0x10.
    const int colour = 0x10 | 0x20 << 8 | 0x30 << 16;
    EXPECT_EQ(Call("grp_extboxfill", {Handle(page), 0, 0, 5, 4, colour, 0}), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t* p = PagePixel(page, x, y);
            ASSERT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{0x30, 0x20, 0x10})) << "rate 0 is the colour";
        }
    // After the rate 0 fill the page is all one colour, and blending that colour again would
    // hardly show. Random bytes make the two "unchanged" checks below mean something.
    Randomise(page);
    std::vector<uint8_t> before = Pixels(page);
    EXPECT_EQ(Call("grp_extboxfill", {Handle(page), 0, 0, 5, 4, colour, 255}), 0);
    EXPECT_EQ(Pixels(page), before) << "rate 255 leaves every byte";
    EXPECT_EQ(Call("grp_extboxfill", {Handle(page), 0, 0, 5, 4, colour, 100000}), 0);
    EXPECT_EQ(Pixels(page), before) << "a rate above 255 counts as 255";
    // The last four numbers before the colour are x, y, width and height, so this fill covers
    // columns and rows 1 to 2 and (2, 2) is its far corner.
    EXPECT_EQ(Call("grp_boxfill", {Handle(page), 1, 1, 2, 2, colour}), 0);
    EXPECT_EQ(PagePixel(page, 2, 2)[0], 0x30);
    // The extreme ends of the argument range: INT32_MIN + INT32_MAX is -1, so the rectangle ends
    // before column 0 and row 0. The call must still return 0 without a message.
    EXPECT_EQ(Call("grp_boxfill", {Handle(page), INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0}), 0);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(BlitBuiltinsTest, CopiesTakeDefaultPositionsAndBringAlphaPagesAlong) {
    // The two pages differ in size, so a copy that stepped both by one page's row length would
    // land on the wrong pixels.
    TPage* src = RandomPage(6, 5, false);
    src->alphaPage = RandomPage(6, 5, true);
    TPage* dst = RandomPage(8, 7, false);
    dst->alphaPage = RandomPage(8, 7, true);
    EXPECT_EQ(Call("grp_copy", {Handle(src), 1, 2, 3, 2, Handle(dst)}), 0);  // dx = sx, dy = sy
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(0, std::memcmp(PagePixel(dst, 1 + x, 2 + y), PagePixel(src, 1 + x, 2 + y), 3));
            // The alpha bytes arrive unchanged here, while the masked copies multiply them into
            // the destination's alpha.
            EXPECT_EQ(*PagePixel(dst->alphaPage, 1 + x, 2 + y), *PagePixel(src->alphaPage, 1 + x, 2 + y));
        }
    }
    EXPECT_EQ(Call("grp_copy", {Handle(src), 0, 0, 2, 2, Handle(dst), 5}), 0);  // dy = sy
    // The block lands at (5, 0), which puts source pixel (1, 1) at (6, 1).
    EXPECT_EQ(0, std::memcmp(PagePixel(dst, 6, 1), PagePixel(src, 1, 1), 3));

    // 8 -> 24 expands through the palette.
    TPage* p8 = RandomPage(4, 4, true);
    EXPECT_EQ(Call("grp_copy", {Handle(p8), 0, 0, 4, 4, Handle(dst), 2, 2}), 0);
    // Palette entries are four bytes apart and the first three are the pixel's bytes. Source pixel
    // (1, 2) lands at (3, 4) because the copy starts at (2, 2).
    EXPECT_EQ(0, std::memcmp(PagePixel(dst, 3, 4), p8->palette + *PagePixel(p8, 1, 2) * 4, 3));

    // A page onto itself, overlapping: moved without smearing.
    TPage* self = RandomPage(10, 10, false);
    const std::vector<uint8_t> before = Pixels(self);
    // Source and destination share columns 2 to 7 and rows 1 to 7, so a forward copy in place
    // would read pixels it had already overwritten.
    EXPECT_EQ(Call("grp_copy", {Handle(self), 0, 0, 8, 8, Handle(self), 2, 1}), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(0, std::memcmp(PagePixel(self, 2 + x, 1 + y), &before[(y * 10 + x) * 3], 3)) << x << ", " << y;

    // Swap exchanges both ways, alpha pages included.
    TPage* s1 = RandomPage(4, 4, false);
    TPage* s2 = RandomPage(4, 4, false);
    s1->alphaPage = RandomPage(4, 4, true);
    s2->alphaPage = RandomPage(4, 4, true);
    // All four must be taken before the swap, since each page is checked against what the other
    // one held. The rectangle covers the pages completely, which allows whole pages to be
    // compared.
    const std::vector<uint8_t> b1 = Pixels(s1), b2 = Pixels(s2), a1 = Pixels(s1->alphaPage), a2 = Pixels(s2->alphaPage);
    EXPECT_EQ(Call("grp_swap", {Handle(s1), 0, 0, 4, 4, Handle(s2)}), 0);
    EXPECT_EQ(Pixels(s1), b2);
    EXPECT_EQ(Pixels(s2), b1);
    EXPECT_EQ(Pixels(s1->alphaPage), a2);
    EXPECT_EQ(Pixels(s2->alphaPage), a1);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(BlitBuiltinsTest, ExtCopyChoosesMaskedOrBlendedAndKeepsItsRateEnds) {
    TPage* src = RandomPage(5, 5, false);
    TPage* dst = RandomPage(5, 5, false);
    // The three numbers after the destination are dx, dy and the rate.
    EXPECT_EQ(Call("grp_extcopy", {Handle(src), 0, 0, 5, 5, Handle(dst), 0, 0, 0}), 0);
    EXPECT_EQ(Pixels(dst), Pixels(src)) << "rate 0 without alpha copies exactly";
    // The destination equals the source after the rate 0 copy, so without new bytes the rate 255
    // check could not fail.
    Randomise(dst);
    std::vector<uint8_t> before = Pixels(dst);
    EXPECT_EQ(Call("grp_extcopy", {Handle(src), 0, 0, 5, 5, Handle(dst), 0, 0, 255}), 0);
    EXPECT_EQ(Pixels(dst), before) << "rate 255 leaves the destination";

    // With an alpha page the source goes through it: an opaque half copies,
    // a transparent half stays.
    src->alphaPage = Page8(5, 5);
    // In an alpha page 255 is transparent and 0 is opaque. Rows 0 and 1 become transparent, rows 2
    // to 4 stay opaque.
    FillPageRect(src->alphaPage, TRect{0, 0, 5, 2}, 255);
    EXPECT_EQ(Call("grp_extcopy", {Handle(src), 0, 0, 5, 5, Handle(dst)}), 0);
    // The old snapshot still holds because the rate 255 call changed nothing. Row 1 starts at byte
    // 15, five pixels of three bytes.
    EXPECT_EQ(0, std::memcmp(PagePixel(dst, 0, 1), &before[5 * 3], 15)) << "transparent rows stay";
    EXPECT_EQ(0, std::memcmp(PagePixel(dst, 0, 3), PagePixel(src, 0, 3), 15)) << "opaque rows copy";

    // An 8-bit source without alpha may blend into an 8-bit page.
    TPage* s8 = RandomPage(4, 4, true);
    TPage* d8 = RandomPage(4, 4, true);
    EXPECT_EQ(Call("grp_extcopy", {Handle(s8), 0, 0, 4, 4, Handle(d8), 0, 0, 0}), 0);
    EXPECT_EQ(Pixels(d8), Pixels(s8));
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(BlitBuiltinsTest, ToneBuiltinsAndSepiaOnBothDepths) {
    TPage* page = Page24(3, 3);
    // Every check below on this white page works on a pixel of its own, so an earlier tone change
    // does not feed into a later one.
    FillPageRect(page, TRect{0, 0, 3, 3}, 0xFFFFFF);
    EXPECT_EQ(Call("grp_sepia", {Handle(page), 0, 0, 1, 1, 0, 0xFFFFFF}), 0);
    // White has brightness 255 * (1 + 4 + 2) + 1 = 1786, and (255 * 1786) >> 11 is 222. Without a
    // ninth argument the tone applies in full.
    EXPECT_EQ(PagePixel(page, 0, 0)[1], 222);
    EXPECT_EQ(PagePixel(page, 1, 0)[1], 255) << "outside the rectangle";
    EXPECT_EQ(Call("grp_sepia", {Handle(page), 1, 1, 1, 1, 0, 0xFFFFFF, 255}), 0);
    EXPECT_EQ(PagePixel(page, 1, 1)[1], 255) << "rate 255 leaves the pixel";
    // The 5 by 5 rectangle reaches beyond the 3 by 3 page and is cut to the single pixel (2, 2),
    // which goes from 255 to 0.
    EXPECT_EQ(Call("grp_reverse", {Handle(page), 2, 2, 5, 5}), 0);
    EXPECT_EQ(PagePixel(page, 2, 2)[0], 0);
    EXPECT_EQ(Call("grp_mulboxfill", {Handle(page), 0, 2, 1, 1, 0x7F7F7F}), 0);
    // A colour byte of 0x7F multiplies by 128, giving 32640 >> 8 = 127.
    EXPECT_EQ(PagePixel(page, 0, 2)[0], (128 * 255) >> 8);
    EXPECT_EQ(Call("grp_overlayboxfill", {Handle(page), 1, 2, 1, 1, 0}), 0);
    // Bytes from 128 up take the upper overlay branch; with white under colour 0 it gives 255, so
    // the pixel stays white.
    EXPECT_EQ(PagePixel(page, 1, 2)[0], 2 * (255 + 0 - 0) - 255);

    TPage* p8 = Page8(2, 2);
    const std::vector<uint8_t> pixels = Pixels(p8);
    EXPECT_EQ(Call("grp_sepia", {Handle(p8), 0, 0, 1, 1, 0, 0xFFFFFF}), 0);
    // On an 8-bit page the rectangle decides whether toning happens at all, not which entries
    // change: one pixel is enough to tone entry 255.
    EXPECT_EQ(p8->palette[255 * 4 + 1], 222) << "the palette is toned";
    EXPECT_EQ(Pixels(p8), pixels) << "the indices are not";
    // The rectangle lies outside the 2 by 2 page. The colours are reversed so that a toning that
    // did run would show, turning 222 into 61.
    EXPECT_EQ(Call("grp_sepia", {Handle(p8), 5, 5, 1, 1, 0xFFFFFF, 0}), 0);
    EXPECT_EQ(p8->palette[255 * 4 + 1], 222) << "an empty rectangle changes nothing";
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(BlitBuiltinsTest, AlfaTablesBuildAMaskFromAnEightBitBase) {
    TPage* src = RandomPage(6, 4, false);
    // The id is kept rather than just the pointer, so that looking it up after the call also shows
    // the page still exists.
    const uint32_t ownAlphaId = Track(NewPage8(6, 4, 0))->id;
    src->alphaPage = FindPage(ownAlphaId);
    TPage* dst = RandomPage(6, 4, false);
    TPage* base = Page8(3, 2);  // smaller than the source: only its part is drawn
    *PagePixel(base, 0, 0) = 1;
    *PagePixel(base, 1, 0) = 2;
    std::vector<int32_t> table(300, 255);  // more than 256 is fine
    table[1] = -50;                        // clamped to 0: opaque
    table[2] = 128;
    const std::vector<uint8_t> before = Pixels(dst);
    // Counted after all the pages of this part exist, so a difference after the call comes from
    // the call itself.
    const int pagesBefore = CountPages();
    EXPECT_EQ(Call("grp_alfa_tabled_copy", {Handle(src), 0, 0, 6, 4, Handle(dst), 0, 0, Handle(base), table}), 0);
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(CountPages(), pagesBefore) << "the temporary alpha page is released";
    EXPECT_EQ(src->alphaPage, FindPage(ownAlphaId)) << "the source keeps its own alpha page";
    EXPECT_EQ(0, std::memcmp(PagePixel(dst, 0, 0), PagePixel(src, 0, 0), 3)) << "table[1] = 0 copies";
    // Table value 128 keeps 129 parts of the old byte and takes 128 of the source. The parts add
    // up to 257, so two equal bytes give that same byte back.
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ(PagePixel(dst, 1, 0)[ch], (before[3 + ch] * 129 + PagePixel(src, 1, 0)[ch] * 128) >> 8);
    EXPECT_EQ(0, std::memcmp(PagePixel(dst, 2, 0), &before[6], 3)) << "table[0] = 255 keeps";
    EXPECT_EQ(0, std::memcmp(PagePixel(dst, 3, 0), &before[9], 9)) << "beyond the base nothing is drawn";
    // A row is 18 bytes, six pixels of three, so this compares the whole of row 2, the first row
    // the base does not have.
    EXPECT_EQ(0, std::memcmp(PagePixel(dst, 0, 2), &before[2 * 18], 18)) << "below the base nothing is drawn";

    TPage* a = RandomPage(4, 3, true);
    TPage* b = RandomPage(5, 2, true);
    // The identity table makes the result a plain copy, limited to the 4 columns and 2 rows both
    // pages have.
    EXPECT_EQ(Call("make_alfa_table", {Handle(a), Handle(b), Ramp(256)}), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(*PagePixel(b, x, y), *PagePixel(a, x, y));
    EXPECT_TRUE(TakeBoxes().empty());
}

}  // namespace
