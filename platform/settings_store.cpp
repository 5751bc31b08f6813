// The file-backed settings store: one folder per key, one values file per
// key, written through a temporary file and a rename so that a crash leaves
// either the old or the new file, never a torn one.
#include "platform/settings_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/code_page_text.h"
#include "platform/contained_files.h"
#include "platform/text_codec.h"

namespace platform {
namespace {

// The values file of a key. Key levels are escaped so that none starts
// with a dot, so no level can be this name, "." or "..".
constexpr const char* kValuesFileName = ".values";
constexpr const char* kFileHeader = "lumeto-settings 1";
constexpr const char* kLockFileName = ".lock";

std::mutex StoreLock;
std::string FolderOverride;
std::atomic<bool> FailRenames{false};
std::atomic<unsigned> TempCounter{0};

struct TStoredValue {
    int type;
    std::string name;
    std::string data;
};

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c - 'a' + 10;
}

void AppendEscapedByte(std::string& out, unsigned char byte) {
    static const char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

// Escapes the bytes that would break a line of the values file.
std::string EscapeField(std::string_view text) {
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%') {
            AppendEscapedByte(out, byte);
        } else {
            out += c;
        }
    }
    return out;
}

std::string UnescapeField(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) &&
            IsHexDigit(text[i + 2])) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A key level as a folder name: UTF-8, with "/", "%", control bytes and a
// leading dot escaped. Empty when the level cannot be a folder name.
std::string LevelToFolderName(std::string_view level) {
    std::string utf8 = ToUtf8(level);
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x20 || byte == 0x7F || utf8[i] == '/' || utf8[i] == '%' ||
            (i == 0 && utf8[i] == '.')) {
            AppendEscapedByte(out, byte);
        } else {
            out += utf8[i];
        }
    }
    if (out.size() > 255) return {};
    return out;
}

std::string FolderNameToLevel(std::string_view folderName) {
    return FromUtf8(UnescapeField(folderName));
}

// Splits "A\B\C" into its levels, stepping over double-byte characters so
// that a trail byte equal to "\" stays inside its level. False for an empty
// level.
bool SplitKeyPath(std::string_view keyPath, std::vector<std::string>* levels) {
    levels->clear();
    if (keyPath.empty()) return true;
    std::string current;
    for (size_t i = 0; i < keyPath.size(); ++i) {
        char c = keyPath[i];
        if (CharWidthAt(keyPath, i) == 2) {
            current += c;
            current += keyPath[++i];
            continue;
        }
        if (c == '\\') {
            if (current.empty()) return false;
            levels->push_back(current);
            current.clear();
            continue;
        }
        if (c == '\0') return false;
        current += c;
    }
    if (current.empty()) return false;
    levels->push_back(current);
    return true;
}

std::string BaseFolder() {
    if (!FolderOverride.empty()) return FolderOverride;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr && home[0] != '\0' ? home : ".") + "/.config";
    }
    return base + "/lumeto/settings";
}

