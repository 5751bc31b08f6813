// The PNG reader against libpng's own simplified decode of the same files:
// every colour type at 8 bits, with and without tRNS, plain and Adam7
// (including pictures too small for some passes); the kinds it refuses with
// their codes and box; damaged and implausible files; alpha names and the
// header sizes; the memos.
#include "graphics/png_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "graphics/pages.h"
#include "picture_fixture.h"

namespace {

using PngReaderTest = PictureFixture;

// Decodes bytes through the reader's open-file entry.
int DecodeBytes(const std::string& bytes, TPage** colour, TPage** alpha, int64_t extent = -1) {
    // The stream reads the string's own memory, so the string must outlive it. The const_cast only
    // satisfies the signature, as mode "rb" doesn't write.
    FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    if (file == nullptr) return -1;
    // The extent tells the reader how many bytes belong to the picture. It may be shorter than the
    // file, as for an entry inside an archive; a negative one stands for all the bytes.
    const int code = DecodePngFrom(file, extent < 0 ? static_cast<int64_t>(bytes.size()) : extent, 0, colour, alpha);
    std::fclose(file);
    return code;
}

// libpng's simplified API serves as the reference, so the expected pixels don't depend on the
// reader's own code. Each kind runs plain and interlaced.
TEST_F(PngReaderTest, EveryAcceptedKindMatchesLibpngsOwnDecode) {
    struct Case {
        int colourType;
        bool trns;
        int width, height;
        const char* shows;
    } cases[] = {
        {PNG_COLOR_TYPE_GRAY, false, 13, 11, "grey"},
        {PNG_COLOR_TYPE_GRAY, true, 13, 11, "grey with a transparent grey"},
        {PNG_COLOR_TYPE_RGB, false, 13, 11, "RGB, rows straight into the page"},
        {PNG_COLOR_TYPE_RGB, true, 13, 11, "RGB with a transparent colour"},
        {PNG_COLOR_TYPE_PALETTE, false, 13, 11, "palette"},
        {PNG_COLOR_TYPE_PALETTE, true, 13, 11, "palette with 3 tRNS entries: the rest opaque"},
        {PNG_COLOR_TYPE_GRAY_ALPHA, false, 13, 11, "grey and alpha"},
        {PNG_COLOR_TYPE_RGB_ALPHA, false, 13, 11, "RGBA"},
        {PNG_COLOR_TYPE_RGB_ALPHA, false, 1, 1, "1 x 1: six Adam7 passes are empty"},
        {PNG_COLOR_TYPE_RGB_ALPHA, false, 3, 2, "3 x 2: some passes empty"},
        {PNG_COLOR_TYPE_PALETTE, true, 9, 1, "one row"},
        {PNG_COLOR_TYPE_GRAY, true, 1, 9, "one column"},
    };
    for (const Case& c : cases) {
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(std::string(c.shows) + (interlaced ? ", Adam7" : ", plain"));
            TPngSpec spec;
            spec.width = c.width;
            spec.height = c.height;
            spec.colourType = c.colourType;
            spec.trns = c.trns;
            spec.interlaced = interlaced;
            const std::string bytes = MakePng(spec);
            std::vector<uint8_t> bgra;
            int w = 0, h = 0;
            // Comes first, so a file that libpng itself can't read stops the test here and isn't
            // taken for a fault of the reader.
            ASSERT_TRUE(DecodePngSimply(bytes, &bgra, &w, &h));
            TPage* colour = nullptr;
            TPage* alpha = nullptr;
            ASSERT_EQ(DecodeBytes(bytes, &colour, &alpha), kPngOk);
            Track(colour);
            Track(alpha);
            std::vector<uint8_t> bgr;
            std::vector<uint8_t> clear;
            // Splits the reference into the two pages the reader makes. The alpha page holds the
            // inverse of the file's alpha: an opaque 255 becomes 0, a fully transparent 0 becomes
            // 255.
            for (size_t i = 0; i < bgra.size(); i += 4) {
                bgr.insert(bgr.end(), {bgra[i], bgra[i + 1], bgra[i + 2]});
                clear.push_back(static_cast<uint8_t>(255 - bgra[i + 3]));
            }
            EXPECT_TRUE(PageHasBgr(colour, bgr));
            // Without tRNS or an alpha channel the reader must return no alpha page at all, not
            // one filled with 0.
            const bool hasAlpha = c.trns || c.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ||
                                  c.colourType == PNG_COLOR_TYPE_RGB_ALPHA;
            if (hasAlpha) {
                EXPECT_TRUE(PageHasBytes(alpha, clear));
            } else {
                EXPECT_EQ(alpha, nullptr);
            }
            // Palettes are left out because their first pixel has a random index, which may well
            // be opaque.
            if (c.trns && c.colourType != PNG_COLOR_TYPE_PALETTE) {
                // The fixture makes every third pixel of each row the transparent one.
                ASSERT_NE(alpha, nullptr);
                // Checks the value directly, apart from the reference: a colour that matches tRNS
                // is fully transparent, 255 on the page.
                EXPECT_EQ(*PagePixel(alpha, 0, 0), 255);
            }
        }
    }
}

