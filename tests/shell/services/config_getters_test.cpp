// Tests of the configuration getters: every cached key's default and file
// value, the sentinel rule, and the getters with more behaviour.
#include "shell/services/config_getters.h"
#include "engine/restart_object.h"
#include "engine/script_position.h"
#include "shell/services/dropped_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/errors.h"
#include "engine/objects.h"
#include "engine/threads.h"
#include "tools/object_writer.h"
#include "engine/skip_modes.h"
#include "platform/backend.h"
#include "platform/window.h"
#include "shell/services/main_window.h"
#include "platform/headless/headless_control.h"
#include "platform/settings_store.h"
#include "platform/text_codec.h"
#include "shell/services/env_file.h"
#include "shell/services/main_menu.h"
#include "shell/services/registry.h"

namespace fs = std::filesystem;

namespace {

// Checks settings that come from an environment text, from the stored program settings, from the
// screen size or from a mix of them. Each test gets a temporary settings folder and an empty
// environment. UseEnv parses a new text and forgets the cached values, while
// ReplaceEnvKeepingCaches changes the text alone, which is how a test tells a cached value from a
// fresh read. Many checks are tables whose rows share the same process-wide state, so a row has to
// set or delete whatever it depends on before it calls the getter.
class ConfigGettersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the six X characters in place, so it needs a string
        // that can be written to; the finished path is then kept in folder_.
        std::string pattern = ::testing::TempDir() + "config-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        platform::SetSettingsFolderForTest(folder_);
        UseEnv("");
    }
    void TearDown() override {
        FreeEnvFile();
        ResetConfigGetters();
        // The headless screen size survives a test, so it is put back for those that follow.
        platform::HeadlessSetScreenSize(1920, 1080);
        // The settings are moved away from the folder before it is deleted, so that nothing is
        // stored into a removed path.
        platform::SetSettingsFolderForTest("");
        fs::remove_all(folder_);
    }
    // A new environment file and every cache back to "unread".
    static void UseEnv(const std::string& text) {
        // The old entries go first, so a key that the new text leaves out falls back to its
        // default instead of keeping an earlier value.
        FreeEnvFile();
        ResetConfigGetters();
        ParseEnvText(text.data(), text.size());
    }
    // Changes the file without touching the caches.
    static void ReplaceEnvKeepingCaches(const std::string& text) {
        FreeEnvFile();
        ParseEnvText(text.data(), text.size());
    }
    std::string folder_;
};

struct TIntGetterCase {
    int (*getter)();
    const char* key;
    int defaultValue;
};