std::string RootFolder(int root) {
    return BaseFolder() + (root == kSettingsMachine ? "/machine" : "/user");
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A real folder, not a link to one: only these count as subkeys, so that
// deleting a key tree never follows a link out of the store.
bool IsRealFolder(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool SameFolderName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Key levels match ignoring ASCII case, like the registry's: an existing
// folder spelt differently is the same key.
std::string FindLevelFolder(const std::string& parent, const std::string& name) {
    if (IsRealFolder(parent + "/" + name)) return name;
    std::string found = name;
    if (DIR* dir = ::opendir(parent.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            if (SameFolderName(entry->d_name, name) && IsRealFolder(parent + "/" + entry->d_name)) {
                found = entry->d_name;
                break;
            }
        }
        ::closedir(dir);
    }
    return found;
}

// The folder of a key, empty when the path is not valid.
std::string KeyFolder(int root, std::string_view keyPath) {
    if (root != kSettingsUser && root != kSettingsMachine) return {};
    std::vector<std::string> levels;
    if (!SplitKeyPath(keyPath, &levels)) return {};
    std::string folder = RootFolder(root);
    for (const std::string& level : levels) {
        std::string name = LevelToFolderName(level);
        if (name.empty()) return {};
        folder += '/';
        folder += FindLevelFolder(folder.substr(0, folder.size() - 1), name);
    }
    return folder;
}

// Creates every folder along `path` below the store's base.
bool MakeFolders(const std::string& path) {
    if (IsFolder(path)) return true;
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = slash == std::string::npos ? path : path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    return IsFolder(path);
}

// Value names match ignoring ASCII case; the bytes of a double-byte
// character are compared exactly.
bool SameValueName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return CompareTextNoCase(a, b) == 0;
}

// The file's bytes; a missing file reads as empty. False when the file is
// there but cannot be read whole.
bool ReadWholeFile(const std::string& path, std::string* text) {
    text->clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return errno == ENOENT;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text->append(chunk, got);
    const bool whole = !std::ferror(file);
    std::fclose(file);
    return whole;
}

// Lines of the values file: type, tab, name, tab, data. Lines that do not
// parse (a damaged or hand-edited file) are skipped. `readable` tells
// whether the file could be read (a missing one can): a writer must not
// replace a file it could not read, or it would lose the other values.
std::vector<TStoredValue> ReadValues(const std::string& folder, bool* readable = nullptr) {
    std::vector<TStoredValue> values;
    std::string text;
    const bool read = ReadWholeFile(folder + "/" + kValuesFileName, &text);
    if (readable != nullptr) *readable = read;
    if (!read) return values;
    size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (first) {
            first = false;
            if (line == kFileHeader) continue;
        }
        size_t tab1 = line.find('\t');
        if (tab1 == std::string_view::npos) continue;
        size_t tab2 = line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos) continue;
        std::string_view typeText = line.substr(0, tab1);
        // At most five digits: a longer field is damage, and is never summed.
        if (typeText.empty() || typeText.size() >= 6) continue;
        int type = 0;
        bool digits = true;
        for (char c : typeText) {
            if (c < '0' || c > '9') digits = false;
            else type = type * 10 + (c - '0');
        }
        if (!digits) continue;
        std::string name = UnescapeField(line.substr(tab1 + 1, tab2 - tab1 - 1));
        bool duplicate = false;
        for (const TStoredValue& value : values) {
            if (SameValueName(value.name, name)) duplicate = true;
        }
        if (duplicate) continue;
        values.push_back({type, std::move(name), UnescapeField(line.substr(tab2 + 1))});
    }
    return values;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

bool SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Replaces the values file of `folder` with `values`: the new text goes to
// a temporary file in the same folder, which is then renamed over the old
// one, so a reader (or a crash) sees either file whole. The data is always
// on disk before the rename: otherwise a crash could leave an empty file in
// place of values an earlier flushed write had made safe. A flushed write
// also syncs the folder, so the rename itself is on disk.
bool WriteValues(const std::string& folder, const std::vector<TStoredValue>& values, bool flush) {
    std::string text = std::string(kFileHeader) + "\n";
    for (const TStoredValue& value : values) {
        text += std::to_string(value.type);
        text += '\t';
        text += EscapeField(value.name);
        text += '\t';
        text += EscapeField(value.data);
        text += '\n';
    }
    std::string finalPath = folder + "/" + kValuesFileName;
    std::string tempPath = finalPath + ".tmp-" + std::to_string(::getpid()) + "-" +
                           std::to_string(TempCounter.fetch_add(1));
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, text);
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok && FailRenames.load()) ok = false;
    if (ok) ok = std::rename(tempPath.c_str(), finalPath.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    if (flush) SyncFolder(folder);
    return true;
}

