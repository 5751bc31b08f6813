// Child processes: argument vectors reach the program unchanged, exit codes
// come back, and a child of an engine that blocks its stop signals can still
// be stopped by them.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Starts real programs and checks what they are given and how they end. StartProcess returns 0
// when no program could be started and otherwise an id, which a test then passes to
// WaitProcessExit for the exit code or to DetachProcess when nobody will wait.
TEST(Process, ArgumentsReachTheChildAsGivenAndItsExitCodeComesBack) {
    const std::string out = ::testing::TempDir() + "process-args.txt";
    std::remove(out.c_str());
    // The shell takes the first word after the script as $0, here the output path, and the rest as
    // its arguments. printf repeats its format for each argument, so three of them give three
    // bars.
    platform::TProcessId child =
        platform::StartProcess({"sh", "-c", "printf '%s|' \"$@\" > \"$0\"; exit 3", out, "a b", "$HOME", ";x"}, "");
    ASSERT_NE(child, 0);
    int code = -1;
    ASSERT_TRUE(platform::WaitProcessExit(child, 10000, &code));
    EXPECT_EQ(code, 3);
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "a b|$HOME|;x|") << "no shell expands the arguments";
    std::remove(out.c_str());
}

TEST(Process, AMissingProgramIsNoProcess) {
    EXPECT_EQ(platform::StartProcess({"/nonexistent/program"}, ""), 0);
    EXPECT_EQ(platform::StartProcess({}, ""), 0);
}

TEST(Process, ChildStartsWithTheStopSignalsUnblocked) {
    sigset_t stopping, previous;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    // A child inherits the signal mask, so the signals are blocked just around the start. The old
    // mask returns before any check can leave the test.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &stopping, &previous), 0);
    platform::TProcessId child = platform::StartProcess({"sleep", "30"}, "");
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ASSERT_NE(child, 0);
    ASSERT_EQ(kill(child, SIGTERM), 0);
    int code = -1;
    ASSERT_TRUE(platform::WaitProcessExit(child, 10000, &code)) << "SIGTERM did not stop the child";
    // Death by a signal is reported as 128 plus its number, 143 for SIGTERM.
    EXPECT_EQ(code, 128 + SIGTERM);
}

TEST(Process, ChildGetsNoneOfTheEnginesOpenFiles) {
    const std::string path = ::testing::TempDir() + "process-open.txt";
    FILE* open = std::fopen(path.c_str(), "w");
    ASSERT_NE(open, nullptr);
    const std::string fd = std::to_string(fileno(open));
    // The shell looks for the descriptor among its own and exits with 0 only if it is absent. The
    // file stays open here until the child has ended.
    platform::TProcessId child = platform::StartProcess({"sh", "-c", "[ ! -e /proc/$$/fd/" + fd + " ]"}, "");
    ASSERT_NE(child, 0);
    int code = -1;
    ASSERT_TRUE(platform::WaitProcessExit(child, 10000, &code));
    EXPECT_EQ(code, 0) << "descriptor " << fd << " reached the child";
    std::fclose(open);
    std::remove(path.c_str());
}

TEST(Process, DetachedChildIsReapedWithoutAnotherStart) {
    platform::TProcessId child = platform::StartProcess({"true"}, "");
    ASSERT_NE(child, 0);
    platform::DetachProcess(child);
    // A zombie still answers kill(0); a reaped child is gone.
    bool gone = false;
    // Polls every 10 ms, for about ten seconds at most.
    for (int i = 0; i < 1000 && !gone; ++i) {
        gone = kill(child, 0) != 0 && errno == ESRCH;
        if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone);
}

}  // namespace
