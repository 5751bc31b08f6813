// Fuzz target: a settings key's values file of arbitrary bytes. Reading it
// never overflows or reads past it, and a write after it keeps a file the
// reader takes again whole.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/settings_store.h"
#include "tests/support/scratch.h"

namespace {

constexpr const char* kKey = "Software\\LUMETO_SYSTEM\\LUMETO_RUNTIME";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string kFolder = [] {
        const std::string folder = MakeScratchFolder("fuzz-settings");
        platform::SetSettingsFolderForTest(folder);
        if (platform::WriteSetting(platform::kSettingsUser, kKey, "Seed", 1, "x", false) != 0) std::abort();
        return folder;
    }();
    const std::string values = platform::GetSettingsKeyFolder(platform::kSettingsUser, kKey) + "/.values";
    WriteWholeFile(values, std::string(reinterpret_cast<const char*>(data), size));
    int type = 0;
    std::string text;
    (void)platform::ReadSetting(platform::kSettingsUser, kKey, "Seed", &type, &text);
    (void)platform::ReadSetting(platform::kSettingsUser, kKey, std::string(reinterpret_cast<const char*>(data),
                                                                          size < 16 ? size : 16), &type, &text);
    if (platform::WriteSetting(platform::kSettingsUser, kKey, "Written", 1, "value", false) == 0) {
        if (!platform::ReadSetting(platform::kSettingsUser, kKey, "Written", &type, &text) || text != "value")
            std::abort();
    }
    return 0;
}
