// Data-file queries: the one lookup order over loose files, archives and
// data folders, and Ffopen's Retry/Cancel loop.
#include "engine/data_files.h"


#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

#include "engine/archive_formats.h"
#include "engine/hash.h"
#include "platform/code_page_text.h"
#include "platform/program_paths.h"
#include "platform/contained_files.h"
#include "platform/file_times.h"
#include "platform/path_resolver.h"
#include "platform/text_codec.h"
#include "engine/message_boxes.h"

namespace {

enum class THitPlace { kNone, kLoose, kArchive, kFolder };

struct TDataFileHit {
    THitPlace place = THitPlace::kNone;
    std::string diskPath;  // the file to open (for an archive hit, the archive)
    const TArchive* archive = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// What the caller will do with a hit: opening tries each duplicate data-folder
// entry until one opens; the size query skips audio-only folders for names
// that are not audio names.
struct TLookupPurpose {
    const char* openMode = nullptr;
    bool forSize = false;
};

// Data files are only ever read: a write mode must not truncate a game's
// file or the archive that holds it.
const char* ReadOnlyMode(const char* mode) {
    bool binary = mode && std::strchr(mode, 'b');
    return binary ? "rb" : "r";
}

bool IsAudioName(const char* name) {
    return HasExtension(name, ".ogg") || HasExtension(name, ".wav");
}

bool FindLoose(const char* name, TDataFileHit* hit) {
    std::string diskPath;
    // Names come from scripts and archives: they may not climb out of the
    // data folder.
    if (!platform::FindContainedDiskFile(GetDataDir(), name, &diskPath)) return false;
    hit->place = THitPlace::kLoose;
    hit->diskPath = std::move(diskPath);
    return true;
}

bool FindInFolder(const TArchive& record, uint64_t key, const char* name, const TLookupPurpose& purpose,
                  TDataFileHit* hit, FILE** opened) {
    auto first = std::lower_bound(record.folderKeyOrder.begin(), record.folderKeyOrder.end(),
                                  std::pair<uint64_t, int32_t>{key, INT32_MIN});
    for (auto it = first; it != record.folderKeyOrder.end() && it->first == key; ++it) {
        const TFolderEntry& entry = record.folderEntries[static_cast<size_t>(it->second)];
        std::string diskPath;
        const std::string& folder = record.folderDiskDirectories[static_cast<size_t>(entry.directory)];
        if (!platform::FindContainedDiskFile(folder, name, &diskPath)) continue;
        if (purpose.openMode) {
            FILE* file = platform::OpenRegularFile(diskPath, ReadOnlyMode(purpose.openMode));
            if (!file) continue;
            *opened = file;
        }
        hit->place = THitPlace::kFolder;
        hit->diskPath = std::move(diskPath);
        hit->archive = &record;
        return true;
    }
    return false;
}

// The lookup order; call under ArchiveLock. With an open mode, `*opened`
// receives the file for a loose or folder hit.
bool FindDataFile(const char* name, const TLookupPurpose& purpose, TDataFileHit* hit, FILE** opened) {
    if (!name || !*name) return false;
    bool audio = IsAudioName(name);
    if (!audio && FindLoose(name, hit)) return true;
    // A name with a folder part is a loose file or nothing.
    if (HasFolderPart(name)) return audio && FindLoose(name, hit);

    std::string lower = LowerFileName(name);
    uint32_t key32 = Crc32String(lower.c_str());
    uint64_t key64 = Crc64String(lower.c_str());
    for (const TArchive* record : GetArchiveList()) {
        if (record->kind == kArchiveV1V2) {
            if (const TArchiveEntry* entry = FindArchiveEntry(*record, key32)) {
                *hit = TDataFileHit{THitPlace::kArchive, record->diskPath, record, entry->offset, entry->size};
                return true;
            }
        } else if (record->kind == kArchiveV3) {
            if (const TArchiveEntry64* entry = FindArchiveEntry64(*record, key64)) {
                *hit = TDataFileHit{THitPlace::kArchive, record->diskPath, record, entry->offset, entry->size};
                return true;
            }
        } else if (record->kind == kArchiveFolder) {
            if (purpose.forSize && record->audioOnly && !audio) continue;
            if (FindInFolder(*record, key64, name, purpose, hit, opened)) return true;
        }
    }
    return audio && FindLoose(name, hit);
}

}  // namespace

std::string LowerFileName(const char* name) { return platform::ToLowerText(name != nullptr ? name : ""); }

bool HasFolderPart(const char* name) { return platform::HasFolderSeparator(name != nullptr ? name : ""); }

bool HasExtension(const char* name, const char* extension) {
    if (!name || !extension) return false;
    const char* dot = std::strrchr(name, '.');
    if (!dot) return false;
    // The extension may be given with or without its dot.
    const char* compared = extension[0] == '.' ? dot : dot + 1;
    return LowerFileName(compared) == LowerFileName(extension);
}

FILE* OpenDataFile(const char* name, const char* mode, int64_t* extent) {
    if (extent) *extent = 0;
    std::lock_guard<std::recursive_mutex> guard(ArchiveLock());
    TDataFileHit hit;
    FILE* opened = nullptr;
    if (!FindDataFile(name, TLookupPurpose{mode ? mode : "rb", false}, &hit, &opened)) return nullptr;
    if (!opened && hit.place == THitPlace::kLoose) opened = platform::OpenRegularFile(hit.diskPath, ReadOnlyMode(mode));
    if (opened) {
        if (extent) *extent = platform::GetOpenFileLength(opened);
        return opened;
    }
    if (hit.place == THitPlace::kLoose) return nullptr;
    FILE* file = platform::OpenRegularFile(hit.diskPath, ReadOnlyMode(mode));
    if (file && std::fseek(file, static_cast<long>(hit.offset), SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    if (file && extent) *extent = hit.place == THitPlace::kArchive ? hit.size : platform::GetOpenFileLength(file);
    return file;
}

FILE* Ffopen(const char* name, const char* mode, int64_t* extent) {
    static const std::string kBefore = platform::FromUtf8("Ffopen : ファイル[");
    static const std::string kAfter = platform::FromUtf8("]の読み込みで失敗しました");
    for (;;) {
        if (FILE* file = OpenDataFile(name, mode, extent)) return file;
        // The box is shown without the lock, so the stream thread goes on.
        std::string text = kBefore + (name ? name : "") + kAfter;
        ShowErrorRetryBox("%s", text.c_str());  // Cancel ends the program
    }
}

int64_t GetDataFileSize(const char* name) {
    std::lock_guard<std::recursive_mutex> guard(ArchiveLock());
    TDataFileHit hit;
    if (!FindDataFile(name, TLookupPurpose{nullptr, true}, &hit, nullptr)) return 0;
    if (hit.place == THitPlace::kArchive) return hit.size;
    int64_t length = platform::GetFileLength(hit.diskPath);
    return length < 0 ? 0 : length;
}

uint64_t GetDataFileTime(const char* name) {
    std::lock_guard<std::recursive_mutex> guard(ArchiveLock());
    TDataFileHit hit;
    if (!FindDataFile(name, TLookupPurpose{}, &hit, nullptr) || hit.place == THitPlace::kArchive) return 0;
    return platform::GetFileWriteTime(hit.diskPath);
}

char* LocateDataFile(const char* name, char* buffer, size_t bufferSize) {
    if (!buffer || bufferSize == 0) return nullptr;
    buffer[0] = 0;
    std::lock_guard<std::recursive_mutex> guard(ArchiveLock());
    TDataFileHit hit;
    if (!FindDataFile(name, TLookupPurpose{}, &hit, nullptr)) return nullptr;
    std::string path =
        hit.place == THitPlace::kArchive ? hit.archive->path : platform::DiskPathToEngine(hit.diskPath);
    // A cut path would name another file.
    if (path.size() + 1 > bufferSize) return nullptr;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return buffer;
}

bool DataFileExists(const char* name) {
    char buffer[4096];
    return LocateDataFile(name, buffer, sizeof buffer) != nullptr;
}
