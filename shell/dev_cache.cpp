// The development archive cache and editor probing, used during start-up
// in development mode only.
#include "shell/dev_cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/bounded_text.h"
#include "engine/archives.h"
#include "engine/dev_tools.h"
#include "engine/user_data_path.h"
#include "platform/code_page_text.h"
#include "platform/file_system.h"
#include "platform/contained_files.h"
#include "platform/file_times.h"
#include "platform/path_resolver.h"
#include "platform/program_paths.h"
#include "platform/special_folders.h"
#include "platform/text_codec.h"
#include "platform/time.h"
#include "engine/message_boxes.h"

namespace {

constexpr int kDevCacheLineBytes = 511;
constexpr long kMaxDevCacheFileBytes = 1 << 20;  // a hand-written file of a few lines
constexpr int kSourceOpenRetries = 20;
constexpr uint32_t kSourceOpenRetryMs = 5;
// A source counts as newer only past this margin (file-time units of
// 100 ns), so copies on file systems with coarser times are not redone.
constexpr uint64_t kNewerByMargin = 2500;

char ArchiveCacheFolder[kArchiveCacheFolderSize];
int DiscardArchiveCache = 0;

// The information boxes take engine text.
void ShowCacheInfo(const char* utf8Format, const char* name) {
    std::string format = platform::FromUtf8(utf8Format);
    ShowInfoBox(format.c_str(), name);
}

// The bytes of "fastread.inf", else of "fastread.txt", from the current
// folder; false when neither opens.
bool ReadDevCacheFile(std::string* text) {
    FILE* file = platform::OpenRegularFile(platform::ResolvePath("fastread.inf"), "rb");
    if (file == nullptr) file = platform::OpenRegularFile(platform::ResolvePath("fastread.txt"), "rb");
    if (file == nullptr) return false;
    text->clear();
    char chunk[4096];
    size_t got;
    while (text->size() < kMaxDevCacheFileBytes && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text->append(chunk, got);
    }
    std::fclose(file);
    return true;
}

// Cuts the line at the first ";" and the first "//", stepping over
// double-byte characters.
void CutComment(std::string* line) {
    for (size_t i = 0; i < line->size(); i += platform::CharWidthAt(*line, i)) {
        if (platform::CharWidthAt(*line, i) == 2) continue;
        if ((*line)[i] == ';' || ((*line)[i] == '/' && i + 1 < line->size() && (*line)[i + 1] == '/')) {
            line->resize(i);
            return;
        }
    }
}

void Trim(std::string* line) {
    size_t start = 0;
    while (start < line->size() && static_cast<unsigned char>((*line)[start]) <= 32) ++start;
    size_t end = line->size();
    while (end > start && static_cast<unsigned char>((*line)[end - 1]) <= 32) --end;
    *line = line->substr(start, end - start);
}

// The cached copy's name inside the cache folder.
std::string CachedCopyName(const char* name) { return platform::ToUtf8(name) + ".arc"; }
std::string CachedCopyPath(const char* name) { return std::string(ArchiveCacheFolder) + "/" + CachedCopyName(name); }

// Copies through a temporary file and a rename, so an interrupted copy
// never leaves a torn archive in the cache; the copy keeps the source's
// write time. The copy is written beneath the cache folder without
// following a link.
bool CopyArchive(const std::string& source, const char* name, uint64_t sourceTime) {
    const std::string destination = CachedCopyPath(name);
    const std::string temp = destination + ".copying";
    FILE* in = platform::OpenRegularFile(source, "rb");
    if (in == nullptr) return false;
    FILE* out = platform::OpenFileBeneath(ArchiveCacheFolder, CachedCopyName(name) + ".copying", "wb");
    if (out == nullptr) {
        std::fclose(in);
        return false;
    }
    bool ok = true;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
        if (std::fwrite(chunk, 1, got, out) != got) {
            ok = false;
            break;
        }
    }
    if (std::ferror(in)) ok = false;
    std::fclose(in);
    if (std::fclose(out) != 0) ok = false;
    if (ok && sourceTime != 0) platform::SetFileWriteTime(temp, sourceTime);
    if (ok) ok = std::rename(temp.c_str(), destination.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

// The cache and user-data folder that fastread.inf names is taken only
// below the game folder or the player's own documents or data folder: a
// downloaded game must not send the files the engine writes elsewhere.
bool IsPermittedCacheFolder(const std::string& diskFolder) {
    if (diskFolder.empty()) return false;
    if (platform::IsWithinByRealPath("", diskFolder)) return true;
    for (platform::TSpecialFolder own : {platform::TSpecialFolder::kDocuments, platform::TSpecialFolder::kData}) {
        const std::string folder = platform::GetSpecialFolder(own);
        if (!folder.empty() && platform::IsWithinByRealPath(folder, diskFolder)) return true;
    }
    return false;
}

}  // namespace

const char* GetArchiveCacheFolder() { return ArchiveCacheFolder; }
void SetArchiveCacheFolder(const char* folder) { CopyBounded(ArchiveCacheFolder, sizeof ArchiveCacheFolder, folder); }
void SetDiscardArchiveCache(int discard) { DiscardArchiveCache = discard; }
int GetDiscardArchiveCache() { return DiscardArchiveCache; }

std::vector<std::string> ParseDevCacheLines(const char* data, size_t length) {
    std::vector<std::string> lines;
    if (data == nullptr) return lines;
    size_t position = 0;
    while (position < length) {
        std::string line;
        while (line.size() < kDevCacheLineBytes && position < length) {
            char c = data[position++];
            if (c == '\n') break;
            line += c;
        }
        // An embedded zero ends the line as the C runtime sees it.
        line.resize(std::strlen(line.c_str()));
        CutComment(&line);
        Trim(&line);
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

void ReadDevCacheFirstPass() {
    std::string text;
    if (!ReadDevCacheFile(&text)) return;
    std::vector<std::string> lines = ParseDevCacheLines(text.data(), text.size());
    if (lines.empty()) return;
    const std::string folder = platform::AbsoluteDiskPath(platform::ResolvePath(lines[0]));
    if (!IsPermittedCacheFolder(folder)) {
        std::fprintf(stderr, "lumeto: fastread.inf names a folder outside the game and the player's folders; it is not used\n");
        return;
    }
    SetArchiveCacheFolder(folder.c_str());
    platform::MakeDirectories(folder + "/savedata");
    SetUserDataDir(folder.c_str());
    // Cache only when the game runs from another volume that is not a
    // fixed disk (an optical or network drive).
    std::string current = platform::GetCurrentDirectoryDisk();
    if (platform::IsSameVolume(current, folder) || platform::IsOnFixedDisk(current)) ArchiveCacheFolder[0] = '\0';
    if (ArchiveCacheFolder[0] != '\0') SetDataDir(ArchiveCacheFolder);
}

void CacheArchiveOnDisk(const char* name) {
    if (ArchiveCacheFolder[0] == '\0' || name == nullptr || name[0] == '\0') return;
    std::string source = platform::ResolvePath(std::string(name) + ".arc");
    std::string copy = CachedCopyPath(name);
    if (DiscardArchiveCache) std::remove(copy.c_str());

    FILE* file = std::fopen(source.c_str(), "rb");
    if (file == nullptr) {
        if (!platform::PathExists(copy)) return;
        for (int attempt = 0; attempt < kSourceOpenRetries && file == nullptr; ++attempt) {
            platform::SleepMs(kSourceOpenRetryMs);
            file = std::fopen(source.c_str(), "rb");
        }
        if (file == nullptr) {
            ShowCacheInfo("[%s]のオリジナルファイルが開けません。キャッシュを消去します", name);
            std::remove(copy.c_str());
            return;
        }
    }
    std::fclose(file);

    uint64_t sourceTime = platform::GetFileWriteTime(source);
    if (!platform::PathExists(copy)) {
        ShowCacheInfo("[%s]が新規に作成されました。キャッシュします", name);
        CopyArchive(source, name, sourceTime);
        return;
    }
    if (sourceTime > platform::GetFileWriteTime(copy) + kNewerByMargin) {
        ShowCacheInfo("[%s]が更新されました。キャッシュします", name);
        CopyArchive(source, name, sourceTime);
    }
}

void ResetDevCache() {
    ArchiveCacheFolder[0] = '\0';
    DiscardArchiveCache = 0;
    SetEditorCommand("none");
}
