// The registry built-ins seen in the settings store, their defaults and
// limits; the client size and development options they answer; the locale
// id of a locale name.
#include "shell/services/settings_builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/errors.h"
#include "platform/settings_store.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/registry.h"
#include "tests/engine/builtin_call_fixture.h"
#include "tests/support/scratch.h"

namespace {

// Calls the settings built-ins by name and checks each effect twice: through what the built-ins
// answer and through what the settings store holds. The two REG_ lines of the environment form the
// program key, and Stored rebuilds that key by hand, so a value written under another key shows up
// as "<missing>". Tests needing other settings swap the whole environment through UseEnv. The
// locale test at the end uses no fixture, since its function takes only a name.
class SettingsBuiltinsTest : public BuiltinCallFixture {
protected:
    void SetUp() override {
        BuiltinCallFixture::SetUp();
        RegisterSettingsBuiltins();
        UseEnv("REG_GLOBAL GameMaker\nREG_LOCAL " + Sj("体験版") + "\n");
    }
    void TearDown() override {
        UseEnv("");
        BuiltinCallFixture::TearDown();
    }
    // Replaces the environment as a whole. The old text is freed and the derived answers are reset
    // before the new text is parsed, so a second call within one test is not answered from the
    // first text.
    static void UseEnv(const std::string& text) {
        FreeEnvFile();
        ResetConfigGetters();
        ResetRegKeyNames();
        ParseEnvText(text.data(), text.size());
    }
    // What the settings store holds under the program key.
    static std::string Stored(const char* name) {
        int type = 0;
        std::string data;
        const std::string key = "Software\\GameMaker\\" + Sj("体験版");
        if (!platform::ReadSetting(platform::kSettingsUser, key, name, &type, &data)) return "<missing>";
        // A wrong type is recorded as a failure, but the data is still returned, so the caller's
        // comparison is reported too.
        EXPECT_EQ(type, platform::kSettingString) << name;
        // Strings are stored with their terminating zero.
        if (!data.empty() && data.back() == '\0') data.pop_back();
        return data;
    }

    TScratchSettings settings_;
};

TEST_F(SettingsBuiltinsTest, WrittenValuesAreStringsUnderTheProgramKeyAndReadBack) {
    EXPECT_EQ(CallInt("reg_write", {Text("HighScore"), Int(-42)}), 0);
    EXPECT_EQ(Stored("HighScore"), "-42");
    EXPECT_EQ(CallInt("reg_read", {Text("HighScore")}), -42);
    // A lookup that minded case would miss the value and answer the default, 5.
    EXPECT_EQ(CallInt("reg_read", {Text("highscore"), Int(5)}), -42) << "value names ignore case";

    const std::string name = Sj("主人公の名前");
    EXPECT_EQ(CallInt("reg_write_string", {Text("Hero"), Text(name)}), 0);
    EXPECT_EQ(Stored("Hero"), name);
    EXPECT_EQ(CallText("reg_read$", {Text("Hero"), Text("nobody")}), name);

    // Text written as a string reads as a number by the decimal rule.
    CallInt("reg_write_string", {Text("Mixed"), Text("12abc")});
    EXPECT_EQ(CallInt("reg_read", {Text("Mixed")}), 12);
    // Values the store already holds are the scripts' too.
    ASSERT_EQ(WriteProgramRegString("FromElsewhere", "7"), 0);
    EXPECT_EQ(CallInt("reg_read", {Text("FromElsewhere")}), 7);
}

TEST_F(SettingsBuiltinsTest, MissingAndOverlongValuesGiveTheDefaults) {
    struct Case {
        const char* builtin;
        std::vector<TArg> args;
        int32_t expectedInt;
        std::string expectedText;
        const char* shows;
    };
    const std::string longDefault(3000, 'd');
    // 600 bytes lie above the limit of 511, so the value exists in the store and reg_read$ still
    // answers "short".
    ASSERT_EQ(WriteProgramRegString("Long", std::string(600, 'v').c_str()), 0);
    const Case cases[] = {
        {"reg_read", {Text("Missing")}, 0, "", "no default argument: 0"},
        {"reg_read", {Text("Missing"), Int(-9)}, -9, "", "the default argument"},
        {"reg_read$", {Text("Missing")}, 0, "", "no default argument: the empty text"},
        {"reg_read$", {Text("Missing"), Text("fallback")}, 0, "fallback", "the default argument"},
        {"reg_read$", {Text("Missing"), Text(longDefault)}, 0, std::string(2047, 'd'), "a long default is cut"},
        {"reg_read$", {Text("Long"), Text("short")}, 0, "short", "a value over 511 bytes reads as its default"},
    };
    for (const Case& c : cases) {
        // Only the expected field of the built-in's own kind is compared; the other one in the row
        // is a filler.
        if (std::string(c.builtin) == "reg_read") EXPECT_EQ(CallInt(c.builtin, c.args), c.expectedInt) << c.shows;
        else EXPECT_EQ(CallText(c.builtin, c.args), c.expectedText) << c.shows;
    }
}

TEST_F(SettingsBuiltinsTest, ClientSizeAndDevelopmentOptionsFollowTheirSources) {
    // The environment from SetUp names no client size, so these two are the built-in defaults.
    EXPECT_EQ(CallInt("client_width", {}), 640);
    EXPECT_EQ(CallInt("client_height", {}), 480);
    UseEnv("CLIENT_WIDTH 1280\nCLIENT_HEIGHT 720\n");
    EXPECT_EQ(CallInt("client_width", {}), 1280);
    EXPECT_EQ(CallInt("client_height", {}), 720);

    TDebugOptions options{};
    // Four different values, so that a built-in answering from a neighbour's field is noticed;
    // name k must give k + 1.
    options.reportNoVoice = 1;
    options.reportNoPic = 2;
    options.logNoVoice = 3;
    options.logNoPic = 4;
    SetDebugOptions(options);
    const char* names[] = {"is_report_no_voice", "is_report_no_pic", "is_log_no_voice", "is_log_no_pic"};
    for (int k = 0; k < 4; ++k) {
        // Needed in each round, because the round before ended in release mode.
        SetReleaseMode(0);
        EXPECT_EQ(CallInt(names[k], {}), k + 1) << names[k];
        SetReleaseMode(1);
        EXPECT_EQ(CallInt(names[k], {}), 0) << names[k] << " in release mode";
    }
    // The fixture does not reset the mode or the options, so the test puts them back itself.
    SetReleaseMode(0);
    SetDebugOptions(TDebugOptions{});
}

TEST(LocaleIdTest, LocaleNamesGiveTheirWindowsLocaleIds) {
    struct Case {
        const char* name;
        int32_t lcid;
    };
    // The encoding after the dot and the modifier after @ do not matter, but the country does:
    // "pt" gives 0x0816 and "pt_BR" 0x0416. Unknown and empty names fall back to 0x0409.
    const Case cases[] = {
        {"ja_JP.UTF-8", 0x0411}, {"ja_JP.eucJP@euro", 0x0411}, {"ko_KR", 0x0412}, {"zh_TW.Big5", 0x0404},
        {"zh_CN.GB18030", 0x0804}, {"en_GB.UTF-8", 0x0809}, {"en_US", 0x0409}, {"de_DE", 0x0407},
        {"pt_BR", 0x0416}, {"pt", 0x0816}, {"C", 0x0409}, {"POSIX", 0x0409}, {"", 0x0409}, {"xx_YY", 0x0409},
    };
    for (const Case& c : cases) EXPECT_EQ(LcidForLocaleName(c.name), c.lcid) << c.name;
}

}  // namespace
