// The setting accessor built-ins: each word kept, written and read again by
// the next run's load; volumes reaching what plays; voice names, labels and
// the voice switch; the font choice and the registered faces, which the
// text renderer asks for at their own pitch.
#include "shell/setting_accessor_builtins.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/archives.h"
#include "engine/debug_log.h"
#include "engine/user_data_path.h"
#include "graphics/fonts.h"
#include "graphics/message_window.h"
#include "graphics/text_renderer.h"
#include "platform/font_faces.h"
#include "platform/headless/headless_audio.h"
#include "platform/path_resolver.h"
#include "platform/sound_mixer.h"
#include "platform/text_codec.h"
#include "platform/time.h"
#include "shell/all_builtins.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/font_choice.h"
#include "shell/services/registry.h"
#include "shell/services/setting_words.h"
#include "sound/sound_device.h"
#include "sound/sound_reset.h"
#include "sound/sound_slots.h"
#include "sound/sound_streams.h"
#include "sound/stream_thread.h"
#include "tests/engine/builtin_call_fixture.h"
#include "tests/support/scratch.h"
#include "tools/sound_encoders.h"

namespace {

// Calls the setting built-ins by name and follows each value through the places it has to reach:
// the setting words in memory, the registry, the next load, and the streams or the font choice
// that use it. The words are shared by the whole process, so SetUp keeps a copy and TearDown puts
// it back. SetUp also parses a small environment before loading the words, because its values
// serve as defaults where the registry holds nothing. Later tests change the words directly
// through the reference GetSettingWords returns, and the built-ins see that at once.
class SettingAccessorsTest : public BuiltinCallFixture {
protected:
    void SetUp() override {
        BuiltinCallFixture::SetUp();
        RegisterAllBuiltins();
        FreeEnvFile();
        ResetConfigGetters();
        const std::string env = "EFFECTSPEED 700\nMUSICVOL 300\nQUICKLOAD_FAILSAFE 1\n";
        ParseEnvText(env.data(), env.size());
        // Copied before the load on the next line, so TearDown restores the state from before this
        // test and not the one loaded for it.
        saved_ = GetSettingWords();
        LoadSoundSpeedSettings();
        ResetFontChoice();
        ClearVoiceSetupNames();
        ClearVoiceSetupLabels();
        // -1 means that no text control code has set a speed; any speed set there would hide the
        // word from get_mojispeed.
        GetMessageState()->speed = -1;
    }
    void TearDown() override {
        GetMessageState()->speed = -1;
        ResetFontChoice();
        // GetSettingWords returns a reference, so this assignment overwrites the live words.
        GetSettingWords() = saved_;
        FreeEnvFile();
        ResetConfigGetters();
        BuiltinCallFixture::TearDown();
    }
    // The words as they were before SetUp loaded them.
    TSettingWords saved_;
    TScratchSettings settings_;
};

TEST_F(SettingAccessorsTest, SettersKeepWriteAndTheNextRunReadsBack) {
    struct TCase {
        const char* setter;
        const char* getter;  // null: no built-in reads it back
        const char* value;   // the registry value
        // A pointer to the member, so one loop can read a different word in each row.
        int32_t TSettingWords::*word;
        int32_t set;
    };
    const TCase cases[] = {
        {"set_effectspeed", "get_effectspeed", "EffectSpeed", &TSettingWords::effectSpeed, 4321},
        {"set_mojispeed", "get_mojispeed", "MojiSpeed", &TSettingWords::mojiSpeed, 17},
        {"set_autospeed", "get_autospeed", "AutoSpeed", &TSettingWords::autoSpeed, 5000},
        {"set_musicvolume", nullptr, "MusicVolume", &TSettingWords::musicVolume, 250},
        {"set_voicevolume", nullptr, "VoiceVolume", &TSettingWords::voiceVolume, 0},
        {"set_soundvolume", nullptr, "SoundVolume", &TSettingWords::soundVolume, 999},
        // Out of the slider's range: kept as given (what plays clamps it).
        {"set_autospeed", "get_autospeed", "AutoSpeed", &TSettingWords::autoSpeed, 9000},
    };
    // Each row goes through the same stations: setter, word in memory, getter if there is one,
    // registry, and the word after a new load. AutoSpeed appears twice, and 9000 replaces the 5000
    // of the earlier row.
    for (const TCase& c : cases) {
        EXPECT_EQ(CallInt(c.setter, {Int(c.set)}), 0) << c.setter;
        EXPECT_EQ(GetSettingWords().*c.word, c.set) << c.setter;
        if (c.getter != nullptr) {
            EXPECT_EQ(CallInt(c.getter, {}), c.set) << c.getter;
        }
        // The default -12345 is none of the values set, so a value missing from the registry
        // cannot pass for a stored one.
        EXPECT_EQ(ReadProgramRegInt(c.value, -12345), c.set) << c.value;
        // The next run: the words start over and are loaded.
        GetSettingWords() = TSettingWords{};
        // Everything in memory was just thrown away, so the value found below can come only from
        // the registry.
        LoadSoundSpeedSettings();
        EXPECT_EQ(GetSettingWords().*c.word, c.set) << c.value << " after a restart";
    }
    // Both were set in earlier rows. Every later row cleared all the words and loaded them again,
    // so these answers also show that a load brings back more than the word last written.
    EXPECT_EQ(GetVoiceVolume(), 0);
    EXPECT_EQ(GetSoundVolume(), 999);
}

TEST_F(SettingAccessorsTest, GettersAnswerTheWordsAndTheirDefaults) {
    // A reference to the live words: each assignment below changes what the built-ins answer,
    // without a write to the registry.
    TSettingWords& w = GetSettingWords();
    EXPECT_EQ(CallInt("get_effectspeed", {}), 700) << "the environment's default";
    w.talkMale = 0;
    w.talkFemale = 1;
    w.voiceContinue = 1;
    w.voicePanning = 0;
    w.voiceMusicdown = 1;
    w.voiceMusicdownVol = 333;
    w.mojiSpeed = 55;
    struct TCase {
        const char* builtin;
        int32_t expected;
    };
    const TCase cases[] = {
        {"is_talk_male", 0},
        {"is_talk_female", 1},
        {"is_voice_continue", 1},
        {"is_voice_panning", 0},
        {"is_voice_musicdown", 1},
        {"voice_musicdown_vol", 333},
        {"get_mojispeed", 55},
        {"builtin_nop", 0},
        {"is_quickload_failsafe", 1},  // QUICKLOAD_FAILSAFE
        {"is_quicksave_failsafe", 0},
        {"is_font_anti", 1},
        {"is_font_shadow", 1},
        {"is_fuchidori", 1},
        {"is_font_bold", 0},
    };
    // The font switches and is_quicksave_failsafe answer their built-in defaults here, as neither
    // the environment nor the registry sets them; is_quickload_failsafe gets its 1 from the
    // environment.
    for (const TCase& c : cases) EXPECT_EQ(CallInt(c.builtin, {}), c.expected) << c.builtin;

    // A text control code's speed wins while it is set.
    GetMessageState()->speed = 40;
    EXPECT_EQ(CallInt("get_mojispeed", {}), 40);
    // Back to "none set", so the answer falls back to the word, 55, which the control code's 40
    // had hidden but not changed.
    GetMessageState()->speed = -1;
    EXPECT_EQ(CallInt("get_mojispeed", {}), 55);

    // The failsafe switches are stored values over the defaults.
    EXPECT_EQ(CallInt("set_quickload_failsafe", {Int(0)}), 0);
    // The 2 is kept as given and not turned into 1, as the getter and the registry show below.
    EXPECT_EQ(CallInt("set_quicksave_failsafe", {Int(2)}), 0);
    EXPECT_EQ(CallInt("is_quickload_failsafe", {}), 0);
    EXPECT_EQ(CallInt("is_quicksave_failsafe", {}), 2);
    EXPECT_EQ(ReadProgramRegInt("QuicksaveFailsafe", -1), 2);
    // Written past the built-ins. Both switches were already asked once above, so the new answers
    // show that they are read from the registry on each call.
    WriteProgramRegInt("FontBold", 1);
    WriteProgramRegInt("FontAnti", 0);
    EXPECT_EQ(CallInt("is_font_bold", {}), 1);
    EXPECT_EQ(CallInt("is_font_anti", {}), 0);

    // The effective words other layers read.
    w.voiceVolume = 0;
    w.talkMale = 1;
    EXPECT_EQ(GetEffectiveTalkMale(), 0) << "no voice volume, no voice";
    // talkFemale is still 1 from above; the voice volume of 0 alone silences both.
    EXPECT_EQ(GetEffectiveTalkFemale(), 0);
    w.voiceVolume = 10;
    EXPECT_EQ(GetEffectiveTalkMale(), 1);
    w.playMusic = 0;
    // The switch turns the effective volume to 0 and leaves the word alone, so the full volume is
    // back once playMusic is 1 again.
    EXPECT_EQ(GetEffectiveMusicVolume(), 0);
    w.playMusic = 1;
    EXPECT_EQ(GetEffectiveMusicVolume(), w.musicVolume);
    w.soundVolume = 0;
    w.playSound = 1;
    // Here the switch is on and the volume is 0: either one is enough to silence the sounds.
    EXPECT_EQ(GetEffectivePlaySound(), 0);
    EXPECT_EQ(IsMusicAllowed(), 1);
}

TEST_F(SettingAccessorsTest, VoiceSetupIndexIsClampedAndTheVoiceSwitchSilencesEveryone) {
    TSettingWords& w = GetSettingWords();
    // All levels get 1000, then the first gets 0 and the last 7. With the ends marked this way, an
    // index that was clamped can be told from one that was not: -4 must give 0, and 1000 must give
    // 7.
    for (int k = 0; k < kVoiceSetupCount; ++k) w.voiceSetupLvl[k] = 1000;
    w.voiceSetupLvl[0] = 0;
    w.voiceSetupLvl[29] = 7;
    w.talkFemale = 1;
    struct TCase {
        int32_t index;
        int32_t expected;
        const char* shows;
    };
    const TCase cases[] = {
        {0, 0, "character 0 is off"},
        {5, 1000, "on"},
        {29, 7, "the last"},
        {-4, 0, "below the range: the first"},
        {1000, 7, "above it: the last"},
    };
    for (const TCase& c : cases) EXPECT_EQ(CallInt("get_voice_setup", {Int(c.index)}), c.expected) << c.shows;
    w.talkFemale = 0;
    // The last character's own level is 7 and most others are 1000, yet with talkFemale at 0 each
    // answer is 0.
    for (int k = 0; k < kVoiceSetupCount; ++k) EXPECT_EQ(CallInt("get_voice_setup", {Int(k)}), 0) << k;
}

TEST_F(SettingAccessorsTest, VoiceNamesAndLabelsAreReplacedCutAndBounded) {
    std::vector<TArg> names;
    // 32 names for 30 places, so that the last two have nowhere to go.
    for (int k = 0; k < 32; ++k) names.push_back(Text("name" + std::to_string(k)));
    names[1] = Text(std::string(200, 'n'));
    // A double-byte character across byte 127 is left out whole.
    names[2] = Text(std::string(126, 'a') + Sj("あ"));
    // Entry 1 is cut from 200 to 127 bytes. Entry 2 would need 126 + 2 = 128 bytes, one too many,
    // and keeping 127 would leave half a character at the end, so it stops at 126.
    EXPECT_EQ(CallInt("voice_setup", names), 0);
    EXPECT_STREQ(GetVoiceSetupName(0), "name0");
    EXPECT_EQ(std::string(GetVoiceSetupName(1)), std::string(127, 'n'));
    EXPECT_EQ(std::string(GetVoiceSetupName(2)), std::string(126, 'a'));
    EXPECT_STREQ(GetVoiceSetupName(29), "name29");
    // Asking past the last place gives the empty text, so callers may go one too far without
    // reading a foreign name.
    EXPECT_STREQ(GetVoiceSetupName(30), "") << "beyond 30 names nothing is kept";
    // A second call clears the names it does not give.
    EXPECT_EQ(CallInt("voice_setup", {Text("only")}), 0);
    EXPECT_STREQ(GetVoiceSetupName(0), "only");
    EXPECT_STREQ(GetVoiceSetupName(1), "");

    std::vector<TArg> labels;
    // 16 labels for 15 places: index 14 is the last one kept.
    for (int k = 0; k < 16; ++k) labels.push_back(Text("label" + std::to_string(k)));
    EXPECT_EQ(CallInt("voice_text_setup", labels), 0);
    EXPECT_STREQ(GetVoiceSetupLabel(14), "label14");
    EXPECT_STREQ(GetVoiceSetupLabel(15), "");
    // A call without arguments clears every label, by the same rule as for names left out of a
    // later voice_setup call.
    EXPECT_EQ(CallInt("voice_text_setup", {}), 0);
    EXPECT_STREQ(GetVoiceSetupLabel(0), "");
}

TEST_F(SettingAccessorsTest, FontNameAndRegisteredFaces) {
    EXPECT_EQ(CallInt("set_font_name", {Text(Sj("ＭＳ 明朝")), Int(1)}), 0);
    EXPECT_EQ(CallText("get_font_name$", {}), Sj("ＭＳ 明朝"));
    // The second argument of set_font_name is kept beside the name and says whether the face is
    // wanted proportional.
    EXPECT_EQ(GetSelectedFontFace().proportional, 1);
    EXPECT_EQ(CallInt("set_font_name", {Text(std::string(40, 'f')), Int(0)}), 0);
    EXPECT_EQ(CallText("get_font_name$", {}), std::string(31, 'f')) << "a face holds 31 bytes";
    EXPECT_EQ(CallInt("set_font_always_listed", {Text("Always")}), 0);
    EXPECT_STREQ(GetAlwaysListedFontFace(), "Always");

    // 18 registrations for 16 places. The two too many still return 0, so a script gets no sign
    // that they were dropped; Face0 to Face15 remain.
    for (int k = 0; k < 18; ++k) EXPECT_EQ(CallInt("register_font_face", {Text("Face" + std::to_string(k))}), 0);
    EXPECT_EQ(GetRegisteredFontFaceCount(), 16);
    EXPECT_EQ(IsFontRegistered("Face15"), 1);
    EXPECT_EQ(IsFontRegistered("Face16"), 0) << "the 17th registration is ignored";
    EXPECT_EQ(IsFontRegistered("face15"), 0) << "the renderer compares exact bytes";
    EXPECT_TRUE(IsFontRegisteredNoCase("face15")) << "the font dialog ignores case";
}

// The renderer asks for a registered face at the state's own pitch: a face
// that is not installed falls back to the proportional Gothic only then.
TEST_F(SettingAccessorsTest, TheRendererAsksForRegisteredFacesAtTheirPitch) {
    const std::string user = MakeScratchFolder("setting-log");
    // Any log still open is closed before the folder changes, so that the lines of this test are
    // written to the new folder's debugout.log.
    CloseDebugLog();
    SetUserDataDir(user.c_str());
    TFontState state = MakeDefaultFontState();
    state.proportional = 1;
    std::snprintf(state.face, sizeof state.face, "%s", "LumetoNoSuchFaceA");
    CallInt("register_font_face", {Text("LumetoNoSuchFaceA")});
    // The state asks for a proportional face in both calls. The first face is registered, so its
    // fallback must be that of the variable pitch; the second is not, so it must get the fallback
    // of the default pitch.
    SelectTextFont(&state, 1);
    std::snprintf(state.face, sizeof state.face, "%s", "LumetoNoSuchFaceB");
    SelectTextFont(&state, 1);
    // Closed before reading, so that the lines are in the file.
    CloseDebugLog();
    const std::string log = ReadWholeFileText(user + "/debugout.log");
    SetUserDataDir("");
    std::filesystem::remove_all(user);
    // The expected family is asked from the platform for the active code page, so the test does
    // not tie itself to one font's name.
    EXPECT_NE(log.find(std::string("[LumetoNoSuchFaceA] not found; drawn with ") + platform::GetFallbackFamily(platform::GetActiveCodePage(), platform::kPitchVariable)),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(std::string("[LumetoNoSuchFaceB] not found; drawn with ") + platform::GetFallbackFamily(platform::GetActiveCodePage(), platform::kPitchDefault)),
              std::string::npos)
        << log;
}

// A volume set while music plays reaches its stream at once.
TEST_F(SettingAccessorsTest, VolumeSettersReachWhatPlays) {
    const std::string game = MakeScratchFolder("setting-game");
    // 2 x 22050 values make one second of stereo at 22050 Hz, all at the same level; only the
    // stream's volume matters here, not what is heard.
    std::vector<int16_t> samples(2 * 22050, 1000);
    ASSERT_TRUE(WriteWholeFile(game + "/bgm.wav", EncodePcmWav(samples, 2, 22050)));
    ASSERT_TRUE(WriteWholeFile(game + "/se.wav", EncodePcmWav(samples, 2, 22050)));
    SetDataDir(platform::DiskPathToEngine(game).c_str());
    platform::UseVirtualClock(true);
    // The output is chosen before the device is initialised, so the device opens on the headless
    // one.
    platform::SelectAudioOutput(&platform::kHeadlessAudioOutput);
    ASSERT_EQ(InitSoundDevice(), 0);
    StopAllStreams();
    TSettingWords& w = GetSettingWords();
    w.playMusic = w.playSound = 1;
    w.musicVolume = w.soundVolume = 1000;
    CallInt("music", {Text("bgm")});
    CallInt("sound", {Text("se")});
    // Looks the stream up again each time and gives -1 when it is gone, so a stream that has ended
    // shows as a wrong volume and is not read through a null pointer.
    const auto volumeOf = [](int32_t id) {
        const TSoundStream* stream = FindStream(id);
        return stream != nullptr ? stream->volume : -1;
    };
    // The ids are taken before the volumes change. Asking the same ids afterwards proves that the
    // running streams were adjusted and not replaced by new ones.
    const int32_t music = GetSoundSlot(kSlotMusic).streamId;
    const int32_t sound = GetSoundEffectSlot(0).streamId;
    ASSERT_NE(music, 0);
    ASSERT_NE(sound, 0);
    // Two different values, so that a setter reaching the wrong kind of stream is noticed: 400
    // must arrive at the music only and 150 at the effect only.
    CallInt("set_musicvolume", {Int(400)});
    CallInt("set_soundvolume", {Int(150)});
    EXPECT_EQ(volumeOf(music), 400);
    EXPECT_EQ(volumeOf(sound), 150);
    // Taken down in the reverse order: sounds and streams first, then the device, then the output
    // it used. The data folder is released before it is deleted.
    ResetSound();
    StopAllStreams();
    ReleaseSoundDevice();
    platform::SelectAudioOutput(nullptr);
    SetDataDir("");
    std::filesystem::remove_all(game);
}

}  // namespace
