// RCT and RC8 pictures: hand-built streams for each code form, every entry
// of both back-reference tables, round trips through the writer's packer,
// rows spread to the stride, the header queries and their memo, the
// difference base name and the merge the picture cache does with it,
// scrambled files and the key, and damaged files that give no picture.
#include "graphics/rct_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics/pages.h"
#include "graphics/picture_cache.h"
#include "picture_fixture.h"
#include "tools/rct_writer.h"

namespace {

// The picture key and the difference base name outlive a single call: a key set once serves later
// decodes, and a load leaves its base name behind. Both are reset on either side of a test, so
// that no test depends on the one that ran before it.
class RctReaderTest : public PictureFixture {
protected:
    // The base class is set up first and torn down last, so the two resets run while whatever it
    // prepares still exists.
    void SetUp() override {
        PictureFixture::SetUp();
        ForgetPictureKey();
        SetDiffBaseName("");
    }
    void TearDown() override {
        ForgetPictureKey();
        SetDiffBaseName("");
        PictureFixture::TearDown();
    }
};

using Bytes = std::vector<uint8_t>;

// The pointer borrows the string's own buffer, so the string must stay alive and unchanged while a
// decoder reads it. The files hold zero bytes, which is why the callers pass file.size() next to
// it instead of relying on a terminator.
const uint8_t* Data(const std::string& file) { return reinterpret_cast<const uint8_t*>(file.data()); }

// Tests that compare only pixel indices leave the palette null. PackedPicturesComeBackWhole passes
// 768 bytes and checks them entry by entry.
std::string Rc8File(int w, int h, const Bytes& packed, const uint8_t* palette = nullptr) {
    return MakeRc8File({.width = w, .height = h}, palette, packed);
}
std::string RctFile(int w, int h, const Bytes& packed) { return MakeRctFile({.width = w, .height = h}, packed); }

// Decodes with the byte decoders; the page is freed at the end of the test.
struct TDecoded {
    TRcDecode status;
    TPage* page;
};

// Every pixel of a page's rows, unpadded.
Bytes RowsOf(const TPage* page) {
    Bytes out;
    // Counts pixel bytes only, not the stride. A 24-bit page 5 pixels wide gives 15 bytes a row
    // although its stride is 16, so the result can be compared directly with tightly packed rows.
    const size_t rowBytes = static_cast<size_t>(page->width) * (page->is8Bit ? 1 : 3);
    for (int y = 0; y < page->height; ++y) out.insert(out.end(), PagePixel(page, 0, y), PagePixel(page, 0, y) + rowBytes);
    return out;
}

// Pixels with runs, repeats of the rows above and noise, so that the packer
// has copies of every length to find.
Bytes StructuredPixels(int w, int h, int pixelBytes, uint32_t seed) {
    // The standard fixes the sequence mt19937 gives for a seed, so a failing picture comes back
    // the same on the next run.
    std::mt19937 random(seed);
    Bytes out(static_cast<size_t>(w) * h * pixelBytes);
    for (int y = 0; y < h; ++y) {
        // One kind is drawn for a whole row: 1 makes runs, 2 follows the row above, and 0 and 3
        // both leave noise.
        const int kind = static_cast<int>(random() % 4);
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < pixelBytes; ++c) {
                const size_t at = (static_cast<size_t>(y) * w + x) * pixelBytes + c;
                // On row 0 nothing is subtracted, so the index is the byte itself and cannot wrap
                // below zero. The y > 0 test in the kind 2 line then keeps it from being read
                // before it is written.
                const size_t above = at - static_cast<size_t>(w) * pixelBytes * (y > 0 ? 1 : 0);
                // A value is drawn even when a later line replaces it. Adding, dropping or moving
                // a draw shifts the sequence and changes the pixels that follow for the same seed.
                uint8_t v = static_cast<uint8_t>(random());
                // Integer division comes first, so columns 0 to 4 give 0 + c, columns 5 to 9 give
                // 40 + c, and so on. At column 35 the value is 280, which wraps to 24.
                if (kind == 1) v = static_cast<uint8_t>(x / 5 * 40 + c);           // runs
                // The choice is made per byte, not per pixel. About 7 bytes in 8 repeat, so in
                // 24-bit pictures roughly two pixels in three match the row above whole, which
                // breaks the copies into varied lengths.
                if (kind == 2 && y > 0 && random() % 8 != 0) v = out[above];  // like the row above
                out[at] = v;
            }
        }
    }
    return out;
}

