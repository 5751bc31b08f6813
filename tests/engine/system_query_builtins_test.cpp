// The engine's small system built-ins: the development flag, the name hash
// of a lower-cased text, the date and time texts, the fast-mode flag and
// the archives scripts mount and unmount by base name.
#include "engine/system_query_builtins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/archives.h"
#include "engine/data_files.h"
#include "engine/errors.h"
#include "engine/hash.h"
#include "engine/skip_modes.h"
#include "tests/engine/builtin_call_fixture.h"
#include "tests/support/scratch.h"
#include "tools/archive_packer.h"

namespace {

class SystemQueryBuiltinsTest : public BuiltinCallFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first; the registration then adds the built-ins that the
        // tests call by name.
        BuiltinCallFixture::SetUp();
        RegisterSystemQueryBuiltins();
    }
};

TEST_F(SystemQueryBuiltinsTest, DateAndTimeTextsHaveTwoDigitFields) {
    // std::tm counts years from 1900 and months from 0, so tm_year 126 comes out as "26" and
    // tm_mon 2 as "03".
    std::tm when{};
    when.tm_year = 126;  // 2026
    when.tm_mon = 2;     // March
    when.tm_mday = 5;
    when.tm_hour = 14;
    when.tm_min = 2;
    when.tm_sec = 9;
    EXPECT_EQ(FormatScriptDate(when), "26/03/05");
    EXPECT_EQ(FormatScriptTime(when), "14:02:09");
    // The year is cut to its last two digits and padded: 100 must give "00", not "100".
    when.tm_year = 100;  // 2000
    EXPECT_EQ(FormatScriptDate(when), "00/03/05");
    // The built-ins give the same shape for now.
    const std::string date = CallText("strdate$", {});
    // The current time cannot be known in advance, so only the length and the separators are
    // checked. The size is asserted first because a shorter text would be indexed out of range.
    const std::string time = CallText("strtime$", {});
    ASSERT_EQ(date.size(), 8u);
    EXPECT_EQ(date[2], '/');
    EXPECT_EQ(date[5], '/');
    ASSERT_EQ(time.size(), 8u);
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[5], ':');
}

TEST_F(SystemQueryBuiltinsTest, Crc32StrHashesTheTextLowerCasedAsStrlwrDoes) {
    struct Case {
        std::string text;
        std::string lowered;
        const char* shows;
    };
    const Case cases[] = {
        {"HeLLo", "hello", "ASCII letters fold"},
        {Sj("ＡＢＣ表示"), Sj("ａｂｃ表示"), "full-width letters fold, other double-byte text stays"},
        {Sj("アA"), Sj("アa"), "a trail byte that looks like a letter stays (ア is 0x83 0x41)"},
        {"", "", "the empty text"},
    };
    for (const Case& c : cases) {
        // Script integers are signed 32-bit values, so the result is cast before it is compared
        // with the unsigned hash. Both sides use the same hash, which leaves the folding of the
        // letters as the thing under test.
        EXPECT_EQ(static_cast<uint32_t>(CallInt("crc32str", {Text(c.text)})), Crc32String(c.lowered.c_str())) << c.shows;
        EXPECT_EQ(CallText("strlwr$", {Text(c.text)}), c.lowered) << c.shows;
    }
    // Only 2047 bytes are hashed.
    const std::string longText(3000, 'A');
    EXPECT_EQ(static_cast<uint32_t>(CallInt("crc32str", {Text(longText)})),
              Crc32String(std::string(2047, 'a').c_str()));
}

TEST_F(SystemQueryBuiltinsTest, IsDebugIsZeroOnlyInReleaseMode) {
    // Each pair is a release mode and the expected is_debug result. Only 1 counts as release; 0
    // and the negative modes all give 1.
    const int modes[][2] = {{1, 0}, {0, 1}, {-1, 1}, {-2, 1}};
    for (const auto& mode : modes) {
        SetReleaseMode(mode[0]);
        EXPECT_EQ(CallInt("is_debug", {}), mode[1]) << mode[0];
    }
    // The mode is set through a free function and would outlast this test, so it is left at 0.
    SetReleaseMode(0);
}

TEST_F(SystemQueryBuiltinsTest, FastModeFlagIsStoredAndReturned) {
    EXPECT_EQ(CallInt("set_fast_mode_flg", {Int(1)}), 1);
    EXPECT_EQ(GetFastModeFlg_AR(), 1);
    // The call returns the value just stored, not the previous one: after the 1 above, storing 0
    // gives 0.
    EXPECT_EQ(CallInt("set_fast_mode_flg", {Int(0)}), 0);
    EXPECT_EQ(GetFastModeFlg_AR(), 0);
    EXPECT_EQ(CallInt("reserved_zero", {Text("anything")}), 0);
}

TEST_F(SystemQueryBuiltinsTest, ArchiveBaseNamesDropFolderAndExtension) {
    struct Case {
        std::string path;
        std::string expected;
        const char* shows;
    };
    const Case cases[] = {
        {"data\\bgm.arc", "bgm", "folder and extension dropped"},
        {"C:bgm.arc", "bgm", "a drive colon separates"},
        {"x.y.arc", "x.y", "only the last extension"},
        {Sj("表\\音声.arc"), Sj("音声"), "a trail byte 0x5C is no separator of its own"},
        {"..\\..", "", "a climb names no archive"},
        {"..", "", "nor the parent alone"},
        {"folder\\", "", "nor a folder"},
        {std::string(300, 'a') + ".arc", std::string(255, 'a'), "at most 255 bytes"},
    };
    for (const Case& c : cases) EXPECT_EQ(ArchiveBaseName(c.path), c.expected) << c.shows;
}

TEST_F(SystemQueryBuiltinsTest, ScriptsMountAndUnmountArchivesByBaseName) {
    ResetArchives();
    const std::string game = MakeScratchFolder("arcgame");
    SetDataDir(game.c_str());
    // The file on disk is extra.arc in lower case. The script's "anywhere\EXTRA.ARC" still mounts
    // it, because the folder is dropped and the letter case does not matter.
    ASSERT_TRUE(WriteArchive(game + "/extra.arc", TPackFormat::kV2, {{"bonus.txt", "1"}}));
    // The entry must be invisible before the mount; otherwise the later success would not show
    // that the archive supplied it.
    EXPECT_FALSE(DataFileExists("bonus.txt"));
    EXPECT_EQ(CallInt("regist_arcfile", {Text("anywhere\\EXTRA.ARC")}), 0);
    EXPECT_TRUE(DataFileExists("bonus.txt"));
    EXPECT_EQ(CallInt("release_arcfile", {Text("extra.arc")}), 0);
    EXPECT_FALSE(DataFileExists("bonus.txt"));
    // The archives are unmounted before their folder is deleted, and no mount is left for the next
    // test.
    ResetArchives();
    std::filesystem::remove_all(game);
}

}  // namespace
