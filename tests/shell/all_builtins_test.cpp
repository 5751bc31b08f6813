// The program's registration: every built-in of the areas that are built
// answers to each of its selectors.
#include "shell/all_builtins.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/builtin_names.h"
#include "engine/dispatcher.h"

namespace {

// The areas whose built-ins are all built, one a line.
const std::set<std::string> kBuiltAreas = {
    "threads",
    "cross-object calls and events",
    "virtual machine",
    "display",
    "mouse and click areas",
    "system requests",
    "save and load dialogs",
    "sound channels",
    "mahjong tiles",
    "glyph cache",
    "stretch and mosaic",
    "full screen",
    "mahjong opponents",
    "mahjong calls",
    "mahjong checks",
    "mahjong scoring",
    "mahjong computer players",
};

TEST(AllBuiltinsTest, TheProgramRegistersEveryBuiltinOfTheBuiltAreas) {
    ClearBuiltins();
    RegisterAllBuiltins();
    size_t count = 0;
    const TBuiltinName* names = GetBuiltinNames(&count);
    for (size_t i = 0; i < count; ++i) {
        const std::string area = names[i].area;
        if (kBuiltAreas.count(area) == 0) continue;
        uint32_t selectors[2];
        const int n = GetBuiltinSelectors(names[i].name, selectors);
        for (int k = 0; k < n; ++k) {
            const TRegisteredBuiltin* found = FindBuiltin(selectors[k]);
            ASSERT_NE(found, nullptr) << names[i].name;
            if (area == "mouse and click areas" || area == "sound channels") {
                EXPECT_EQ(found->kind, names[i].kind) << names[i].name;
            }
        }
    }
    ClearBuiltins();
}

}  // namespace
