// Start-up refuses a client area too small to be cut into the compositor's
// 8 x 6 tiles, with its message, before anything runs.
#include <gtest/gtest.h>

#include <string>

#include "engine_run_fixture.h"

namespace {

using engine_run::MakeGameFolder;
using engine_run::RunEngine;

TEST(ClientAreaTest, AClientAreaBelow8x6IsRefusedAtStart) {
    struct Case {
        const char* env;
        bool refused;
        const char* shows;
    } cases[] = {
        {"CLIENT_WIDTH 7\nCLIENT_HEIGHT 480\n", true, "7 wide: tiles of no width"},
        {"CLIENT_WIDTH 640\nCLIENT_HEIGHT 5\n", true, "5 high"},
        {"CLIENT_WIDTH 8\nCLIENT_HEIGHT 6\n", false, "8 x 6 is the least allowed"},
    };
    int k = 0;
    for (const Case& c : cases) {
        const std::string folder = MakeGameFolder("client-area-" + std::to_string(k++));
        WriteWholeFile(folder + "/lumeto.env", std::string("TITLEBAR client area\n") + c.env);
        const engine_run::TEngineResult result = RunEngine(folder);
        // Either way the run ends with -1: refused, or for want of a start
        // object, which comes later.
        EXPECT_EQ(result.exitCode, 255) << c.shows << "\n" << result.stderrText;
        const bool saidSo = result.stderrText.find("の画面は小さすぎます。") != std::string::npos;
        EXPECT_EQ(saidSo, c.refused) << c.shows << "\n" << result.stderrText;
        EXPECT_EQ(result.stderrText.find("LumetoObj") != std::string::npos, !c.refused) << c.shows;
    }
}

}  // namespace
