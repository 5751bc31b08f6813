// Every test of the shell's program runs with the program's own wiring: the
// engine's host hooks, pass hooks and reset stages filled as start-up fills
// them.
#include <gtest/gtest.h>

#include "shell/program_hooks.h"

namespace {

class TProgramEnvironment : public ::testing::Environment {
public:
    void SetUp() override { InstallProgramHooks(); }
};

const ::testing::Environment* const kProgramEnvironment =
    ::testing::AddGlobalTestEnvironment(new TProgramEnvironment);

}  // namespace
