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
        // What the demo saw: its init and the size of the display page it
        // drew on, then two runs, each opened by the start event (0, "", 0)
        // and logging the worker's count and the function's result, then its
        // end; each entry with its script position.
        const std::string expected =
            "init Lumeto demo \nstart.lms(2)\n-------------------\n"
            "screen 640 480 \nstart.lms(3)\n-------------------\n"
            "start event 0  0 \nstart.lms(10)\nstart.lms(0)\n-------------------\n"
            "run 1 3 42 \nstart.lms(23)\n-------------------\n"
            "start event 0  0 \nstart.lms(10)\nstart.lms(0)\n-------------------\n"
            "run 2 3 42 \nstart.lms(23)\n-------------------\n"
            "end \nstart.lms(24)\n-------------------\n";
        EXPECT_EQ(engine_run::LogWithoutStamps(folder), expected) << backend;
    }
}

}  // namespace
