// The voice and sound channel banks over the stream engine: channel numbers
// out of range, a channel reused, names kept past the stream, the pending
// pans and shared factors, the skip and setting rules, the status and wait
// built-ins, and the reset.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/skip_modes.h"
#include "sound/channel_builtins.h"
#include "sound/sound_channels.h"
#include "sound/sound_slots.h"
#include "sound_builtin_fixture.h"

namespace {

class ChannelBuiltinTest : public SoundBuiltinFixture {
protected:
    // OpenSoundGame can fail inside its own body, which does not leave this function; the
    // HasFatalFailure check keeps StartSound from running without a game folder.
    void SetUp() override {
        BuiltinCallFixture::SetUp();
        RegisterChannelBuiltins();
        OpenSoundGame("sound-channels");
        if (HasFatalFailure()) return;
        StartSound({"v1", "v2", "se1", "se2"});
    }
    // Skipping is switched off first, as a test may end with it on, and then the set-up is undone
    // in reverse order.
    void TearDown() override {
        SetSkipMode(kSkipModeOff);
        StopSound();
        CloseSoundGame();
        BuiltinCallFixture::TearDown();
    }
    // Reads the bank directly. An id of 0 means that the channel holds no stream, which the tests
    // use to tell whether a start took place.
    static int32_t VoiceId(int channel) { return GetChannelBank(kVoiceBank).streamIds[channel]; }
    static int32_t SoundId(int channel) { return GetChannelBank(kSoundBank).streamIds[channel]; }
    // A stream that is gone yields -99999, a value no test expects, so it cannot be mistaken for a
    // stream with pan 0.
    static int32_t PanOf(int32_t id) {
        const TSoundStream* stream = FindStream(id);
        return stream ? stream->pan : -99999;
    }
};

TEST_F(ChannelBuiltinTest, ChannelsOutsideTheBankAreReportedUnderEachNameAndDoNothing) {
    // One stream plays in each bank during the bad calls, so that a call reaching a wrong channel,
    // or the whole bank, would show.
    CallInt("voice_ch", {Int(4), Text("v1")});
    CallInt("sound_ch", {Int(4), Text("se1")});
    const int32_t voice = VoiceId(4);
    const int32_t sound = SoundId(4);
    ASSERT_NE(voice, 0);
    ASSERT_NE(sound, 0);
    struct TCase {
        const char* builtin;
        std::vector<TArg> rest;  // the arguments behind the channel
        const char* text;        // the report's name part
        bool textResult;
    };
    // Apart from the channel, the arguments are ones that would have a visible effect, such as a
    // volume of 300 or a pan of 2000; the checks after the loop show that none of them was
    // applied.
    const TCase cases[] = {
        {"voice_ch", {Text("v2")}, "voice_ch", false},
        {"voice_ch_stop", {}, "voice_ch_stop", false},
        {"voice_ch_vol", {Int(300)}, "voice_ch_vol", false},
        {"voice_ch_fade", {Int(0), Int(100)}, "voice_ch_fade", false},
        {"voice_ch_fadeout", {Int(0)}, "voice_ch_fadeout", false},
        {"voice_ch_stat", {}, "voice_ch_stat", false},
        {"voice_ch_wait", {}, "voice_ch_wait", false},
        {"voice_ch_get_fn$", {}, "voice_ch_get_fn", true},  // the "$" left out
        {"voice_ch_pan", {Int(2000)}, "voice_ch_pan", false},
        {"sound_ch", {Text("se2")}, "sound_ch", false},
        {"sound_ch_stop", {}, "sound_ch_stop", false},
        {"sound_ch_vol", {Int(300)}, "sound_ch_vol", false},
        {"sound_ch_pan", {Int(2000)}, "sound_ch_pan", false},
        {"sound_ch_fade", {Int(0), Int(100)}, "sound_ch_fade", false},
        {"sound_ch_fadeout", {Int(0)}, "sound_ch_fadeout", false},
        {"sound_ch_stat", {}, "sound_ch_stat", false},
        {"sound_ch_wait", {}, "sound_ch_wait", false},
        {"sound_ch_get_fn$", {}, "sound_ch_get_fn", true},
    };
    // 20 is the first number past the end, as channel 19 still plays below; -1 is the first below
    // the start, and INT32_MIN guards against arithmetic on the number before it is checked.
    for (const int32_t channel : {20, -1, INT32_MIN}) {
        // Cleared once per channel number, so that the counts below cover a single pass over the
        // table.
        platform::HeadlessClearShownBoxes();
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.builtin) + " " + std::to_string(channel));
            std::vector<TArg> args{Int(channel)};
            args.insert(args.end(), c.rest.begin(), c.rest.end());
            if (c.textResult) {
                EXPECT_EQ(CallText(c.builtin, args), "");
            } else {
                EXPECT_EQ(CallInt(c.builtin, args), 0);
            }
            // The " : " behind the name matters: without it a search for "voice_ch" would also
            // count the boxes of "voice_ch_stop" and the others that begin the same way.
            EXPECT_EQ(BoxesContaining(std::string(c.text) + " : chは0～20です"), 1);
        }
        // One box for each of the 18 rows, so no call reported twice or added a box of another
        // kind.
        EXPECT_EQ(BoxCount(), 18);
    }
    // Nothing reached a channel: the two streams play on as they were.
    EXPECT_EQ(CountStreams(), 2);
    EXPECT_EQ(GetStreamStatus(voice), 1);
    EXPECT_EQ(GetStreamStatus(sound), 1);
    EXPECT_EQ(VolumeOf(voice), 1000);
    EXPECT_EQ(PanOf(sound), 0);
    // The factor and the sound pan are shared by a bank and wait for its next start, so a rejected
    // call could still leak into a later sound; both must be at their defaults.
    EXPECT_EQ(GetChannelBank(kVoiceBank).nextFactor, 1000);
    EXPECT_EQ(GetChannelBank(kSoundBank).bankPan, 0);
    // The last channel of each bank plays.
    platform::HeadlessClearShownBoxes();
    CallInt("voice_ch", {Int(19), Text("v1")});
    CallInt("sound_ch", {Int(19), Text("se1")});
    EXPECT_EQ(CallInt("voice_ch_stat", {Int(19)}), 1);
    EXPECT_EQ(CallInt("sound_ch_stat", {Int(19)}), 1);
    EXPECT_EQ(BoxCount(), 0);
}

