// A game that plays music, a voice and a sound effect through the script
// built-ins: on the headless backend the sink's file holds the three mixed,
// and under SDL's dummy drivers the same game runs to its end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine_run_fixture.h"
#include "tools/sound_encoders.h"

namespace {

// Each sound a constant, so what the sink mixed tells which were playing:
// music on the left, the sound effect on the right, the voice (mono) on both.
constexpr int16_t kMusicLevel = 1000;
constexpr int16_t kVoiceLevel = 200;
constexpr int16_t kEffectLevel = 3000;

std::string Constant(int frames, int channels, int16_t left, int16_t right) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(left);
        if (channels == 2) samples.push_back(right);
    }
    return EncodePcmWav(samples, channels, 44100);
}

// Music (1 s, once), then 300 ms on a voice (0.5 s) and a sound effect
// (0.3 s); the statuses logged while all three play, the waits, then the
// statuses again; a voice through the message window's v code, stopped
// before it sounds; the end.
constexpr char kSoundGame[] = R"(
.func $init@GLOBAL
    PushIntConst 0
    ReturnFromFunction
.entry
    SetLineNumber 1
    PushIntConst 0x40000001
    PushStringConst "bgm"
    CallBuiltinDrop music 2
    PushIntConst 300
    CallBuiltinDrop wait 1
    PushStringConst "voice"
    CallBuiltinDrop voice_raw 1
    PushStringConst "se"
    CallBuiltinDrop sound 1
    PushIntConst 50
    CallBuiltinDrop wait 1
    CallBuiltin sound_stat 0
    CallBuiltin voice_stat 0
    CallBuiltin music_stat 0
    PushStringConst "playing"
    CallBuiltinDrop debugout 4
    CallBuiltinDrop voice_wait 0
    CallBuiltinDrop sound_wait 0
    CallBuiltinDrop music_wait 0
    CallBuiltin sound_stat 0
    CallBuiltin voice_stat 0
    CallBuiltin music_stat 0
    PushStringConst "ended"
    CallBuiltinDrop debugout 4
    PushStringConst "voice"
    CallBuiltinDrop voice 1
    CallBuiltin voice_stat 0
    PushStringConst "voiced"
    CallBuiltinDrop debugout 2
    CallBuiltinDrop voice_stop 0
    CallBuiltinDrop system_end 0
    PushIntConst 0
    ReturnFromFunction
)";

std::string MakeSoundGame(const std::string& tag) {
    const std::string folder = engine_run::MakeGameFolder(tag);
    WriteWholeFile(folder + "/lumeto.env",
                   "TITLEBAR sound|game\nMUSICVOL 1000\nSOUNDVOL 1000\nVOICEVOL 1000\n");
    WriteDataFolder(folder + "/update", {{"start.lmo", engine_run::StartObjectBytes(kSoundGame)}});
    WriteWholeFile(folder + "/bgm.wav", Constant(44100, 2, kMusicLevel, 0));
    WriteWholeFile(folder + "/voice.wav", Constant(22050, 1, kVoiceLevel, 0));
    WriteWholeFile(folder + "/se.wav", Constant(13230, 2, 0, kEffectLevel));
    return folder;
}

TEST(SoundGameTest, TheSinkHoldsMusicVoiceAndEffectMixed) {
    const std::string folder = MakeSoundGame("sound-headless");
    const std::string sink = folder + "/sink.wav";
    const engine_run::TEngineResult result = engine_run::RunEngine(folder, {"LUMETO_AUDIO_SINK=" + sink});
    ASSERT_EQ(result.exitCode, 0) << result.stderrText;
    const std::string log = engine_run::ReadFileText(folder + "/debugout.log");
    EXPECT_NE(log.find("playing 1 1 1"), std::string::npos) << log;
    // The music played once: its wait ended with it gone, as did the others.
    EXPECT_NE(log.find("ended 0 0 0"), std::string::npos) << log;
    EXPECT_NE(log.find("voiced 1"), std::string::npos) << log;

    const std::string wav = engine_run::ReadFileText(sink);
    ASSERT_GT(wav.size(), 44u);
    ASSERT_EQ(wav.compare(0, 4, "RIFF"), 0);
    const size_t frames = (wav.size() - 44) / 4;
    std::map<std::pair<int, int>, int> counts;
    for (size_t k = 0; k < frames; ++k) {
        int16_t pair[2];
        std::memcpy(pair, wav.data() + 44 + 4 * k, 4);
        ++counts[{pair[0], pair[1]}];
    }
    // A new stream plays 0.01 dB below full (the device nudges a volume
    // equal to the buffer's); sums are sums at that gain.
    const double gain = std::pow(10.0, -1 / 2000.0);
    const auto at = [gain](int level) { return static_cast<int>(std::lrint(level * gain)); };
    const int music = at(kMusicLevel);
    const int effect = at(kEffectLevel);
    const int voice = at(kVoiceLevel);
    const int l = at(kMusicLevel + kVoiceLevel);
    const int r = at(kVoiceLevel + kEffectLevel);
    const int allThree = counts[{l, r}];
    const int musicAlone = counts[{music, 0}];
    const int musicAndVoice = counts[{l, voice}];
    // The effect (0.3 s) plays while the music and the voice do; the
    // thread opens the streams one after another, 10 ms apart.
    EXPECT_GE(allThree, 44100 * 27 / 100) << "music, voice and effect mixed";
    EXPECT_LE(allThree, 44100 * 30 / 100);
    EXPECT_GE(musicAlone, 44100 * 25 / 100);
    EXPECT_GE(musicAndVoice, 44100 * 15 / 100);
    // Every frame that sounds is one of the mixes: nothing else got in.
    int sounding = 0;
    for (const auto& [frame, count] : counts)
        if (frame != std::pair<int, int>{0, 0}) sounding += count;
    // The music and the effect before the voice's stream opened.
    const int openingGaps = counts[{music, effect}];
    EXPECT_LE(openingGaps, 44100 * 2 / 100);
    EXPECT_EQ(sounding, allThree + musicAlone + musicAndVoice + openingGaps);
}

TEST(SoundGameTest, RunsToItsEndUnderSdlsDummyDrivers) {
    const std::string folder = MakeSoundGame("sound-sdl");
    const engine_run::TEngineResult result = engine_run::RunEngine(
        folder, {"LUMETO_BACKEND=sdl", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(result.exitCode, 0) << result.stderrText;
    // Really the sdl backend: it falls back to headless when SDL cannot start.
    EXPECT_EQ(result.stderrText.find("could not start"), std::string::npos) << result.stderrText;
    const std::string log = engine_run::ReadFileText(folder + "/debugout.log");
    EXPECT_NE(log.find("playing 1 1 1"), std::string::npos) << log;
    EXPECT_NE(log.find("ended 0 0 0"), std::string::npos) << log;
}

}  // namespace