// Another process may change the same key at the same time: each
// read-modify-write holds the key's lock file, so neither loses the other's
// values. The lock goes with the descriptor when the process ends.
struct TKeyLock {
    int descriptor = -1;
    explicit TKeyLock(const std::string& folder) {
        descriptor = ::open((folder + "/" + kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (descriptor >= 0) ::flock(descriptor, LOCK_EX);
    }
    ~TKeyLock() {
        if (descriptor >= 0) ::close(descriptor);
    }
    TKeyLock(const TKeyLock&) = delete;
    TKeyLock& operator=(const TKeyLock&) = delete;
};

// Subfolders of a key folder are its subkeys; the values file and any
// leftover temporary file start with a dot and are not.
std::vector<std::string> SubkeyFolderNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        if (IsRealFolder(folder + "/" + entry->d_name)) names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace

void SetSettingsFolderForTest(const std::string& folder) {
    std::lock_guard<std::mutex> guard(StoreLock);
    FolderOverride = folder;
}

void SetSettingsRenameFailureForTest(bool fail) {
    FailRenames.store(fail);
}

int RemoveStaleSettingsFiles(int root, std::string_view keyPath) {
    std::lock_guard<std::mutex> guard(StoreLock);
    const std::string folder = KeyFolder(root, keyPath);
    return folder.empty() ? 0 : RemoveStaleTemporaryFiles(folder);
}

std::string GetSettingsKeyFolder(int root, std::string_view keyPath) {
    std::lock_guard<std::mutex> guard(StoreLock);
    return KeyFolder(root, keyPath);
}

bool ReadSetting(int root, std::string_view keyPath, std::string_view name, int* type,
                 std::string* data) {
    std::lock_guard<std::mutex> guard(StoreLock);
    std::string folder = KeyFolder(root, keyPath);
    if (folder.empty() || !IsFolder(folder)) return false;
    for (TStoredValue& value : ReadValues(folder)) {
        if (!SameValueName(value.name, name)) continue;
        if (type != nullptr) *type = value.type;
        if (data != nullptr) *data = std::move(value.data);
        return true;
    }
    return false;
}

int WriteSetting(int root, std::string_view keyPath, std::string_view name, int type,
                 std::string_view data, bool flush) {
    std::lock_guard<std::mutex> guard(StoreLock);
    std::string folder = KeyFolder(root, keyPath);
    if (folder.empty() || !MakeFolders(folder)) return -1;
    const TKeyLock keyLock(folder);
    bool readable = false;
    std::vector<TStoredValue> values = ReadValues(folder, &readable);
    if (!readable) return -1;
    bool replaced = false;
    for (TStoredValue& value : values) {
        if (!SameValueName(value.name, name)) continue;
        value.type = type;
        value.data = std::string(data);
        replaced = true;
        break;
    }
    if (!replaced) values.push_back({type, std::string(name), std::string(data)});
    return WriteValues(folder, values, flush) ? 0 : -1;
}

int DeleteSettingValue(int root, std::string_view keyPath, std::string_view name) {
    std::lock_guard<std::mutex> guard(StoreLock);
    std::string folder = KeyFolder(root, keyPath);
    if (folder.empty() || !IsFolder(folder)) return -1;
    const TKeyLock keyLock(folder);
    bool readable = false;
    std::vector<TStoredValue> values = ReadValues(folder, &readable);
    if (!readable) return -1;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!SameValueName(values[i].name, name)) continue;
        values.erase(values.begin() + static_cast<long>(i));
        return WriteValues(folder, values, false) ? 0 : -1;
    }
    return -1;
}

bool SettingsKeyExists(int root, std::string_view keyPath) {
    std::lock_guard<std::mutex> guard(StoreLock);
    std::string folder = KeyFolder(root, keyPath);
    return !folder.empty() && IsFolder(folder);
}

bool QuerySettingsKey(int root, std::string_view keyPath, int* subkeyCount, int* valueCount) {
    std::lock_guard<std::mutex> guard(StoreLock);
    std::string folder = KeyFolder(root, keyPath);
    if (folder.empty() || !IsFolder(folder)) return false;
    if (subkeyCount != nullptr) *subkeyCount = static_cast<int>(SubkeyFolderNames(folder).size());
    if (valueCount != nullptr) *valueCount = static_cast<int>(ReadValues(folder).size());
    return true;
}

std::vector<std::string> ListSettingsSubkeys(int root, std::string_view keyPath) {
    std::lock_guard<std::mutex> guard(StoreLock);
    std::vector<std::string> levels;
    std::string folder = KeyFolder(root, keyPath);
    if (folder.empty()) return levels;
    for (const std::string& name : SubkeyFolderNames(folder)) {
        levels.push_back(FolderNameToLevel(name));
    }
    return levels;
}

int DeleteSettingsKey(int root, std::string_view keyPath) {
    std::lock_guard<std::mutex> guard(StoreLock);
    std::string folder = KeyFolder(root, keyPath);
    // The root itself is never deleted.
    if (folder.empty() || keyPath.empty() || !IsFolder(folder)) return -1;
    if (!SubkeyFolderNames(folder).empty()) return -1;
    // Only the files this store writes are removed, and only when nothing
    // else is in the folder: a key that cannot go keeps its values.
    const std::string tempPrefix = std::string(kValuesFileName) + ".tmp-";
    std::vector<std::string> ownFiles;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return -1;
    bool foreign = false;
    while (dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        if (name == kValuesFileName || name == kLockFileName || name.starts_with(tempPrefix)) ownFiles.push_back(folder + "/" + entry->d_name);
        else foreign = true;
    }
    ::closedir(dir);
    if (foreign) return -1;
    for (const std::string& path : ownFiles) ::unlink(path.c_str());
    return ::rmdir(folder.c_str()) == 0 ? 0 : -1;
}

}  // namespace platform
