// Help files and links through the desktop's opener (see open_target.h).
#include "shell/open_target.h"

#include <cstdio>

#include "engine/archives.h"
#include "engine/debug_log.h"
#include "platform/code_page_text.h"
#include "platform/path_resolver.h"
#include "platform/process.h"
#include "platform/program_paths.h"
#include "platform/text_codec.h"
#include "shell/services/main_window.h"

namespace {

// Decides whether a text may be handed to the desktop, and hands it over. OpenAddressOrGameFile
// asks ChooseOpenTarget for the target, which tries the text first as an address with one of these
// prefixes and then as a file below the data folder. Only an accepted text reaches the opener; a
// refusal or a failed start goes through Report.
constexpr std::string_view kOpenableSchemes[] = {"http://", "https://", "mailto:"};

// The text arrives in the engine's encoding: stderr gets it converted to UTF-8, the debug log gets
// it unchanged.
void Report(const std::string& engineText) {
    std::fprintf(stderr, "lumeto: %s\n", platform::ToUtf8(engineText).c_str());
    DebugLog(engineText.c_str());
}

}  // namespace

bool IsOpenableAddress(std::string_view engineText) {
    for (char c : engineText) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    for (std::string_view scheme : kOpenableSchemes) {
        if (engineText.size() > scheme.size() &&
            platform::CompareTextNoCase(engineText.substr(0, scheme.size()), scheme) == 0)
            return true;
    }
    return false;
}

bool ChooseOpenTarget(std::string_view engineText, std::string* target) {
    // Cleared before the first test, so a false return leaves an empty target and not the caller's
    // old text.
    target->clear();
    if (engineText.empty()) return false;
    if (IsOpenableAddress(engineText)) {
        *target = platform::ToUtf8(engineText);
        return true;
    }
    std::string diskPath;
    if (!platform::FindContainedDiskFile(GetDataDir(), engineText, &diskPath)) return false;
    // Absolute, so the opener never takes it for one of its options.
    *target = platform::AbsoluteDiskPath(diskPath);
    return true;
}

bool OpenAddressOrGameFile(std::string_view engineText) {
    std::string target;
    if (!ChooseOpenTarget(engineText, &target)) {
        Report("refused to open what is neither a web or mail address nor a file in the game folder: " +
               std::string(engineText));
        return false;
    }
    // Called only once the text is accepted, so a refused text does not run the hook.
    CallErrorHook();
    if (platform::OpenWithDefaultProgram(target)) return true;
    Report("the desktop's opener could not be started for " + std::string(engineText));
    return false;
}