TEST_F(RctReaderTest, HandBuiltStreamsDecodeEachCodeForm) {
    // Multiplying by 7, an odd number, keeps the 128 values distinct modulo 256, so a lost,
    // doubled or shifted byte shows in the comparison.
    Bytes run128(128);
    for (int i = 0; i < 128; ++i) run128[i] = static_cast<uint8_t>(i * 7);
    // After the first pixel 0x09, 0x7F announces a long literal and the two zero bytes are its
    // extra count. The length is 127 + 1 + 0 = 128 pixels, which fills the 129-pixel picture
    // exactly.
    Bytes literal128 = {0x09, 0x7F, 0x00, 0x00};
    literal128.insert(literal128.end(), run128.begin(), run128.end());
    Bytes expect128 = {0x09};
    expect128.insert(expect128.end(), run128.begin(), run128.end());

    // The three channels of each pixel differ, and no byte occurs in two pixels, so a slip by one
    // byte or by one pixel changes the result.
    const Bytes p1 = {1, 2, 3}, p2 = {4, 5, 6}, p3 = {7, 8, 9}, p4 = {10, 11, 12}, p5 = {13, 14, 15};
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // A literal code n stands for n + 1 pixels. An RC8 copy code keeps the table index in bits 3
    // to 6 and the length less 3 in the low three bits; an RCT code keeps the index in bits 2 to 6
    // and the length less 1 in the low two. The highest length value adds an extra count: 0x87
    // with 5 gives 7 + 3 + 5 = 15. For 0x98 the index is 6, so at position 5 in a picture 5 wide
    // the source is 5 - 5 + 3 = 3, which is p4.
    struct Case {
        bool rct;
        int w, h;
        Bytes packed;
        Bytes rows;
        const char* shows;
    } cases[] = {
        {false, 2, 2, {0x41, 0x02, 0x42, 0x43, 0x44}, {0x41, 0x42, 0x43, 0x44}, "first pixel, then a literal of 3"},
        {false, 4, 1, {0x07, 0x80}, {7, 7, 7, 7}, "a copy of 3 from one back repeats"},
        {false, 16, 1, {0x07, 0x87, 0x05, 0x00}, Bytes(16, 7), "0x87 and 5: a copy of 15"},
        {false, 129, 1, literal128, expect128, "0x7F and 0: a literal of 128"},
        {false, 3, 1, {0x05, 0x00, 0x06, 0x80}, {5, 6, 6}, "a copy that runs past the end ends the picture there"},
        {false, 1, 1, {0x33}, {0x33}, "a single pixel is the first byte alone"},
        {true, 5, 1, cat({p1, {0x83, 0x00, 0x00}}), cat({p1, p1, p1, p1, p1}), "0x83 and 0: a run of 4 pixels"},
        {true, 5, 2, cat({p1, {0x03}, p2, p3, p4, p5, {0x98}, {0x03}, p1, p2, p3, p5}),
         cat({p1, p2, p3, p4, p5, p4, p1, p2, p3, p5}), "0x98: one pixel from (+3, -1)"},
        {true, 2, 1, cat({p1, {0x00}, p2}), cat({p1, p2}), "a one-pixel literal"},
    };
    for (const Case& c : cases) {
        const std::string file = c.rct ? RctFile(c.w, c.h, c.packed) : Rc8File(c.w, c.h, c.packed);
        TPage* page = nullptr;
        const TRcDecode status = c.rct ? DecodeRct(Data(file), file.size(), 0, &page, nullptr)
                                       : DecodeRc8(Data(file), file.size(), 0, &page);
        // A failed ASSERT returns from the test at once, so the page is handed over for freeing
        // before the first check.
        Track(page);
        ASSERT_EQ(status, kRcDecoded) << c.shows;
        ASSERT_NE(page, nullptr) << c.shows;
        EXPECT_EQ(page->is8Bit != 0, !c.rct) << c.shows;
        EXPECT_EQ(RowsOf(page), c.rows) << c.shows;
    }
}

// The tables as (dx, dy) pairs; the offset is dy x width + dx pixels.
struct TNeighbour {
    // dy is zero or negative, and dx may point right only when dy is negative, because the decoder
    // can copy only pixels it has already written.
    int dx, dy;
};
// The position in the array is the index stored in the copy code, so the order is part of the
// format. Index 4 is (3, -1), which at width 9 is the offset -6.
constexpr TNeighbour kT8[16] = {{-1, 0}, {-2, 0}, {-3, 0},  {-4, 0},  {3, -1}, {2, -1},  {1, -1},  {0, -1},
                                {-1, -1}, {-2, -1}, {-3, -1}, {2, -2}, {1, -2}, {0, -2}, {-1, -2}, {-2, -2}};