TEST_F(ChannelBuiltinTest, AReusedChannelStopsItsOldStreamAndLeavesTheOthers) {
    for (const TChannelBankKind kind : {kVoiceBank, kSoundBank}) {
        const char* play = kind == kVoiceBank ? "voice_ch" : "sound_ch";
        SCOPED_TRACE(play);
        // A reference, so each later read of the ids and names shows the bank as the last call
        // left it.
        TSoundChannelBank& bank = GetChannelBank(kind);
        CallInt(play, {Int(1), Text("v1")});
        CallInt(play, {Int(2), Text("v1")});
        const int32_t first = bank.streamIds[1];
        const int32_t neighbour = bank.streamIds[2];
        ASSERT_NE(first, 0);
        // The same file on two channels gives two separate streams, which is why stopping one can
        // leave the other playing.
        ASSERT_NE(first, neighbour);
        // v1 lasts 0.5 s, so after 200 ms the first stream is still running and it is the new
        // start that ends it.
        TSoundRig::PlayFor(200);
        CallInt(play, {Int(1), Text("v2")});
        EXPECT_EQ(GetStreamStatus(first), 0) << "the channel's old stream stopped";
        EXPECT_NE(bank.streamIds[1], first);
        EXPECT_EQ(GetStreamStatus(bank.streamIds[1]), 1);
        EXPECT_EQ(GetStreamStatus(neighbour), 1) << "another channel plays on";
        // A missing file still stops the channel, and keeps the name given.
        CallInt(play, {Int(2), Text("nope")});
        EXPECT_EQ(GetStreamStatus(neighbour), 0);
        EXPECT_EQ(bank.streamIds[2], 0);
        EXPECT_STREQ(bank.names[2], "nope");
        EXPECT_EQ(BoxesContaining(std::string(play) + " : ファイル[nope]が存在しません"), 1);
        // A stopped stream is still counted until the engine has worked through it, hence the play
        // time before the count. The one left is v2 on channel 1.
        TSoundRig::PlayFor(300);  // a whole pass frees what stopped
        EXPECT_EQ(CountStreams(), 1);
        // Stops the remaining stream, so that the second bank's count of one includes nothing from
        // the first.
        CallInt(kind == kVoiceBank ? "voice_ch_stop" : "sound_ch_stop", {Int(1)});
    }
}

