// The BMP reader: every variant it reads (8, 24 and 32 bits, bottom-up and
// top-down, widths over the row padding, short colour tables, longer info
// headers), files whose header fields lie about what the file holds, and
// the alpha names with the size queries.
#include "graphics/bmp_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/pages.h"
#include "picture_fixture.h"

namespace {

using BmpReaderTest = PictureFixture;

// Callers set both pointers to null first, so a page the decoder doesn't make shows as null
// afterwards. The length goes along with the data because a BMP holds zero bytes.
bool Decode(const std::string& bytes, TPage** colour, TPage** eightBit) {
    return DecodeBmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, colour, eightBit);
}

TEST_F(BmpReaderTest, EveryVariantReadsAsItsPixels) {
    // The widths vary the padding, since a row is filled up to a multiple of 4 bytes: at 24 bits,
    // 5 pixels take 15 bytes and are stored as 16, 4 pixels take exactly 12, and 1 pixel takes 3
    // and is stored as 4. At 8 bits, widths 6 and 7 both fill 8 bytes. A negative height means the
    // top row comes first.
    struct Case {
        TBmpSpec spec;
        const char* shows;
    } cases[] = {
        {{.width = 5, .height = 3, .bitCount = 24}, "24-bit, rows padded to 16 bytes"},
        {{.width = 4, .height = -3, .bitCount = 24}, "24-bit top-down, no padding"},
        {{.width = 1, .height = 1, .bitCount = 24}, "one pixel"},
        {{.width = 6, .height = 4, .bitCount = 8}, "8-bit with 256 colours"},
        {{.width = 3, .height = -2, .bitCount = 8, .coloursUsed = 16}, "8-bit top-down, 16 colours used"},
        {{.width = 7, .height = 2, .bitCount = 8, .coloursUsed = 300, .tableEntries = 300}, "more than 256 colours: the first 256"},
        {{.width = 5, .height = 3, .bitCount = 32}, "32-bit with alpha"},
        {{.width = 5, .height = -3, .bitCount = 32}, "32-bit top-down"},
        {{.width = 5, .height = 3, .bitCount = 32, .alphaZero = true}, "32-bit, every alpha byte 0: no alpha"},
        {{.width = 4, .height = 2, .bitCount = 24, .infoSize = 124}, "a version-5 info header"},
        {{.width = 4, .height = 2, .bitCount = 32, .infoSize = 108, .compression = 3}, "bit fields in the plain layout"},
        {{.width = 4, .height = 2, .bitCount = 24, .fileSize = 0xFFFFFFFF}, "a file size field that lies is not used"},
        {{.width = 3, .height = 2, .bitCount = 24, .coloursUsed = 2}, "a colour table before 24-bit rows is skipped"},
    };
    for (const Case& c : cases) {
        // The trace names the case in each failure below, including those that end the test.
        SCOPED_TRACE(c.shows);
        const TBmpFile file = MakeBmp(c.spec);
        TPage* colour = nullptr;
        TPage* eightBit = nullptr;
        ASSERT_TRUE(Decode(file.bytes, &colour, &eightBit));
        Track(colour);
        Track(eightBit);
        // An 8-bit picture comes back through the second pointer alone, with its palette; the
        // first stays null.
        if (c.spec.bitCount == 8) {
            EXPECT_EQ(colour, nullptr);
            EXPECT_TRUE(PageHasBytes(eightBit, file.indices));
            // This has to be an ASSERT: the next line reads through the pointer.
            ASSERT_NE(eightBit, nullptr);
            // The whole palette is compared even when the file has just 16 entries, so
            // file.palette must be kPaletteBytes long here too.
            EXPECT_EQ(std::vector<uint8_t>(eightBit->palette, eightBit->palette + kPaletteBytes), file.palette);
            continue;
        }
        EXPECT_TRUE(PageHasBgr(colour, file.bgr));
        // For 32 bits the second page holds the alpha, and exists only if some alpha byte is not
        // 0. 24-bit files never give one.
        if (c.spec.bitCount == 32 && !c.spec.alphaZero) {
            EXPECT_TRUE(PageHasBytes(eightBit, file.alpha));
        } else {
            EXPECT_EQ(eightBit, nullptr);
        }
    }
}

TEST_F(BmpReaderTest, BottomUpAndTopDownGiveTheSamePage) {
    TBmpSpec spec{.width = 9, .height = 5, .bitCount = 32};
    TPage* up[2] = {};
    TPage* down[2] = {};
    // The file bytes are a temporary that is gone after this statement, so the pages compared
    // below can't rely on them.
    ASSERT_TRUE(Decode(MakeBmp(spec).bytes, &up[0], &up[1]));
    spec.height = -5;
    ASSERT_TRUE(Decode(MakeBmp(spec).bytes, &down[0], &down[1]));
    for (TPage* p : {up[0], up[1], down[0], down[1]}) Track(p);
    EXPECT_EQ(Pixels(up[0]), Pixels(down[0]));
    EXPECT_EQ(Pixels(up[1]), Pixels(down[1]));
}

