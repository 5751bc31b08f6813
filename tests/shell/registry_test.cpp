// Tests of the registry primitives over the settings store: defaults for
// missing, wrong-type and over-long values, the program key's names and
// the deletion of the program's own settings.
#include "shell/services/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/backend.h"
#include "platform/headless/headless_control.h"
#include "platform/native_events.h"
#include "platform/settings_store.h"
#include "platform/window.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/main_window.h"
#include "shell/save_settings.h"

namespace fs = std::filesystem;

namespace {

// Checks how settings are read, written and deleted, and what the exit-time save leaves behind, by
// writing through one function and reading back through another. The fixture points the settings
// store at a fresh temporary folder, so a key exists in a test just when that test wrote it. The
// environment text and the key names derived from it are shared state, so they are cleared around
// each test and before new text is parsed. SaveSettingsTest adds a headless main window, because
// SaveSettings takes no arguments and finds the window through SetMainWindow.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "registry-XXXXXX";
        // mkdtemp replaces the X's inside the buffer it is given, so the string's own storage is
        // passed and afterwards holds the real folder name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        platform::SetSettingsFolderForTest(folder_);
        FreeEnvFile();
        ResetRegKeyNames();
    }
    // The store is turned away from the folder before the folder is removed, so that no later
    // access goes to a deleted path.
    void TearDown() override {
        FreeEnvFile();
        ResetRegKeyNames();
        platform::SetSettingsFolderForTest("");
        fs::remove_all(folder_);
    }
    // Replaces the environment text in the middle of a test. The key names are reset as well as
    // the text; without that, names already taken from the earlier text could outlive it.
    static void UseEnv(const std::string& text) {
        FreeEnvFile();
        ResetRegKeyNames();
        ParseEnvText(text.data(), text.size());
    }
    std::string folder_;
};

// The key the program's own reads and writes use when the environment text names neither level:
// "Software", then the global name, then the local name.
constexpr const char* kProgramKey = "Software\\LUMETO_SYSTEM\\LUMETO_RUNTIME";

TEST_F(RegistryTest, ReadsGiveTheDefaultForMissingWrongTypeAndOverlongValues) {
    // Written straight to the store, because the program's writers produce string values and this
    // case needs one of another type.
    ASSERT_EQ(platform::WriteSetting(platform::kSettingsUser, kProgramKey, "Dword", platform::kSettingDword,
                                     "1234", false), 0);
    // 511 and 512 characters stand on the two sides of the reader's limit: 511 plus the terminator
    // makes 512 bytes and is read, while one character more gives the default.
    ASSERT_EQ(WriteProgramRegString("Len511", std::string(511, 'a').c_str()), 0);
    ASSERT_EQ(WriteProgramRegString("Len512", std::string(512, 'b').c_str()), 0);
    ASSERT_EQ(WriteProgramRegString("Number", "42"), 0);
    const struct {
        const char* name;
        std::string expected;
        int result;
    } cases[] = {
        {"Missing", "dflt", -1},
        {"Dword", "dflt", -1},  // not a string value
        {"Len512", "dflt", -1},
        {"Len511", std::string(511, 'a'), 0},
        {"Number", "42", 0},
        {"number", "42", 0},
    };
    // A failed read returns -1 and still fills the buffer with the default, so callers may use the
    // text without checking the result. The "number" row finds the value stored as "Number":
    // letter case does not matter in value names.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Larger than the longest value, so the refusal of Len512 comes from the reader's own
        // limit and not from the room the caller gives.
        char buffer[1024];
        EXPECT_EQ(ReadRegString("LUMETO_SYSTEM", "LUMETO_RUNTIME", row.name, "dflt", buffer, sizeof buffer),
                  row.result);
        EXPECT_EQ(std::string(buffer), row.expected);
    }
    // The buffer length cuts both the default and the value.
    char small[4];
    ReadProgramRegString("Missing", "default", small, sizeof small);
    EXPECT_STREQ(small, "def");
    ReadProgramRegString("Len511", "x", small, sizeof small);
    EXPECT_STREQ(small, "aaa");
}

