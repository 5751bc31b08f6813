// The user's special folders, found the XDG way.
#pragma once
#include <string>

namespace platform {

enum class TSpecialFolder {
    Documents,  // XDG documents folder, else ~/Documents
    Desktop,
    Pictures,
    Music,
    Videos,
    Config,  // per-user settings (XDG config home)
    Data,    // per-user program data (XDG data home)
    Home,
};

// UTF-8 path without a trailing slash; empty when the home folder is unknown.
std::string GetSpecialFolder(TSpecialFolder folder);

}  // namespace platform