// The order of the rows matters: the test below numbers the keys from 7001 in this order, and the
// third one, SPACEINDENT, is checked by its number 7003.
const TIntGetterCase kIntGetters[] = {
    {GetEnvClientWidth, "CLIENT_WIDTH", 640},
    {GetEnvClientHeight, "CLIENT_HEIGHT", 480},
    {GetEnvSpaceIndent, "SPACEINDENT", 1},
    {GetEnvIndentOffset, "INDENTOFFSET", 0},
    {GetEnvNamePopup, "NAMEPOPUP", 1},
    {GetEnvFernMenu, "FERNMENU", 0},
    {GetEnvKinsokuType, "KINSOKU_TYPE", 0},
    {GetEnvEffectSpeed, "EFFECTSPEED", 1000},
    {GetEnvMojiSpeed, "MOJISPEED", 1000},
    {GetEnvAutoSpeed, "AUTOSPEED", 1000},
    {GetEnvMusicVol, "MUSICVOL", 650},
    {GetEnvVoiceVol, "VOICEVOL", 1000},
    {GetEnvSoundVol, "SOUNDVOL", 650},
    {GetEnvIsTalkMale, "ISTALKMALE", 1},
    {GetEnvIsTalkFemale, "ISTALKFEMALE", 1},
    {GetEnvIsPlayMusic, "ISPLAYMUSIC", 1},
    {GetEnvIsPlaySound, "ISPLAYSOUND", 1},
    {GetEnvGenderFree, "GENDERFREE", 0},
    {GetEnvVoiceSkipDef, "VOICESKIPDEF", 0},
    {GetEnvNoUpdateOnWait0, "NOUPDATEONWAIT0", 0},
    {GetEnvIsVoiceContinue, "ISVOICECONTINUE", 0},
    {GetEnvIsVoicePanning, "ISVOICEPANNING", 0},
    {GetEnvCtrlKeyDef, "CTRLKEYDEF", 0},
    {GetEnvLoadSaveDisable, "LOADSAVEDISABLE", 0},
    {GetEnvFontCacheSmart, "FONTCACHESMART", 0},
    {GetEnvIgnoreScreenMode, "IGNORESCREENMODE", 0},
    {GetEnvDetectWideMonitor, "DETECTWIDEMONITOR", 1},
    {GetEnvCapsMode, "CAPSMODE", 0},
    {GetEnvOpalMenu, "OPALMENU", 0},
    {GetEnvBrigMenu, "BRIGMENU", 0},
    {GetEnvNinefordMenu, "NINEFORDMENU", 0},
    {GetEnvNoConfig, "NOCONFIG", 0},
    {GetEnvUseExtraSetup, "USEEXTRASETUP", 0},
    {GetEnvNoSaveAs, "NOSAVEAS", 0},
    {GetEnvRetLastSelEnable, "RETLASTSEL_ENABLE", 0},
    {GetEnvFontSel, "FONTSEL", 0},
    {GetEnvVoiceSel, "VOICESEL", 0},
    {GetEnvJoyUse, "JOYUSE", 0},
    {GetEnvCaptureDisable, "CAPTUREDISABLE", 0},
    {GetEnvFnDisable, "FNDISABLE", 0},
    {GetEnvWideModeMenu, "WIDEMODEMENU", 0},
    {GetEnvEraseOnSpace, "ERASEONSPACE", 0},
    {GetEnvQuickloadFailsafe, "QUICKLOAD_FAILSAFE", 2},
    {GetEnvQuicksaveFailsafe, "QUICKSAVE_FAILSAFE", 0},
};

TEST_F(ConfigGettersTest, EveryCachedKeyHasItsDefaultAndReadsTheFile) {
    for (const TIntGetterCase& row : kIntGetters) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(row.getter(), row.defaultValue);
    }
    // Each key its own value, so a getter reading the wrong key shows.
    std::string text;
    // The numbers lie far above the defaults in the table, so neither a default nor another key's
    // value can pass for the right one.
    int value = 7001;
    for (const TIntGetterCase& row : kIntGetters) text += std::string(row.key) + " " + std::to_string(value++) + "\n";
    UseEnv(text);
    value = 7001;
    for (const TIntGetterCase& row : kIntGetters) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(row.getter(), value++);
    }
    // Read once: a changed file does not change a cached value.
    ReplaceEnvKeepingCaches("SPACEINDENT 5\n");
    // 7001 + 2 for the third row; reading the file again would give 5.
    EXPECT_EQ(GetEnvSpaceIndent(), 7003);
}

TEST_F(ConfigGettersTest, AValueEqualToTheSentinelIsReadAgain) {
    // The sentinel is the number a cache holds while it is unread. A file value equal to it is
    // returned correctly but leaves the cache looking unread, so the next call reads the file
    // again and gets 800. That differs from the sentinel and stays, which is why 900 is not seen.
    // The sentinel differs from key to key: INDENTOFFSET uses -999, not 0 or -1.
    const struct {
        int (*getter)();
        const char* key;
        int sentinel;
    } cases[] = {
        {GetEnvClientWidth, "CLIENT_WIDTH", 0},
        {GetEnvClientHeight, "CLIENT_HEIGHT", 0},
        {GetEnvIndentOffset, "INDENTOFFSET", -999},
        {GetEnvSpaceIndent, "SPACEINDENT", -1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.key);
        UseEnv(std::string(row.key) + " " + std::to_string(row.sentinel) + "\n");
        EXPECT_EQ(row.getter(), row.sentinel);
        ReplaceEnvKeepingCaches(std::string(row.key) + " 800\n");
        EXPECT_EQ(row.getter(), 800);
        ReplaceEnvKeepingCaches(std::string(row.key) + " 900\n");
        EXPECT_EQ(row.getter(), 800);
    }
}