TEST_F(RegistryTest, IntegersAreDecimalText) {
    // A negative number keeps its sign through the text form, which the string read below shows as
    // "-650".
    ASSERT_EQ(WriteProgramRegInt("Volume", -650), 0);
    char text[32];
    ReadProgramRegString("Volume", "", text, sizeof text);
    EXPECT_STREQ(text, "-650");
    EXPECT_EQ(ReadProgramRegInt("Volume", 7), -650);
    WriteProgramRegString("Mixed", "12abc");
    WriteProgramRegString("Letters", "abc");
    WriteProgramRegString("Huge", "99999999999");
    // Text that is present but not a clean number does not bring the default back: "12abc" gives
    // its leading 12, "abc" gives 0 rather than 7, and eleven nines stop at the largest 32-bit
    // value. The default is for a value that is missing or not a string.
    EXPECT_EQ(ReadProgramRegInt("Mixed", 7), 12);
    EXPECT_EQ(ReadProgramRegInt("Letters", 7), 0);
    EXPECT_EQ(ReadProgramRegInt("Huge", 7), 2147483647);
    EXPECT_EQ(ReadProgramRegInt("Missing", -9999), -9999);
    platform::WriteSetting(platform::kSettingsUser, kProgramKey, "Dword", platform::kSettingDword, "5", false);
    EXPECT_EQ(ReadProgramRegInt("Dword", 3), 3);
}

TEST_F(RegistryTest, KeyNamesComeFromTheEnvironmentFileAndNeverClimbOut) {
    // Each level falls back on its own: a refused global name gives LUMETO_SYSTEM while a good
    // local name beside it is kept. A bar in a name becomes a space. In the last rows 0x83 0x5C is
    // one double-byte character whose second byte equals a backslash; taken byte by byte, the name
    // ending in "Part" would seem to hold an empty level and be refused.
    const struct {
        const char* env;
        const char* global;
        const char* local;
    } cases[] = {
        {"", "LUMETO_SYSTEM", "LUMETO_RUNTIME"},
        {"REG_GLOBAL MyCompany\nREG_LOCAL MyGame\n", "MyCompany", "MyGame"},
        {"REG_LOCAL My|Game\n", "LUMETO_SYSTEM", "My Game"},
        {"REG_GLOBAL ..\nREG_LOCAL .\n", "LUMETO_SYSTEM", "LUMETO_RUNTIME"},
        {"REG_GLOBAL ..\\..\\Other\nREG_LOCAL a/b\n", "LUMETO_SYSTEM", "a/b"},
        {"REG_GLOBAL /etc\nREG_LOCAL Game\\Sub\n", "LUMETO_SYSTEM", "Game\\Sub"},
        {"REG_GLOBAL ../x\nREG_LOCAL \\\n", "LUMETO_SYSTEM", "LUMETO_RUNTIME"},
        // Nested names are common ("Company\Game"); a climb at any level,
        // an empty level or an absolute name is refused.
        {"REG_GLOBAL Company\\Game\nREG_LOCAL Title\n", "Company\\Game", "Title"},
        {"REG_GLOBAL Company\\..\\Other\nREG_LOCAL Title\\.\n", "LUMETO_SYSTEM", "LUMETO_RUNTIME"},
        {"REG_GLOBAL Company\\\\Game\nREG_LOCAL Title\\\n", "LUMETO_SYSTEM", "LUMETO_RUNTIME"},
        {"REG_GLOBAL \\Company\nREG_LOCAL \x83\x5C\\Part\n", "LUMETO_SYSTEM", "\x83\x5C\\Part"},
        {"REG_LOCAL \x83\x5C\x83\x74\x83\x67\n", "LUMETO_SYSTEM", "\x83\x5C\x83\x74\x83\x67"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.env);
        UseEnv(row.env);
        EXPECT_STREQ(GetRegGlobalName(), row.global);
        EXPECT_STREQ(GetRegLocalName(), row.local);
    }
    // A name of 300 characters is refused whole and not cut, since a shortened name could be some
    // other key.
    const std::string tooLong = "REG_GLOBAL " + std::string(300, 'n') + "\n";
    UseEnv(tooLong);
    EXPECT_STREQ(GetRegGlobalName(), "LUMETO_SYSTEM");
}