// The loops give 6 entries on the same row, 3 rows of 7, and 5 entries four rows up: 6 + 21 + 5 =
// 32. The order of the pushes is the code index, so index 6 is (3, -1) and index 27 is (2, -4).
std::vector<TNeighbour> T24() {
    std::vector<TNeighbour> t;
    for (int dx = -1; dx >= -6; --dx) t.push_back({dx, 0});
    for (int dy = -1; dy >= -3; --dy) {
        for (int dx = 3; dx >= -3; --dx) t.push_back({dx, dy});
    }
    for (int dx = 2; dx >= -2; --dx) t.push_back({dx, -4});
    return t;
}

TEST_F(RctReaderTest, EveryBackReferenceReachesItsNeighbour) {
    const int w = 9, h = 6;
    // This is pixel 40. The farthest neighbour, (-2, -4), has the offset -38 and lands on pixel 2,
    // while (-6, 0) runs over the row edge to pixel 34. Offsets count through the picture as one
    // line, so that is still a valid source.
    const int at = 4 * w + 4;  // column 4 of row 4: every neighbour is written
    const std::vector<TNeighbour> t24 = T24();
    ASSERT_EQ(t24.size(), 32u);
    for (int rct = 0; rct < 2; ++rct) {
        const int px = rct ? 3 : 1;
        const int entries = rct ? 32 : 16;
        const int count = rct ? 1 : 3;  // the shortest copy of each format
        for (int index = 0; index < entries; ++index) {
            const TNeighbour n = rct ? t24[index] : kT8[index];
            const int64_t offset = static_cast<int64_t>(n.dy) * w + n.dx;
            // The writer's offset table is checked against this one first. If they differed, a
            // stream built with the writer's index would not test the neighbour named here.
            EXPECT_EQ(rct ? RctOffset(index, w) : Rc8Offset(index, w), offset) << "writer table, index " << index;
            // Distinct pixels up to `at`, the copy, then distinct pixels again.
            Bytes rows(static_cast<size_t>(w) * h * px);
            // The largest picture here has 9 x 6 x 3 = 162 bytes, and 13 is odd, so no value
            // repeats before 256. A copy from the wrong neighbour therefore cannot give the right
            // bytes.
            for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 13 + 1);
            // This must run upwards one byte at a time. An RC8 copy of 3 from one back overlaps
            // itself: pixel 40 takes pixel 39, then 41 takes the new 40, which is how a run is
            // expected to decode.
            for (int k = 0; k < count * px; ++k) rows[at * px + k] = rows[(at + offset) * px + k];
            // The first pixel stands in the stream without a code, so the literal after it starts
            // at pixel 1 and holds at - 1 = 39 pixels.
            Bytes packed(rows.begin(), rows.begin() + px);
            rct ? AppendRctLiteral(&packed, rows.data() + px, at - 1) : AppendRc8Literal(&packed, rows.data() + 1, at - 1);
            rct ? AppendRctCopy(&packed, index, count) : AppendRc8Copy(&packed, index, count);
            // The literal behind the copy, 11 pixels in RC8 and 13 in RCT, shows that the decoder
            // moved on by the right count in both the stream and the picture.
            const int after = at + count;
            rct ? AppendRctLiteral(&packed, rows.data() + after * px, w * h - after)
                : AppendRc8Literal(&packed, rows.data() + after, w * h - after);
            const std::string file = rct ? RctFile(w, h, packed) : Rc8File(w, h, packed);
            TPage* page = nullptr;
            rct ? DecodeRct(Data(file), file.size(), 0, &page, nullptr) : DecodeRc8(Data(file), file.size(), 0, &page);
            Track(page);
            ASSERT_NE(page, nullptr) << "index " << index;
            EXPECT_EQ(RowsOf(page), rows) << (rct ? "RCT" : "RC8") << " index " << index << " (" << n.dx << ", " << n.dy
                                          << ")";
        }
    }
}

