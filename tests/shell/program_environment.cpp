// Every test of the shell's program runs with the program's own wiring: the
// engine's host hooks, pass hooks and reset stages filled as start-up fills
// them. Each test also gets a user-data folder of its own, so the saves, the
// system file and the read marks one test leaves are never read by another.
#include <gtest/gtest.h>

#include "engine/user_data_path.h"
#include "shell/program_hooks.h"
#include "tests/support/scratch.h"

namespace {

class TProgramEnvironment : public ::testing::Environment {
public:
    void SetUp() override { InstallProgramHooks(); }
};

class TUserDataPerTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { SetUserDataDir(MakeScratchFolder("user-data").c_str()); }
    void OnTestEnd(const ::testing::TestInfo&) override { SetUserDataDir(""); }
};

const ::testing::Environment* const kProgramEnvironment =
    ::testing::AddGlobalTestEnvironment(new TProgramEnvironment);

// Listeners are added before the tests run (static initialisation), once.
const bool kUserDataListener = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TUserDataPerTest);
    return true;
}();

}  // namespace
