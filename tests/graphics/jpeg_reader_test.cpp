// The JPEG reader against libjpeg's own simplest decode of the same files:
// baseline and progressive, colour and grey; CMYK and YCCK refused; cut and
// damaged files give no page; the header sizes and their memo.
#include "graphics/jpeg_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "graphics/pages.h"
#include "picture_fixture.h"

namespace {

using JpegReaderTest = PictureFixture;

// Runs the decoder on a string through a memory stream. The extent is the number of bytes the
// decoder may treat as the picture; a negative one means the whole string, and a smaller one
// imitates an entry that ends before its file does. The const_cast is needed because fmemopen
// takes a writable pointer, though the "rb" mode does not write. The caller receives the page and
// has to see to its release.
TPage* DecodeBytes(const std::string& bytes, int64_t extent = -1) {
    FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    if (file == nullptr) return nullptr;
    TPage* page = DecodeJpgFrom(file, extent < 0 ? static_cast<int64_t>(bytes.size()) : extent, 0);
    std::fclose(file);
    return page;
}

// The sizes 17 x 9 and 33 x 20 are not multiples of the 8-pixel block, so the decoder has to drop
// the padding at the right and bottom edges. Grey files are compared as colour too, which checks
// the widening to three equal bytes.
TEST_F(JpegReaderTest, ColourAndGreyFilesMatchLibjpegsOwnDecode) {
    struct Case {
        TJpegSpec spec;
        const char* shows;
    } cases[] = {
        {{.width = 17, .height = 9}, "baseline colour, sizes off the block grid"},
        {{.width = 40, .height = 24, .progressive = true}, "progressive colour"},
        {{.width = 17, .height = 9, .components = 1}, "baseline grey, widened to colour"},
        {{.width = 33, .height = 20, .components = 1, .progressive = true}, "progressive grey"},
        {{.width = 16, .height = 16, .fileSpace = JCS_RGB}, "colour stored as RGB"},
        {{.width = 1, .height = 1}, "one pixel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const std::string bytes = MakeJpeg(c.spec);
        std::vector<uint8_t> bgr;
        int w = 0, h = 0;
        // The reference is decoded first and asserted, so a file that could not be made properly
        // is reported as such and not as a mismatch of the reader.
        ASSERT_TRUE(DecodeJpegSimply(bytes, &bgr, &w, &h));
        TPage* page = Track(DecodeBytes(bytes));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->width, c.spec.width);
        EXPECT_EQ(page->height, c.spec.height);
        EXPECT_TRUE(PageHasBgr(page, bgr));
    }
}

// The damaged files are all derived from good ones by cutting, appending or overwriting bytes, so
// each differs from a decodable file in a known way. Cuts fall in the header, within the scan and
// between progressive scans, because these fail at different stages of decoding.
TEST_F(JpegReaderTest, FilesItCannotDecodeWhollyGiveNoPage) {
    const std::string good = MakeJpeg({.width = 64, .height = 48});
    const std::string progressive = MakeJpeg({.width = 64, .height = 48, .progressive = true});
    std::string badMarker = good;
    badMarker[3] = static_cast<char>(0xC3);  // the first marker after SOI made a lossless frame
    std::string zeroWidth = good;
    // FF C0 opens a baseline frame. After the marker come two bytes of length and one of
    // precision, so the height is at offset 5 and the width at offset 7, high byte first. The
    // assertion below keeps a failed search from becoming a write outside the string.
    const size_t frame = zeroWidth.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    zeroWidth[frame + 7] = 0;  // the frame's width
    zeroWidth[frame + 8] = 0;
    struct Case {
        std::string bytes;
        int64_t extent;
        const char* shows;
    } cases[] = {
        {MakeJpeg({.width = 16, .height = 8, .components = 4, .fileSpace = JCS_CMYK}), -1, "CMYK"},
        {MakeJpeg({.width = 16, .height = 8, .components = 4}), -1, "YCCK"},
        {good.substr(0, good.size() / 2), -1, "cut in the middle of the scan"},
        {good.substr(0, good.size() - 2), -1, "cut before the end marker"},
        {good.substr(0, good.size() / 2) + "\xFF\xD9", -1, "cut in the scan and ended: libjpeg only warns"},
        {progressive.substr(0, progressive.size() * 2 / 3), -1, "progressive, cut between scans"},
        {good, static_cast<int64_t>(good.size() / 2), "an archive entry ends early: nothing past it is read"},
        {good.substr(0, 100), -1, "cut in the header"},
        {badMarker, -1, "a damaged marker"},
        {zeroWidth, -1, "a frame of width 0"},
        {std::string("\xFF\xD8\xFF\xD9", 4), -1, "no picture at all"},
        {std::string("not a jpeg"), -1, "not a JPEG"},
    };
    for (const Case& c : cases) {
        // The page count is taken before each decode, because a null result alone would not show a
        // page that was made, partly filled and then left behind.
        const int before = CountPages();
        EXPECT_EQ(DecodeBytes(c.bytes, c.extent), nullptr) << c.shows;
        EXPECT_EQ(CountPages(), before) << "nothing half-decoded stays: " << c.shows;
    }
    EXPECT_EQ(DecodeJpgFrom(nullptr, 0, 0), nullptr);
}

TEST_F(JpegReaderTest, ASizeTheFileCannotHoldIsRefusedFromTheHeader) {
    // 20000 x 20000 claimed by a file of a few hundred bytes: refused before
    // any page is made, by the header reader as by the decoder.
    std::string bytes = MakeJpeg({.width = 8, .height = 8});
    const size_t frame = bytes.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // Offsets 5 and 7 are the frame's height and width. The bytes 4E 20 are 0x4E20, which is
    // 20000.
    for (size_t at : {frame + 5, frame + 7}) {
        bytes[at] = 0x4E;
        bytes[at + 1] = 0x20;
    }
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    // Both start at -1, so the 0 found after the failed call shows that the reader cleared the
    // width and did not just leave it alone.
    int width = -1, height = -1;
    EXPECT_FALSE(ReadJpgHeaderFrom(file, static_cast<int64_t>(bytes.size()), &width, &height));
    std::fclose(file);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(DecodeBytes(bytes), nullptr);
    // The same header on a file long enough to hold such a picture passes.
    std::string padded = bytes;
    // The zeros go in before the last two bytes, so the file still ends with its end marker. Only
    // the header reader is asked about this file: decoding it would need a page of 400 million
    // pixels.
    padded.insert(padded.size() - 2, std::string(600000, '\0'));
    file = fmemopen(padded.data(), padded.size(), "rb");
    EXPECT_TRUE(ReadJpgHeaderFrom(file, static_cast<int64_t>(padded.size()), &width, &height));
    std::fclose(file);
    EXPECT_EQ(width, 20000);
}

// Existence and readability are separate answers: the CMYK and the cut file exist, yet report a
// size of 0 x 0 and do not load. The upper-case name finds the same file as the lower-case one.
TEST_F(JpegReaderTest, HeaderSizesAndTheLoaderByName) {
    Put("photo.jpg", MakeJpeg({.width = 30, .height = 20}));
    Put("grey.jpg", MakeJpeg({.width = 9, .height = 7, .components = 1}));
    Put("cmyk.jpg", MakeJpeg({.width = 8, .height = 8, .components = 4, .fileSpace = JCS_CMYK}));
    Put("cut.jpg", MakeJpeg({.width = 30, .height = 20}).substr(0, 40));
    struct Case {
        const char* name;
        int width, height;
        bool loads;
    } cases[] = {
        {"photo.jpg", 30, 20, true}, {"PHOTO.JPG", 30, 20, true}, {"grey.jpg", 9, 7, true},
        {"cmyk.jpg", 0, 0, false},   {"cut.jpg", 0, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JpgExists(c.name), 1) << c.name;
        EXPECT_EQ(GetJpgWidth(c.name), c.width) << c.name;
        EXPECT_EQ(GetJpgHeight(c.name), c.height) << c.name;
        TPage* page = Track(LoadJpg(c.name));
        EXPECT_EQ(page != nullptr, c.loads) << c.name;
        if (page != nullptr) {
            // This holds for the grey file too: it is loaded as a colour page, not as an 8-bit
            // one.
            EXPECT_EQ(page->is8Bit, 0);
            EXPECT_EQ(page->keep, 0);
        }
    }
    EXPECT_EQ(JpgExists("missing.jpg"), 0);
    // An alpha name names a file of its own.
    EXPECT_EQ(JpgExists("photo_.jpg"), 0);
    Put("photo_.jpg", MakeJpeg({.width = 30, .height = 20, .components = 1}));
    EXPECT_EQ(JpgExists("photo_.jpg"), 1);
    EXPECT_EQ(GetJpgWidth("photo_.jpg"), 30);
}

// The memo holds one file, compared by name without regard to case. Rewriting a.jpg goes unnoticed
// while it is the last file asked for, so 30 is still returned; asking for b.jpg replaces the
// memo, and the next query for a.jpg reads the new width of 12.
TEST_F(JpegReaderTest, TheHeaderReaderKeepsItsLastFile) {
    Put("a.jpg", MakeJpeg({.width = 30, .height = 20}));
    EXPECT_EQ(GetJpgWidth("a.jpg"), 30);
    Put("a.jpg", MakeJpeg({.width = 12, .height = 10}));
    EXPECT_EQ(GetJpgWidth("A.jpg"), 30) << "the same file: not read again";
    Put("b.jpg", MakeJpeg({.width = 5, .height = 4}));
    EXPECT_EQ(GetJpgWidth("b.jpg"), 5);
    EXPECT_EQ(GetJpgWidth("a.jpg"), 12);
    // A load reads the header on the way and leaves it for the queries.
    Track(LoadJpg("b.jpg"));
    // With the file gone from disk, the height of 4 can come from nowhere but the memo. The query
    // before the load was for a.jpg, so it was the load that put b.jpg there.
    Remove("b.jpg");
    EXPECT_EQ(GetJpgHeight("b.jpg"), 4);
}

}  // namespace