TEST_F(RegistryTest, ProgramKeyFollowsTheNames) {
    UseEnv("REG_GLOBAL Studio\nREG_LOCAL Title\n");
    ASSERT_EQ(WriteProgramRegInt("TOPMOST", 1), 0);
    char text[8];
    // The full path is spelled out here, so the check does not depend on the same name lookup that
    // chose where to write.
    EXPECT_EQ(ReadRegStringAt(kRegCurrentUser, "Software\\Studio\\Title", "TOPMOST", "", text, sizeof text), 0);
    EXPECT_STREQ(text, "1");
    // The default key must stay untouched once other names are set; -1 says that nothing was found
    // there.
    EXPECT_EQ(ReadRegStringAt(kRegCurrentUser, kProgramKey, "TOPMOST", "none", text, sizeof text), -1);
    // A nested first level is a key below a key, as the registry's is.
    UseEnv("REG_GLOBAL Company\\Game\nREG_LOCAL Title\n");
    ASSERT_EQ(WriteProgramRegInt("TOPMOST", 2), 0);
    EXPECT_EQ(ReadRegInt("Company\\Game", "Title", "TOPMOST", -1), 2);
    // The listing goes one level down, so it gives "Game" and not the "Title" below it.
    const std::vector<std::string> below = platform::ListSettingsSubkeys(kRegCurrentUser, "Software\\Company");
    EXPECT_EQ(below, std::vector<std::string>{"Game"});
    EXPECT_TRUE(platform::SettingsKeyExists(kRegCurrentUser, "Software\\Company\\Game\\Title"));
}

TEST_F(RegistryTest, DeleteAtExitRemovesOnlyThisProgramsStore) {
    UseEnv("REG_GLOBAL Studio\nREG_LOCAL Title\n");
    // The four writes surround the key to be deleted: a value in it, a key nested two levels below
    // it, a sibling under the same first level, and the same second-level name under another first
    // level.
    WriteRegInt("Studio", "Title", "NANIDO", 2);
    WriteRegStringAt(kRegCurrentUser, "Software\\Studio\\Title\\Sub\\Deeper", "x", "1", 0);
    WriteRegInt("Studio", "OtherGame", "NANIDO", 3);
    WriteRegInt("OtherStudio", "Title", "NANIDO", 4);

    EXPECT_EQ(DeleteUserSettings(GetRegGlobalName(), GetRegLocalName()), 0);
    EXPECT_FALSE(platform::SettingsKeyExists(kRegCurrentUser, "Software\\Studio\\Title"));
    EXPECT_EQ(ReadRegInt("Studio", "OtherGame", "NANIDO", -1), 3);
    EXPECT_EQ(ReadRegInt("OtherStudio", "Title", "NANIDO", -1), 4);
    // The first level stays because OtherGame still lives under it.
    EXPECT_TRUE(platform::SettingsKeyExists(kRegCurrentUser, "Software\\Studio"));

    // With nothing else under the first level it goes too.
    WriteRegInt("Alone", "Game", "x", 1);
    EXPECT_EQ(DeleteUserSettings("Alone", "Game"), 0);
    EXPECT_FALSE(platform::SettingsKeyExists(kRegCurrentUser, "Software\\Alone"));
    EXPECT_TRUE(platform::SettingsKeyExists(kRegCurrentUser, "Software"));
    // Deleting what is already gone reports -1, unlike the 0 of a delete that removed something.
    EXPECT_EQ(DeleteUserSettings("Alone", "Game"), -1);

    // Names that are not plain delete nothing.
    EXPECT_EQ(DeleteUserSettings("Studio", ".."), -1);
    // Joined to "Software" without a check, these names would climb: "Studio" with ".." would mean
    // "Software" itself and take the settings of every program with it.
    EXPECT_EQ(DeleteUserSettings("..", "Software"), -1);
    EXPECT_EQ(DeleteUserSettings("Studio\\..", "x"), -1);
    EXPECT_EQ(ReadRegInt("Studio", "OtherGame", "NANIDO", -1), 3);
}

TEST_F(RegistryTest, MachineDeleteSparesTheMovieMapping) {
    WriteRegStringAt(kRegLocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\MCI Extensions", "mpg",
                     "MPEGVideo", 0);
    WriteRegStringAt(kRegLocalMachine, "Software\\Studio\\Title", "x", "1", 0);
    // Studio held nothing but Title, so the emptied first level disappears too, as it does for the
    // user's settings.
    EXPECT_EQ(DeleteMachineSettings("Studio", "Title"), 0);
    EXPECT_FALSE(platform::SettingsKeyExists(kRegLocalMachine, "Software\\Studio"));
    // The result is 0 even where the mapping is spared, so the return value does not tell whether
    // a key was removed; the read at the end of the test does.
    EXPECT_EQ(DeleteMachineSettings("Microsoft", "Windows NT"), 0);
    // Nested names reach no further: the mapping's own key and its parents stay.
    EXPECT_EQ(DeleteMachineSettings("Microsoft\\Windows NT", "CurrentVersion"), 0);
    EXPECT_EQ(DeleteMachineSettings("Microsoft\\Windows NT\\CurrentVersion", "MCI Extensions"), 0);
    char text[32];
    EXPECT_EQ(ReadRegStringAt(kRegLocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\MCI Extensions",
                              "mpg", "", text, sizeof text), 0);
    EXPECT_STREQ(text, "MPEGVideo");
}

