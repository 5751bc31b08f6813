// The shipped demo game, as the build made it, runs to its end with exit
// code 0 on the headless backend and on the sdl backend's dummy drivers.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine_run_fixture.h"

namespace {

TEST(DemoTest, RunsToItsEndOnBothBackends) {
    const std::string built = std::string(LUMETO_BINARY_DIR) + "/demo/game";
    ASSERT_TRUE(std::filesystem::exists(built + "/lumeto.env")) << "the build makes the demo game folder";
    for (const char* backend : {"headless", "sdl"}) {
        // A copy, so every run starts without a log of its own.
        const std::string folder = engine_run::MakeGameFolder(std::string("demo-") + backend);
        std::filesystem::copy(built, folder, std::filesystem::copy_options::recursive |
                                                 std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(folder + "/debugout.log");
        const std::string backendEnv = std::string("LUMETO_BACKEND=") + backend;
        const engine_run::TEngineResult result = engine_run::RunEngine(
            folder, {backendEnv, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
        EXPECT_EQ(result.exitCode, 0) << backend << "\n" << result.stderrText;
        // The sdl run must really be one: the engine falls back to headless
        // when SDL cannot start, and would pass the rest as well.
        EXPECT_EQ(result.stderrText.find("could not start"), std::string::npos) << backend << result.stderrText;
        // What the demo saw: the start event twice, two runs with the worker's
        // count and the function's result, then its end.
        const std::string log = engine_run::ReadFileText(folder + "/debugout.log");
        EXPECT_NE(log.find("init Lumeto demo"), std::string::npos) << backend << log;
        EXPECT_NE(log.find("run 1 3 42"), std::string::npos) << backend << log;
        EXPECT_NE(log.find("run 2 3 42"), std::string::npos) << backend << log;
        EXPECT_NE(log.find("start event 0  0"), std::string::npos) << backend << log;
        EXPECT_NE(log.find("end"), std::string::npos) << backend << log;
    }
}

}  // namespace
