// Fuzz target: the files of a game folder made of arbitrary bytes, registered
// and loaded as start-up does: an archive (every format's reader and the
// whole registration) or a start object in a data folder (the loader through
// the data-file layer). The first byte chooses which. Whatever the bytes,
// the registration takes or refuses them and the loader loads or refuses.
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/archives.h"
#include "engine/data_files.h"
#include "engine/errors.h"
#include "engine/objects.h"
#include "engine/object_loader.h"
#include "platform/headless/headless_control.h"
#include "tests/support/scratch.h"

namespace {

sigjmp_buf Escape;
volatile sig_atomic_t EscapeArmed = 0;

}  // namespace

// A damaged archive ends the program after its box: here it ends the input.
namespace platform {
[[noreturn]] void ExitProgram(int code) {
    if (EscapeArmed) {
        EscapeArmed = 0;
        siglongjmp(Escape, 1);
    }
    std::fflush(nullptr);
    std::exit(code);
}
}  // namespace platform

// A damaged archive's report ends the input from inside the registration,
// whose strings are then never freed: the harness's doing, not the engine's.
extern "C" const char* __lsan_default_suppressions() { return "leak:RegisterArchive\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string kGame = [] {
        const std::string game = MakeScratchFolder("fuzz-game");
        if (::chdir(game.c_str()) != 0) std::abort();
        SetReleaseMode(0);
        return game;
    }();
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::filesystem::remove_all(kGame + "/scenario");
    std::filesystem::remove(kGame + "/scenario.arc");
    ResetArchives();
    SetDataDir(kGame.c_str());
    if (data[0] & 1) {
        WriteWholeFile(kGame + "/scenario.arc", bytes);
    } else {
        WriteWholeFile(kGame + "/scenario/start.lmo", bytes);
    }
    platform::HeadlessClearBoxAnswers();
    if (sigsetjmp(Escape, 1) == 0) {
        EscapeArmed = 1;
        if (RegisterArchive("scenario", 0) >= 0) {
            // The object's bytes as the data-file layer hands them out,
            // loaded as the loader loads them.
            int64_t extent = 0;
            if (FILE* file = OpenDataFile("start.lmo", "rb", &extent)) {
                std::string object(static_cast<size_t>(extent > 0 && extent < (1 << 24) ? extent : 0), '\0');
                const size_t got = std::fread(object.data(), 1, object.size(), file);
                std::fclose(file);
                (void)LoadScriptObjectFromBytes("start", reinterpret_cast<const uint8_t*>(object.data()), got);
            }
        }
    }
    EscapeArmed = 0;
    FreeAllObjects();
    ResetArchives();
    platform::HeadlessClearShownBoxes();
    return 0;
}
