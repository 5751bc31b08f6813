// Files kept to their folders: real-path containment for reads, link-free
// opens beneath a folder descriptor for writes.
#include "platform/contained_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace platform {

namespace {

std::atomic<unsigned> TemporaryCounter{0};

bool IsWithin(const std::string& base, const std::string& path) {
    if (base.empty() || path.empty()) return false;
    if (base == "/") return true;
    return path.compare(0, base.size(), base) == 0 && (path.size() == base.size() || path[base.size()] == '/');
}

// The '/'-separated parts of a relative path; false for an absolute path, an
// empty one, or one with "." or ".." parts.
bool SplitRelative(const std::string& relative, std::vector<std::string>* parts) {
    parts->clear();
    if (relative.empty() || relative[0] == '/') return false;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        parts->push_back(part);
        start = end + 1;
    }
    return !parts->empty();
}

// The descriptor of the folder that holds the last part, every folder on the
// way opened without following a link and, for a write, created when
// missing; -1 on failure.
int OpenParentBeneath(const std::string& diskBase, const std::vector<std::string>& parts, bool create) {
    int folder = ::open(diskBase.empty() ? "." : diskBase.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return -1;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        int next = ::openat(folder, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && create && errno == ENOENT && ::mkdirat(folder, parts[i].c_str(), 0777) == 0)
            next = ::openat(folder, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(folder);
        if (next < 0) return -1;
        folder = next;
    }
    return folder;
}

// A descriptor that is a regular file, made blocking again; -1 (closed)
// otherwise.
int KeepRegular(int descriptor) {
    if (descriptor < 0) return -1;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return -1;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    return descriptor;
}

bool WriteAll(int descriptor, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t wrote = ::write(descriptor, data.data() + done, data.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// "<name>.tmp-<pid>-<counter>": the pid of the process that wrote it, or 0
// when the name is no such temporary file.
long TemporaryFileOwner(std::string_view name) {
    const size_t mark = name.rfind(".tmp-");
    if (mark == std::string_view::npos || mark == 0) return 0;
    std::string_view rest = name.substr(mark + 5);
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 9) return 0;
    long pid = 0;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (i == dash) continue;
        if (rest[i] < '0' || rest[i] > '9') return 0;
        if (i < dash) pid = pid * 10 + (rest[i] - '0');
    }
    return dash + 1 < rest.size() ? pid : 0;
}

}  // namespace

std::string RealDiskPath(const std::string& diskPath) {
    char* real = ::realpath(diskPath.empty() ? "." : diskPath.c_str(), nullptr);
    if (real == nullptr) return std::string();
    std::string result = real;
    std::free(real);
    return result;
}

bool IsWithinByRealPath(const std::string& diskBase, const std::string& diskPath) {
    const std::string base = RealDiskPath(diskBase);
    if (base.empty()) return false;
    // A path that does not exist yet is judged by its deepest existing folder.
    std::string probe = diskPath.empty() ? "." : diskPath;
    std::string real = RealDiskPath(probe);
    while (real.empty()) {
        const size_t slash = probe.find_last_of('/');
        if (slash == std::string::npos) {
            real = RealDiskPath(".");
            break;
        }
        probe = slash == 0 ? "/" : probe.substr(0, slash);
        real = RealDiskPath(probe);
    }
    return IsWithin(base, real);
}

std::FILE* OpenRegularFile(const std::string& diskPath, const char* mode) {
    if (mode == nullptr || mode[0] != 'r' || std::strchr(mode, '+') != nullptr) return nullptr;
    const int descriptor = KeepRegular(::open(diskPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (descriptor < 0) return nullptr;
    std::FILE* file = ::fdopen(descriptor, "rb");
    if (file == nullptr) ::close(descriptor);
    return file;
}

std::FILE* OpenFileBeneath(const std::string& diskBase, const std::string& relative, const char* mode) {
    std::vector<std::string> parts;
    if (mode == nullptr || !SplitRelative(relative, &parts)) return nullptr;
    int flags = 0;
    const char* fileMode = nullptr;
    switch (mode[0]) {
        case 'r': flags = O_RDONLY; fileMode = "rb"; break;
        case 'w': flags = O_WRONLY | O_CREAT | O_TRUNC; fileMode = "wb"; break;
        case 'a': flags = O_WRONLY | O_CREAT | O_APPEND; fileMode = "ab"; break;
        default: return nullptr;
    }
    const int folder = OpenParentBeneath(diskBase, parts, mode[0] != 'r');
    if (folder < 0) return nullptr;
    // Truncation waits until the file is known to be regular.
    const int opened = ::openat(folder, parts.back().c_str(),
                                (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    ::close(folder);
    const int descriptor = KeepRegular(opened);
    if (descriptor < 0) return nullptr;
    if ((flags & O_TRUNC) != 0 && ::ftruncate(descriptor, 0) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    std::FILE* file = ::fdopen(descriptor, fileMode);
    if (file == nullptr) ::close(descriptor);
    return file;
}

bool ReplaceFileBeneath(const std::string& diskBase, const std::string& relative, const std::string& data) {
    std::vector<std::string> parts;
    if (!SplitRelative(relative, &parts)) return false;
    const int folder = OpenParentBeneath(diskBase, parts, true);
    if (folder < 0) return false;
    const std::string& name = parts.back();
    const std::string temporary =
        name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(TemporaryCounter.fetch_add(1));
    const int descriptor =
        ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    bool written = descriptor >= 0 && WriteAll(descriptor, data) && ::fsync(descriptor) == 0;
    if (descriptor >= 0 && ::close(descriptor) != 0) written = false;
    // The rename replaces a link of that name itself, never what it points to.
    if (written) written = ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0;
    if (!written && descriptor >= 0) ::unlinkat(folder, temporary.c_str(), 0);
    if (written) ::fsync(folder);
    ::close(folder);
    return written;
}

int RemoveStaleTemporaryFiles(const std::string& diskFolder) {
    DIR* folder = ::opendir(diskFolder.empty() ? "." : diskFolder.c_str());
    if (folder == nullptr) return 0;
    int removed = 0;
    while (dirent* entry = ::readdir(folder)) {
        const long owner = TemporaryFileOwner(entry->d_name);
        if (owner <= 0 || owner > INT_MAX) continue;
        // A write of a process that still runs may be about to rename it.
        if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
        if (::unlinkat(::dirfd(folder), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(folder);
    return removed;
}

}  // namespace platform