TEST_F(ConfigGettersTest, DefaultIsWideFollowsTheClientAspect) {
    // The aspect is width * 100 / height in whole numbers: 640 * 100 / 480 = 133 gives 1 and 1280
    // * 100 / 720 = 177 gives 0, with the border between 135 and 136. A DEFAULTISWIDE entry
    // overrides the calculation in both directions. Multiplying 2147483647 by 100 does not fit in
    // 32 bits, so that row needs wider arithmetic.
    const struct {
        const char* env;
        int expected;
    } cases[] = {
        {"", 1},                                              // 640 x 480
        {"CLIENT_WIDTH 1280\nCLIENT_HEIGHT 720\n", 0},        // 177
        {"CLIENT_WIDTH 1350\nCLIENT_HEIGHT 1000\n", 1},       // 135
        {"CLIENT_WIDTH 1360\nCLIENT_HEIGHT 1000\n", 0},       // 136
        {"CLIENT_HEIGHT 0\n", 1},                             // no division by zero
        {"CLIENT_WIDTH 2147483647\nCLIENT_HEIGHT 1\n", 0},    // no overflow
        {"CLIENT_WIDTH 1280\nCLIENT_HEIGHT 720\nDEFAULTISWIDE 1\n", 1},
        {"DEFAULTISWIDE 0\n", 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.env);
        UseEnv(row.env);
        EXPECT_EQ(GetDefaultIsWide(), row.expected);
    }
}

TEST_F(ConfigGettersTest, TextGetters) {
    // The getter returns engine text, so it is converted before the comparison with the UTF-8
    // literal.
    EXPECT_EQ(platform::ToUtf8(GetEnvTitleBar()), "ＬＵＭＥＴＯ　スクリプトエンジン");
    EXPECT_EQ(GetEnvAltGender(), nullptr);
    // A | in a value is read as a space. A lone - means no value and gives null, like a missing
    // entry, while |- becomes a space and a dash and is kept as text.
    UseEnv("TITLEBAR My|Game\nALTGENDER |-\n");
    EXPECT_STREQ(GetEnvTitleBar(), "My Game");
    ASSERT_NE(GetEnvAltGender(), nullptr);
    EXPECT_STREQ(GetEnvAltGender(), " -");
    UseEnv("ALTGENDER -\n");
    EXPECT_EQ(GetEnvAltGender(), nullptr);
}

TEST_F(ConfigGettersTest, MonitorClassAndWideFullScreen) {
    // The class follows width / height: 1350 / 1000 = 1.35 is still class 0, 1680 / 1050 = 1.6 and
    // 1740 / 1000 = 1.74 are class 1, and 1750 / 1000 = 1.75 begins class 2. A screen of 0 by 0
    // must give class 0 without a division by zero. The table does not fix where class 1 begins
    // between 1.35 and 1.6.
    const struct {
        int width, height;
        int aspectClass;
    } screens[] = {
        {1024, 768, 0}, {1280, 1024, 0}, {1350, 1000, 0}, {1680, 1050, 1},
        {1920, 1200, 1}, {1740, 1000, 1}, {1750, 1000, 2}, {1920, 1080, 2}, {0, 0, 0},
    };
    for (const auto& row : screens) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        UseEnv("");
        platform::HeadlessSetScreenSize(row.width, row.height);
        EXPECT_EQ(GetMonitorAspectClass(), row.aspectClass);
        EXPECT_EQ(GetScreenWidth(), row.width);
        EXPECT_EQ(GetScreenHeight(), row.height);
    }
    // Wide mode: class 0 always 0; otherwise the registry value, whose
    // default is 0 with DEFAULTISWIDE set and the class without.
    UseEnv("");
    platform::HeadlessSetScreenSize(1024, 768);
    // 3 is stored, yet a 1024 by 768 screen is class 0 and must give 0; the same stored 3 comes
    // through below, once the screen is 1920 by 1080.
    WriteProgramRegInt("FullScWide5", 3);
    EXPECT_EQ(GetFullScreenWide(), 0);
    platform::HeadlessSetScreenSize(1920, 1080);
    UseEnv("DEFAULTISWIDE 1\n");
    EXPECT_EQ(GetFullScreenWide(), 3);
    WriteProgramRegString("FullScWide5", "x");  // stored text without digits reads as 0
    EXPECT_EQ(GetFullScreenWide(), 0);
    // A missing value takes the default, unlike stored text without digits. Both give 0 while
    // DEFAULTISWIDE is 1, so it is the last check, with DEFAULTISWIDE 0, that shows the default at
    // work: class 2 for 1920 by 1080.
    platform::DeleteSettingValue(platform::kSettingsUser, "Software\\LUMETO_SYSTEM\\LUMETO_RUNTIME", "FullScWide5");
    EXPECT_EQ(GetFullScreenWide(), 0);
    UseEnv("DEFAULTISWIDE 0\n");
    EXPECT_EQ(GetFullScreenWide(), 2);
}