TEST_F(RegistryTest, MovieMappingIsSavedForTheRunAndRestored) {
    const char* mci = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\MCI Extensions";
    // "mpg" has an earlier value and "mpeg" has none, so the restore below meets both cases.
    WriteRegStringAt(kRegLocalMachine, mci, "mpg", "OldPlayer", 0);
    SetMciExtensionsForRun();
    char text[32];
    ReadRegStringAt(kRegLocalMachine, mci, "mpg", "", text, sizeof text);
    EXPECT_STREQ(text, "MPEGVideo");
    ReadRegStringAt(kRegLocalMachine, mci, "mpeg", "", text, sizeof text);
    EXPECT_STREQ(text, "MPEGVideo");
    // The earlier value is kept under the program's own key, by the same value name, until the
    // restore.
    ReadProgramRegString("mpg", "", text, sizeof text);
    EXPECT_STREQ(text, "OldPlayer");

    // A run that ended without restoring: the next start restores first,
    // so the saved mapping is the original one, not "MPEGVideo".
    SetMciExtensionsForRun();
    ReadProgramRegString("mpg", "", text, sizeof text);
    EXPECT_STREQ(text, "OldPlayer");

    RestoreMciExtensions();
    ReadRegStringAt(kRegLocalMachine, mci, "mpg", "", text, sizeof text);
    EXPECT_STREQ(text, "OldPlayer");
    // "mpeg" had no value before: its saved copy was empty, so it is not written back.
    ReadRegStringAt(kRegLocalMachine, mci, "mpeg", "", text, sizeof text);
    EXPECT_STREQ(text, "MPEGVideo");
    // The default "x" tells a blank value from a missing one: the restore empties the saved copy
    // and leaves the value in place.
    ReadProgramRegString("mpg", "x", text, sizeof text);
    EXPECT_STREQ(text, "");
}

TEST_F(RegistryTest, DeleteTreeRemovesNestedKeys) {
    WriteRegStringAt(kRegCurrentUser, "Software\\T\\A\\B\\C", "v", "1", 0);
    WriteRegStringAt(kRegCurrentUser, "Software\\T\\A\\D", "v", "1", 0);
    TRegKey key;
    ASSERT_TRUE(OpenRegKey(kRegCurrentUser, "Software\\T", &key));
    // The name is relative to the open key. The result is 1 when a tree was removed and 0 when
    // there was none, as the second call shows.
    EXPECT_EQ(DeleteRegTree(&key, "A"), 1);
    EXPECT_FALSE(platform::SettingsKeyExists(kRegCurrentUser, "Software\\T\\A"));
    EXPECT_EQ(DeleteRegTree(&key, "A"), 0);
    // Opening a missing key fails; it does not create one.
    EXPECT_FALSE(OpenRegKey(kRegCurrentUser, "Software\\Missing", &key));
}

// The exit-time write: every value in its place, the movie mapping put
// back, and with DELETEREGISTORYATEXIST only this program's key removed.
class SaveSettingsTest : public RegistryTest {
protected:
    // The base part runs first, so the settings folder is in place before the window and the
    // configuration are touched.
    void SetUp() override {
        RegistryTest::SetUp();
        platform::SwitchBackend(platform::kHeadlessBackend);
        platform::TWindowDesc desc;
        desc.caption = "save settings";
        desc.x = 120;
        desc.y = 45;
        window_ = platform::CreateWindow(desc);
        ASSERT_NE(window_, platform::kNoWindow);
        SetMainWindow(window_);
        // The values set through SetNanido, SetGameSpeed and the like are held outside the fixture
        // and would otherwise carry over into the next test.
        ResetConfigGetters();
    }
    void TearDown() override {
        // The main window is forgotten before it is destroyed, so the shared handle does not name
        // a dead window.
        SetMainWindow(platform::kNoWindow);
        platform::DestroyWindow(window_);
        ResetConfigGetters();
        RegistryTest::TearDown();
    }
    TWindowHandle window_ = platform::kNoWindow;
};

