// The path resolver: Windows-style game paths to real paths on disk.
#include "platform/path_resolver.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/code_page_text.h"
#include "platform/contained_files.h"
#include "platform/text_codec.h"

namespace platform {

namespace {

// What a listing knows of a name's kind without asking the disk again.
enum class TListedKind : unsigned char { kUnknown, kRegularFile, kDirectory };

struct TListedName {
    std::string real;  // spelling on disk
    TListedKind kind;
};

// A directory listing keyed by the exact and the case-folded name.
// A listing is current while the kernel's change notices (inotify) report
// nothing for its folder: then lookups need no system call beyond reading
// the notices. Without notices it is reused while the directory's
// modification time is unchanged and was already old when the listing was
// read (a file created in the same timestamp tick as the listing would
// otherwise stay invisible).
struct TDirectoryListing {
    timespec modified{};
    bool trusted = false;
    int watch = -1;          // change-notice watch, -1 none
    bool noticed = false;    // watched since before it was read, no change since
    std::unordered_map<std::string, TListedName> byExactName;
    std::unordered_map<std::string, std::string> byFoldedName;  // to the exact name
};

constexpr auto kTrustAfter = std::chrono::milliseconds(100);
constexpr uint32_t kNoticeMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                 IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Never destroyed: the sound stream thread may resolve paths while the
// process runs its exit routines.
std::mutex& CacheLock = *new std::mutex;
std::unordered_map<std::string, TDirectoryListing>& Listings =
    *new std::unordered_map<std::string, TDirectoryListing>;
// Change-notice watch -> the listing keys it covers.
std::unordered_multimap<int, std::string>& WatchedKeys = *new std::unordered_multimap<int, std::string>;
int NoticeDescriptor = -2;  // -2 not yet opened, -1 unavailable

int OpenNoticeDescriptor() {
    if (NoticeDescriptor == -2) NoticeDescriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return NoticeDescriptor;
}

void ForgetWatch(int watch) {
    auto [first, last] = WatchedKeys.equal_range(watch);
    for (auto it = first; it != last; ++it) {
        auto listing = Listings.find(it->second);
        if (listing != Listings.end()) {
            listing->second.noticed = false;
            listing->second.watch = -1;
        }
    }
    WatchedKeys.erase(watch);
}

// Marks the listings of every folder that changed; call under CacheLock.
void ReadChangeNotices() {
    if (NoticeDescriptor < 0) return;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t got = ::read(NoticeDescriptor, buffer, sizeof buffer);
        if (got <= 0) return;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_Q_OVERFLOW) {
                for (auto& entry : Listings) entry.second.noticed = false;
            } else if (event->mask & IN_IGNORED) {
                ForgetWatch(event->wd);
            } else {
                auto [first, last] = WatchedKeys.equal_range(event->wd);
                for (auto it = first; it != last; ++it) {
                    auto listing = Listings.find(it->second);
                    if (listing != Listings.end()) listing->second.noticed = false;
                }
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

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
// components are dropped. A lead byte takes only a real trail byte with
// it: a separator after it still splits, so the parts counted here are the
// parts that reach the disk.
std::vector<std::string> SplitEnginePath(std::string_view path, bool* absolute) {
    std::vector<std::string> parts;
    std::string current;
    *absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
    for (size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (CharWidthAt(path, i) == 2) {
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
// `utf8Name`) inside `directory` (disk path, "" = current), matched exactly
// first, else ignoring case. A name on disk may be UTF-8 (converted from the
// engine's code page) or the raw engine bytes themselves (files unpacked
// without conversion).
enum class TFindResult { kNotADirectory, kNotFound, kFound };

TListedKind KindOf(unsigned char type) {
    if (type == DT_REG) return TListedKind::kRegularFile;
    if (type == DT_DIR) return TListedKind::kDirectory;
    return TListedKind::kUnknown;  // links and file systems without types
}

bool ReadListing(const std::string& dirKey, TDirectoryListing& listing) {
    listing.byExactName.clear();
    listing.byFoldedName.clear();
    DIR* dir = ::opendir(dirKey.c_str());
    if (dir == nullptr) return false;
    {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            std::string folded = FoldCase(name);
            auto found = listing.byFoldedName.find(folded);
            // Deterministic choice when names differ only in case.
            if (found == listing.byFoldedName.end() || name < found->second)
                listing.byFoldedName[folded] = name;
            listing.byExactName.emplace(name, TListedName{name, KindOf(entry->d_type)});
        }
        ::closedir(dir);
    }
    return true;
}

// Relative keys change meaning with the current directory, which a watch
// does not follow; only absolute folders are watched.
void WatchBeforeReading(const std::string& dirKey, TDirectoryListing& listing) {
    listing.noticed = false;
    if (dirKey.empty() || dirKey[0] != '/' || OpenNoticeDescriptor() < 0) return;
    if (listing.watch < 0) {
        int watch = ::inotify_add_watch(NoticeDescriptor, dirKey.c_str(), kNoticeMask);
        if (watch < 0) return;
        listing.watch = watch;
        WatchedKeys.emplace(watch, dirKey);
    }
    // Notices of changes before this point may still be queued; they only
    // cause one more reading later.
    listing.noticed = true;
}

TFindResult FindInDirectory(const std::string& directory, const std::string& utf8Name,
                            const std::string& rawName, TListedName* found) {
    std::string dirKey = directory.empty() ? "." : directory;
    std::lock_guard<std::mutex> guard(CacheLock);
    ReadChangeNotices();
    auto known = Listings.find(dirKey);
    if (known == Listings.end() || !known->second.noticed) {
        struct stat st;
        if (::stat(dirKey.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return TFindResult::kNotADirectory;
        TDirectoryListing& listing = Listings[dirKey];
        bool fresh = listing.trusted && SameTime(listing.modified, st.st_mtim);
        if (!fresh || listing.watch >= 0) {
            WatchBeforeReading(dirKey, listing);
            listing.modified = st.st_mtim;
            if (!ReadListing(dirKey, listing)) {
                // A folder that can be searched but not read: names are
                // tried one by one.
                listing.noticed = false;
                listing.trusted = false;
                return TFindResult::kNotADirectory;
            }
            // Without notices, trust the listing for later calls only when
            // the directory had not changed for a while before it was read.
            auto wallNow = std::chrono::system_clock::now().time_since_epoch();
            auto modifiedAt =
                std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
            listing.trusted = wallNow - modifiedAt > kTrustAfter;
        }
        known = Listings.find(dirKey);
    }
    const TDirectoryListing& listing = known->second;
    auto exact = listing.byExactName.find(utf8Name);
    if (exact == listing.byExactName.end() && rawName != utf8Name) exact = listing.byExactName.find(rawName);
    if (exact == listing.byExactName.end()) {
        auto folded = listing.byFoldedName.find(FoldCase(utf8Name));
        if (folded == listing.byFoldedName.end() && rawName != utf8Name)
            folded = listing.byFoldedName.find(FoldCase(rawName));
        if (folded == listing.byFoldedName.end()) return TFindResult::kNotFound;
        exact = listing.byExactName.find(folded->second);
        if (exact == listing.byExactName.end()) return TFindResult::kNotFound;
    }
    *found = exact->second;
    return TFindResult::kFound;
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
            TListedName real;
            if (FindInDirectory(result, utf8, raw, &real) == TFindResult::kFound) {
                result = JoinDisk(result, real.real);
                continue;
            }
            missing = true;
        }
        result = JoinDisk(result, utf8);
    }
    return result;
}

}  // namespace

namespace {

// Resolves `parts` below `start` and tells what is there. The folder is
// taken as spelled and only the last component matched through the
// folder's listing (most game paths need nothing more); otherwise the
// components are resolved one by one.
TListedKind ResolveBelow(const std::string& start, const std::vector<std::string>& parts,
                         std::string* diskPath, bool* exists) {
    std::string folder = start;
    for (size_t i = 0; i + 1 < parts.size(); ++i) folder = JoinDisk(folder, EngineToDisk(parts[i]));
    const std::string lastUtf8 = EngineToDisk(parts.back());
    if (parts.back() != "..") {
        TListedName found;
        switch (FindInDirectory(folder, lastUtf8, parts.back(), &found)) {
            case TFindResult::kFound:
                *diskPath = JoinDisk(folder, found.real);
                *exists = true;
                return found.kind;
            case TFindResult::kNotFound:
                *diskPath = JoinDisk(folder, lastUtf8);
                *exists = false;
                return TListedKind::kUnknown;
            case TFindResult::kNotADirectory:
                break;
        }
    }
    *diskPath = ResolveComponents(start, parts);
    *exists = PathExists(*diskPath);
    return TListedKind::kUnknown;
}

bool IsRegularFileBelow(const std::string& start, const std::vector<std::string>& parts,
                        std::string* diskPath) {
    if (parts.empty()) {
        *diskPath = start.empty() ? "." : start;
        return false;
    }
    bool exists = false;
    TListedKind kind = ResolveBelow(start, parts, diskPath, &exists);
    if (!exists) return false;
    if (kind != TListedKind::kUnknown) return kind == TListedKind::kRegularFile;
    return IsRegularFile(*diskPath);
}

}  // namespace

std::string ResolvePath(std::string_view enginePath) {
    bool absolute = false;
    std::vector<std::string> parts = SplitEnginePath(enginePath, &absolute);
    std::string start = absolute ? "/" : "";
    if (parts.empty()) return absolute ? "/" : ".";
    std::string diskPath;
    bool exists = false;
    ResolveBelow(start, parts, &diskPath, &exists);
    return diskPath;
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

void EndWithSeparator(std::string* enginePath) {
    const size_t size = enginePath->size();
    const bool endsInSeparator = size > 0 && platform::FileNameStart(*enginePath) == size;
    if (size > 0 && !endsInSeparator) *enginePath += '\\';
}

namespace {

// `name` joined below `baseDir` when it stays there.
bool JoinContained(std::string_view baseDir, std::string_view name, std::string* joined) {
    bool absolute = false;
    std::vector<std::string> parts = SplitEnginePath(name, &absolute);
    if (!StaysBelowBase(name, parts, absolute)) return false;
    joined->assign(baseDir);
    EndWithSeparator(joined);
    joined->append(name);
    return true;
}

}  // namespace

bool ResolveContainedPath(std::string_view baseDir, std::string_view name, std::string* diskPath) {
    std::string joined;
    if (!JoinContained(baseDir, name, &joined)) return false;
    std::string resolved = ResolvePath(joined);
    if (!IsWithinByRealPath(baseDir.empty() ? std::string() : ResolvePath(baseDir), resolved)) return false;
    *diskPath = std::move(resolved);
    return true;
}

bool ResolveContainedDiskPath(const std::string& diskBase, std::string_view name, std::string* diskPath) {
    bool absolute = false;
    std::vector<std::string> parts = SplitEnginePath(name, &absolute);
    if (!StaysBelowBase(name, parts, absolute)) return false;
    std::string resolved = ResolveComponents(diskBase, parts);
    if (!IsWithinByRealPath(diskBase, resolved)) return false;
    *diskPath = std::move(resolved);
    return true;
}

bool FindContainedFile(std::string_view baseDir, std::string_view name, std::string* diskPath) {
    std::string joined;
    if (!JoinContained(baseDir, name, &joined)) return false;
    bool absolute = false;
    std::vector<std::string> parts = SplitEnginePath(joined, &absolute);
    std::string found;
    if (!IsRegularFileBelow(absolute ? "/" : "", parts, &found)) return false;
    if (!IsWithinByRealPath(baseDir.empty() ? std::string() : ResolvePath(baseDir), found)) return false;
    *diskPath = std::move(found);
    return true;
}

bool FindContainedDiskFile(const std::string& diskBase, std::string_view name, std::string* diskPath) {
    bool absolute = false;
    std::vector<std::string> parts = SplitEnginePath(name, &absolute);
    if (!StaysBelowBase(name, parts, absolute)) return false;
    std::string found;
    if (!IsRegularFileBelow(diskBase, parts, &found) || !IsWithinByRealPath(diskBase, found)) return false;
    *diskPath = std::move(found);
    return true;
}

FILE* OpenFile(std::string_view enginePath, const char* mode) {
    std::string disk = ResolvePath(enginePath);
    return std::fopen(disk.c_str(), mode);
}

std::string DiskPathToEngine(std::string_view diskPath) {
    // Converted a component at a time: a component that is not UTF-8 is a
    // file unpacked without conversion, whose bytes are already engine text.
    std::string engine;
    size_t start = 0;
    while (start <= diskPath.size()) {
        size_t end = diskPath.find('/', start);
        if (end == std::string_view::npos) end = diskPath.size();
        std::string_view part = diskPath.substr(start, end - start);
        bool ascii = true;
        for (unsigned char c : part) ascii = ascii && c < 0x80;
        engine += ascii || !IsValidUtf8(part) ? std::string(part) : FromUtf8(part);
        if (end == diskPath.size()) break;
        engine += '/';
        start = end + 1;
    }
    return engine;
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
    std::lock_guard<std::mutex> guard(CacheLock);
    for (const auto& entry : WatchedKeys)
        if (NoticeDescriptor >= 0) ::inotify_rm_watch(NoticeDescriptor, entry.first);
    WatchedKeys.clear();
    ReadChangeNotices();
    Listings.clear();
}

}  // namespace platform