TEST_F(ConfigGettersTest, WindowReduction) {
    // With nothing stored, a 1280 client gives 0 on a 1920 screen, 1 on 1200 and 2 on 1000. A
    // stored choice can raise the result but not lower it: 2 stays 2 on the wide screen, while 1
    // becomes 2 on the 1000 one. The 1024 client gives 0 even with 2 stored and a screen of 800.
    const struct {
        const char* env;
        int screenWidth;
        int registry;  // RegSyukusyou, -1 = not stored
        int expected;
    } cases[] = {
        {"CLIENT_WIDTH 1024\n", 800, 2, 0},
        {"CLIENT_WIDTH 1280\n", 1920, -1, 0},
        {"CLIENT_WIDTH 1280\n", 1200, -1, 1},
        {"CLIENT_WIDTH 1280\n", 1000, -1, 2},
        {"CLIENT_WIDTH 1280\n", 1920, 2, 2},
        {"CLIENT_WIDTH 1280\n", 1000, 1, 2},
        {"CLIENT_WIDTH 1920\n", 1000, 3, 3},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.env) + std::to_string(row.screenWidth));
        UseEnv(row.env);
        // Stored settings stay from row to row and UseEnv does not touch them, so without this a
        // row marked -1 would see the value of an earlier row.
        platform::DeleteSettingValue(platform::kSettingsUser, "Software\\LUMETO_SYSTEM\\LUMETO_RUNTIME", "RegSyukusyou");
        if (row.registry >= 0) WriteProgramRegInt("RegSyukusyou", row.registry);
        platform::HeadlessSetScreenSize(row.screenWidth, 1000);
        GetMonitorAspectClass();  // start-up measures the screen first
        EXPECT_EQ(GetWindowReduction(), row.expected);
    }
}

TEST_F(ConfigGettersTest, PresetFullScreenSizeIsClamped) {
    // 0 is passed through as it is. Other values are clamped, the width to 640..2560 and the
    // height to 480..2560, so -5 gives 640 by 480 and 5000 gives 2560 by 2560.
    const struct {
        int stored;
        int width, height;
    } cases[] = {
        {0, 0, 0}, {100, 640, 480}, {-5, 640, 480}, {1000, 1000, 1000}, {2559, 2559, 2559}, {5000, 2560, 2560},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.stored);
        WriteProgramRegInt("RegWidth3", row.stored);
        WriteProgramRegInt("RegHeight3", row.stored);
        // The caches are not reset between the rows, so these two getters must look at the stored
        // value on each call.
        EXPECT_EQ(GetRegWidth(), row.width);
        EXPECT_EQ(GetRegHeight(), row.height);
    }
}

