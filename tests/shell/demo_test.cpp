// The shipped demo game, as the build made it, runs to its end by itself
// with exit code 0 on the headless backend and on the sdl backend's dummy
// drivers, and what the headless audio sink heard holds its music (the
// intro, then the looping part again and again), Mina's voice and the
// chime of the choice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_run_fixture.h"
#include "tools/demo_art.h"

namespace {

// The way an unattended run takes: auto mode through the lines, the first
// entry after the choice's time-out, the evening path, the end.
constexpr char kUnattendedWalk[] =
    "init \nstart \nscene bg_park \nline 11 \nline 12 \nmenu \nchoice 1 \n"
    "scene bg_evening \nline 21 \nline 22 \nend \n";

std::string CopyDemo(const std::string& tag) {
    const std::string built = std::string(LUMETO_BINARY_DIR) + "/demo/game";
    const std::string folder = engine_run::MakeGameFolder(tag);
    std::filesystem::copy(built, folder, std::filesystem::copy_options::recursive |
                                             std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(folder + "/debugout.log");
    return folder;
}

TEST(DemoTest, RunsToItsEndOnBothBackends) {
    ASSERT_TRUE(std::filesystem::exists(std::string(LUMETO_BINARY_DIR) + "/demo/game/lumeto.env"))
        << "the build makes the demo game folder";
    for (const char* backend : {"headless", "sdl"}) {
        const std::string folder = CopyDemo(std::string("demo-") + backend);
        const engine_run::TEngineResult result = engine_run::RunEngine(
            folder, {std::string("LUMETO_BACKEND=") + backend, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
        EXPECT_EQ(result.exitCode, 0) << backend << "\n" << result.stderrText;
        // The sdl run must really be one: the engine falls back to headless
        // when SDL cannot start, and would pass the rest as well.
        EXPECT_EQ(result.stderrText.find("could not start"), std::string::npos) << backend << result.stderrText;
        EXPECT_EQ(engine_run::LogEntries(folder), kUnattendedWalk) << backend;
    }
}

// The sink's left channel (the demo's sounds are the same on both) as
// samples.
std::vector<double> SinkSamples(const std::string& wav) {
    std::vector<double> left;
    if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0) return left;
    for (size_t at = 44; at + 4 <= wav.size(); at += 4) {
        int16_t pair[2];
        std::memcpy(pair, wav.data() + at, 4);
        left.push_back(pair[0]);
    }
    return left;
}

// The share of a window's energy that lies in one frequency (a pure tone
// gives about 1, a tone absent about 0), by the Goertzel filter.
double ToneShare(const std::vector<double>& samples, size_t start, size_t length, double hz) {
    const double coefficient = 2 * std::cos(2 * M_PI * hz / kDemoSoundRate);
    double previous = 0, beforePrevious = 0, energy = 0;
    for (size_t k = start; k < start + length; ++k) {
        const double s = samples[k] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = s;
        energy += samples[k] * samples[k];
    }
    if (energy < length * 100.0) return 0;  // silence
    const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return power / (energy * static_cast<double>(length) / 2);
}

// The starts (ms) of the 50 ms windows in which the tone holds a good share.
std::vector<int> WindowsWithTone(const std::vector<double>& samples, double hz) {
    constexpr size_t kWindow = kDemoSoundRate / 20;
    std::vector<int> starts;
    for (size_t at = 0; at + kWindow <= samples.size(); at += kWindow)
        if (ToneShare(samples, at, kWindow, hz) > 0.15) starts.push_back(static_cast<int>(at * 1000 / kDemoSoundRate));
    return starts;
}

TEST(DemoTest, TheSinkHoldsTheMusicItsLoopTheVoiceAndTheChime) {
    const std::string folder = CopyDemo("demo-sink");
    const std::string sink = folder + "/sink.wav";
    const engine_run::TEngineResult result =
        engine_run::RunEngine(folder, {"LUMETO_BACKEND=headless", "LUMETO_AUDIO_SINK=" + sink});
    ASSERT_EQ(result.exitCode, 0) << result.stderrText;
    const std::vector<double> samples = SinkSamples(engine_run::ReadFileText(sink));
    ASSERT_GT(samples.size(), static_cast<size_t>(kDemoSoundRate) * 4) << "seconds of sound";

    const std::vector<int> intro = WindowsWithTone(samples, kDemoIntroNoteHz);
    const std::vector<int> loop = WindowsWithTone(samples, kDemoLoopNoteHz);
    const std::vector<int> voice = WindowsWithTone(samples, kDemoVoiceHz);
    const std::vector<int> chime = WindowsWithTone(samples, kDemoChimeHz);
    ASSERT_FALSE(intro.empty()) << "the music's intro";
    ASSERT_FALSE(loop.empty()) << "the music's looping part";
    ASSERT_FALSE(voice.empty()) << "Mina's voice";
    ASSERT_FALSE(chime.empty()) << "the chime";
    EXPECT_TRUE(WindowsWithTone(samples, 1234.0).empty()) << "a tone none of the sounds holds";
    // The intro plays once, before the looping part, which starts again
    // after it ends.
    EXPECT_LT(intro.back(), loop.front());
    EXPECT_LT(intro.back() - intro.front(), kDemoIntroMs);
    EXPECT_GT(loop.back() - loop.front(), kDemoLoopMs) << "the looping part came round again";
    // The voice speaks the first line, and the chime sounds at the choice,
    // after it.
    EXPECT_LT(voice.back() - voice.front(), kDemoVoiceMs);
    EXPECT_LT(voice.back(), chime.front());
}

}  // namespace