TEST_F(RctReaderTest, PackedPicturesComeBackWhole) {
    // One counter set per format is passed to every pack of that format in this test, and the
    // totals are looked at after the last one.
    TRcPackStats stats8, stats24;
    // The narrow sizes matter because table entries that point right can stop pointing back. At
    // width 3 the neighbour (3, -1) is the pixel itself and at width 2 it lies one pixel ahead, so
    // a packer that chose it there would fail the round trip.
    struct Size {
        int w, h;
    } sizes[] = {{1, 1}, {1, 7}, {2, 3}, {3, 5}, {5, 4}, {6, 3}, {8, 8}, {13, 9}, {300, 2}, {40, 40}};
    uint32_t seed = 1;
    for (const Size& s : sizes) {
        for (int rct = 0; rct < 2; ++rct) {
            // The seed goes up after each picture, so no two share a random sequence, and the
            // palette below is built from the raised value.
            const Bytes rows = StructuredPixels(s.w, s.h, rct ? 3 : 1, seed++);
            Bytes palette(768);
            for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 31 + seed);
            const std::string file = rct ? RctFile(s.w, s.h, PackRct(rows.data(), s.w, s.h, &stats24))
                                         : Rc8File(s.w, s.h, PackRc8(rows.data(), s.w, s.h, &stats8), palette.data());
            TPage* page = nullptr;
            rct ? DecodeRct(Data(file), file.size(), 0, &page, nullptr) : DecodeRc8(Data(file), file.size(), 0, &page);
            Track(page);
            ASSERT_NE(page, nullptr) << s.w << "x" << s.h;
            EXPECT_EQ(page->width, s.w);
            EXPECT_EQ(page->height, s.h);
            EXPECT_EQ(RowsOf(page), rows) << (rct ? "RCT " : "RC8 ") << s.w << "x" << s.h;
            if (!rct) {
                for (int i = 0; i < 256; ++i) {
                    // The file stores three bytes an entry and the page four. The order of the
                    // three is kept and the fourth is expected to be zero.
                    const uint8_t expect[4] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2], 0};
                    ASSERT_EQ(std::memcmp(page->palette + i * 4, expect, 4), 0) << "palette entry " << i;
                }
            }
        }
    }
    // A long flat stretch and a long stretch of noise drive the long forms.
    for (int rct = 0; rct < 2; ++rct) {
        // The extra count of a literal is two bytes, so one literal holds at most 128 + 65535 =
        // 65663 pixels. A row of 70000 pixels of noise cannot fit in one and makes the packer
        // split it.
        const int w = 70000, px = rct ? 3 : 1;
        Bytes rows(static_cast<size_t>(w) * 2 * px, 0x44);
        std::mt19937 random(9);
        // Noise starts at the second row; the first keeps the flat 0x44 that gives the long
        // copies.
        for (size_t i = static_cast<size_t>(w) * px; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(random());
        const std::string file = rct ? RctFile(w, 2, PackRct(rows.data(), w, 2, &stats24))
                                     : Rc8File(w, 2, PackRc8(rows.data(), w, 2, &stats8));
        TPage* page = nullptr;
        rct ? DecodeRct(Data(file), file.size(), 0, &page, nullptr) : DecodeRc8(Data(file), file.size(), 0, &page);
        Track(page);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(RowsOf(page), rows) << (rct ? "RCT" : "RC8") << " long runs";
    }
    // A round trip also succeeds when the packer never uses one of the forms. These counts show
    // that short and long literals and copies all occurred, so the decoders met each of them.
    for (const TRcPackStats* s : {&stats8, &stats24}) {
        EXPECT_GT(s->shortLiterals, 0);
        EXPECT_GT(s->longLiterals, 0);
        EXPECT_GT(s->shortCopies, 0);
        EXPECT_GT(s->longCopies, 0);
    }
}

// The stride is the row's byte count rounded up to a multiple of 4: 5 x 3 = 15 becomes 16 and 6
// becomes 8, while 8 and 12 stay as they are. Both formats are thus tried with padding and
// without.
TEST_F(RctReaderTest, RowsAreSpreadToTheStride) {
    struct Case {
        bool rct;
        int w;
        int stride;
    } cases[] = {{true, 5, 16}, {false, 6, 8}, {false, 8, 8}, {true, 4, 12}};
    for (const Case& c : cases) {
        const int h = 4, px = c.rct ? 3 : 1;
        Bytes rows(static_cast<size_t>(c.w) * h * px);
        // The largest case has 60 bytes, so the values run from 1 to 60 at most and are never
        // zero. A pixel that slipped into the padding would be seen.
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i + 1);
        Bytes packed(rows.begin(), rows.begin() + px);
        c.rct ? AppendRctLiteral(&packed, rows.data() + 3, c.w * h - 1) : AppendRc8Literal(&packed, rows.data() + 1, c.w * h - 1);
        const std::string file = c.rct ? RctFile(c.w, h, packed) : Rc8File(c.w, h, packed);
        TPage* page = nullptr;
        c.rct ? DecodeRct(Data(file), file.size(), 0, &page, nullptr) : DecodeRc8(Data(file), file.size(), 0, &page);
        Track(page);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->stride, c.stride);
        for (int y = 0; y < h; ++y) {
            // The source rows lie y x width x px apart and the page rows a stride apart. A decoder
            // that left the pixels packed would pass row 0 and fail from row 1 wherever there is
            // padding.
            EXPECT_EQ(std::memcmp(PagePixel(page, 0, y), rows.data() + static_cast<size_t>(y) * c.w * px,
                                  static_cast<size_t>(c.w) * px),
                      0)
                << "width " << c.w << " row " << y;
            for (int k = c.w * px; k < page->stride; ++k)
                EXPECT_EQ(page->bits[y * page->stride + k], 0) << "padding, width " << c.w << " row " << y;
        }
    }
}