TEST_F(ConfigGettersTest, HeldWords) {
    // The setters clamp instead of refusing: here 9 becomes 4 and -3 becomes 0, and the game speed
    // 7 further down becomes 3.
    SetNanido(9);
    EXPECT_EQ(GetNanido(), 4);
    SetNanido(-3);
    EXPECT_EQ(GetNanido(), 0);
    SetGameSpeed(7);
    EXPECT_EQ(GetGameSpeed(), 3);

    // Taken before this test loads anything, so the later check of logNoPic looks at the value
    // held without a load.
    TDebugOptions defaults = GetDebugOptions();
    LoadDebugOptions();
    EXPECT_EQ(GetReportNoVoice(), 0);
    EXPECT_EQ(GetLogNoVoice(), 1);
    EXPECT_EQ(GetAutoOpenErrorLine(), 1);
    EXPECT_EQ(defaults.logNoPic, 1);
    // The stored name is ReprotNoPic, letter for letter. GetReportNoPic gives 1 below only because
    // the name written here is the one LoadDebugOptions reads.
    WriteProgramRegInt("ReprotNoPic", 1);
    WriteProgramRegInt("LogNoPic", 0);
    LoadDebugOptions();
    EXPECT_EQ(GetReportNoPic(), 1);
    EXPECT_EQ(GetLogNoPic(), 0);

    // The result counts the terminating zero: "chapter2" has 8 characters and gives 9. The
    // 400-character name below is cut, and its result stops at 260.
    EXPECT_EQ(SetRestartObject("chapter2"), 9);
    EXPECT_STREQ(GetRestartObject(), "chapter2");
    ClearRestartObject();
    EXPECT_STREQ(GetRestartObject(), "");
    std::string longName(400, 'n');
    EXPECT_EQ(SetRestartObject(longName.c_str()), 260);

    SetDroppedFile("C:\\game\\a.txt");
    EXPECT_STREQ(GetDroppedFile(), "C:\\game\\a.txt");
    ClearDroppedFile();
    EXPECT_STREQ(GetDroppedFile(), "");
}

TEST_F(ConfigGettersTest, LoadSaveDisableGreysTheSaveAndLoadCommands) {
    const int commands[] = {40009, 40011, 40010, 40012};
    // Just the value 1 greys the commands; 2 is returned by the getter but must leave them
    // enabled.
    for (int setting : {0, 1, 2}) {
        SCOPED_TRACE(setting);
        // A new model for each setting, since the greying done for 1 would otherwise still be
        // there when 2 is checked.
        TMenuModel menu = BuildMenuModel("LUMETO_MAIN");
        for (int id : commands) ASSERT_NE(FindMenuCommand(menu, id), nullptr) << id;
        SetMainMenu(menu);
        UseEnv("LOADSAVEDISABLE " + std::to_string(setting) + "\n");
        // Reading the setting is also what greys the commands, and it acts on the current main
        // menu. So the menu has to be set and the old cached value dropped before this call.
        EXPECT_EQ(GetEnvLoadSaveDisable(), setting);
        for (int id : commands) EXPECT_EQ(FindMenuCommand(*GetMainMenu(), id)->greyed, setting == 1) << id;
    }
}

TEST_F(ConfigGettersTest, MoviePlayerStepsDownOnceAfterACrashedMovie) {
    // Without a crash the stored choice is used, and one never made gives 2, or 1 with MOVIEMETHOD
    // 0. After a crash a missing choice counts as 3 and the method moves one step on: 3, 1, 2, 0
    // by default and 3, 2, 1, 0 with MOVIEMETHOD 0. At 0 it stays, and so does the unknown value
    // 7.
    const struct {
        const char* env;
        int crashed;  // AbnormalMovieTerminateFlg, -1 = not stored
        int stored;   // MoviePlayMethod, -1 = not stored
        int expected;
    } cases[] = {
        {"", -1, -1, 2},                  // never chosen: direct first
        {"MOVIEMETHOD 0\n", -1, -1, 1},
        {"", 0, 1, 1},                    // no crash: the stored choice
        {"", 1, 0, 0},
        {"", 1, 1, 2},
        {"", 1, 2, 0},
        {"", 1, -1, 1},                   // 3 = never chosen
        {"", 1, 7, 7},                    // above 3: unchanged
        {"MOVIEMETHOD 0\n", 1, 0, 0},
        {"MOVIEMETHOD 0\n", 1, 1, 0},
        {"MOVIEMETHOD 0\n", 1, 2, 1},
        {"MOVIEMETHOD 0\n", 1, -1, 2},
    };
    const char* key = "Software\\LUMETO_SYSTEM\\LUMETO_RUNTIME";
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.env) + std::to_string(row.crashed) + "/" + std::to_string(row.stored));
        UseEnv(row.env);
        // Both values are deleted first, because each row ends with the crash flag set to 1 and
        // may have stored a method.
        platform::DeleteSettingValue(platform::kSettingsUser, key, "AbnormalMovieTerminateFlg");
        platform::DeleteSettingValue(platform::kSettingsUser, key, "MoviePlayMethod");
        if (row.crashed >= 0) WriteProgramRegInt("AbnormalMovieTerminateFlg", row.crashed);
        if (row.stored >= 0) WriteProgramRegInt("MoviePlayMethod", row.stored);
        EXPECT_EQ(GetMoviePlayMethod(), row.expected);
        // The step has to clear the crash flag and store the new method; otherwise the next start
        // would step down again for the same crash.
        if (row.crashed == 1) {
            EXPECT_EQ(ReadProgramRegInt("AbnormalMovieTerminateFlg", -1), 0);
            EXPECT_EQ(ReadProgramRegInt("MoviePlayMethod", -1), row.expected);
        }
        // The step-down happens on the first call of the process only.
        WriteProgramRegInt("AbnormalMovieTerminateFlg", 1);
        // The flag is 1 again, yet the method stays. The next row steps once more because UseEnv
        // resets the getters, which makes its first call count as the first of the process.
        EXPECT_EQ(GetMoviePlayMethod(), row.expected);
    }
}

