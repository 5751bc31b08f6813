// Archive registration: reading ".arc" files and data folders into records
// kept in registration order.
#include "engine/archives.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/archive_formats.h"
#include "engine/data_files.h"
#include "engine/data_folder_scan.h"
#include "platform/exit.h"
#include "platform/contained_files.h"
#include "platform/file_times.h"
#include "platform/path_resolver.h"
#include "platform/program_paths.h"
#include "platform/text_codec.h"
#include "engine/message_boxes.h"

namespace {

// Archives stay registered until the process ends and the stream thread may
// look files up while exit routines run, so this state is never destroyed.
std::vector<TArchive*>& ArchiveList = *new std::vector<TArchive*>;
std::string& DataDir = *new std::string;

bool SameName(const std::string& a, const char* b) {
    return LowerFileName(a.c_str()) == LowerFileName(b);
}

TArchive* FindArchive(const char* name) {
    for (TArchive* record : ArchiveList)
        if (SameName(record->name, name)) return record;
    return nullptr;
}

void ClearRecord(TArchive* record) {
    std::memset(record->header, 0, sizeof record->header);
    record->index.clear();
    record->index.shrink_to_fit();
    record->index64.clear();
    record->index64.shrink_to_fit();
    record->folderEntries.clear();
    record->folderEntries.shrink_to_fit();
    record->folderDirectories.clear();
    record->folderDiskDirectories.clear();
    record->folderKeyOrder.clear();
    record->folderKeyOrder.shrink_to_fit();
    record->folderEntryCapacity = 0;
}

[[noreturn]] void ReportDamagedArchive(const std::string& fileName) {
    static const std::string kBefore = platform::FromUtf8("ファイル[");
    static const std::string kAfter = platform::FromUtf8("]が破損しています。再インストールしてください");
    std::string text = kBefore + fileName + kAfter;
    ShowErrorBox("%s", text.c_str());
    platform::ExitProgram(-1);
}

// Reads the header and index of an open archive; false when it is damaged.
// Only the header and index are read, never more than the file holds.
bool ReadArchiveFile(FILE* file, uint64_t fileLength, TArchive* record) {
    uint8_t header[kArchiveHeaderSize];
    if (fileLength < static_cast<uint64_t>(kArchiveHeaderSize) ||
        std::fread(header, 1, sizeof header, file) != sizeof header)
        return false;
    uint64_t extent = GetArchiveIndexExtent(header);
    if (extent == 0 || extent > fileLength) return false;
    // The index is read a piece at a time and each entry is checked as it
    // comes, so a damaged count (a huge file of zeros, say) is refused after
    // its first entries instead of after reading and holding it all.
    const int version = GetArchiveVersion(header);
    const uint64_t entrySize = GetArchiveEntrySize(version);
    std::vector<uint8_t> bytes(header, header + sizeof header);
    uint64_t checked = sizeof header;
    while (bytes.size() < extent) {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(extent - bytes.size(), 1u << 16));
        const size_t before = bytes.size();
        bytes.resize(before + piece);
        if (std::fread(bytes.data() + before, 1, piece, file) != piece) return false;
        for (; checked + entrySize <= bytes.size(); checked += entrySize)
            if (!IsArchiveEntryPlausible(version, bytes.data() + checked, extent, fileLength)) return false;
    }
    return ReadArchiveIndex(bytes.data(), bytes.size(), fileLength, record);
}

// The archive file for `name`, open: below the data folder first, then
// relative to the current directory when the first is missing or will not
// open.
FILE* OpenArchiveFile(const char* name, std::string* diskPath) {
    const std::string fileName = std::string(name) + ".arc";
    if (!DataDir.empty() && platform::FindContainedDiskFile(DataDir, fileName, diskPath))
        if (FILE* file = platform::OpenRegularFile(*diskPath, "rb")) return file;
    if (platform::FindContainedDiskFile("", fileName, diskPath))
        if (FILE* file = platform::OpenRegularFile(*diskPath, "rb")) return file;
    return nullptr;
}