TEST_F(RctReaderTest, HeaderQueriesReadTheFirstTwentyBytes) {
    // This stream decodes to 1 + 4 = 5 pixels, which does not fit the sizes most of these headers
    // state. The queries still answer, since they go by the header alone; only the 5 x 1 picture
    // further down is really decoded.
    const Bytes one = {1, 2, 3, 0x83, 0x00, 0x00};
    Put("plain.rct", RctFile(7, 3, one));
    Put("diff.rct", MakeRctFile({.width = 9, .height = 2, .withBase = true, .baseName = "base.png"}, one));
    Put("ts.rct", MakeRctFile({.width = 4, .height = 5, .scrambled = true}, one));
    Put("ts1.rct", MakeRctFile({.width = 6, .height = 6, .withBase = true, .baseName = "b.rct", .scrambled = true}, one));
    Put("pal.rc8", Rc8File(11, 12, {1}));
    Put("bad.rct", MakeRctFile({.width = 7, .height = 3, .magic = "\x98\x5A\x92\x9ATX00"}, one));
    // One byte less than the 20-byte header, so the sizes are not to be taken from it although the
    // magic is there.
    Put("short.rct", RctFile(7, 3, one).substr(0, 19));
    Put("empty.rc8", "");
    struct Case {
        const char* name;
        int w, h;
        const char* shows;
    } cases[] = {
        {"plain.rct", 7, 3, "TC00"},        {"diff.rct", 9, 2, "TC01"},          {"ts.rct", 4, 5, "TS00"},
        {"ts1.rct", 6, 6, "TS01"},          {"pal.rc8", 11, 12, "8_00"},         {"bad.rct", 0, 0, "an unknown kind"},
        {"short.rct", 0, 0, "19 bytes"},    {"empty.rc8", 0, 0, "an empty file"}, {"plain.rct", 7, 3, "asked again"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetRcWidth(c.name), c.w) << c.shows;
        EXPECT_EQ(GetRcHeight(c.name), c.h) << c.shows;
    }
    // Unreadable, short and empty files answer 0 without putting up a box.
    EXPECT_TRUE(TakeBoxes().empty());

    // The memo holds a good header by its name; a bad one is read again.
    GetRcWidth("plain.rct");
    // The file now says 2 x 2 under the same name. The answer stays 7 because the memo goes by the
    // name and does not look at the file again.
    Put("plain.rct", RctFile(2, 2, one));
    EXPECT_EQ(GetRcWidth("plain.rct"), 7) << "memo by name";
    EXPECT_EQ(GetRcWidth("bad.rct"), 0);
    // The earlier answer for this name was 0. Had that been remembered, the repaired file would go
    // on giving 0.
    Put("bad.rct", RctFile(5, 1, one));
    EXPECT_EQ(GetRcWidth("bad.rct"), 5) << "a bad header is not kept";
    // A decode stores the header it read in the memo.
    Put("plain.rct", RctFile(5, 1, one));
    Track(LoadRct("plain.rct"));
    // The file is changed after the load, so the 5 and 1 below can only come from the header that
    // the load stored.
    Put("plain.rct", RctFile(2, 2, one));
    EXPECT_EQ(GetRcWidth("plain.rct"), 5);
    EXPECT_EQ(GetRcHeight("plain.rct"), 1);
}