TEST_F(SaveSettingsTest, WritesTheWindowAndGameSettings) {
    const char* mci = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\MCI Extensions";
    WriteRegStringAt(kRegLocalMachine, mci, "mpg", "OldPlayer", 0);
    SetMciExtensionsForRun();
    // Marks the run as unfinished; the save has to turn this into 0, or the next start would take
    // the run for a crash.
    WriteProgramRegStringFlush("AbnormalTerminateFlg", "1");
    SetNanido(3);
    SetGameSpeed(2);
    SetFullScreenFreq(75);
    SetFullScreenBits(32);

    SaveSettings();

    platform::TRect rect;
    ASSERT_TRUE(platform::GetWindowRect(window_, &rect));
    const struct {
        const char* name;
        int expected;
    } values[] = {
        {"AbnormalTerminateFlg", 0}, {"WinStat", 0}, {"NANIDO", 3}, {"GameSpeed", 2}, {"TOPMOST", 0},
        {"FullScFreq", 75}, {"FullScBits", 32}, {"WinPosX", rect.left}, {"WinPosY", rect.top},
    };
    // -12345 is a default that none of the rows expects, so a value that was never written fails
    // instead of passing by chance.
    for (const auto& row : values) EXPECT_EQ(ReadProgramRegInt(row.name, -12345), row.expected) << row.name;
    // Ties the rectangle to the placed x of 120; without it, a wrong position would pass as long
    // as the window and the store agreed.
    EXPECT_EQ(rect.left, 120);
    char text[32];
    ReadRegStringAt(kRegLocalMachine, mci, "mpg", "", text, sizeof text);
    EXPECT_STREQ(text, "OldPlayer");
    ReadProgramRegString("mpg", "x", text, sizeof text);
    EXPECT_STREQ(text, "");
    EXPECT_TRUE(platform::SettingsKeyExists(kRegCurrentUser, kProgramKey));
}

// The stored position is the outer frame's. A window manager that tells no
// frame sizes reports the client's position, a frame away from where the
// window was placed; storing that would move the window on every run.
TEST_F(SaveSettingsTest, StoredPositionIsTheOuterOneOrWhereTheWindowWasPlaced) {
    const struct {
        const char* shows;
        platform::TFrameInsets frame;
        int reportedX, reportedY;  // what the window manager reports next
        int storedX, storedY;
    } cases[] = {
        {"frame unknown: the placed position", {}, 124, 69, 120, 45},
        {"frame known: the outer position as reported", {4, 24, 4, 4}, 300, 200, 300, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        // Empty insets stand for a window manager that tells no frame sizes. The reported 124, 69
        // is then 4 and 24 away from the placed 120, 45, and the placed position is stored.
        platform::HeadlessSetFrameInsets(c.frame);
        ASSERT_TRUE(platform::SetWindowPosition(window_, 120, 45));
        RememberPlacedWindowPosition(120, 45);
        // The move comes after the position was remembered, so the save has two positions to
        // choose between.
        platform::DeliverMove(window_, c.reportedX, c.reportedY);
        SaveSettings();
        EXPECT_EQ(ReadProgramRegInt("WinPosX", -12345), c.storedX);
        EXPECT_EQ(ReadProgramRegInt("WinPosY", -12345), c.storedY);
    }
    // The insets belong to the headless backend and not to the fixture, so they are put back here
    // for the tests that follow.
    platform::HeadlessSetFrameInsets({});
}

TEST_F(SaveSettingsTest, DeleteAtExitLeavesOtherProgramsAlone) {
    UseEnv("DELETEREGISTORYATEXIST 1\nREG_GLOBAL Studio\nREG_LOCAL Title\n");
    WriteProgramRegInt("MusicVolume", 300);
    WriteRegInt("Studio", "Sequel", "MusicVolume", 200);
    WriteRegInt("LUMETO_SYSTEM", "LUMETO_RUNTIME", "MusicVolume", 100);

    // The save and the deletion happen in this one call, and nothing the save may write under
    // Studio\Title is left afterwards.
    SaveSettings();

    EXPECT_FALSE(platform::SettingsKeyExists(kRegCurrentUser, "Software\\Studio\\Title"));
    EXPECT_EQ(ReadRegInt("Studio", "Sequel", "MusicVolume", -1), 200);
    EXPECT_EQ(ReadRegInt("LUMETO_SYSTEM", "LUMETO_RUNTIME", "MusicVolume", -1), 100);
}

}  // namespace
