// The program registers every built-in of text files, the registry,
// variables by name and the system queries under each of its selectors.
#include <gtest/gtest.h>

#include <string>

#include "engine/builtin_names.h"
#include "engine/dispatcher.h"
#include "shell/all_builtins.h"

namespace {

TEST(TextFileRegistryBuiltinsTest, EveryBuiltinOfTheAreaIsRegistered) {
    ClearBuiltins();
    RegisterAllBuiltins();
    size_t count = 0;
    const TBuiltinName* names = GetBuiltinNames(&count);
    int seen = 0;
    for (size_t i = 0; i < count; ++i) {
        if (std::string(names[i].area) != "text files, registry, variables and system queries") continue;
        ++seen;
        uint32_t selectors[2];
        const int n = GetBuiltinSelectors(names[i].name, selectors);
        for (int k = 0; k < n; ++k) {
            const TRegisteredBuiltin* found = FindBuiltin(selectors[k]);
            ASSERT_NE(found, nullptr) << names[i].name;
            EXPECT_EQ(found->kind, kBuiltinPlain) << names[i].name;
        }
    }
    EXPECT_EQ(seen, 36);
    ClearBuiltins();
}

}  // namespace
