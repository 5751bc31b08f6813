// The seeds of the picture fuzz targets (fuzz/corpus/fuzz_png, fuzz_bmp,
// fuzz_jpeg and fuzz_rct) are small files made by this program's picture writers, and
// each must still be a picture its reader reads whole, so that the fuzzers
// start from inputs that reach the pixel code. The PNG and JPEG targets take
// their input's last byte as a control byte (0x80: mend chunk checksums, no
// bytes of a next entry). With LUMETO_WRITE_FUZZ_SEEDS set, the seeds are
// written again into the corpus folders first.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/bmp_reader.h"
#include "graphics/jpeg_reader.h"
#include "graphics/pages.h"
#include "graphics/png_reader.h"
#include "graphics/rct_reader.h"
#include "picture_fixture.h"
#include "tools/rct_writer.h"

namespace {

// Runs, repeats of the row above and a little noise: every code form.
std::vector<uint8_t> RctSeedPixels() {
    std::vector<uint8_t> out(6 * 5 * 3);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i < 18 ? i * 37 : i % 18 < 9 ? out[i - 18] : 200);
    return out;
}

// Seeds whose targets take the bytes as they are, with no control byte.
bool TakesControlByte(const std::string& target) { return target != "fuzz_bmp" && target != "fuzz_rct"; }

struct TSeed {
    const char* target;
    const char* file;
    std::string bytes;  // the picture, without the control byte
};

std::vector<TSeed> MakeSeeds() {
    return {
        {"fuzz_png", "grey.png", MakePng({.width = 5, .height = 3, .colourType = PNG_COLOR_TYPE_GRAY})},
        {"fuzz_png", "rgb_trns_adam7.png",
         MakePng({.width = 4, .height = 4, .colourType = PNG_COLOR_TYPE_RGB, .interlaced = true, .trns = true})},
        {"fuzz_png", "palette_trns.png", MakePng({.width = 6, .height = 2, .colourType = PNG_COLOR_TYPE_PALETTE, .trns = true})},
        {"fuzz_png", "grey_alpha.png", MakePng({.width = 3, .height = 3, .colourType = PNG_COLOR_TYPE_GRAY_ALPHA})},
        {"fuzz_png", "rgba_adam7.png",
         MakePng({.width = 7, .height = 5, .colourType = PNG_COLOR_TYPE_RGB_ALPHA, .interlaced = true})},
        {"fuzz_bmp", "indexed.bmp", MakeBmp({.width = 3, .height = 2, .bitCount = 8, .coloursUsed = 16}).bytes},
        {"fuzz_bmp", "topdown.bmp", MakeBmp({.width = 5, .height = -3, .bitCount = 24}).bytes},
        {"fuzz_bmp", "alpha.bmp", MakeBmp({.width = 4, .height = 2, .bitCount = 32}).bytes},
        {"fuzz_bmp", "bitfields.bmp",
         MakeBmp({.width = 2, .height = 2, .bitCount = 32, .infoSize = 108, .compression = 3}).bytes},
        {"fuzz_jpeg", "baseline.jpg", MakeJpeg({.width = 8, .height = 8, .quality = 50})},
        {"fuzz_jpeg", "progressive.jpg", MakeJpeg({.width = 16, .height = 8, .progressive = true, .quality = 50})},
        {"fuzz_jpeg", "grey.jpg", MakeJpeg({.width = 8, .height = 8, .components = 1, .quality = 50})},
        {"fuzz_rct", "plain.rct", MakeRctFile({.width = 6, .height = 5}, PackRct(RctSeedPixels().data(), 6, 5))},
        {"fuzz_rct", "diff.rct",
         MakeRctFile({.width = 6, .height = 5, .withBase = true, .baseName = "base.rct"}, PackRct(RctSeedPixels().data(), 6, 5))},
        {"fuzz_rct", "scrambled.rct",
         MakeRctFile({.width = 6, .height = 5, .scrambled = true}, PackRct(RctSeedPixels().data(), 6, 5))},
        {"fuzz_rct", "palette.rc8", MakeRc8File({.width = 7, .height = 4}, nullptr, PackRc8(RctSeedPixels().data(), 7, 4))},
    };
}

bool ReadsWhole(const std::string& target, const std::string& bytes) {
    if (target == "fuzz_rct") {
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        TPage* page = nullptr;
        const bool ok = RcKindOf(data, bytes.size()) == kRc8Picture
                            ? DecodeRc8(data, bytes.size(), 0, &page) == kRcDecoded
                            : DecodeRct(data, bytes.size(), 0, &page, nullptr) == kRcDecoded;
        // A scrambled seed reads with no key set: its block is left as it is.
        const bool decoded = ok && page != nullptr;
        FreePage(page, 1);
        return decoded;
    }
    if (target == "fuzz_bmp") {
        TPage* colour = nullptr;
        TPage* eightBit = nullptr;
        const bool ok = DecodeBmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, &colour, &eightBit);
        FreePage(colour, 1);
        FreePage(eightBit, 1);
        return ok;
    }
    FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    if (file == nullptr) return false;
    bool ok = false;
    if (target == "fuzz_png") {
        TPage* colour = nullptr;
        TPage* alpha = nullptr;
        ok = DecodePngFrom(file, static_cast<int64_t>(bytes.size()), 0, &colour, &alpha) == kPngOk;
        FreePage(colour, 1);
        FreePage(alpha, 1);
    } else {
        TPage* page = DecodeJpgFrom(file, static_cast<int64_t>(bytes.size()), 0);
        ok = page != nullptr;
        FreePage(page, 1);
    }
    std::fclose(file);
    return ok;
}

TEST(FuzzSeedsTest, EverySeedIsAPictureItsReaderReads) {
    const std::string corpus = std::string(LUMETO_SOURCE_DIR) + "/fuzz/corpus/";
    const char* write = std::getenv("LUMETO_WRITE_FUZZ_SEEDS");
    for (const TSeed& seed : MakeSeeds()) {
        const std::string path = corpus + seed.target + "/" + seed.file;
        if (write != nullptr && write[0] != '\0') {
            std::string bytes = seed.bytes;
            if (TakesControlByte(seed.target)) bytes.push_back('\x80');
            ASSERT_TRUE(WriteWholeFile(path, bytes)) << path;
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_LE(bytes.size(), 1024u) << "seeds stay tiny: " << path;
        if (TakesControlByte(seed.target)) {
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(bytes.back(), '\x80') << path;
            bytes.pop_back();
        }
        EXPECT_TRUE(ReadsWhole(seed.target, bytes)) << path;
    }
}

}  // namespace
