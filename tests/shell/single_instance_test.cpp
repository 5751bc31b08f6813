// A second start of the same game is refused by the running one's lock.
#include <gtest/gtest.h>

#include "engine_run_fixture.h"

namespace {

TEST(SingleInstanceTest, SecondStartOfTheSameGameIsRefused) {
    const std::string folder = engine_run::MakeWaitingGame("instance", "instance_test");
    const pid_t first = engine_run::StartEngine(folder);
    ASSERT_TRUE(engine_run::WaitForFileText(folder + "/debugout.log", "ready"));
    const engine_run::TEngineResult second = engine_run::RunEngine(folder);
    EXPECT_EQ(second.exitCode, 0) << second.stderrText;
    EXPECT_NE(second.stderrText.find("既に起動中です"), std::string::npos) << second.stderrText;
    // The first one is still running and ends in order.
    kill(first, SIGTERM);
    EXPECT_EQ(engine_run::WaitEngine(first, folder).exitCode, 0);
}

}  // namespace