TEST_F(ConfigGettersTest, JoystickUseIsStoredAndChecked) {
    SetMainMenu(BuildMenuModel("LUMETO_MAIN"));
    ASSERT_NE(FindMenuCommand(*GetMainMenu(), 40039), nullptr);
    // The order takes the check mark on, off and on again. 2 must be kept as 2, although the menu
    // shows just on or off.
    for (int value : {2, 0, 1}) {
        SetJoyUse(value);
        EXPECT_EQ(GetJoyUse(), value);
        EXPECT_EQ(ReadProgramRegInt("JoyUse", -1), value);
        EXPECT_EQ(FindMenuCommand(*GetMainMenu(), 40039)->checked, value != 0);
    }
}

TEST_F(ConfigGettersTest, UserFolderNamesMayNestButNeverClimbOut) {
    // A bad name is replaced as a whole by LumetoGames, never trimmed to its good part. Names with
    // a .. part, a leading or trailing separator or a drive letter are refused, and so is a lone
    // dot. The check has to walk whole Shift-JIS characters: in 83 5C the second byte looks like a
    // backslash but belongs to the character, while 81 followed by / is no pair, since trail bytes
    // start at 0x40, so that / still separates.
    const struct {
        const char* value;  // null: no entry
        const char* expected;
    } cases[] = {
        {nullptr, "LumetoGames"},
        {"MyStudio", "MyStudio"},
        {"My|Studio", "My Studio"},
        {"\x83\x5C\x83\x74\x83\x67", "\x83\x5C\x83\x74\x83\x67"},  // trail byte "\" inside a character
        {"..", "LumetoGames"},
        {".", "LumetoGames"},
        {"../../.ssh", "LumetoGames"},
        {"..\\..\\Windows", "LumetoGames"},
        {"/etc", "LumetoGames"},
        {"a/b", "a/b"},
        {"Company\\Game", "Company\\Game"},
        {"Company\\..\\..", "LumetoGames"},
        {"Company\\", "LumetoGames"},
        {"\\\\server\\share", "LumetoGames"},
        {"\x81/..", "LumetoGames"},  // a lead byte does not hide the separator after it
        {"C:\\Games", "LumetoGames"},
        {"C:", "LumetoGames"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.value != nullptr ? row.value : "(none)");
        std::string text;
        // The same value goes under both keys, so both getters are held to the same rule and the
        // same default.
        if (row.value != nullptr) text = std::string("INSTFOL ") + row.value + "\nINSTTO " + row.value + "\n";
        UseEnv(text);
        EXPECT_STREQ(GetEnvInstFol(), row.expected);
        EXPECT_STREQ(GetEnvInstTo(), row.expected);
    }
}

