// Start-up load of the speed, volume and voice words: registry values win,
// environment defaults fill in, and the fast-mode flag reaches the skip modes.
#include "shell/services/setting_words.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/skip_modes.h"
#include "platform/settings_store.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/registry.h"

namespace {

// Checks which source supplies each setting word when LoadSoundSpeedSettings runs: a stored
// registry value first, then the environment text, then a built-in default. SetUp points the
// settings store at a fresh temporary folder and parses a small environment text. A test stores
// values if it needs any, loads, and then reads the words through GetSettingWords. The skip-mode
// state and the config getters are global, so they are reset before and after each test.
class SettingWordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "words-XXXXXX";
        // mkdtemp writes the generated name over the X characters, so it needs the string's own
        // writable buffer; folder_ is copied only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        platform::SetSettingsFolderForTest(folder_);
        ResetSkipModeState();
        const std::string env = "MUSICVOL 300\nISTALKMALE 0\n";
        FreeEnvFile();
        ResetConfigGetters();
        ParseEnvText(env.data(), env.size());
    }
    void TearDown() override {
        FreeEnvFile();
        ResetConfigGetters();
        ResetSkipModeState();
        // The store is pointed away from the folder before the folder is deleted.
        platform::SetSettingsFolderForTest("");
        std::filesystem::remove_all(folder_);
    }
    std::string folder_;
};

TEST_F(SettingWordsTest, DefaultsComeFromTheEnvironmentFileElseTheBuiltInValues) {
    LoadSoundSpeedSettings();
    const TSettingWords& w = GetSettingWords();
    EXPECT_EQ(w.effectSpeed, 1000);
    // 300 and the 0 of talkMale come from the environment text; the other words have no entry
    // there and show built-in values.
    EXPECT_EQ(w.musicVolume, 300);
    EXPECT_EQ(w.soundVolume, 650);
    EXPECT_EQ(w.talkMale, 0);
    EXPECT_EQ(w.talkFemale, 1);
    EXPECT_EQ(w.voiceMusicdown, 0);
    EXPECT_EQ(w.voiceMusicdownVol, 500);
    for (int k = 0; k < kVoiceSetupCount; ++k) EXPECT_EQ(w.voiceSetupLvl[k], 1000) << k;
    EXPECT_EQ(GetFastModeFlg_AR(), 0);
}

TEST_F(SettingWordsTest, StoredValuesWinAndTheFastModeFlagSurvivesARestart) {
    WriteProgramRegInt("MusicVolume", 123);
    WriteProgramRegInt("AutoSpeed", 4000);
    // A stored 0 must count as a value, not as missing, and must affect entry 29 alone.
    WriteProgramRegInt("VoiceSetupLvl29", 0);
    SetFastModeFlg_AR(1);  // a script's choice, written by the setter
    // The reset clears the flag in memory but not the stored copy, so the 1 seen after loading can
    // only come from the store.
    ResetSkipModeState();  // the next run starts with the flag at 0
    ASSERT_EQ(GetFastModeFlg_AR(), 0);
    LoadSoundSpeedSettings();
    const TSettingWords& w = GetSettingWords();
    EXPECT_EQ(w.musicVolume, 123);
    EXPECT_EQ(w.autoSpeed, 4000);
    EXPECT_EQ(w.voiceSetupLvl[29], 0);
    EXPECT_EQ(w.voiceSetupLvl[0], 1000);
    EXPECT_EQ(GetFastModeFlg_AR(), 1);
}

}  // namespace
