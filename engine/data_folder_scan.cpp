// Data-folder scan: files below a folder become CRC-64 keyed entries.
#include "engine/data_folder_scan.h"

#include <strings.h>

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/data_files.h"
#include "engine/hash.h"
#include "platform/code_page_text.h"
#include "platform/contained_files.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "platform/text_codec.h"
#include "engine/host_hooks.h"
#include "engine/message_boxes.h"

namespace {

constexpr int32_t kFolderEntryGrowth = 1000;

// Extensions of tools, links and logs that sit beside development data.
constexpr const char* kSkippedExtensions[] = {".lnk", ".exe", ".com", ".dll", ".log", ".sue",
                                              ".vix", ".mdb", ".lmh", ".db",  ".bat"};

struct TScanState {
    TArchive* record;
    std::set<std::pair<uint64_t, uint64_t>> visited;  // guards against folder links that loop
    std::unordered_multimap<uint64_t, size_t> entriesByKey;
    std::string root;  // the data folder itself: nothing outside it is listed
};

struct TListedEntry {
    std::string diskName;
    std::string engineName;
    std::string folded;
    bool isDirectory;
    bool isRegularFile;
};

void AppendEntry(TArchive* record, uint64_t key, int32_t directory) {
    int32_t count = static_cast<int32_t>(record->folderEntries.size());
    if (record->folderEntryCapacity == 0) record->folderEntryCapacity = kFolderEntryGrowth;
    if (count + 1 >= record->folderEntryCapacity - 16) record->folderEntryCapacity += kFolderEntryGrowth;
    record->folderEntries.reserve(static_cast<size_t>(record->folderEntryCapacity));
    record->folderEntries.push_back(TFolderEntry{key, directory});
}

void WarnDuplicate(const TArchive& record, const std::string& name, int32_t existing, int32_t current) {
    static const std::string kPart1 = platform::FromUtf8("ファイル[ ");
    static const std::string kPart2 = platform::FromUtf8(" ]が[ ");
    static const std::string kPart3 = platform::FromUtf8(" ]と[ ");
    static const std::string kPart4 = platform::FromUtf8(" ]に存在します");
    std::string text = kPart1 + name + kPart2 + record.folderDirectories[static_cast<size_t>(existing)] +
                       kPart3 + record.folderDirectories[static_cast<size_t>(current)] + kPart4;
    ShowErrorRetryBox("%s", text.c_str());
}

// The ASCII letters upper-cased; other bytes as they are.
unsigned char UpperAscii(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

void ScanFolder(TScanState& state, const std::string& diskFolder) {
    uint64_t device = 0, inode = 0;
    if (!platform::GetFolderIdentity(diskFolder, &device, &inode)) return;
    if (!state.visited.insert({device, inode}).second) return;

    std::vector<platform::TDirectoryItem> items;
    platform::ListDirectory(diskFolder, &items);
    std::vector<TListedEntry> listed;
    for (platform::TDirectoryItem& item : items) {
        // Hidden files, and the folder settings file Windows keeps as a
        // system file (copies to Linux lose both attributes).
        if (item.hidden || platform::CompareTextNoCase(item.name, "desktop.ini") == 0) continue;
        std::string engineName = platform::DiskPathToEngine(item.name);
        std::string folded = LowerFileName(engineName.c_str());
        // A link is followed only to a target inside the folder being scanned.
        if (item.isLink && !platform::IsWithinByRealPath(state.root, diskFolder + "/" + item.name)) continue;
        listed.push_back(TListedEntry{std::move(item.name), std::move(engineName), std::move(folded),
                                      item.isDirectory, item.isRegularFile});
    }
    // Scan in the order Windows lists a folder (names compared upper-cased,
    // so "_old" comes after "a.png"), so that duplicate names are tried in
    // the order the game was made with.
    std::sort(listed.begin(), listed.end(), [](const TListedEntry& a, const TListedEntry& b) {
        const size_t common = std::min(a.folded.size(), b.folded.size());
        for (size_t i = 0; i < common; ++i) {
            const unsigned char x = UpperAscii(a.folded[i]), y = UpperAscii(b.folded[i]);
            if (x != y) return x < y;
        }
        return a.folded.size() != b.folded.size() ? a.folded.size() < b.folded.size() : a.diskName < b.diskName;
    });

    TArchive* record = state.record;
    int32_t directory = -1;  // this folder's shared string, made with its first file
    for (const TListedEntry& item : listed) {
        if (item.isDirectory) {
            if (!IsSkippedDataSubfolder(item.engineName)) ScanFolder(state, diskFolder + "/" + item.diskName);
            continue;
        }
        if (!item.isRegularFile || IsSkippedDataFile(item.engineName)) continue;
        if (directory < 0) {
            directory = static_cast<int32_t>(record->folderDirectories.size());
            record->folderDirectories.push_back(platform::DiskPathToEngine(diskFolder));
            record->folderDiskDirectories.push_back(diskFolder);
        }
        uint64_t key = Crc64String(item.folded.c_str());
        if (!HasExtension(item.engineName.c_str(), ".txt")) {
            auto [first, last] = state.entriesByKey.equal_range(key);
            std::vector<size_t> earlier;
            for (auto it = first; it != last; ++it) earlier.push_back(it->second);
            std::sort(earlier.begin(), earlier.end());
            for (size_t index : earlier)
                WarnDuplicate(*record, item.engineName, record->folderEntries[index].directory, directory);
        }
        state.entriesByKey.emplace(key, record->folderEntries.size());
        AppendEntry(record, key, directory);
        // Long scans keep the window responsive.
        GetHostHooks().pumpMessages();
    }
}

}  // namespace

bool IsSkippedDataSubfolder(const std::string& name) {
    if (name.empty() || name.back() == '.') return true;
    std::string lower = LowerFileName(name.c_str());
    return lower == "debuginfo" || lower == "mdb" || lower.find("backup") != std::string::npos;
}

bool IsSkippedDataFile(const std::string& name) {
    for (const char* extension : kSkippedExtensions)
        if (HasExtension(name.c_str(), extension)) return true;
    return false;
}

void ScanDataFolder(TArchive* record, const std::string& diskFolder) {
    TScanState state{record, {}, {}, {}};
    for (size_t i = 0; i < record->folderEntries.size(); ++i)
        state.entriesByKey.emplace(record->folderEntries[i].key, i);
    std::string folder = diskFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    state.root = folder;
    ScanFolder(state, folder);
}
