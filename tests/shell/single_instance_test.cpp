// A second start of the same game is refused by the running one's lock; a
// lock that cannot be made ends the start with its message.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine_run_fixture.h"
#include "platform/instance_lock.h"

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

// The lock file's place is taken by a folder, so no lock can be opened.
TEST(SingleInstanceTest, LockThatCannotBeMadeEndsTheStartWithItsMessage) {
    const std::string folder = engine_run::MakeWaitingGame("no-lock", "no_lock_test");
    const std::string runtime = folder + "/.run";
    ASSERT_TRUE(std::filesystem::create_directories(runtime + "/" + platform::InstanceLockFileName("no_lock_test")));
    const engine_run::TEngineResult result = engine_run::RunEngine(folder);
    EXPECT_EQ(result.exitCode, 255) << result.stderrText;
    EXPECT_NE(result.stderrText.find("ロックファイルを作成できません"), std::string::npos) << result.stderrText;
    // Nothing ran: the game was never marked running.
    EXPECT_EQ(engine_run::ProgramValue(folder, "AbnormalTerminateFlg"), "<missing>");
}

}  // namespace
