// A game that plays two voices and two sound effects on numbered channels,
// reusing one channel midway: the headless sink's file holds what the
// channels mixed, and a channel number outside the bank ends a run through
// its report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine_run_fixture.h"
#include "platform/text_codec.h"

namespace {

// Each sound a constant, so the sum in a frame names what was playing: the
// voices are mono (both sides), the effects one side each.
constexpr int16_t kVoiceA = 100;    // voice channel 0, 0.5 s
constexpr int16_t kVoiceB = 400;    // voice channel 19, 0.3 s
constexpr int16_t kEffectA = 1600;  // sound channel 3, left, 1 s
constexpr int16_t kEffectB = 6400;  // sound channel 3 again, right, 0.3 s

void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

// A 44.1 kHz 16-bit PCM WAV of `frames` frames of one level per side.
std::string ConstantWav(int frames, int channels, int16_t left, int16_t right) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(left);
        if (channels == 2) samples.push_back(right);
    }
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    std::string wav = "RIFF";
    PutLe(wav, 36 + data, 4);
    wav += "WAVEfmt ";
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2);
    PutLe(wav, static_cast<uint32_t>(channels), 2);
    PutLe(wav, 44100, 4);
    PutLe(wav, 44100u * 2 * static_cast<uint32_t>(channels), 4);
    PutLe(wav, 2u * static_cast<uint32_t>(channels), 2);
    PutLe(wav, 16, 2);
    wav += "data";
    PutLe(wav, data, 4);
    wav.append(reinterpret_cast<const char*>(samples.data()), data);
    return wav;
}

// Voice 0 and effect "sa" on sound channel 3; 300 ms later "sb" on channel
// 3 (which stops "sa") and voice 19; the statuses logged, the three waits,
// the statuses and names logged again; the end.
constexpr char kChannelGame[] = R"(
.func $init@GLOBAL
    PushIntConst 0
    ReturnFromFunction
.entry
    SetLineNumber 1
    PushStringConst "va"
    PushIntConst 0
    CallBuiltinDrop voice_ch 2
    PushStringConst "sa"
    PushIntConst 3
    CallBuiltinDrop sound_ch 2
    PushIntConst 50
    CallBuiltinDrop wait 1
    PushIntConst 3
    CallBuiltin sound_ch_stat 1
    PushIntConst 0
    CallBuiltin voice_ch_stat 1
    PushStringConst "started"
    CallBuiltinDrop debugout 3
    PushIntConst 250
    CallBuiltinDrop wait 1
    PushStringConst "sb"
    PushIntConst 3
    CallBuiltinDrop sound_ch 2
    PushStringConst "vb"
    PushIntConst 19
    CallBuiltinDrop voice_ch 2
    PushIntConst 19
    CallBuiltinDrop voice_ch_wait 1
    PushIntConst 3
    CallBuiltinDrop sound_ch_wait 1
    PushIntConst 0
    CallBuiltinDrop voice_ch_wait 1
    PushIntConst 0
    CallBuiltin voice_ch_stat 1
    PushIntConst 3
    CallBuiltin sound_ch_stat 1
    PushIntConst 19
    CallBuiltin voice_ch_stat 1
    PushStringConst "ended"
    CallBuiltinDrop debugout 4
    PushIntConst 0
    CallBuiltin voice_ch_get_fn$ 1
    PushIntConst 3
    CallBuiltin sound_ch_get_fn$ 1
    PushIntConst 19
    CallBuiltin voice_ch_get_fn$ 1
    PushStringConst "names"
    CallBuiltinDrop debugout 4
    CallBuiltinDrop system_end 0
    PushIntConst 0
    ReturnFromFunction
)";

std::string MakeChannelGame(const std::string& tag, const char* source) {
    const std::string folder = engine_run::MakeGameFolder(tag);
    WriteWholeFile(folder + "/lumeto.env", "TITLEBAR channel|game\nSOUNDVOL 1000\nVOICEVOL 1000\n");
    WriteDataFolder(folder + "/update", {{"start.lmo", engine_run::StartObjectBytes(source)}});
    WriteWholeFile(folder + "/va.wav", ConstantWav(22050, 1, kVoiceA, 0));
    WriteWholeFile(folder + "/vb.wav", ConstantWav(13230, 1, kVoiceB, 0));
    WriteWholeFile(folder + "/sa.wav", ConstantWav(44100, 2, kEffectA, 0));
    WriteWholeFile(folder + "/sb.wav", ConstantWav(13230, 2, 0, kEffectB));
    return folder;
}