TEST_F(ConfigGettersTest, DebugTitleOnlyInDevelopmentModeAndNotWhileFastForwarding) {
    // SetUp does not choose a backend, so the test does it before making a window.
    platform::SwitchBackend(platform::kHeadlessBackend);
    platform::TWindowDesc desc;
    desc.caption = "caption";
    TWindowHandle window = platform::CreateWindow(desc);
    ASSERT_NE(window, platform::kNoWindow);
    SetMainWindow(window);
    // The release mode is shared by the whole process; it is kept here and put back at the end.
    const int previousMode = GetReleaseMode();
    const struct {
        int releaseMode;
        int skipMode;
        const char* expected;
    } cases[] = {
        {0, kSkipModeOff, "KATAZUKE"},
        {1, kSkipModeOff, "caption"},
        {0, kSkipModeNextChoice, "caption"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.expected);
        // Puts the title back for each row, so "caption" afterwards means that SetDebugTitle left
        // it alone.
        platform::SetWindowText(window, "caption");
        SetReleaseMode(row.releaseMode);
        SetSkipMode(row.skipMode);
        SetDebugTitle("KATAZUKE");
        EXPECT_EQ(platform::GetWindowText(window), row.expected);
        ResetSkipModeState();
    }
    SetReleaseMode(previousMode);
    // The main window is unset before it is destroyed, so that no dead handle stays behind as the
    // main window.
    SetMainWindow(platform::kNoWindow);
    platform::DestroyWindow(window);
}

TEST_F(ConfigGettersTest, SourcePositionIsTheInnermostFrameWithReadMarks) {
    platform::SwitchBackend(platform::kHeadlessBackend);
    platform::TWindowDesc desc;
    desc.caption = "caption";
    TWindowHandle window = platform::CreateWindow(desc);
    ASSERT_NE(window, platform::kNoWindow);
    SetMainWindow(window);
    const int previousMode = GetReleaseMode();
    SetReleaseMode(0);

    std::vector<uint8_t> bytes;
    std::string error;
    // The smallest object that will do: the frames below need a code pointer that belongs to a
    // loaded object, and none of its code is run. The title later shows the object's name without
    // its extension, CHAPTER1.
    ASSERT_TRUE(AssembleObject(".entry\n    SetLineNumber 1\n    PushIntConst 0\n    ReturnFromFunction\n",
                               TObjectWriteOptions{}, &bytes, &error))
        << error;
    TScriptObject* object = LoadScriptObjectFromBytes("CHAPTER1.LMO", bytes.data(), bytes.size());
    ASSERT_NE(object, nullptr);
    TScriptThread* thread = NewThread(-1);
    // The new thread has to be the current one while the position is looked up. The old one is
    // remembered so that it can be put back before this one is freed.
    TScriptThread* previous = SwitchThread(thread);
    TCallFrame* outer = &thread->frames[0];
    outer->code = object->code;
    outer->currentLine = 5;
    // With no record of its own, the outer frame can be shown only as the fallback, never because
    // of its mark.
    outer->readMark = kReadMarkNone;
    TCallFrame* inner = PushFrame(thread);
    inner->code = object->code;
    inner->currentLine = 9;

    const struct {
        TReadMark* innerMark;
        const char* title;
        int line;
    } cases[] = {
        {kReadMarkUnknown, "CHAPTER1(5)", 5},  // no frame knows its record: frame 0
        {kReadMarkNone, "CHAPTER1(5)", 5},
        {reinterpret_cast<TReadMark*>(object), "CHAPTER1(9)", 9},  // any record counts
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.title);
        inner->readMark = row.innerMark;
        platform::SetWindowText(window, "caption");
        ShowSourcePosition();
        EXPECT_EQ(platform::GetWindowText(window), row.title);
        // The position is also kept for these two getters, which must agree with the title.
        EXPECT_EQ(GetShownSourceLine(), row.line);
        EXPECT_STREQ(GetShownSourceObject(), "CHAPTER1");
    }
    // Release mode shows nothing.
    SetReleaseMode(1);
    platform::SetWindowText(window, "caption");
    ShowSourcePosition();
    EXPECT_EQ(platform::GetWindowText(window), "caption");

    // The order matters: another thread becomes current before this one is freed, and the objects
    // go last because the thread's frames point into their code.
    SwitchThread(previous);
    FreeThread(thread);
    FreeAllObjects();
    SetReleaseMode(previousMode);
    SetMainWindow(platform::kNoWindow);
    platform::DestroyWindow(window);
}

}  // namespace