TEST_F(ChannelBuiltinTest, NamesAreKeptAsGivenPastTheStreamUntilAReset) {
    CallInt("voice_ch", {Int(6), Text("voice\\V1.ogg")});
    CallInt("sound_ch", {Int(0), Text("SE1")});
    // Longer than a name slot. The bank keeps the first kStreamNameSize - 1 characters, which
    // leaves room for the terminator.
    const std::string longName(400, 'n');
    CallInt("sound_ch", {Int(9), Text(longName)});
    EXPECT_EQ(CallText("voice_ch_get_fn$", {Int(6)}), "voice\\V1.ogg");
    EXPECT_EQ(CallText("sound_ch_get_fn$", {Int(0)}), "SE1");
    EXPECT_EQ(CallText("sound_ch_get_fn$", {Int(9)}), longName.substr(0, kStreamNameSize - 1));
    EXPECT_EQ(CallText("voice_ch_get_fn$", {Int(0)}), "") << "banks keep their names apart";
    // The stream carries the resolved file, without folder and in lower case with its real
    // extension, while the bank returns the script's own spelling "voice\\V1.ogg".
    EXPECT_EQ(FindStream(VoiceId(6))->file, std::string("v1.wav"));
    TSoundRig::PlayFor(1500);
    EXPECT_EQ(CallInt("voice_ch_stat", {Int(6)}), 0);
    EXPECT_EQ(CallInt("sound_ch_stat", {Int(0)}), 0);
    EXPECT_EQ(CallText("voice_ch_get_fn$", {Int(6)}), "voice\\V1.ogg") << "kept after the voice ended";
    EXPECT_EQ(CallText("sound_ch_get_fn$", {Int(0)}), "SE1");
    // A stop keeps the name too; a reset empties every channel.
    CallInt("voice_ch", {Int(7), Text("v2"), Int(1)});
    // Channel 7 was started looping, so it is this stop and not the end of the file that empties
    // it.
    CallInt("voice_ch_stop", {Int(7)});
    EXPECT_EQ(CallText("voice_ch_get_fn$", {Int(7)}), "v2");
    // Gives the reset something to clear of each kind: a looping stream, pans and factors waiting
    // for idle channel 5, and the names stored above.
    CallInt("voice_ch", {Int(8), Text("v2"), Int(1)});
    CallInt("voice_ch_pan", {Int(5), Int(700)});
    CallInt("sound_ch_pan", {Int(5), Int(700)});
    CallInt("voice_ch_vol", {Int(5), Int(100)});
    CallInt("sound_ch_vol", {Int(5), Int(100)});
    ResetSound();
    // Counted straight after ResetSound with no play time in between: the reset removes the
    // streams at once, unlike a stop.
    EXPECT_EQ(CountStreams(), 0);
    for (const TChannelBankKind kind : {kVoiceBank, kSoundBank}) {
        const TSoundChannelBank& bank = GetChannelBank(kind);
        for (int ch = 0; ch < kChannelCount; ++ch) {
            EXPECT_EQ(bank.streamIds[ch], 0);
            EXPECT_STREQ(bank.names[ch], "");
            EXPECT_EQ(bank.channelPans[ch], 0);
        }
        EXPECT_EQ(bank.bankPan, 0);
        EXPECT_EQ(bank.nextFactor, 1000);
    }
}

