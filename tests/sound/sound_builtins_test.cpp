// The music, voice and sound-effect built-ins over the stream engine: file
// resolution and missing files, volumes from the settings and factors, the
// status and wait built-ins, the voice rules, the reset, and the save
// block's capture and restart.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "sound/music_builtins.h"
#include "sound/saved_sound.h"
#include "sound/sound_effect_builtins.h"
#include "sound/sound_slots.h"
#include "sound/voice_builtins.h"
#include "sound_builtin_fixture.h"

namespace {

// The message window's v code as the window runs it: digit, then the name.
std::vector<std::string> RunCodes;
void RunVoiceCode(const char* code, int live) {
    RunCodes.emplace_back(code);
    if (code[0] == 'v' && code[1] != '\0') StartVoice(code + 2, code[1] - '0', live, 0, 0);
}

class SoundBuiltinTest : public SoundBuiltinFixture {
protected:
    void SetUp() override {
        BuiltinCallFixture::SetUp();
        RegisterMusicBuiltins();
        RegisterVoiceBuiltins();
        RegisterSoundEffectBuiltins();
        OpenSoundGame("sound-builtins");
        if (HasFatalFailure()) return;
        RunCodes.clear();
        SetMessageCodeRunner(RunVoiceCode);
        StartSound({"bgm", "bgm2", "se1", "se2", "v1", "v2"});
    }
    void TearDown() override {
        StopSound();
        SetMessageCodeRunner(nullptr);
        CloseSoundGame();
        BuiltinCallFixture::TearDown();
    }
    static int32_t SlotId(int slot) { return GetSoundSlot(slot).streamId; }
};

TEST_F(SoundBuiltinTest, NamesResolveToTheirBaseNameAsWavThenOgg) {
    ASSERT_TRUE(WriteWholeFile(game_ + "/only.ogg", "x"));
    ASSERT_TRUE(WriteWholeFile(game_ + "/both.ogg", "x"));
    WriteWav("both", 100);
    struct TCase {
        const char* name;
        const char* resolved;
    };
    const TCase cases[] = {
        {"bgm", "bgm.wav"},
        {"bgm.ogg", "bgm.wav"},  // the extension given does not count
        {"music\\bgm.mp3", "bgm.wav"},
        {"../../bgm", "bgm.wav"},  // a folder part is dropped, never followed
        {"only", "only.ogg"},
        {"both", "both.wav"},
        {"missing", ""},
        {"", ""},
    };
    for (const TCase& c : cases) {
        char out[kStreamNameSize];
        EXPECT_EQ(ResolveSoundFile(out, c.name), c.resolved[0] ? 1 : 0) << c.name;
        EXPECT_STREQ(out, c.resolved) << c.name;
        EXPECT_EQ(CallInt("sound_is_exist", {Text(c.name)}), c.resolved[0] ? 1 : 0) << c.name;
        EXPECT_EQ(CallInt("voice_is_exist", {Text(c.name)}), c.resolved[0] ? 1 : 0) << c.name;
    }
}

TEST_F(SoundBuiltinTest, MissingFilesAreReportedUnderTheBuiltInsNameAndStopNothingElse) {
    CallInt("music", {Text("bgm")});
    const int32_t music = SlotId(kSlotMusic);
    ASSERT_NE(music, 0);
    struct TCase {
        const char* builtin;
        std::vector<TArg> args;
        const char* text;
    };
    const TCase cases[] = {
        {"music", {Text("nope")}, "music : ファイル[nope]が存在しません"},
        {"music_with_loop_file", {Text("bgm"), Text("nope2")}, "music : ファイル[bgm]が存在しません"},
        {"music_replace", {Text("nope3")}, "music_replace : ファイル[nope3]が存在しません"},
        {"voice_raw", {Text("nope4")}, "voice : ファイル[nope4]が存在しません"},
        {"sound", {Text("nope5")}, "sound : ファイル[nope5]が存在しません"},
        {"sound3_with_loop_file", {Text("nope6"), Text("se1")}, "sound3 : ファイル[nope6]が存在しません"},
        {"sound4", {Text("nope7")}, "sound4 : ファイル[nope7]が存在しません"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(CallInt(c.builtin, c.args), 0) << c.builtin;
        EXPECT_EQ(BoxesContaining(c.text), 1) << c.text;
    }
    EXPECT_EQ(SlotId(kSlotMusic), music) << "the music goes on";
    EXPECT_EQ(GetStreamStatus(music), 1);
    EXPECT_EQ(SlotId(kSlotSound), 0);
    EXPECT_STREQ(GetSoundSlot(kSlotSound).file, "") << "a sound slot stays empty";
}

TEST_F(SoundBuiltinTest, MusicStartsOnceForThePairAndTakesItsFactorOnce) {
    CallInt("music", {Text("bgm")});
    const int32_t first = SlotId(kSlotMusic);
    ASSERT_NE(first, 0);
    EXPECT_STREQ(GetSoundSlot(kSlotMusic).file, "bgm.wav");
    EXPECT_EQ(GetSoundSlot(kSlotMusic).loopFlag, 1) << "music loops by default";
    TSoundRig::PlayFor(300);
    CallInt("music", {Text("bgm.ogg"), Int(0)});
    EXPECT_EQ(SlotId(kSlotMusic), first) << "the same pair is not restarted, whatever the loop flag";
    CallInt("music_stop", {});
    EXPECT_EQ(GetStreamStatus(first), 0);
    EXPECT_STREQ(GetSoundSlot(kSlotMusic).file, "");

    // music_vol with nothing playing: the next start only.
    CallInt("music_vol", {Int(500)});
    CallInt("music", {Text("bgm")});
    EXPECT_EQ(VolumeOf(SlotId(kSlotMusic)), 500);
    CallInt("music", {Text("bgm2")});
    EXPECT_EQ(VolumeOf(SlotId(kSlotMusic)), 1000);
    // Playing: the factor applies now, over MusicVolume (off while PlayMusic is off).
    GetSettingWords().musicVolume = 600;
    CallInt("music_vol", {Int(500)});
    EXPECT_EQ(VolumeOf(SlotId(kSlotMusic)), 300);
    GetSettingWords().playMusic = 0;
    CallInt("music_vol", {Int(1000)});
    EXPECT_EQ(VolumeOf(SlotId(kSlotMusic)), 0);
    // A factor far past 1000 never overflows the product.
    GetSettingWords().playMusic = 1;
    CallInt("music_vol", {Int(2000000000)});
    EXPECT_EQ(VolumeOf(SlotId(kSlotMusic)), 1000);
    CallInt("music_vol", {Int(-2000000000)});
    EXPECT_EQ(VolumeOf(SlotId(kSlotMusic)), 0);
}

TEST_F(SoundBuiltinTest, ScaleVolumeStaysWithinTheDevicesRange) {
    struct TCase {
        int32_t setting;
        int32_t factor;
        int32_t expected;
    };
    const TCase cases[] = {
        {1000, 1000, 1000},
        {650, 500, 325},
        {999, 3, 2},
        {1000, -5, 0},
        {1000, 3000000, 1000},
        {INT32_MAX, INT32_MAX, 1000},
        {INT32_MIN, INT32_MAX, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ScaleVolume(c.setting, c.factor), c.expected) << c.setting << " " << c.factor;
}

TEST_F(SoundBuiltinTest, SoundSlotsPlayAndReportTheirState) {
    struct TSlotNames {
        int slot;
        const char* play;
        const char* fade;
        const char* stat;
        const char* name;
        const char* isLoop;
        const char* stop;
        const char* pan;
    };
    const TSlotNames slots[] = {
        {0, "sound", "sound_fade", "sound_stat", "sound_get_fn$", "sound_is_loop", "sound_stop", "sound_pan"},
        {1, "sound2", "sound2_fade", "sound2_stat", "sound2_get_fn$", "sound2_is_loop", "sound2_stop",
         "sound2_pan"},
        {2, "sound3", "sound3_fade", "sound3_stat", "sound3_get_fn$", "sound3_is_loop", "sound3_stop",
         "sound3_pan"},
        {3, "sound4", "sound4_fade", "sound4_stat", "sound4_get_fn$", "sound4_is_loop", "sound4_stop",
         "sound4_pan"},
    };
    for (const TSlotNames& s : slots) {
        SCOPED_TRACE(s.play);
        CallInt(s.play, {Text("se1"), Int(1)});
        const int32_t id = GetSoundEffectSlot(s.slot).streamId;
        ASSERT_NE(id, 0);
        EXPECT_EQ(CallInt(s.stat, {}), 1);
        EXPECT_EQ(CallText(s.name, {}), "se1.wav");
        EXPECT_EQ(CallInt(s.isLoop, {}), 1);
        // A fade to 0 leaves the next start at the full factor.
        CallInt(s.fade, {Int(0), Int(1000)});
        CallInt(s.pan, {Int(-3000)});
        EXPECT_EQ(FindStream(id)->pan, -3000);
        CallInt(s.play, {Text("se2")});
        const int32_t next = GetSoundEffectSlot(s.slot).streamId;
        EXPECT_EQ(GetStreamStatus(id), 0) << "the slot's old stream stops";
        EXPECT_EQ(VolumeOf(next), 1000);
        EXPECT_EQ(FindStream(next)->pan, -3000) << "the pan set on the slot applies to its next start";
        EXPECT_EQ(CallInt(s.isLoop, {}), 0);
        // Once past its end, a sound that played once is gone.
        TSoundRig::PlayFor(1000);
        EXPECT_EQ(CallInt(s.stat, {}), 0);
        EXPECT_EQ(CallText(s.name, {}), "");
        CallInt(s.stop, {});
        EXPECT_EQ(CallInt(s.isLoop, {}), 0);
    }
    // Sound effects off: the slot keeps its names but nothing plays.
    GetSettingWords().playSound = 0;
    CallInt("sound", {Text("se1")});
    EXPECT_EQ(SlotId(kSlotSound), 0);
    EXPECT_STREQ(GetSoundSlot(kSlotSound).file, "se1.wav");
}

TEST_F(SoundBuiltinTest, VoiceRulesStartStopAndKeepTheVoice) {
    CallInt("voice_raw", {Text("v1")});
    const int32_t first = SlotId(kSlotVoice);
    ASSERT_NE(first, 0);
    EXPECT_EQ(CallInt("voice_stat", {}), 1);
    EXPECT_EQ(CallText("voice_get_fn$", {}), "v1");
    // "##nw##" keeps the voice that plays, through either built-in.
    CallInt("voice_raw", {Text("##NW##")});
    EXPECT_EQ(SlotId(kSlotVoice), first);
    CallInt("voice", {Text("##nw##")});
    EXPECT_EQ(SlotId(kSlotVoice), first);
    EXPECT_EQ(GetStreamStatus(first), 1);
    // voice runs its name as the window's v code, with the digit as loop flag.
    CallInt("voice", {Text("v2"), Int(1)});
    ASSERT_EQ(RunCodes.size(), 2u);
    EXPECT_EQ(RunCodes[1], "v1v2");
    EXPECT_EQ(GetStreamStatus(first), 0);
    const int32_t second = SlotId(kSlotVoice);
    EXPECT_NE(second, 0);
    EXPECT_EQ(CallText("voice_get_fn$", {}), "v2");
    // A pending pan goes to the next voice only.
    CallInt("voice_stop", {});
    CallInt("voice_pan", {Int(2500)});
    CallInt("voice_raw", {Text("v1")});
    EXPECT_EQ(FindStream(SlotId(kSlotVoice))->pan, 2500);
    CallInt("voice_raw", {Text("v1")});
    EXPECT_EQ(FindStream(SlotId(kSlotVoice))->pan, 0);
    // voice_vol with no voice: the next start at that factor, once.
    CallInt("voice_stop", {});
    CallInt("voice_vol", {Int(250)});
    CallInt("voice_raw", {Text("v1")});
    EXPECT_EQ(VolumeOf(SlotId(kSlotVoice)), 250);
    // While skipping a voice that plays once does not start.
    SetSkipMode(kSkipModeForce);
    CallInt("voice_raw", {Text("v2")});
    EXPECT_EQ(SlotId(kSlotVoice), 0);
    SetSkipMode(kSkipModeOff);
}

TEST_F(SoundBuiltinTest, WaitsYieldWhileTheStatusIsOneAndEndAtMinusOne) {
    TScriptObject* o = Load("w", std::string(R"(
.func main
    PushIntConst 1
    PushStringConst "bgm"
    CallBuiltinDrop music 2
    CallBuiltinDrop music_wait 0
    CallBuiltin music_stat 0
    AssignIntPop global int @after@GLOBAL
    PushIntConst 0x40000001
    PushStringConst "se1"
    CallBuiltinDrop sound2 2
    CallBuiltinDrop sound2_wait 0
    CallBuiltin sound2_stat 0
    AssignIntPop global int @sound@GLOBAL
    PushIntConst 200
    CallBuiltinDrop music_fadeout_wait 1
    CallBuiltin music_stat 0
    AssignIntPop global int @faded@GLOBAL
    ReturnFromFunction
)"));
    main_thread->frames[0].code = Function(o, "main");
    uint32_t musicStarted = 0;
    uint32_t musicWaitEnded = 0;
    uint32_t soundWaitEnded = 0;
    for (int k = 0; k < 400 && !Global("@faded@GLOBAL"); ++k) {
        RunPasses(1);
        if (!musicStarted && SlotId(kSlotMusic) != 0) musicStarted = platform::GetTickMs();
        if (!musicWaitEnded && Global("@after@GLOBAL")) musicWaitEnded = platform::GetTickMs();
        if (!soundWaitEnded && Global("@sound@GLOBAL")) soundWaitEnded = platform::GetTickMs();
        TSoundRig::PlayFor(10);
    }
    // bgm is 0.5 s, endless: its wait ends at -1 once the first pass played.
    EXPECT_EQ(GlobalInt("@after@GLOBAL"), -1);
    EXPECT_GE(musicWaitEnded - musicStarted, 500u);
    EXPECT_LE(musicWaitEnded - musicStarted, 800u);
    // The once-only sound: its wait ends when the stream is gone.
    EXPECT_EQ(GlobalInt("@sound@GLOBAL"), 0);
    EXPECT_GE(soundWaitEnded - musicWaitEnded, 500u);
    // The fade-out wait stops the music and clears the slot.
    EXPECT_EQ(GlobalInt("@faded@GLOBAL"), 0);
    EXPECT_STREQ(GetSoundSlot(kSlotMusic).file, "");
}

TEST_F(SoundBuiltinTest, MusicReplaceAndPushPopFollowTheSlot) {
    WriteWav("intro", 4410);
    CallInt("music", {Text("intro")});
    const int32_t id = SlotId(kSlotMusic);
    TSoundRig::PlayFor(400);
    EXPECT_EQ(CallInt("music_stat", {}), -1);
    CallInt("music_push", {});
    CallInt("music_replace", {Text("bgm"), Int(0x40000001)});
    EXPECT_STREQ(GetSoundSlot(kSlotMusic).file, "bgm.wav");
    EXPECT_EQ(SlotId(kSlotMusic), id) << "the same stream goes on with the new file queued";
    EXPECT_EQ(CallInt("music_stat", {}), 1);
    EXPECT_STREQ(FindStream(id)->queuedFile, "bgm.wav");
    // The remembered music differs from the slot's: pop starts it again.
    CallInt("music_pop", {});
    EXPECT_NE(SlotId(kSlotMusic), id);
    EXPECT_STREQ(GetSoundSlot(kSlotMusic).file, "intro.wav");
    const int32_t popped = SlotId(kSlotMusic);
    CallInt("music_pop", {});
    EXPECT_EQ(SlotId(kSlotMusic), popped) << "equal to the memory: nothing happens";
    CallInt("music_pause", {});
    TSoundRig::PlayFor(150);
    EXPECT_EQ(FindStream(popped)->pauseState, -1);
    CallInt("music_resume", {});
    TSoundRig::PlayFor(150);
    EXPECT_EQ(FindStream(popped)->pauseState, 0);
}

TEST_F(SoundBuiltinTest, ResetStopsEverythingUnlessKeptOnce) {
    CallInt("music", {Text("bgm")});
    CallInt("sound2", {Text("se1"), Int(1)});
    CallInt("voice_raw", {Text("v1")});
    CallInt("music_push", {});
    CallInt("sound_vol", {Int(300)});
    const int32_t music = SlotId(kSlotMusic);
    KeepSoundOnce();
    ResetSound();
    EXPECT_EQ(GetStreamStatus(music), 1) << "kept once";
    ResetSound();
    EXPECT_EQ(CountStreams(), 0);
    for (int slot = 0; slot < kSoundSlotCount; ++slot) {
        EXPECT_EQ(SlotId(slot), 0);
        EXPECT_STREQ(GetSoundSlot(slot).file, "");
        EXPECT_EQ(GetSoundSlot(slot).nextFactor, 1000);
    }
    EXPECT_STREQ(GetVoiceName(), "");
    EXPECT_EQ(GetSoundEffectSlot(1).loopFlag, 1) << "loop flags are kept";
    // The memory of music_push is gone: pop now stops the music.
    CallInt("music", {Text("bgm")});
    CallInt("music_pop", {});
    EXPECT_EQ(SlotId(kSlotMusic), 0);
}

TEST_F(SoundBuiltinTest, ASaveKeepsTheMusicAndEndlessSoundsAndALoadStartsThemAgain) {
    WriteWav("intro", 4410);
    CallInt("music_vol", {Int(700)});
    CallInt("music_with_loop_file", {Text("intro"), Text("bgm")});
    CallInt("sound_vol", {Int(400)});
    CallInt("sound2", {Text("se1"), Int(1)});           // endless: saved
    CallInt("sound3", {Text("se2"), Int(0)});           // once: not saved
    CallInt("sound4", {Text("se1"), Int(0x40000005)});  // finite: not saved
    TSavedSound block;
    std::memset(&block, 0x5A, sizeof block);
    SaveSoundState(&block);
    EXPECT_STREQ(block.musicFile, "intro.wav");
    EXPECT_STREQ(block.musicLoopFile, "bgm.wav");
    EXPECT_EQ(block.musicFactor, 700);
    EXPECT_EQ(block.musicLoopFlag, 1);
    EXPECT_STREQ(block.effects[1].file, "se1.wav");
    EXPECT_STREQ(block.effects[2].file, "");
    EXPECT_STREQ(block.effects[3].file, "");
    EXPECT_EQ(block.effectFactors[1], 1000);
    EXPECT_EQ(block.reserved4[0], 0) << "reserved bytes are written as zero";

    ResetSound();
    RestoreSoundState(block);
    EXPECT_NE(SlotId(kSlotMusic), 0);
    EXPECT_STREQ(GetSoundSlot(kSlotMusic).loopFile, "bgm.wav");
    EXPECT_EQ(VolumeOf(SlotId(kSlotMusic)), 700);
    EXPECT_NE(GetSoundEffectSlot(1).streamId, 0);
    EXPECT_EQ(GetSoundEffectSlot(1).loopFlag, 1);
    EXPECT_EQ(GetSoundEffectSlot(2).streamId, 0);
    EXPECT_EQ(GetSoundEffectSlot(3).streamId, 0);
}

TEST_F(SoundBuiltinTest, NamesFromASaveAreBoundedAndLookedUpOnlyAsBaseNamesOfTheGame) {
    // A file beside the game folder that a path could reach.
    ASSERT_TRUE(WriteWholeFile(root_ + "/outside.wav", StereoWav(Signal(4410, 3))));
    TSavedSound block{};
    std::strcpy(block.musicFile, "../outside.wav");
    // A field with no terminator: only its own bytes are read.
    std::memset(block.effects[0].file, 'a', kSavedSoundNameSize);
    std::memset(block.effects[0].loopFile, 'b', kSavedSoundNameSize);
    std::strcpy(block.effects[1].file, "../../game/se1.wav");
    RestoreSoundState(block);
    EXPECT_EQ(SlotId(kSlotMusic), 0) << "outside.wav is not in the game";
    EXPECT_EQ(BoxesContaining("music : ファイル[../outside.wav]が存在しません"), 1);
    EXPECT_EQ(GetSoundEffectSlot(0).streamId, 0);
    EXPECT_EQ(BoxesContaining("sound : ファイル[" + std::string(kSavedSoundNameSize - 1, 'a') + "]"), 1);
    // A folder part is dropped: the game's own se1.wav plays.
    EXPECT_NE(GetSoundEffectSlot(1).streamId, 0);
    EXPECT_STREQ(GetSoundEffectSlot(1).file, "se1.wav");

    // A block without a single terminator, alone on the heap: no name is
    // read past its field, and the huge factors scale into range.
    ResetSound();
    auto* damaged = new TSavedSound;
    std::memset(damaged, 'a', sizeof *damaged);
    RestoreSoundState(*damaged);
    delete damaged;
    EXPECT_EQ(SlotId(kSlotMusic), 0);
    EXPECT_EQ(BoxesContaining("music : ファイル[" + std::string(kSavedMusicNameSize - 1, 'a') + "]"), 1);
}

TEST_F(SoundBuiltinTest, ChangedSettingsApplyToWhatPlays) {
    CallInt("music_vol", {Int(500)});
    CallInt("music", {Text("bgm")});
    CallInt("sound_vol", {Int(200)});
    CallInt("sound", {Text("se1"), Int(1)});
    ApplyMusicVolume(800);
    EXPECT_EQ(VolumeOf(SlotId(kSlotMusic)), 400);
    ApplySoundVolume(500);
    EXPECT_EQ(VolumeOf(SlotId(kSlotSound)), 100);
    GetSettingWords().playSound = 0;
    ApplySoundEnable();
    EXPECT_EQ(SlotId(kSlotSound), 0);
    EXPECT_NE(SlotId(kSlotMusic), 0);
    // Stored music with no stream starts again.
    StopStream(SlotId(kSlotMusic));
    GetSoundSlot(kSlotMusic).streamId = 0;
    ApplySoundEnable();
    EXPECT_NE(SlotId(kSlotMusic), 0);
}

}  // namespace