// Compares the reader with itself. Both files come from one seed and interlacing takes no random
// draws, so they hold the same pixels in a different order.
TEST_F(PngReaderTest, AnInterlacedPictureDecodesToItsPlainTwin) {
    for (int type : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA, PNG_COLOR_TYPE_PALETTE}) {
        TPngSpec spec;
        // 37 x 21 takes several Adam7 tiles each way, with cut tiles at the right and bottom
        // edges.
        spec.width = 37;
        spec.height = 21;
        spec.colourType = type;
        // Gives the palettised picture an alpha page too, so its alpha is compared along with its
        // colours.
        spec.trns = type == PNG_COLOR_TYPE_PALETTE;
        TPage* plain[2] = {};
        TPage* adam7[2] = {};
        ASSERT_EQ(DecodeBytes(MakePng(spec), &plain[0], &plain[1]), kPngOk);
        spec.interlaced = true;
        ASSERT_EQ(DecodeBytes(MakePng(spec), &adam7[0], &adam7[1]), kPngOk);
        for (TPage* p : {plain[0], plain[1], adam7[0], adam7[1]}) Track(p);
        EXPECT_EQ(Pixels(plain[0]), Pixels(adam7[0])) << type;
        if (type == PNG_COLOR_TYPE_RGB) {
            EXPECT_EQ(plain[1], nullptr);
            EXPECT_EQ(adam7[1], nullptr);
            continue;
        }
        // Asserted before the comparison below, which needs both pages.
        ASSERT_NE(plain[1], nullptr);
        ASSERT_NE(adam7[1], nullptr);
        EXPECT_EQ(Pixels(plain[1]), Pixels(adam7[1])) << type;
    }
}

TEST_F(PngReaderTest, KindsOutsideEightBitSamplesAreRefusedWithTheirCode) {
    struct Case {
        int colourType, bitDepth;
    } cases[] = {
        {PNG_COLOR_TYPE_GRAY, 1},       {PNG_COLOR_TYPE_GRAY, 2},      {PNG_COLOR_TYPE_GRAY, 4},
        {PNG_COLOR_TYPE_GRAY, 16},      {PNG_COLOR_TYPE_RGB, 16},      {PNG_COLOR_TYPE_PALETTE, 1},
        {PNG_COLOR_TYPE_PALETTE, 2},    {PNG_COLOR_TYPE_PALETTE, 4},   {PNG_COLOR_TYPE_GRAY_ALPHA, 16},
        {PNG_COLOR_TYPE_RGB_ALPHA, 16},
    };
    // Numbers the files, so each kind is loaded under a name the decoder hasn't met. A repeated
    // name could be answered from the kept file and show no box.
    int k = 0;
    for (const Case& c : cases) {
        TPngSpec spec;
        spec.colourType = c.colourType;
        spec.bitDepth = c.bitDepth;
        const std::string bytes = MakePng(spec);
        TPage* colour = nullptr;
        TPage* alpha = nullptr;
        EXPECT_EQ(DecodeBytes(bytes, &colour, &alpha), kPngBadBitDepth) << c.colourType << "/" << c.bitDepth;
        EXPECT_EQ(colour, nullptr);
        EXPECT_EQ(alpha, nullptr);
        // Through a name: no page, the box once, and no box again for the
        // same file (the decoder keeps the failed file as its last).
        const std::string name = "deep" + std::to_string(k++) + ".png";
        Put(name, bytes);
        // Boxes shown before this point must not count in the total below.
        TakeBoxes();
        EXPECT_EQ(LoadPng(name.c_str()), nullptr);
        EXPECT_EQ(LoadPng(name.c_str()), nullptr);
        // One box for two loads: the first shows it, the second is answered by the remembered
        // failure.
        EXPECT_EQ(TakePngErrorBoxes(), 1) << name;
        EXPECT_EQ(GetPngWidth(name.c_str()), 0) << "the header reader refuses it too";
    }
}

