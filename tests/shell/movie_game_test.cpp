// A game that plays a movie from its "movie" folder and waits for its end:
// on the headless backend the sink's file holds the movie's tone, the wait
// lasts the movie, and a texture movie fills a page.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_run_fixture.h"
#include "tests/support/movie_fixture.h"

namespace {

// The movie's status while it plays and after movie_wait(0), the wait's
// length, then a texture movie's page handle; the end.
constexpr char kMovieGame[] = R"(
.func $init@GLOBAL
    PushIntConst 0
    ReturnFromFunction
.entry
    SetLineNumber 1
    PushStringConst "intro.mpg"
    CallBuiltinDrop movie_play 1
    CallBuiltin movie_stat 0
    PushStringConst "playing"
    CallBuiltinDrop debugout 2
    CallBuiltin timer 0
    AssignIntPop global int @start@GLOBAL
    PushIntConst 0
    CallBuiltinDrop movie_wait 1
    CallBuiltin timer 0
    PushVariable global int @start@GLOBAL
    SubInt
    CallBuiltin movie_stat 0
    PushStringConst "ended"
    CallBuiltinDrop debugout 3
    CallBuiltinDrop movie_stop 0
    PushStringConst "intro.mpg"
    CallBuiltinDrop movie_texture_play 1
    CallBuiltin movie_texture 0
    PushIntConst 0
    GreaterInt
    PushStringConst "texture"
    CallBuiltinDrop debugout 2
    CallBuiltinDrop movie_texture_stop 0
    CallBuiltinDrop system_end 0
    PushIntConst 0
    ReturnFromFunction
)";

// A game folder with the script above and an 800 ms movie in "movie".
std::string MakeMovieGame(const std::string& tag) {
    const std::string folder = engine_run::MakeGameFolder(tag);
    WriteWholeFile(folder + "/lumeto.env", "TITLEBAR movie|game\n");
    WriteDataFolder(folder + "/update", {{"start.lmo", engine_run::StartObjectBytes(kMovieGame)}});
    TMovieFixture f;
    f.colours = ColourRun({0x0000FF, 0x00FF00}, 10);
    std::filesystem::create_directories(folder + "/movie");
    WriteWholeFile(folder + "/movie/intro.mpg", MakeMovieFixture(f));
    return folder;
}

TEST(MovieGameTest, TheSinkHoldsTheMoviesToneAndTheWaitLastsTheMovie) {
    const std::string folder = MakeMovieGame("movie-headless");
    const std::string sink = folder + "/sink.wav";
    const engine_run::TEngineResult result = engine_run::RunEngine(folder, {"LUMETO_AUDIO_SINK=" + sink});
    ASSERT_EQ(result.exitCode, 0) << result.stderrText;
    const std::string log = engine_run::ReadFileText(folder + "/debugout.log");
    EXPECT_NE(log.find("playing 1"), std::string::npos) << log;
    EXPECT_NE(log.find("texture 1"), std::string::npos) << log;
    const size_t ended = log.find("ended ");
    ASSERT_NE(ended, std::string::npos) << log;
    int waited = -1;
    int status = -1;
    // debugout writes the values last pushed first.
    ASSERT_EQ(std::sscanf(log.c_str() + ended, "ended %d %d", &status, &waited), 2);
    EXPECT_EQ(status, 0);
    EXPECT_GE(waited, 750);
    EXPECT_LE(waited, 1200);

    // The device was opened again for the movie: the sink holds its sound.
    const std::string wav = engine_run::ReadFileText(sink);
    ASSERT_GT(wav.size(), 44u);
    ASSERT_EQ(wav.compare(0, 4, "RIFF"), 0);
    const size_t frames = (wav.size() - 44) / 4;
    std::vector<int16_t> left(frames);
    for (size_t k = 0; k < frames; ++k) std::memcpy(&left[k], wav.data() + 44 + 4 * k, 2);
    int crossings = 0;
    int loud = 0;
    for (size_t k = 0; k + 1 < frames; ++k) {
        crossings += left[k] < 0 && left[k + 1] >= 0;
        loud += left[k] > 8000 || left[k] < -8000;
    }
    // 440 Hz for about 0.8 s.
    EXPECT_GE(crossings, 300);
    EXPECT_LE(crossings, 420);
    EXPECT_GE(loud, 44100 / 4);
}

TEST(MovieGameTest, PlaysToItsEndUnderSdlsDummyDrivers) {
    const std::string folder = MakeMovieGame("movie-sdl");
    const engine_run::TEngineResult result = engine_run::RunEngine(
        folder, {"LUMETO_BACKEND=sdl", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(result.exitCode, 0) << result.stderrText;
    EXPECT_EQ(result.stderrText.find("could not start"), std::string::npos) << result.stderrText;
    const std::string log = engine_run::ReadFileText(folder + "/debugout.log");
    EXPECT_NE(log.find("playing 1"), std::string::npos) << log;
    EXPECT_NE(log.find("ended 0 "), std::string::npos) << log;
    EXPECT_NE(log.find("texture 1"), std::string::npos) << log;
}

}  // namespace