bool FindDataFolder(const char* name, std::string* diskPath) {
    std::string candidate;
    if (!DataDir.empty() && platform::ResolveContainedDiskPath(DataDir, name, &candidate) &&
        platform::IsDirectory(candidate)) {
        *diskPath = candidate;
        return true;
    }
    if (platform::ResolveContainedDiskPath("", name, &candidate) && platform::IsDirectory(candidate)) {
        // The folder's directory strings name it from the root, as the
        // current directory does.
        *diskPath = platform::AbsoluteDiskPath(candidate);
        return true;
    }
    return false;
}

}  // namespace

std::recursive_mutex& ArchiveLock() {
    // Never destroyed: the stream thread may still look files up while the
    // process runs its exit routines.
    static auto* ArchiveLockMutex = new std::recursive_mutex;
    return *ArchiveLockMutex;
}

void SetDataDir(const char* diskPath) {
    std::lock_guard<std::recursive_mutex> guard(ArchiveLock());
    DataDir = diskPath != nullptr ? diskPath : "";
}

const char* GetDataDir() {
    return DataDir.c_str();
}

int LoadArchive(const char* name, TArchive* record) {
    std::lock_guard<std::recursive_mutex> guard(ArchiveLock());
    std::string diskPath;
    if (FILE* file = OpenArchiveFile(name, &diskPath)) {
        int64_t length = platform::GetFileLength(diskPath);
        bool intact = length >= 0 && ReadArchiveFile(file, static_cast<uint64_t>(length), record);
        std::fclose(file);
        if (!intact) {
            ClearRecord(record);
            ReportDamagedArchive(std::string(name) + ".arc");
        }
        record->diskPath = diskPath;
        record->path = platform::DiskPathToEngine(diskPath);
        record->name = name;
        return record->kind;
    }

    ClearRecord(record);
    if (!FindDataFolder(name, &diskPath)) return kArchiveMissing;
    while (diskPath.size() > 1 && diskPath.back() == '/') diskPath.pop_back();
    record->diskPath = diskPath;
    record->path = platform::DiskPathToEngine(diskPath) + "\\";
    record->kind = kArchiveFolder;
    ScanDataFolder(record, diskPath);
    record->folderKeyOrder.reserve(record->folderEntries.size());
    for (size_t i = 0; i < record->folderEntries.size(); ++i)
        record->folderKeyOrder.emplace_back(record->folderEntries[i].key, static_cast<int32_t>(i));
    std::sort(record->folderKeyOrder.begin(), record->folderKeyOrder.end());
    return record->folderEntries.empty() ? kArchiveMissing : kArchiveFolder;
}

int RegisterArchive(const char* name, int audioOnly) {
    if (!name || !*name) return kArchiveMissing;
    std::lock_guard<std::recursive_mutex> guard(ArchiveLock());
    if (TArchive* existing = FindArchive(name)) {
        if (existing->kind == kArchiveV1V2 && !existing->index.empty()) return kArchiveV1V2;
        UnloadArchive(name);
        return LoadArchive(name, existing);
    }
    auto* record = new TArchive;
    record->audioOnly = audioOnly;
    record->name = name;
    int kind = LoadArchive(name, record);
    if (kind == kArchiveMissing) {
        delete record;
        return kArchiveMissing;
    }
    ArchiveList.push_back(record);
    return kind;
}

TArchive* UnloadArchive(const char* name) {
    std::lock_guard<std::recursive_mutex> guard(ArchiveLock());
    TArchive* record = FindArchive(name);
    if (record) ClearRecord(record);
    return record;
}

const std::vector<TArchive*>& GetArchiveList() {
    return ArchiveList;
}

void ResetArchives() {
    std::lock_guard<std::recursive_mutex> guard(ArchiveLock());
    for (TArchive* record : ArchiveList) delete record;
    ArchiveList.clear();
    DataDir.clear();
    platform::ClearPathResolverCache();
}