TEST_F(RctReaderTest, LoadsGiveUnkeptPagesAndTheDifferenceBaseName) {
    const Bytes rows = StructuredPixels(6, 4, 3, 5);
    const Bytes packed = PackRct(rows.data(), 6, 4);
    Put("a.rct", RctFile(6, 4, packed));
    // The pixels are the same as in a.rct. Only the header kind and the name between header and
    // packed data differ, so both must decode to the same rows.
    Put("d.rct", MakeRctFile({.width = 6, .height = 4, .withBase = true, .baseName = "cg\\base.png"}, packed));
    Put("e.rct", MakeRctFile({.width = 6, .height = 4, .withBase = true}, packed));
    const Bytes indices = StructuredPixels(6, 4, 1, 6);
    Put("p.rc8", Rc8File(6, 4, PackRc8(indices.data(), 6, 4)));

    // Loading a difference picture directly gives its own pixels unmerged and only records the
    // base name. The merge happens in LoadPicture.
    TPage* d = Track(LoadRct("d.rct"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->keep, 0);
    EXPECT_EQ(RowsOf(d), rows);
    EXPECT_STREQ(GetDiffBaseName(), "cg\\base.png");
    TPage* p = Track(LoadRc8("p.rc8"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->keep, 0);
    EXPECT_TRUE(p->is8Bit);
    EXPECT_EQ(RowsOf(p), indices);
    EXPECT_STREQ(GetDiffBaseName(), "") << "an RC8 read clears it";
    // The difference picture is loaded again before each check that the name is cleared. Otherwise
    // the name would already be empty and the check would prove nothing.
    Track(LoadRct("d.rct"));
    Track(LoadRct("a.rct"));
    EXPECT_STREQ(GetDiffBaseName(), "") << "a TC00 read clears it";
    Track(LoadRct("d.rct"));
    Track(LoadRct("e.rct"));
    EXPECT_STREQ(GetDiffBaseName(), "") << "a TC01 with an empty name";
    // An RC8 file is no RCT and the other way round.
    EXPECT_EQ(LoadRct("p.rc8"), nullptr);
    // Each reader refuses the other format by returning null, again without a box.
    EXPECT_EQ(LoadRc8("a.rct"), nullptr);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(RctReaderTest, TheCacheMergesADifferencePictureWithItsBase) {
    const int w = 5, h = 3;
    Bytes base = StructuredPixels(w, h, 3, 11);
    Bytes diff = StructuredPixels(w, h, 3, 12);
    // Pixels are stored blue, green, red, so this is pure red, the colour that lets the base
    // picture show through.
    const uint8_t red[3] = {0, 0, 255};
    // Of the 15 pixels these are the first, one inside the middle row and the last, so both ends
    // of the merge loop are covered.
    for (int i : {0, 6, 14}) std::memcpy(diff.data() + i * 3, red, 3);
    // Pixel 7 becomes (0, 1, 255). One step of green is enough for it to count as picture, so the
    // match has to be exact and not a near one.
    diff[7 * 3 + 1] = 1;  // almost red stays
    diff[7 * 3 + 0] = 0;
    diff[7 * 3 + 2] = 255;
    Put("base.rct", RctFile(w, h, PackRct(base.data(), w, h)));
    Put("ev01.rct", MakeRctFile({.width = w, .height = h, .withBase = true, .baseName = "base.rct"},
                                PackRct(diff.data(), w, h)));
    // The extra char is for the terminator. FindPictureFile gets the name without an extension,
    // returns 0 when it finds a file and writes the full name here.
    char resolved[kPictureNameMax + 1] = "";
    ASSERT_EQ(FindPictureFile("ev01", resolved), 0);
    ASSERT_STREQ(resolved, "ev01.rct");
    TPage* page = Track(LoadPicture(resolved));
    ASSERT_NE(page, nullptr);
    Bytes expect = diff;
    // Just the three red pixels are taken from the base. The rest, pixel 7 included, must come
    // through from the difference picture.
    for (int i : {0, 6, 14}) std::memcpy(expect.data() + i * 3, base.data() + i * 3, 3);
    EXPECT_EQ(RowsOf(page), expect);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(RctReaderTest, ScrambledFilesNeedTheKey) {
    const Bytes rows = StructuredPixels(7, 5, 3, 21);
    const Bytes packed = PackRct(rows.data(), 7, 5);
    uint8_t table[kPictureKeyTableSize];
    MakePictureKeyTable("ひみつ", table);
    uint8_t other[kPictureKeyTableSize];
    MakePictureKeyTable("ひみつ2", other);
    // The two keys share their beginning and differ only at the end, so a table built from the
    // first bytes alone would fail here.
    EXPECT_NE(std::memcmp(table, other, sizeof table), 0) << "every byte of the key matters";
    EXPECT_EQ(std::memcmp(kRctScrambleTrailer, kRctWriterTrailer, 2), 0) << "writer and reader agree";
    // The key table is applied by the writer here, so opening the result needs the same table on
    // the reading side. The file named open has the scrambled header kind but is written without a
    // table.
    const std::string locked = MakeRctFile({.width = 7, .height = 5, .scrambled = true, .keyTable = table}, packed);
    const std::string lockedDiff = MakeRctFile(
        {.width = 7, .height = 5, .withBase = true, .baseName = "b.png", .scrambled = true, .keyTable = table}, packed);
    const std::string open = MakeRctFile({.width = 7, .height = 5, .scrambled = true}, packed);

    // EXPECT is used because ASSERT returns without a value and so cannot stand in a lambda that
    // returns a page. A wrong key also has to report kRcDecoded, so the status does not tell
    // whether the key fitted.
    auto decode = [&](const std::string& file, std::string* base = nullptr) {
        TPage* page = nullptr;
        EXPECT_EQ(DecodeRct(Data(file), file.size(), 0, &page, base), kRcDecoded);
        return Track(page);
    };
    // Without a key (all zero) only an unscrambled block reads.
    TPage* page = decode(open);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(RowsOf(page), rows);
    page = decode(locked);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->width, 7);
    EXPECT_EQ(page->height, 5);
    // The size comes from the header, which is not scrambled, so a page of 7 x 5 x 3 = 105 zero
    // bytes is given instead of no page.
    EXPECT_EQ(RowsOf(page), Bytes(rows.size(), 0)) << "the wrong key: the right size, black";

    SetPictureKey("ひみつ");
    EXPECT_EQ(RowsOf(decode(locked)), rows);
    std::string base;
    // The same key opens a scrambled difference picture, whose base name is handed back through
    // the last argument.
    EXPECT_EQ(RowsOf(decode(lockedDiff, &base)), rows);
    EXPECT_EQ(base, "b.png");
    SetPictureKey("");
    EXPECT_EQ(RowsOf(decode(locked)), rows) << "an empty key changes nothing";
    SetPictureKey("ひみつ2");
    EXPECT_EQ(RowsOf(decode(locked)), Bytes(rows.size(), 0));

    // Through the picture cache.
    SetPictureKey("ひみつ");
    // The right key has just been set again, since the check before it left the other one in
    // force. The same file that came back black there must now load in full through the cache.
    Put("lock.rct", locked);
    TPage* loaded = Track(LoadPicture("lock.rct"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(RowsOf(loaded), rows);
}

TEST_F(RctReaderTest, DamagedFilesGiveNoPicture) {
    const Bytes p1 = {1, 2, 3};
    // The copy code stands for 3 pixels but only 2 places are left after the 5 and the 6, so this
    // stream also relies on a copy being cut at the end of the picture.
    const Bytes good8 = {5, 0x00, 6, 0x80};  // 4 x 1: 5 6 6 6
    const Bytes good24 = {1, 2, 3, 0x80};    // 2 x 1: p1 p1
    const std::string rc8 = Rc8File(4, 1, good8);
    const std::string rct = RctFile(2, 1, good24);
    const std::string diff = MakeRctFile({.width = 2, .height = 1, .withBase = true, .baseName = "x.png"}, good24);
    // Copies are judged by where they land. In the RC8 picture 2 wide, 0xA0 has index 4, (3, -1),
    // so at position 2 its source is 2 - 2 + 3 = 3, a pixel not written yet. The RCT code 0x98
    // meets the same offset at the same position.
    struct Case {
        bool rct;
        // The cuts fall one step inside each part. An RC8 file has 20 header bytes and 768 of
        // palette, so 787 is one short. A TC01 file has 2 length bytes after the header, so 21
        // splits the length and 25 leaves three bytes of the name.
        std::string file;
        // kRcCutShort means the file ends before the parts its header promises. kRcRefused means
        // the bytes are there but are not acceptable, such as a wrong magic, an impossible size or
        // a stream that breaks off. The file readers try a short file once more, so the two must
        // not be mixed up.
        TRcDecode status;
        const char* shows;
    } cases[] = {
        {false, "", kRcCutShort, "empty"},
        {false, rc8.substr(0, 10), kRcCutShort, "10 bytes with the RC8 magic"},
        {false, rc8.substr(0, 787), kRcCutShort, "inside the palette"},
        {false, rc8.substr(0, rc8.size() - 1), kRcCutShort, "the packed data cut short"},
        {true, rct.substr(0, 19), kRcCutShort, "inside the header"},
        {true, diff.substr(0, 21), kRcCutShort, "inside the base-name length"},
        {true, diff.substr(0, 25), kRcCutShort, "inside the base name"},
        {true, MakeRctFile({.width = 2, .height = 1, .withBase = true, .baseName = "x.png", .baseLengthField = 260}, good24),
         kRcRefused, "a base name longer than 259 bytes"},
        {true, MakeRctFile({.width = 2, .height = 1, .packedSizeField = 0xFFFFFFFF}, good24), kRcCutShort,
         "a packed size past the end"},
        {false, rct, kRcRefused, "an RCT file to the RC8 decoder"},
        {true, rc8, kRcRefused, "an RC8 file to the RCT decoder"},
        {true, MakeRctFile({.width = 2, .height = 1, .magic = "\x98\x5A\x92\x9ATC02"}, good24), kRcRefused, "TC02"},
        {false, MakeRc8File({.width = 4, .height = 1, .magic = "RC8_00\0\0"}, nullptr, good8), kRcRefused, "bad magic"},
        {true, RctFile(0, 1, good24), kRcRefused, "width 0"},
        {false, Rc8File(4, -1, good8), kRcRefused, "a negative height"},
        {true, RctFile(20000, 20000, good24), kRcRefused, "a size the packed data cannot fill"},
        {false, Rc8File(4, 1, {}), kRcRefused, "no packed data"},
        {false, Rc8File(4, 1, {5}), kRcRefused, "the stream ends before the picture is full"},
        {false, Rc8File(4, 1, {5, 0x05, 6}), kRcRefused, "a literal past the packed data"},
        {false, Rc8File(4, 1, {5, 0x7F, 0x00}), kRcRefused, "a long literal without its count"},
        {false, Rc8File(20, 1, {5, 0x87}), kRcRefused, "a long copy without its count"},
        {false, Rc8File(4, 2, {5, 0x88}), kRcRefused, "a copy from before the start (two back at position 1)"},
        {false, Rc8File(4, 2, {5, 0xB8}), kRcRefused, "a copy from the row above at row 0"},
        {false, Rc8File(2, 3, {5, 0x00, 6, 0xA0, 0x00, 9}), kRcRefused, "a copy from ahead (3 - w on a picture 2 wide)"},
        {true, RctFile(2, 2, {1, 2, 3, 0x84}), kRcRefused, "an RCT copy from before the start"},
        {true, RctFile(2, 4, {1, 2, 3, 0x00, 4, 5, 6, 0x98, 0x04, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6}), kRcRefused,
         "an RCT copy from ahead (+3, -1) at width 2"},
        {true, RctFile(2, 1, {1, 2, 3, 0x00, 4, 5}), kRcRefused, "an RCT literal past the packed data"},
        {true, RctFile(9, 1, {1, 2, 3, 0x83}), kRcRefused, "an RCT long copy without its count"},
    };
    for (const Case& c : cases) {
        // Counted anew for each case, so a page that a failed decode made and did not free is
        // pinned on the case that left it.
        const int before = CountPages();
        TPage* page = nullptr;
        const TRcDecode status = c.rct ? DecodeRct(Data(c.file), c.file.size(), 0, &page, nullptr)
                                       : DecodeRc8(Data(c.file), c.file.size(), 0, &page);
        EXPECT_EQ(status, c.status) << c.shows;
        // A failed decode leaves the caller's pointer null, so a caller may test the page alone.
        EXPECT_EQ(page, nullptr) << c.shows;
        Track(page);  // (a leak shows in the count too)
        EXPECT_EQ(CountPages(), before) << c.shows;
    }
    // Through the file readers, which read a short file again: still none,
    // and the engine goes on.
    Put("cut.rct", rct.substr(0, 19));
    Put("cut.rc8", rc8.substr(0, 10));
    // The header is complete here and the stream is at fault: 0x84 copies from two back when only
    // one pixel has been written.
    Put("bad.rct", RctFile(2, 2, {1, 2, 3, 0x84}));
    EXPECT_EQ(LoadRct("cut.rct"), nullptr);
    EXPECT_EQ(LoadRc8("cut.rc8"), nullptr);
    EXPECT_EQ(LoadRct("bad.rct"), nullptr);
    EXPECT_EQ(LoadPicture("bad.rct"), nullptr);
    // The failed LoadPicture must not leave an empty entry behind under that name.
    EXPECT_EQ(CountPictureCache(), 0) << "nothing cached";
    EXPECT_TRUE(TakeBoxes().empty());
}

}  // namespace
