// Special folders from the XDG variables and user-dirs.dirs, with the
// documented fall-backs under the home folder.
#include "platform/special_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace platform {
namespace {

// An unset variable and one set to nothing both come back as an empty string, so callers test only
// for empty.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// HOME wins; the password database is asked only when HOME is empty. Trailing slashes are trimmed,
// so "/home/ann/" becomes "/home/ann", while a lone "/" stays. UserDir relies on this form when it
// compares a folder with the home folder.
std::string HomeFolder() {
    std::string home = Env("HOME");
    if (home.empty()) {
        if (const passwd* entry = getpwuid(getuid())) home = entry->pw_dir ? entry->pw_dir : "";
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home;
}

// A relative value is ignored as if the variable were unset, because XDG paths must be absolute.
std::string ConfigHome(const std::string& home) {
    const std::string config = Env("XDG_CONFIG_HOME");
    if (!config.empty() && config[0] == '/') return config;
    return home + "/.config";
}

// A line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents".
std::string UserDir(const std::string& home, const char* key, const char* fallback) {
    // The environment goes before the file, and only an absolute path there counts.
    const std::string fromEnv = Env(key);
    if (!fromEnv.empty() && fromEnv[0] == '/') return fromEnv;
    std::ifstream file(ConfigHome(home) + "/user-dirs.dirs");
    std::string line;
    const std::string prefix = std::string(key) + "=";
    // A missing file makes the first read fail, which leads straight to the fall-back. The first
    // line that matches decides, either by returning its folder or by breaking out.
    while (std::getline(file, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        std::string value = line.substr(prefix.size());
        // The length test keeps a single quote character from counting as both the opening and the
        // closing one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // With home "/home/ann", "$HOME/Documents" keeps "/Documents" after the 5 characters cut
        // and becomes "/home/ann/Documents".
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        // "$HOME/" alone means the folder is switched off: use the fall-back.
        if (value.empty() || value[0] != '/' || value == home || value == home + "/") break;
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        return value;
    }
    return home + "/" + fallback;
}

}  // namespace

std::string GetSpecialFolder(TSpecialFolder folder) {
    const std::string home = HomeFolder();
    // The fall-backs are built on the home folder, so without one every request gives an empty
    // string, even where an XDG variable is set.
    if (home.empty()) return std::string();
    switch (folder) {
        case TSpecialFolder::kDocuments: return UserDir(home, "XDG_DOCUMENTS_DIR", "Documents");
        case TSpecialFolder::kDesktop: return UserDir(home, "XDG_DESKTOP_DIR", "Desktop");
        case TSpecialFolder::kPictures: return UserDir(home, "XDG_PICTURES_DIR", "Pictures");
        case TSpecialFolder::kMusic: return UserDir(home, "XDG_MUSIC_DIR", "Music");
        case TSpecialFolder::kVideos: return UserDir(home, "XDG_VIDEOS_DIR", "Videos");
        case TSpecialFolder::kConfig: return ConfigHome(home);
        case TSpecialFolder::kData: {
            const std::string data = Env("XDG_DATA_HOME");
            return !data.empty() && data[0] == '/' ? data : home + "/.local/share";
        }
        case TSpecialFolder::kHome: return home;
    }
    return std::string();
}

}  // namespace platform
