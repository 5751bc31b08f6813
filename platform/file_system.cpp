// File-system queries: listings, folder creation, volume kinds, $PATH.
#include "platform/file_system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

// Answers questions about paths straight from the operating system and creates folders and files,
// keeping no state between calls. Kinds and existence come from stat, so a symbolic link counts as
// what it points at; the listing alone adds lstat to tell links apart. WriteWholeFile goes through
// MakeDirectories for the folders on its way, and that ends with IsFolder as its real test of
// success. Failures come back as false or an empty string, except that IsOnFixedDisk answers true
// when it can't look.
bool ListDirectory(const std::string& diskFolder, std::vector<TDirectoryItem>* items) {
    items->clear();
    std::string folder = diskFolder.empty() ? "." : diskFolder;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return false;
    std::string prefix = folder.back() == '/' ? folder : folder + "/";
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.empty() || name == "." || name == "..") continue;
        struct stat st {};
        struct stat own {};
        // A link whose target is gone fails stat but passes lstat, so it is still listed, as a
        // link that is neither folder nor file.
        const bool known = ::stat((prefix + name).c_str(), &st) == 0;
        const bool link = ::lstat((prefix + name).c_str(), &own) == 0 && S_ISLNK(own.st_mode);
        items->push_back(TDirectoryItem{name, name[0] == '.', known && S_ISDIR(st.st_mode),
                                        known && S_ISREG(st.st_mode), link});
    }
    ::closedir(dir);
    return true;
}

bool GetFolderIdentity(const std::string& diskFolder, uint64_t* device, uint64_t* inode) {
    struct stat st {};
    if (::stat(diskFolder.empty() ? "." : diskFolder.c_str(), &st) != 0) return false;
    *device = static_cast<uint64_t>(st.st_dev);
    *inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

bool PathExists(const std::string& diskPath) {
    struct stat st {};
    return !diskPath.empty() && ::stat(diskPath.c_str(), &st) == 0;
}

namespace {

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool MakeDirectories(const std::string& diskFolder) {
    if (diskFolder.empty()) return false;
    size_t position = 0;
    while (position < diskFolder.size()) {
        // Takes one more path component per turn: "a/b" gives "a", then "a/b". Searching from
        // position + 1 steps over the slash just handled, including a leading one.
        size_t next = diskFolder.find('/', position + 1);
        if (next == std::string::npos) next = diskFolder.size();
        std::string prefix = diskFolder.substr(0, next);
        // EEXIST is accepted because parents usually exist already. A plain file of that name
        // gives it too, which is why IsFolder has the last word.
        if (!prefix.empty() && prefix != "/" && ::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        position = next;
    }
    return IsFolder(diskFolder);
}

bool WriteWholeFile(const std::string& diskPath, const std::string& data) {
    const size_t slash = diskPath.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(diskPath.substr(0, slash))) return false;
    FILE* file = std::fopen(diskPath.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    // fclose comes first so that the file is closed even after a short write; it also flushes, so
    // a full disk may show only here.
    return std::fclose(file) == 0 && written;
}

std::string GetCurrentDirectoryDisk() {
    std::string buffer(4096, '\0');
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) return {};
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

bool IsSameVolume(const std::string& a, const std::string& b) {
    struct stat infoA {}, infoB {};
    if (::stat(a.c_str(), &infoA) != 0 || ::stat(b.c_str(), &infoB) != 0) return false;
    return infoA.st_dev == infoB.st_dev;
}

bool IsOnFixedDisk(const std::string& diskPath) {
    struct statfs info {};
    if (::statfs(diskPath.c_str(), &info) != 0) return true;
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0x9660:      // ISO 9660
        case 0x15013346:  // UDF
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x65735546:  // FUSE (network and removable mounts)
            return false;
        default:
            return true;
    }
}

std::string FindProgramOnPath(const std::string& program) {
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) return PathExists(program) ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    size_t start = 0;
    // For "/bin:/usr/bin" (13 characters) start runs 0, 5, 14 and the loop ends. Empty entries are
    // skipped, not read as the current folder.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            std::string candidate = folder + "/" + program;
            struct stat st {};
            // Folders usually pass the X_OK test as well, so the regular-file check keeps them
            // out.
            if (::access(candidate.c_str(), X_OK) == 0 && ::stat(candidate.c_str(), &st) == 0 &&
                S_ISREG(st.st_mode))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

}  // namespace platform