// Which of the four sounds a frame holds: bit 0 voice A, 1 voice B, 2
// effect A, 3 effect B; -1 when the frame is no such sum.
int SoundsIn(int left, int right) {
    // A new stream plays 0.01 dB below full (the device nudges a volume
    // equal to the buffer's).
    const double gain = std::pow(10.0, -1 / 2000.0);
    for (int set = 0; set < 16; ++set) {
        const int voices = ((set & 1) ? kVoiceA : 0) + ((set & 2) ? kVoiceB : 0);
        const int l = static_cast<int>(std::lrint((voices + ((set & 4) ? kEffectA : 0)) * gain));
        const int r = static_cast<int>(std::lrint((voices + ((set & 8) ? kEffectB : 0)) * gain));
        if (std::abs(left - l) <= 2 && std::abs(right - r) <= 2) return set;
    }
    return -1;
}

TEST(SoundChannelsGameTest, TheSinkHoldsWhatTheChannelsPlayedAndAReusedChannelStopsItsOld) {
    const std::string folder = MakeChannelGame("channels-headless", kChannelGame);
    const std::string sink = folder + "/sink.wav";
    const engine_run::TEngineResult result = engine_run::RunEngine(folder, {"LUMETO_AUDIO_SINK=" + sink});
    ASSERT_EQ(result.exitCode, 0) << result.stderrText;
    const std::string log = engine_run::ReadFileText(folder + "/debugout.log");
    EXPECT_NE(log.find("started 1 1"), std::string::npos) << log;
    // Every wait ended with its sound gone; the names stay.
    EXPECT_NE(log.find("ended 0 0 0"), std::string::npos) << log;
    EXPECT_NE(log.find("names vb sb va"), std::string::npos) << log;

    const std::string wav = engine_run::ReadFileText(sink);
    ASSERT_GT(wav.size(), 44u);
    ASSERT_EQ(wav.compare(0, 4, "RIFF"), 0);
    const size_t frames = (wav.size() - 44) / 4;
    std::map<int, int> counts;
    for (size_t k = 0; k < frames; ++k) {
        int16_t pair[2];
        std::memcpy(pair, wav.data() + 44 + 4 * k, 4);
        ++counts[SoundsIn(pair[0], pair[1])];
    }
    EXPECT_EQ(counts[-1], 0) << "every frame is a sum of the four sounds";
    const int second = 44100;
    // Voice 0 with the first effect, until channel 3 is reused.
    EXPECT_GE(counts[1 | 4], second * 20 / 100);
    EXPECT_LE(counts[1 | 4], second * 40 / 100);
    // Then both voices with the second effect, until voice 0 ends.
    EXPECT_GE(counts[1 | 2 | 8], second * 12 / 100);
    // The first effect (1 s long) stopped when its channel took the second:
    // it overlaps the second only while the thread opens one and frees the
    // other, a stream apart.
    int withFirstAndSecond = 0;
    for (const int set : {4 | 8, 1 | 4 | 8, 2 | 4 | 8, 1 | 2 | 4 | 8, 2 | 4, 1 | 2 | 4})
        withFirstAndSecond += counts[set];
    EXPECT_LE(withFirstAndSecond, second * 3 / 100);
    // Alone only while voice 0 opened, a stream behind it.
    EXPECT_LE(counts[4], second * 3 / 100);
    // Voice 19 and the second effect each played their 0.3 s.
    int withVoiceB = 0;
    int withEffectB = 0;
    for (const auto& [set, count] : counts) {
        if (set > 0 && (set & 2)) withVoiceB += count;
        if (set > 0 && (set & 8)) withEffectB += count;
    }
    EXPECT_EQ(withVoiceB, 13230);
    EXPECT_EQ(withEffectB, 13230);
}

TEST(SoundChannelsGameTest, AChannelOutsideTheBankIsReportedWithItsPosition) {
    const std::string folder = MakeChannelGame("channels-range", R"(
.func $init@GLOBAL
    PushIntConst 0
    ReturnFromFunction
.entry
    SetLineNumber 7
    PushIntConst 20
    CallBuiltinDrop sound_ch_stop 1
    CallBuiltinDrop system_end 0
    PushIntConst 0
    ReturnFromFunction
)");
    const engine_run::TEngineResult result = engine_run::RunEngine(folder);
    // Development mode: the report's Retry/Cancel box; its Cancel ends the run.
    EXPECT_EQ(result.exitCode, 255) << result.stderrText;
    EXPECT_NE(result.stderrText.find("sound_ch_stop : chは0～20です"), std::string::npos)
        << result.stderrText;
    const std::string log = engine_run::ReadFileText(folder + "/debugout.log");
    EXPECT_NE(log.find(platform::FromUtf8("(7) : sound_ch_stop : chは0～20です")), std::string::npos) << log;
}

}  // namespace