TEST_F(PngReaderTest, DamagedFilesGiveTheLibraryErrorAndNoPage) {
    TPngSpec spec;
    // 40 x 30 random RGBA pixels hardly compress, so the file is close to 4800 bytes and its
    // middle lies well inside the pixel data.
    spec.width = 40;
    spec.height = 30;
    spec.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    const std::string good = MakePng(spec);
    std::string badCrc = good;
    // The signature takes 8 bytes, the chunk's length and type 4 each and its data 13, so the
    // checksum starts at 8 + 4 + 4 + 13 = 29.
    badCrc[29] ^= 0x55;  // the IHDR chunk's CRC
    std::string badData = good;
    // The header chunk ends at byte 33 and the compressed data starts at 41, so bytes 60 to 89 are
    // pixel data and the header still reads well.
    for (size_t i = 60; i < 90 && i < badData.size(); ++i) badData[i] = static_cast<char>(badData[i] ^ 0xA5);
    // The cases fail at different depths, from no stream at all to halfway through the pixels,
    // when pages may already have been made.
    struct Case {
        std::string bytes;
        int64_t extent;  // -1: the whole file
        const char* shows;
    } cases[] = {
        {good.substr(0, good.size() / 2), -1, "cut in the middle of the pixel data"},
        {good.substr(0, 30), -1, "cut after the header"},
        {good, static_cast<int64_t>(good.size() / 2), "an archive entry ends before the data: nothing past it is read"},
        {badCrc, -1, "a broken header checksum"},
        {badData, -1, "damaged compressed data"},
        {std::string("\x89PNG\r\n\x1a\n", 8), -1, "the signature alone"},
        {std::string("GIF89a........"), -1, "not a PNG"},
        {std::string(), -1, "no bytes"},
    };
    for (const Case& c : cases) {
        TPage* colour = nullptr;
        TPage* alpha = nullptr;
        const int before = CountPages();
        // An empty string can't be relied on to give a stream, so this case passes a null file,
        // which has an error code of its own.
        const int code = c.bytes.empty() ? DecodePngFrom(nullptr, 0, 0, &colour, &alpha)
                                         : DecodeBytes(c.bytes, &colour, &alpha, c.extent);
        EXPECT_EQ(code, c.bytes.empty() ? kPngOpenFailed : kPngLibraryError) << c.shows;
        EXPECT_EQ(colour, nullptr) << c.shows;
        EXPECT_EQ(alpha, nullptr) << c.shows;
        // Null pointers alone wouldn't show a page that was made and then forgotten; the count
        // does.
        EXPECT_EQ(CountPages(), before) << "nothing half-decoded stays: " << c.shows;
    }
}

TEST_F(PngReaderTest, ASizeTheFileCannotHoldIsRefusedFromTheHeader) {
    // A valid 20000 x 20000 grey header whose picture data could never
    // inflate to 400 MB from a file of a few hundred bytes: refused before any
    // page is made, by the header reader as by the decoder.
    TPngSpec spec;
    // Starts as a real 4 x 4 picture, so everything but the size fields and their checksum is a
    // well-formed PNG.
    spec.colourType = PNG_COLOR_TYPE_GRAY;
    spec.width = 4;
    spec.height = 4;
    std::string bytes = MakePng(spec);
    // SetLe32 stores the low byte first, so 0x204E0000 lands as 00 00 4E 20, which reads as 20000
    // in big-endian order. The width stands at byte 16, after the signature and the chunk's length
    // and type; the height follows at 20.
    SetLe32(bytes, 16, 0x204E0000);  // 20000, big-endian in the chunk
    SetLe32(bytes, 20, 0x204E0000);
    // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from byte 12. Without a new
    // one both calls would fail on the checksum with the same error code, and the size would never
    // be tested.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17));
    // PNG stores the checksum high byte first, so SetLe32 can't be used here.
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    TPngHeader header;
    EXPECT_EQ(ReadPngHeaderFrom(file, static_cast<int64_t>(bytes.size()), &header), kPngLibraryError);
    std::fclose(file);
    // A refused header must not leave a size behind for callers to use.
    EXPECT_FALSE(header.hasColourSize);
    TPage* colour = nullptr;
    TPage* alpha = nullptr;
    EXPECT_EQ(DecodeBytes(bytes, &colour, &alpha), kPngLibraryError);
    EXPECT_EQ(colour, nullptr);
}