TEST_F(ChannelBuiltinTest, AVoicePanWaitsForItsChannelAndASoundPanForTheBanksNextStart) {
    // Voices: a pan on idle channel 3 is for channel 3's next voice only.
    CallInt("voice_ch_pan", {Int(3), Int(2000)});
    // Channel 5 starts before channel 3 to show that the waiting pan is not taken by whichever
    // voice starts first.
    CallInt("voice_ch", {Int(5), Text("v1")});
    EXPECT_EQ(PanOf(VoiceId(5)), 0);
    CallInt("voice_ch", {Int(3), Text("v1")});
    EXPECT_EQ(PanOf(VoiceId(3)), 2000);
    EXPECT_EQ(GetChannelBank(kVoiceBank).channelPans[3], 0) << "used up";
    CallInt("voice_ch", {Int(3), Text("v2")});
    EXPECT_EQ(PanOf(VoiceId(3)), 0);
    // On a playing voice the pan is set now and nothing waits.
    CallInt("voice_ch_pan", {Int(3), Int(-4000)});
    EXPECT_EQ(PanOf(VoiceId(3)), -4000);
    EXPECT_EQ(GetChannelBank(kVoiceBank).channelPans[3], 0);
    // A voice that played out takes no pan: it waits for the next one.
    TSoundRig::PlayFor(1500);
    // Confirms that the voice is over; on a playing voice the next pan would be applied at once
    // instead of being stored.
    ASSERT_EQ(CallInt("voice_ch_stat", {Int(3)}), 0);
    CallInt("voice_ch_pan", {Int(3), Int(1500)});
    CallInt("voice_ch", {Int(3), Text("v1")});
    EXPECT_EQ(PanOf(VoiceId(3)), 1500);
    TSoundRig::PlayFor(100);
    EXPECT_EQ(FindStream(VoiceId(3))->pan, 1500) << "the stream opened with it";

    // Sounds: a pan while channel 5 is idle goes to the next start anywhere.
    CallInt("sound_ch_pan", {Int(5), Int(-3000)});
    // Channel 7 takes the pan that was set through channel 5, because sounds have one pending pan
    // per bank and not one per channel.
    CallInt("sound_ch", {Int(7), Text("se1")});
    EXPECT_EQ(PanOf(SoundId(7)), -3000);
    CallInt("sound_ch", {Int(8), Text("se1")});
    EXPECT_EQ(PanOf(SoundId(8)), 0) << "once";
    // On a playing channel: that stream now, and the next start too.
    CallInt("sound_ch_pan", {Int(8), Int(2500)});
    EXPECT_EQ(PanOf(SoundId(8)), 2500);
    CallInt("sound_ch", {Int(1), Text("se2")});
    EXPECT_EQ(PanOf(SoundId(1)), 2500);
    // A sound that is already playing keeps its pan when a later call changes another channel and
    // the pending value.
    EXPECT_EQ(PanOf(SoundId(7)), -3000);
}

TEST_F(ChannelBuiltinTest, TheBankFactorIsSharedAndUsedOnce) {
    // The built-in names of one bank, so that both banks go through the same steps and must behave
    // alike.
    struct TBankNames {
        TChannelBankKind kind;
        const char* play;
        const char* vol;
        const char* fade;
        const char* fadeout;
        const char* stop;
    };
    const TBankNames banks[] = {
        {kVoiceBank, "voice_ch", "voice_ch_vol", "voice_ch_fade", "voice_ch_fadeout", "voice_ch_stop"},
        {kSoundBank, "sound_ch", "sound_ch_vol", "sound_ch_fade", "sound_ch_fadeout", "sound_ch_stop"},
    };
    // Three seconds, long enough to be still playing after the 400 ms fade, so that its status
    // shows the fade alone did not stop it.
    WriteWav("long", 44100 * 3);
    for (const TBankNames& b : banks) {
        SCOPED_TRACE(b.play);
        TSoundChannelBank& bank = GetChannelBank(b.kind);
        // vol on idle channel 2: the next start on any channel, once.
        CallInt(b.vol, {Int(2), Int(500)});
        CallInt(b.play, {Int(6), Text("v1")});
        EXPECT_EQ(VolumeOf(bank.streamIds[6]), 500);
        CallInt(b.play, {Int(7), Text("v1")});
        EXPECT_EQ(VolumeOf(bank.streamIds[7]), 1000);
        // On a playing channel, over the bank's setting; the next start too.
        GetSettingWords().voiceVolume = GetSettingWords().soundVolume = 600;
        CallInt(b.vol, {Int(7), Int(500)});
        // Setting and factor are multiplied on a scale of 1000: 600 * 500 / 1000 = 300. Channel 6
        // started while the setting was 1000 and stays at 500.
        EXPECT_EQ(VolumeOf(bank.streamIds[7]), 300);
        EXPECT_EQ(VolumeOf(bank.streamIds[6]), 500) << "other channels keep theirs";
        CallInt(b.play, {Int(8), Text("long")});
        EXPECT_EQ(VolumeOf(bank.streamIds[8]), 300);
        // Stop and fade-out put the factor back to 1000.
        for (const char* reset : {b.stop, b.fadeout}) {
            // If the factor of 100 survived the stop or fade-out, the next start would come out at
            // 60; 600 shows that the factor is 1000 again.
            CallInt(b.vol, {Int(9), Int(100)});
            CallInt(reset, {Int(9), Int(0)});
            CallInt(b.play, {Int(9), Text("v1")});
            EXPECT_EQ(VolumeOf(bank.streamIds[9]), 600) << reset;
        }
        // A fade moves the stream only; the factor stays.
        const int32_t faded = bank.streamIds[8];
        CallInt(b.fade, {Int(8), Int(0), Int(400)});
        // The fade is stored as a start value and a change, so their sum is the target volume, 0
        // here, and can be checked before any time passes.
        EXPECT_EQ(FindStream(faded)->fadeBase + FindStream(faded)->fadeDelta, 0);
        TSoundRig::PlayFor(500);
        EXPECT_EQ(VolumeOf(faded), 0);
        EXPECT_EQ(GetStreamStatus(faded), 1) << "a fade does not stop";
        // A new start at 600 shows that the fade to 0 did not touch the bank's factor.
        CallInt(b.play, {Int(10), Text("v1")});
        EXPECT_EQ(VolumeOf(bank.streamIds[10]), 600);
        // A fade-out ends the stream and frees the channel.
        const int32_t fadingOut = bank.streamIds[10];
        TSoundRig::PlayFor(150);  // opened: a stream with no buffer yet would stop at once
        CallInt(b.fadeout, {Int(10), Int(300)});
        // The channel is free as soon as the fade-out begins, while the stream itself goes on
        // fading; the test therefore had to save the id beforehand.
        EXPECT_EQ(bank.streamIds[10], 0);
        TSoundRig::PlayFor(100);
        EXPECT_EQ(GetStreamStatus(fadingOut), 1) << "still fading";
        // 100 + 400 ms of play is past the 300 ms fade, so the stream must have ended by itself.
        TSoundRig::PlayFor(400);
        EXPECT_EQ(GetStreamStatus(fadingOut), 0);
        ResetSound();
        // Puts the volumes back to full, because the next bank's first checks expect 500 and 1000
        // without a setting in between.
        GetSettingWords().voiceVolume = GetSettingWords().soundVolume = 1000;
    }
}

