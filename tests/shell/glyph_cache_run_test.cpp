// The glyph caches as the program runs them: start-up builds the file the
// environment names (once), a script's set_font_cache opens a cache that
// its text fills, and the exit writes it; with LOADSAVEDISABLE nothing is
// built or written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/byte_reader.h"
#include "engine_run_fixture.h"
#include "graphics/glyph_cache_file.h"
#include "platform/text_codec.h"
#include "tests/support/scratch.h"
#include "tools/archive_packer.h"

namespace {

using engine_run::MakeGameFolder;
using engine_run::ReadFileText;
using engine_run::RunEngine;
using engine_run::StartObjectBytes;

// Engine text as an assembler string: every byte escaped.
std::string Escaped(const char* utf8) {
    // Each byte becomes four characters plus the terminator, so 8 bytes of buffer are enough.
    // Escaping keeps the assembler source plain ASCII, whatever bytes the engine text holds.
    std::string out;
    char hex[8];
    for (unsigned char b : platform::FromUtf8(utf8)) {
        std::snprintf(hex, sizeof hex, "\\x%02X", b);
        out += hex;
    }
    return out;
}

// The script opens a 12 by 24 cache, selects the same face and size for output, draws two
// characters and ends the program. Cache and output font must agree in face and size, since the
// test expects the drawn text to land in the open cache.
std::string StartObject() {
    const std::string face = Escaped("ＭＳ ゴシック");
    return StartObjectBytes(".func $init@GLOBAL\n    PushIntConst 0\n    ReturnFromFunction\n.entry\n"
                            "    PushIntConst 12\n    PushIntConst 24\n    PushStringConst \"" + face + "\"\n"
                            "    CallBuiltinDrop set_font_cache 3\n"
                            "    PushIntConst 12\n    PushIntConst 24\n    PushStringConst \"" + face + "\"\n"
                            "    CallBuiltinDrop fontout_font 3\n"
                            "    PushStringConst \"" + Escaped("漢字") + "\"\n    CallBuiltinDrop fontout 1\n"
                            "    CallBuiltinDrop system_end 0\n    PushIntConst 0\n    ReturnFromFunction\n");
}

// Whether the cache file holds a glyph for the character (engine text).
bool FileHolds(const std::string& bytes, const char* utf8) {
    // The first byte is the low half of the code and the second the high half, so bytes 0x81 0x40
    // give 0x4081. A one-byte character reads the string's terminator as its second byte; an empty
    // string is not allowed.
    const std::string c = platform::FromUtf8(utf8);
    const int code = static_cast<unsigned char>(c[0]) | static_cast<unsigned char>(c[1]) << 8;
    // A missing or cut-off file counts as holding no glyph. The highest code reads up to byte 268
    // + 65536 + 4 * 65536 = 327948, so the header size must cover that.
    if (bytes.size() < kGlyphCacheHeaderSize) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    // A glyph needs both a non-zero byte in the first table and a non-zero little-endian 32-bit
    // entry in the second.
    return p[268 + code] != 0 && LoadLe32(p + 268 + 65536 + 4 * code) != 0;
}

TEST(GlyphCacheRunTest, StartUpBuildsTheConfiguredCacheAndTheExitWritesTheOpenOne) {
    const std::string folder = MakeGameFolder("glyph-cache");
    // The list separates the two parts of the face name with a bar, where the script and the
    // cache's file name have a space.
    WriteWholeFile(folder + "/lumeto.env",
                   platform::FromUtf8("TITLEBAR glyphs\nFC_NAME ＭＳ|ゴシック\nFC_WIDTH 6\nFC_HEIGHT 12\n"));
    ASSERT_TRUE(WriteDataFolder(folder + "/update", {{"start.lmo", StartObject()}}));
    engine_run::TEngineResult result = RunEngine(folder);
    ASSERT_EQ(result.exitCode, 0) << result.stderrText;

    // The file name carries four times the configured size: 6 by 12 gives 024x048, and the
    // script's 12 by 24 gives 048x096. The two caches therefore never share a file.
    const std::string built = folder + "/savedata/fc_ＭＳ ゴシック_024x048.fcd";
    const std::string written = folder + "/savedata/fc_ＭＳ ゴシック_048x096.fcd";
    const std::string builtBytes = ReadFileText(built);
    EXPECT_TRUE(FileHolds(builtBytes, "亜")) << "built at start-up from the list";
    const std::string writtenBytes = ReadFileText(written);
    EXPECT_TRUE(FileHolds(writtenBytes, "漢")) << "the script's text filled the open cache";
    EXPECT_TRUE(FileHolds(writtenBytes, "字"));
    // The script never draws this character, so finding it here would mean the open cache was
    // filled from the start-up list.
    EXPECT_FALSE(FileHolds(writtenBytes, "亜"));

    // The next run neither rebuilds the start-up file nor writes the open
    // cache again (no glyph was new).
    const auto builtTime = std::filesystem::last_write_time(built);
    const auto writtenTime = std::filesystem::last_write_time(written);
    // The folder is kept from the first run, so both cache files already exist when the program
    // starts.
    result = RunEngine(folder);
    ASSERT_EQ(result.exitCode, 0) << result.stderrText;
    EXPECT_EQ(std::filesystem::last_write_time(built), builtTime);
    EXPECT_EQ(std::filesystem::last_write_time(written), writtenTime);
    // The bytes are compared as well, in case a rewrite falls within the resolution of the file
    // time.
    EXPECT_EQ(ReadFileText(written), writtenBytes);
}

TEST(GlyphCacheRunTest, WithSavingDisabledNothingIsBuiltOrWritten) {
    const std::string folder = MakeGameFolder("glyph-cache-nosave");
    WriteWholeFile(folder + "/lumeto.env", platform::FromUtf8("TITLEBAR glyphs\nLOADSAVEDISABLE 1\n"
                                                              "FC_NAME ＭＳ|ゴシック\nFC_WIDTH 6\nFC_HEIGHT 12\n"));
    // The script is the same as in the test above, so it still opens a cache and draws text; only
    // the setting differs.
    ASSERT_TRUE(WriteDataFolder(folder + "/update", {{"start.lmo", StartObject()}}));
    const engine_run::TEngineResult result = RunEngine(folder);
    ASSERT_EQ(result.exitCode, 0) << result.stderrText;
    EXPECT_FALSE(std::filesystem::exists(folder + "/savedata/fc_ＭＳ ゴシック_024x048.fcd"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/savedata/fc_ＭＳ ゴシック_048x096.fcd"));
}

}  // namespace
