// The path resolver: Windows-style game paths to real paths on disk.
#include "platform/path_resolver.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text_codec.h"

namespace platform {

namespace {

// A directory listing keyed by the case-folded name. Listings are reused
// while the directory's modification time is unchanged and was already old
// when the listing was read (a file created in the same timestamp tick as
// the listing would otherwise stay invisible).
struct TDirectoryListing {
    timespec modified{};
    bool trusted = false;
    std::unordered_map<std::string, std::string> byFoldedName;
};

constexpr auto kTrustAfter = std::chrono::milliseconds(100);

// Never destroyed: the sound stream thread may resolve paths while the
// process runs its exit routines.
std::mutex& gCacheLock = *new std::mutex;
std::unordered_map<std::string, TDirectoryListing>& gListings =
    *new std::unordered_map<std::string, TDirectoryListing>;

// ASCII letters only: Japanese has no case, and this is what the game's
// file names were matched with.
std::string FoldCase(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// Engine bytes to a disk name; ASCII (most game names) needs no converter.
std::string EngineToDisk(const std::string& engineText) {
    for (unsigned char c : engineText)
        if (c >= 0x80) return ToUtf8(engineText);
    return engineText;
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Splits an engine path at '\' and '/', stepping over double-byte
// characters (0x5C is a valid trail byte in Shift-JIS); empty and "."
// components are dropped.
std::vector<std::string> SplitEnginePath(std::string_view path, bool* absolute) {
    std::vector<std::string> parts;
    std::string current;
    *absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
    for (size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (IsLeadByte(c) && i + 1 < path.size()) {
            current += path[i];
            current += path[++i];
        } else if (c == '\\' || c == '/') {
            if (!current.empty() && current != ".") parts.push_back(std::move(current));
            current.clear();
        } else {
            current += path[i];
        }
    }
    if (!current.empty() && current != ".") parts.push_back(std::move(current));
    return parts;
}

std::string JoinDisk(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    if (directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

bool PathExists(const std::string& diskPath) {
    struct stat st;
    return ::stat(diskPath.c_str(), &st) == 0;
}

// The real spelling of a component (engine bytes `rawName`, converted
// `utf8Name`) inside `directory` (disk path, "" = current), matched ignoring
// case. A name on disk may be UTF-8 (converted from the engine's code page)
// or the raw engine bytes themselves (files unpacked without conversion).
enum class TFindResult { NotADirectory, NotFound, Found };

TFindResult FindInDirectory(const std::string& directory, const std::string& utf8Name,
                            const std::string& rawName, std::string* realName) {
    std::string dirKey = directory.empty() ? "." : directory;
    struct stat st;
    if (::stat(dirKey.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return TFindResult::NotADirectory;

    std::lock_guard<std::mutex> guard(gCacheLock);
    TDirectoryListing& listing = gListings[dirKey];
    bool fresh = listing.trusted && SameTime(listing.modified, st.st_mtim);
    if (!fresh) {
        listing.byFoldedName.clear();
        listing.modified = st.st_mtim;
        if (DIR* dir = ::opendir(dirKey.c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                std::string name = entry->d_name;
                if (name == "." || name == "..") continue;
                std::string folded = FoldCase(name);
                auto found = listing.byFoldedName.find(folded);
                // Deterministic choice when names differ only in case.
                if (found == listing.byFoldedName.end() || name < found->second)
                    listing.byFoldedName[folded] = name;
            }
            ::closedir(dir);
        }
        // Trust the listing for later calls only when the directory had not
        // changed for a while before it was read.
        auto wallNow = std::chrono::system_clock::now().time_since_epoch();
        auto modifiedAt =
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
        listing.trusted = wallNow - modifiedAt > kTrustAfter;
    }
    auto hit = listing.byFoldedName.find(FoldCase(utf8Name));
    if (hit == listing.byFoldedName.end() && rawName != utf8Name)
        hit = listing.byFoldedName.find(FoldCase(rawName));
    if (hit == listing.byFoldedName.end()) return TFindResult::NotFound;
    *realName = hit->second;
    return TFindResult::Found;
}

// Resolves the components one by one below `start` ("" = current directory,
// "/" = root).
std::string ResolveComponents(std::string start, const std::vector<std::string>& parts) {
    std::string result = std::move(start);
    bool missing = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& raw = parts[i];
        std::string utf8 = EngineToDisk(raw);
        if (raw == "..") {
            result = JoinDisk(result, "..");
            continue;
        }
        if (!missing) {
            std::string exact = JoinDisk(result, utf8);
            if (PathExists(exact)) {
                result = std::move(exact);
                continue;
            }
            std::string real;
            if (FindInDirectory(result, utf8, raw, &real) == TFindResult::Found) {
                result = JoinDisk(result, real);
                continue;
            }
            missing = true;
        }
        result = JoinDisk(result, utf8);
    }
    return result;
}

}  // namespace

std::string ResolvePath(std::string_view enginePath) {
    bool absolute = false;
    std::vector<std::string> parts = SplitEnginePath(enginePath, &absolute);
    std::string start = absolute ? "/" : "";
    if (parts.empty()) return absolute ? "/" : ".";

    // Fast paths: the path as spelled exists, or its folder does and only
    // the last component needs matching (a missing data file costs two
    // stat calls).
    std::string folder = start;
    for (size_t i = 0; i + 1 < parts.size(); ++i) folder = JoinDisk(folder, EngineToDisk(parts[i]));
    const std::string lastUtf8 = EngineToDisk(parts.back());
    std::string direct = JoinDisk(folder, lastUtf8);
    if (PathExists(direct)) return direct;
    if (parts.back() != "..") {
        std::string real;
        switch (FindInDirectory(folder, lastUtf8, parts.back(), &real)) {
            case TFindResult::Found:
                return JoinDisk(folder, real);
            case TFindResult::NotFound:
                return direct;
            case TFindResult::NotADirectory:
                break;
        }
    }
    return ResolveComponents(start, parts);
}

namespace {

// A name from game data stays below its base: no root, no drive, and its
// ".." components never climb above where it started.
bool StaysBelowBase(std::string_view name, const std::vector<std::string>& parts, bool absolute) {
    if (absolute) return false;
    if (name.size() >= 2 && name[1] == ':' && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z'))
        return false;
    int depth = 0;
    for (const std::string& part : parts) {
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (part != ".") {
            ++depth;
        }
    }
    return true;
}

}  // namespace

bool ResolveContainedPath(std::string_view baseDir, std::string_view name, std::string* diskPath) {
    bool absolute = false;
    std::vector<std::string> parts = SplitEnginePath(name, &absolute);
    if (!StaysBelowBase(name, parts, absolute)) return false;
    std::string joined(baseDir);
    if (!joined.empty() && joined.back() != '\\' && joined.back() != '/') joined += '\\';
    joined.append(name);
    *diskPath = ResolvePath(joined);
    return true;
}

bool ResolveContainedDiskPath(const std::string& diskBase, std::string_view name, std::string* diskPath) {
    bool absolute = false;
    std::vector<std::string> parts = SplitEnginePath(name, &absolute);
    if (!StaysBelowBase(name, parts, absolute)) return false;
    *diskPath = ResolveComponents(diskBase, parts);
    return true;
}

FILE* OpenFile(std::string_view enginePath, const char* mode) {
    std::string disk = ResolvePath(enginePath);
    return std::fopen(disk.c_str(), mode);
}

std::string DiskPathToEngine(std::string_view diskPath) {
    for (unsigned char c : diskPath)
        if (c >= 0x80) return FromUtf8(diskPath);
    return std::string(diskPath);
}

std::string GetCurrentDirectoryEngine() {
    std::vector<char> buffer(4096);
    if (!::getcwd(buffer.data(), buffer.size())) return {};
    return DiskPathToEngine(buffer.data());
}

bool IsRegularFile(const std::string& diskPath) {
    struct stat st;
    return ::stat(diskPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& diskPath) {
    struct stat st;
    return ::stat(diskPath.empty() ? "." : diskPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void ClearPathResolverCache() {
    std::lock_guard<std::mutex> guard(gCacheLock);
    gListings.clear();
}

}  // namespace platform
