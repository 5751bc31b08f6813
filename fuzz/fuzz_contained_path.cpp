// Fuzz target: game names resolved below a folder that holds links into it
// and out of it. Whatever the name, a name the resolver takes lies inside
// the folder once every link is followed.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/contained_files.h"
#include "platform/path_resolver.h"
#include "tests/support/scratch.h"

namespace {

// A game folder with a folder, a link inside it, a link out of it and a link
// to the root, and an outside folder beside it.
const std::string& GameFolder() {
    static const std::string kGame = [] {
        const std::string root = MakeScratchFolder("fuzz-contained");
        const std::string game = root + "/game";
        std::filesystem::create_directories(game + "/sub/deeper");
        std::filesystem::create_directories(root + "/outside");
        WriteWholeFile(game + "/sub/a.png", "a");
        WriteWholeFile(root + "/outside/secret.txt", "s");
        std::filesystem::create_directory_symlink(game + "/sub", game + "/inside");
        std::filesystem::create_directory_symlink(root + "/outside", game + "/out");
        std::filesystem::create_directory_symlink("/", game + "/root");
        std::filesystem::create_symlink(root + "/outside/secret.txt", game + "/sub/secret.png");
        return game;
    }();
    return kGame;
}

void CheckInside(const std::string& game, const std::string& found) {
    if (!platform::IsWithinByRealPath(game, found)) std::abort();
    const std::string real = platform::RealDiskPath(found);
    const std::string base = platform::RealDiskPath(game);
    if (!real.empty() && real.compare(0, base.size(), base) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& game = GameFolder();
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    std::string found;
    if (platform::ResolveContainedDiskPath(game, name, &found)) CheckInside(game, found);
    if (platform::FindContainedDiskFile(game, name, &found)) CheckInside(game, found);
    return 0;
}