TEST_F(ChannelBuiltinTest, SettingsAndSkippingDecideWhatStarts) {
    struct TCase {
        const char* what;
        int skipMode;
        int talkFemale;
        int voiceVolume;
        int playSound;
        int32_t loop;
        bool voiceStarts;
        bool soundStarts;
    };
    // A row sets the skip mode, three settings and the loop flag, then says whether each bank
    // starts. The two banks differ on purpose: looping gets a voice past skipping, while the
    // fast-forward row holds back a sound even though it loops.
    const TCase cases[] = {
        {"nothing in the way", kSkipModeOff, 1, 1000, 1, 0, true, true},
        {"skipping stops a voice played once, not a sound", kSkipModeForce, 1, 1000, 1, 0, false, true},
        {"skipping lets a looping voice start", kSkipModeForce, 1, 1000, 1, 1, true, true},
        {"fast-forward stops a sound", kSkipModeNextChoice, 1, 1000, 1, 1, true, false},
        {"female voices off", kSkipModeOff, 0, 1000, 1, 0, false, true},
        {"voice volume 0 turns voices off", kSkipModeOff, 1, 0, 1, 0, false, true},
        {"sound effects off", kSkipModeOff, 1, 1000, 0, 0, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TSettingWords& w = GetSettingWords();
        w.talkFemale = c.talkFemale;
        w.voiceVolume = c.voiceVolume;
        w.playSound = c.playSound;
        SetSkipMode(c.skipMode);
        // Channel 0 is idle here, as the reset at the end of a round clears it, so factor and pans
        // are left waiting for the starts below.
        CallInt("voice_ch_vol", {Int(0), Int(400)});
        CallInt("voice_ch_pan", {Int(0), Int(900)});
        CallInt("sound_ch_pan", {Int(0), Int(900)});
        CallInt("voice_ch", {Int(0), Text("v1"), Int(c.loop)});
        CallInt("sound_ch", {Int(0), Text("se1"), Int(c.loop)});
        EXPECT_EQ(VoiceId(0) != 0, c.voiceStarts);
        EXPECT_EQ(SoundId(0) != 0, c.soundStarts);
        // Whether or not it started: the name is stored, factor and pans used up.
        EXPECT_STREQ(GetChannelBank(kVoiceBank).names[0], "v1");
        EXPECT_STREQ(GetChannelBank(kSoundBank).names[0], "se1");
        EXPECT_EQ(GetChannelBank(kVoiceBank).nextFactor, 1000);
        EXPECT_EQ(GetChannelBank(kVoiceBank).channelPans[0], 0);
        EXPECT_EQ(GetChannelBank(kSoundBank).bankPan, 0);
        // Skipping is switched off before the next round. The settings need no such step, because
        // a row writes all three it uses.
        SetSkipMode(kSkipModeOff);
        ResetSound();
    }
}

// The script plays and waits three times and stores a global after each wait; the loop below notes
// when each global appears and so measures how long the waits lasted.
TEST_F(ChannelBuiltinTest, WaitsLastWhileTheChannelPlays) {
    WriteWav("long", 44100 * 3);
    // Arguments are pushed last to first: 1, "se1", 15 becomes sound_ch with channel 15, file
    // "se1" and loop 1. Keep this order when adding calls.
    TScriptObject* o = Load("w", std::string(R"(
.func main
    PushStringConst "v1"
    PushIntConst 12
    CallBuiltinDrop voice_ch 2
    PushIntConst 12
    CallBuiltinDrop voice_ch_wait 1
    PushIntConst 12
    CallBuiltin voice_ch_stat 1
    AssignIntPop global int @voice@GLOBAL
    PushIntConst 1
    PushStringConst "se1"
    PushIntConst 15
    CallBuiltinDrop sound_ch 3
    PushIntConst 15
    CallBuiltinDrop sound_ch_wait 1
    PushIntConst 15
    CallBuiltin sound_ch_stat 1
    AssignIntPop global int @sound@GLOBAL
    PushStringConst "long"
    PushIntConst 2
    CallBuiltinDrop sound_ch 2
    PushIntConst 2
    CallBuiltinDrop sound_ch_wait 1
    PushIntConst 1
    AssignIntPop global int @skipped@GLOBAL
    ReturnFromFunction
)"));
    main_thread->frames[0].code = Function(o, "main");
    uint32_t started = 0;
    uint32_t voiceEnded = 0;
    uint32_t soundEnded = 0;
    uint32_t longStarted = 0;
    // The limit keeps a wait that never ends from hanging the test: 400 rounds of 10 ms are about
    // 4 s, while the script needs roughly 1.3 s. If the limit is hit, the check on @skipped fails.
    for (int k = 0; k < 400 && !Global("@skipped@GLOBAL"); ++k) {
        RunPasses(1);
        const uint32_t now = platform::GetTickMs();
        // Taken in the round in which the script started the voice, before play time is added, so
        // that the differences below cover the whole wait.
        if (!started && VoiceId(12) != 0) started = now;
        // Tests whether the variable exists, not its value: the stored status is 0 here, so
        // testing the number would miss the end of the wait.
        if (!voiceEnded && Global("@voice@GLOBAL")) voiceEnded = now;
        if (!soundEnded && Global("@sound@GLOBAL")) soundEnded = now;
        if (!longStarted && SoundId(2) != 0) longStarted = now;
        // Skipping ends the last wait and stops what it waits for.
        if (longStarted && now - longStarted >= 300) SetSkipMode(kSkipModeForce);
        TSoundRig::PlayFor(10);
    }
    SetSkipMode(kSkipModeOff);
    // v1 is 0.5 s, played once: its wait ends when the stream is gone.
    EXPECT_EQ(GlobalInt("@voice@GLOBAL"), 0);
    EXPECT_GE(voiceEnded - started, 500u);
    EXPECT_LE(voiceEnded - started, 800u);
    // The endless sound: its wait ends at -1 once its first pass played.
    EXPECT_EQ(GlobalInt("@sound@GLOBAL"), -1);
    // se1 starts in the pass in which the first wait ends, so the distance between the two marks
    // is the length of the second wait.
    EXPECT_GE(soundEnded - voiceEnded, 500u);
    EXPECT_LE(soundEnded - voiceEnded, 800u);
    EXPECT_EQ(GetStreamStatus(SoundId(15)), -1) << "the endless sound plays on";
    // The 3 s sound, cut short by skipping.
    ASSERT_EQ(GlobalInt("@skipped@GLOBAL"), 1);
    // The skipped wait also empties the channel, as a stop would.
    EXPECT_EQ(SoundId(2), 0);
    TSoundRig::PlayFor(200);
    // After time for the stopped stream to be freed, just the endless sound on channel 15 is left.
    EXPECT_EQ(CountStreams(), 1);
}

}  // namespace
