// The full-screen fit mode: stored in the settings and handed on.
#include "graphics/full_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/settings_store.h"
#include "shell/services/env_file.h"
#include "shell/services/registry.h"
#include "tests/support/scratch.h"

namespace {

// Each row sets up its environment text and stored value afresh, calls StoreFullScreenFit, and
// expects the same result from GetFullScreenFit and from the settings.
TEST(FullScreenFit, StoredValueOrEnvironmentDefaultIsWrittenAndApplied) {
    TScratchSettings settings;
    const struct {
        const char* env;
        int stored;  // FullScreenFit, -1 = not stored
        int argument;
        int expected;
        const char* shows;
    } cases[] = {
        {"", -1, -1, 0, "no setting, no key: 0"},
        {"FITTOSCREEN 2\n", -1, -1, 1, "FITTOSCREEN 2 makes 1 the default"},
        {"FITTOSCREEN 1\n", -1, -1, 0, "any other FITTOSCREEN leaves 0"},
        {"", 3, -1, 3, "a stored value wins"},
        {"FITTOSCREEN 2\n", 4, 2, 2, "an argument other than -1 is taken as it is"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.shows);
        // Drops what the row before parsed, so an earlier FITTOSCREEN cannot decide this row's
        // default.
        FreeEnvFile();
        ResetRegKeyNames();
        ParseEnvText(row.env, std::string(row.env).size());
        // StoreFullScreenFit writes its result, so without this a row meant to have nothing stored
        // would find the value of the row before.
        platform::DeleteSettingValue(platform::kSettingsUser, "Software\\LUMETO_SYSTEM\\LUMETO_RUNTIME",
                                     "FullScreenFit");
        if (row.stored >= 0) WriteProgramRegInt("FullScreenFit", row.stored);
        StoreFullScreenFit(row.argument);
        EXPECT_EQ(GetFullScreenFit(), row.expected);
        // Reading with -1 as the default makes a value that was never written differ from every
        // expected one.
        EXPECT_EQ(ReadProgramRegInt("FullScreenFit", -1), row.expected);
    }
    FreeEnvFile();
}

}  // namespace
