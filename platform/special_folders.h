// The user's special folders, found the XDG way.
#pragma once
#include <string>

namespace platform {

enum class TSpecialFolder {
    kDocuments,  // XDG documents folder, else ~/Documents
    kDesktop,
    kPictures,
    kMusic,
    kVideos,
    kConfig,  // per-user settings (XDG config home)
    kData,    // per-user program data (XDG data home)
    kHome,
};

// UTF-8 path without a trailing slash; empty when the home folder is unknown.
std::string GetSpecialFolder(TSpecialFolder folder);

}  // namespace platform