TEST_F(PngReaderTest, AlphaNamesAndHeaderSizes) {
    struct Case {
        const char* file;
        int colourType;
        bool trns;
        bool alphaExists;
    } cases[] = {
        {"rgb.png", PNG_COLOR_TYPE_RGB, false, false},
        {"rgbt.png", PNG_COLOR_TYPE_RGB, true, true},
        {"rgba.png", PNG_COLOR_TYPE_RGB_ALPHA, false, true},
        {"grey.png", PNG_COLOR_TYPE_GRAY, false, false},
        {"pal.png", PNG_COLOR_TYPE_PALETTE, false, false},
        {"palt.png", PNG_COLOR_TYPE_PALETTE, true, true},
        {"ga.png", PNG_COLOR_TYPE_GRAY_ALPHA, false, true},
    };
    for (const Case& c : cases) {
        TPngSpec spec;
        spec.width = 7;
        spec.height = 5;
        spec.colourType = c.colourType;
        spec.trns = c.trns;
        Put(c.file, MakePng(spec));
        std::string alphaName = c.file;
        // Puts the underscore before the four characters of the extension: rgb.png becomes
        // rgb_.png. No file of that name is written, so any answer for it comes from the plain
        // file.
        alphaName.insert(alphaName.size() - 4, "_");
        EXPECT_EQ(PngExists(c.file), 1) << c.file;
        EXPECT_EQ(PngExists(alphaName.c_str()), c.alphaExists ? 1 : 0) << alphaName;
        // Every file decodes to a colour page, so its plain name has a size.
        EXPECT_EQ(GetPngWidth(c.file), 7) << c.file;
        EXPECT_EQ(GetPngHeight(c.file), 5) << c.file;
        // A picture without alpha gives its alpha name the size 0, the same as PngExists denying
        // it.
        EXPECT_EQ(GetPngWidth(alphaName.c_str()), c.alphaExists ? 7 : 0) << alphaName;
        TPage* colour = Track(LoadPng(c.file));
        ASSERT_NE(colour, nullptr) << c.file;
        EXPECT_EQ(colour->is8Bit, 0);
        EXPECT_EQ(colour->keep, 0) << "the caller owns its copy";
        TPage* alpha = Track(LoadPng(alphaName.c_str()));
        EXPECT_EQ(alpha != nullptr, c.alphaExists) << alphaName;
        if (alpha != nullptr) {
            EXPECT_EQ(alpha->is8Bit, 1);
            EXPECT_EQ(alpha->keep, 0);
            // Palette entries take 4 bytes, so this is the first byte of entry 200. In a grey ramp
            // it equals its index.
            EXPECT_EQ(alpha->palette[200 * 4], 200) << "grey ramp";
        }
    }
    EXPECT_EQ(PngExists("none.png"), 0);
    EXPECT_EQ(PngExists("none_.png"), 0);
    // Neither the missing files nor the alpha names without alpha count as errors, so no box
    // appears.
    EXPECT_EQ(TakePngErrorBoxes(), 0);
}

TEST_F(PngReaderTest, AnRgbaAlphaNameHoldsTheInverseOfTheFilesAlpha) {
    TPngSpec spec;
    spec.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    const std::string bytes = MakePng(spec);
    Put("sprite.png", bytes);
    std::vector<uint8_t> bgra;
    int w = 0, h = 0;
    ASSERT_TRUE(DecodePngSimply(bytes, &bgra, &w, &h));
    std::vector<uint8_t> clear;
    // Starts at 3, the alpha byte of the first b, g, r, a pixel.
    for (size_t i = 3; i < bgra.size(); i += 4) clear.push_back(static_cast<uint8_t>(255 - bgra[i]));
    // The file is sprite.png on disk, so this name tests both the underscore rule and the lookup
    // in another case.
    EXPECT_TRUE(PageHasBytes(Track(LoadPng("SPRITE_.PNG")), clear)) << "names in any case";
}

TEST_F(PngReaderTest, TheDecoderKeepsItsLastFileAndCopiesFromIt) {
    TPngSpec spec;
    Put("one.png", MakePng(spec));
    TPage* first = Track(LoadPng("one.png"));
    ASSERT_NE(first, nullptr);
    // The file changes on disk: the kept decode still answers for the name.
    spec.seed = 99;
    Put("one.png", MakePng(spec));
    // The other spelling must also match the kept file, or the new bytes would be read and the
    // pixels would differ.
    TPage* second = Track(LoadPng("ONE.png"));
    ASSERT_NE(second, nullptr);
    // Each load returns a page of its own, even when both come from the same kept decode.
    EXPECT_NE(first, second);
    EXPECT_EQ(Pixels(first), Pixels(second));
    // Another file in between makes the decoder read again.
    Put("two.png", MakePng(spec));
    // two.png has the same bytes as the changed one.png; what pushes out the kept decode is the
    // different name.
    Track(LoadPng("two.png"));
    TPage* third = Track(LoadPng("one.png"));
    // The third load finally shows the picture of seed 99.
    EXPECT_NE(Pixels(first), Pixels(third));
}

}  // namespace
