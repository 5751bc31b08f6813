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
#include "platform/file_times.h"
#include "platform/path_resolver.h"
#include "platform/program_paths.h"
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
    FILE* file = platform::OpenFile("fastread.inf", "rb");
    if (file == nullptr) file = platform::OpenFile("fastread.txt", "rb");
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

std::string CachedCopyPath(const char* name) {
    std::string folder = ArchiveCacheFolder;
    platform::EndWithSeparator(&folder);
    return platform::ResolvePath(folder + name + ".arc");
}

// Copies through a temporary file and a rename, so an interrupted copy
// never leaves a torn archive in the cache; the copy keeps the source's
// write time.
bool CopyArchive(const std::string& source, const std::string& destination, uint64_t sourceTime) {
    std::string temp = destination + ".copying";
    FILE* in = std::fopen(source.c_str(), "rb");
    if (in == nullptr) return false;
    FILE* out = std::fopen(temp.c_str(), "wb");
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

// The program named first in a command (up to the first blank), found as
// a path or on $PATH.
std::string FindProgram(const std::string& command) {
    return platform::FindProgramOnPath(command.substr(0, command.find(' ')));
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
    SetArchiveCacheFolder(lines[0].c_str());
    std::string folder = platform::ResolvePath(ArchiveCacheFolder);
    platform::MakeDirectories(folder + "/savedata");
    SetUserDataDir(folder.c_str());
    // Cache only when the game runs from another volume that is not a
    // fixed disk (an optical or network drive).
    std::string current = platform::GetCurrentDirectoryDisk();
    if (platform::IsSameVolume(current, folder) || platform::IsOnFixedDisk(current)) ArchiveCacheFolder[0] = '\0';
    if (ArchiveCacheFolder[0] != '\0') SetDataDir(ArchiveCacheFolder);
}

void ReadDevCacheSecondPass() {
    std::string text;
    if (!ReadDevCacheFile(&text)) return;
    std::vector<std::string> lines = ParseDevCacheLines(text.data(), text.size());
    if (lines.size() >= 3 && GetEditorCommand()[0] == '\0') SetEditorCommand(lines[2].c_str());
}

int CopyIfExists(char* destination, const char* programFile, const char* commandTemplate) {
    if (destination == nullptr || programFile == nullptr) return 0;
    if (FindProgram(programFile).empty()) return 0;
    // As in SetEditorCommand: a command that does not fit is no candidate.
    if (commandTemplate == nullptr || std::strlen(commandTemplate) >= kEditorCommandSize) return 0;
    CopyBounded(destination, kEditorCommandSize, commandTemplate);
    return 1;
}

void ProbeEditor() {
    if (std::strcmp(GetEditorCommand(), "none") != 0) return;
    char found[kEditorCommandSize] = "";
    // Later candidates win, so the preferred one is tried last.
    for (const char* variable : {"EDITOR", "VISUAL"}) {
        const std::string editorText = platform::GetEnvironmentText(variable);
        const char* editor = editorText.c_str();
        if (editor[0] == '\0') continue;
        std::string command = platform::FromUtf8(editor) + " +%line% \"%fn%\"";
        CopyIfExists(found, editor, command.c_str());
    }
    SetEditorCommand(found);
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
        CopyArchive(source, copy, sourceTime);
        return;
    }
    if (sourceTime > platform::GetFileWriteTime(copy) + kNewerByMargin) {
        ShowCacheInfo("[%s]が更新されました。キャッシュします", name);
        CopyArchive(source, copy, sourceTime);
    }
}

void ResetDevCache() {
    ArchiveCacheFolder[0] = '\0';
    DiscardArchiveCache = 0;
    SetEditorCommand("none");
}
