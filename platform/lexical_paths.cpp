// Disk paths worked on as text (see lexical_paths.h).
#include "platform/lexical_paths.h"

#include <vector>

#include "platform/file_system.h"

namespace platform {

// Normalizes paths and compares them purely as text; the folder and below tests expect paths
// already in the form made here. The path is split at each slash into a stack of parts, so
// "/a/./b//../c" ends as "/a/c".
std::string MakeAbsoluteNormalPath(const std::string& path) {
    std::string absolute = path;
    if (absolute.empty() || absolute.front() != '/') {
        std::string base = GetCurrentDirectoryDisk();
        if (base.empty()) base = "/";
        absolute = base + "/" + path;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= absolute.size()) {
        size_t slash = absolute.find('/', start);
        if (slash == std::string::npos) slash = absolute.size();
        const std::string part = absolute.substr(start, slash - start);
        if (part == "..") {
            // At the root there is nothing left to take, so "/../a" becomes "/a".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string normal;
    for (const std::string& part : parts) normal += "/" + part;
    return normal.empty() ? "/" : normal;
}

std::string GetPathFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

bool IsPathBelow(const std::string& folder, const std::string& path, std::string* relative) {
    // The closing slash keeps "/ab" from counting as below "/a"; the root already ends in one, and
    // a second would match no normal path.
    const std::string prefix = folder == "/" ? folder : folder + "/";
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return false;
    if (relative != nullptr) *relative = path.substr(prefix.size());
    return true;
}

bool IsPathAtOrBelow(const std::string& folder, const std::string& path) {
    return path == folder || IsPathBelow(folder, path, nullptr);
}

}  // namespace platform
