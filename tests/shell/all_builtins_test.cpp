// The program's registration: every built-in the engine knows by name
// answers to each of its selectors, with the kind the name table gives.
#include "shell/all_builtins.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/builtin_names.h"
#include "engine/dispatcher.h"

namespace {

TEST(AllBuiltinsTest, TheProgramRegistersEveryBuiltin) {
    ClearBuiltins();
    RegisterAllBuiltins();
    size_t count = 0;
    const TBuiltinName* names = GetBuiltinNames(&count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t selectors[2];
        const int n = GetBuiltinSelectors(names[i].name, selectors);
        for (int k = 0; k < n; ++k) {
            const TRegisteredBuiltin* found = FindBuiltin(selectors[k]);
            ASSERT_NE(found, nullptr) << names[i].name;
            EXPECT_EQ(found->kind, names[i].kind) << names[i].name;
        }
    }
    ClearBuiltins();
}

}  // namespace
