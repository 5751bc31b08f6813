// Fuzz target: a development cache file ("fastread.inf") of arbitrary bytes
// in a game folder. Whatever it says, the user-data and cache folders it
// may set lie in the game folder or the player's own folders.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/user_data_path.h"
#include "platform/contained_files.h"
#include "platform/special_folders.h"
#include "shell/dev_cache.h"
#include "tests/support/scratch.h"

namespace {

bool IsPermitted(const std::string& folder) {
    if (folder.empty()) return true;
    if (platform::IsWithinByRealPath("", folder)) return true;
    for (platform::TSpecialFolder own : {platform::TSpecialFolder::kDocuments, platform::TSpecialFolder::kData}) {
        const std::string base = platform::GetSpecialFolder(own);
        if (!base.empty() && platform::IsWithinByRealPath(base, folder)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string kGame = [] {
        const std::string game = MakeScratchFolder("fuzz-devcache");
        if (::chdir(game.c_str()) != 0) std::abort();
        return game;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)ParseDevCacheLines(text.data(), text.size());
    WriteWholeFile(kGame + "/fastread.inf", text);
    ResetDevCache();
    SetUserDataDir("");
    ReadDevCacheFirstPass();
    if (!IsPermitted(UserDataDir()) || !IsPermitted(GetArchiveCacheFolder())) std::abort();
    return 0;
}
