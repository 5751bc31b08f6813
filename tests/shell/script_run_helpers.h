// Helpers for the tests that run scripts in this process with the program's
// built-ins registered: checking an area's built-ins against the names
// table, and running interpreter passes.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/builtin_names.h"
#include "engine/dispatcher.h"
#include "engine/interpreter.h"
#include "platform/time.h"

namespace script_run {

// The start of a script's main function: a 320 x 80 page, its id in
// @page@GLOBAL, holding the message window at (4, 8).
inline constexpr char kMainOnConsolePage[] =
    ".func main\n"
    "    PushIntConst 80\n    PushIntConst 320\n    CallBuiltin page_create 2\n"
    "    AssignIntPop global int @page@GLOBAL\n"
    "    PushIntConst 80\n    PushIntConst 320\n    PushIntConst 8\n    PushIntConst 4\n"
    "    PushVariable global int @page@GLOBAL\n    CallBuiltinDrop console_set 5\n";

// Checks that every built-in the names table gives to `area` is registered
// under each of its selectors with the table's kind; `*found` counts the
// table's entries for the area.
inline void CheckAreaBuiltinKinds(const char* area, int* found) {
    size_t count = 0;
    const TBuiltinName* names = GetBuiltinNames(&count);
    *found = 0;
    for (size_t i = 0; i < count; ++i) {
        if (std::string(names[i].area) != area) continue;
        uint32_t selectors[2];
        const int n = GetBuiltinSelectors(names[i].name, selectors);
        for (int k = 0; k < n; ++k) {
            const TRegisteredBuiltin* row = FindBuiltin(selectors[k]);
            ASSERT_NE(row, nullptr) << names[i].name;
            EXPECT_EQ(row->kind, names[i].kind) << names[i].name;
        }
        ++*found;
    }
}

// Runs passes until the main thread's script ends, at most `passes` of
// them; whether it ended.
inline bool RunUntilEnded(int passes) {
    bool ended = false;
    for (int k = 0; k < passes && !ended; ++k) ended = RunInterpreterPass() != 0;
    return ended;
}

// `count` passes, the virtual clock a 16 ms frame further before each.
inline void RunFramePasses(int count) {
    for (int k = 0; k < count; ++k) {
        platform::AdvanceVirtualClock(16);
        RunInterpreterPass();
    }
}

}  // namespace script_run