TEST_F(BmpReaderTest, HeaderFieldsThatLieGiveNoPage) {
    // 54 bytes of headers and 3 rows of 16 bytes: 102 bytes in all. The cuts and patches below are
    // measured against that.
    const std::string good = MakeBmp({.width = 5, .height = 3, .bitCount = 24}).bytes;
    // Each call changes one field in a fresh copy, so the cases don't affect each other.
    auto patched = [&](size_t at, uint32_t value) {
        std::string bytes = good;
        SetLe32(bytes, at, value);
        return bytes;
    };
    // Offsets: 14 info size, 18 width, 22 height, 28 bit count (16 bits),
    // 30 compression, 46 colours used.
    std::string bitCount16 = good;
    // One byte is enough, as the high byte of the field is already 0. A 32-bit patch here would
    // also overwrite the first half of the compression field at 30.
    bitCount16[28] = 16;
    std::string bitCount4 = good;
    bitCount4[28] = 4;
    // Several values are chosen to overflow 32-bit arithmetic. Height 0x40000000 times 16 bytes a
    // row is 2^34, whose low 32 bits are 0, so a wrapped product would seem to fit the file.
    // Height 0x80000000 has no positive counterpart in 32 bits. 64 colours take 256 bytes, more
    // than the whole file.
    struct Case {
        std::string bytes;
        const char* shows;
    } cases[] = {
        {good.substr(0, good.size() - 1), "the last row one byte short"},
        {good.substr(0, 54), "headers and no rows"},
        {good.substr(0, 13), "shorter than the file header"},
        {good.substr(0, 30), "the info header cut"},
        {"BA" + good.substr(2), "not \"BM\""},
        {patched(14, 12), "a core header (12 bytes)"},
        {patched(14, 0xFFFFFFF0), "an info header longer than the file"},
        {patched(18, 0), "width 0"},
        {patched(18, 0xFFFFFFFB), "a negative width"},
        {patched(18, 0x7FFFFFFF), "a width the file cannot hold"},
        {patched(22, 0), "height 0"},
        {patched(22, 0x80000000), "the most negative height"},
        {patched(22, 0x40000000), "a height the file cannot hold"},
        {patched(46, 0xFFFFFFFF), "a colour table of 2^32 entries"},
        {patched(46, 64), "a colour table that pushes the rows past the end"},
        {patched(30, 1), "RLE compression"},
        {bitCount16, "16 bits a pixel"},
        {bitCount4, "4 bits a pixel"},
        {MakeBmp({.width = 4, .height = 2, .bitCount = 32, .infoSize = 108, .compression = 3, .plainBitFields = false}).bytes,
         "bit fields in another layout"},
        {MakeBmp({.width = 4, .height = 2, .bitCount = 24, .compression = 3}).bytes, "bit fields on 24 bits"},
    };
    for (const Case& c : cases) {
        TPage* colour = nullptr;
        TPage* eightBit = nullptr;
        // The count shows that a decode which fails midway leaves no page behind, which null
        // pointers alone would not prove.
        const int before = CountPages();
        EXPECT_FALSE(Decode(c.bytes, &colour, &eightBit)) << c.shows;
        EXPECT_EQ(colour, nullptr) << c.shows;
        EXPECT_EQ(eightBit, nullptr) << c.shows;
        EXPECT_EQ(CountPages(), before) << c.shows;
    }
    TPage* colour = nullptr;
    TPage* eightBit = nullptr;
    // Called directly, because a std::string never hands out a null data pointer.
    EXPECT_FALSE(DecodeBmp(nullptr, 0, 0, &colour, &eightBit)) << "no bytes at all";
}

TEST_F(BmpReaderTest, AlphaNamesAndSizes) {
    const TBmpFile alpha = MakeBmp({.width = 6, .height = 4, .bitCount = 32});
    Put("withalpha.bmp", alpha.bytes);
    Put("noalpha.bmp", MakeBmp({.width = 6, .height = 4, .bitCount = 32, .alphaZero = true}).bytes);
    Put("indexed.bmp", MakeBmp({.width = 3, .height = 2, .bitCount = 8}).bytes);
    // The signature is right but the headers are missing: the file exists, yet has size 0 by 0 and
    // no page.
    Put("broken.bmp", "BMxx");
    // An underscore before the extension asks for the alpha page. Existence and loading can
    // differ: "indexed_.bmp" doesn't exist as a name, yet still loads the 8-bit page and reports
    // its size.
    struct Case {
        const char* name;
        int exists, width, height, is8Bit;  // is8Bit -1: no page
    } cases[] = {
        {"withalpha.bmp", 1, 6, 4, 0},
        {"withalpha_.bmp", 1, 6, 4, 1},
        {"noalpha.bmp", 1, 6, 4, 0},
        {"noalpha_.bmp", 0, 0, 0, -1},
        {"indexed.bmp", 1, 3, 2, 1},  // the 8-bit page stands for the picture
        {"indexed_.bmp", 0, 3, 2, 1},  // no colour page beside it: no alpha name
        {"broken.bmp", 1, 0, 0, -1},
        {"broken_.bmp", 0, 0, 0, -1},
        {"missing_.bmp", 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BmpExists(c.name), c.exists) << c.name;
        // Searching from position 0 makes this a prefix test. For this row only the existence is
        // compared.
        if (std::string(c.name).rfind("missing", 0) == 0) continue;  // never opened: Ffopen would ask again
        EXPECT_EQ(GetBmpWidth(c.name), c.width) << c.name;
        EXPECT_EQ(GetBmpHeight(c.name), c.height) << c.name;
        TPage* page = Track(LoadBmp(c.name));
        EXPECT_EQ(page != nullptr ? page->is8Bit : -1, c.is8Bit) << c.name;
        if (page != nullptr) {
            EXPECT_EQ(page->keep, 0) << c.name;
        }
    }
    // The name differs in case from the stored file and must still find it; the bytes prove that
    // the page is the alpha.
    EXPECT_TRUE(PageHasBytes(Track(LoadBmp("WITHALPHA_.BMP")), alpha.alpha));
}

}  // namespace
