// Every test of the shell's services runs with the engine's host hooks
// answered by the services, as in the program.
#include <gtest/gtest.h>

#include "shell/services/service_hooks.h"

namespace {

class TServiceEnvironment : public ::testing::Environment {
public:
    void SetUp() override { InstallServiceHooks(); }
};

const ::testing::Environment* const kServiceEnvironment =
    ::testing::AddGlobalTestEnvironment(new TServiceEnvironment);

}  // namespace
