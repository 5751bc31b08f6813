// The user-data folder and MakeUserDataPath.
#include "engine/user_data_path.h"

#include <cstring>
#include <string>

#include "platform/text_codec.h"

namespace {

char UserDataDirBuffer[kUserDataDirSize];
char UserDataPathBuffer[kUserDataPathSize];

// A relative path must stay below the base folder: no root, no drive, no "..".
bool IsSafeRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return false;
    if (path.size() >= 2 && path[1] == ':') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

bool SetUserDataDir(const char* hostPath) {
    if (hostPath == nullptr) hostPath = "";
    size_t length = std::strlen(hostPath);
    if (length >= kUserDataDirSize) return false;
    std::memcpy(UserDataDirBuffer, hostPath, length + 1);
    return true;
}

const char* UserDataDir() {
    return UserDataDirBuffer;
}

bool MakeUserDataRelative(const char* relativePath, std::string* relative) {
    if (relativePath == nullptr) return false;
    // Converted first: in CP932 a backslash byte can be the second byte of a
    // double-byte character, in UTF-8 it cannot.
    *relative = platform::ToUtf8(relativePath);
    for (char& c : *relative) {
        if (c == '\\') c = '/';
    }
    return IsSafeRelativePath(*relative);
}

const char* MakeUserDataPath(const char* relativePath) {
    UserDataPathBuffer[0] = '\0';
    std::string relative;
    if (!MakeUserDataRelative(relativePath, &relative)) return UserDataPathBuffer;
    std::string full;
    if (UserDataDirBuffer[0] != '\0') {
        full = UserDataDirBuffer;
        if (full.back() != '/') full += '/';
    }
    full += relative;
    if (full.size() >= kUserDataPathSize) return UserDataPathBuffer;
    std::memcpy(UserDataPathBuffer, full.c_str(), full.size() + 1);
    return UserDataPathBuffer;
}
