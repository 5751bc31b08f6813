// The single-instance lock file (see instance_lock.h).
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>


namespace platform {

namespace {

constexpr size_t kMaxEncodedTitle = 160;

int LockDescriptor = -1;

bool IsSafeFileNameByte(unsigned char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           byte == '-' || byte == '_' || byte == '.' || byte == ' ';
}

// A 32-bit FNV-1a hash of the title's bytes keeps long titles apart.
uint32_t TitleHash(const char* text) {
    uint32_t hash = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) hash = (hash ^ *p) * 16777619u;
    return hash;
}

bool IsFolder(const char* path) {
    struct stat info;
    return path != nullptr && path[0] != '\0' && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string InstanceLockFileName(const char* title) {
    const char* text = title != nullptr ? title : "";
    std::string encoded;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if (IsSafeFileNameByte(*p)) {
            encoded += static_cast<char>(*p);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", *p);
            encoded += hex;
        }
    }
    if (encoded.size() > kMaxEncodedTitle) {
        char crc[16];
        std::snprintf(crc, sizeof crc, "~%08X", static_cast<unsigned>(TitleHash(text)));
        encoded.resize(kMaxEncodedTitle);
        encoded += crc;
    }
    return "lumeto-" + encoded + ".lock";
}

namespace {

// A folder of this user's own below a shared one: made private, and taken
// only when it is a real folder this user owns, so another user can neither
// hold this user's lock files nor lead them elsewhere.
std::string PrivateFolderBelow(const std::string& shared) {
    const std::string folder = shared + "/lumeto-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) return {};
    if ((info.st_mode & 077) != 0) chmod(folder.c_str(), 0700);
    return folder;
}

}  // namespace

std::string InstanceLockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsFolder(runtime)) return runtime;  // already this user's own
    const char* temp = std::getenv("TMPDIR");
    return PrivateFolderBelow(IsFolder(temp) ? temp : "/tmp");
}

TInstanceLock AcquireInstanceLock(const char* title) {
    ReleaseInstanceLock();
    const std::string folder = InstanceLockFolder();
    if (folder.empty()) return kInstanceFailed;
    const std::string path = folder + "/" + InstanceLockFileName(title);
    int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return kInstanceFailed;
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(descriptor);
        return error == EWOULDBLOCK ? kInstanceRunning : kInstanceFailed;
    }
    LockDescriptor = descriptor;
    return kInstanceAcquired;
}

void ReleaseInstanceLock() {
    if (LockDescriptor >= 0) {
        close(LockDescriptor);
        LockDescriptor = -1;
    }
}

}  // namespace platform
