// Development tools: recompilation on load, compiler and editor launch, the
// shown-text record and the status-bar watch list.
#include "engine/dev_tools.h"

#include <cstdio>
#include <cstring>

#include "engine/archives.h"
#include "engine/bounded_text.h"
#include "engine/data_files.h"
#include "engine/debug_log.h"
#include "engine/errors.h"
#include "engine/hash.h"
#include "engine/object_loader.h"
#include "engine/values.h"
#include "engine/variables.h"
#include "platform/file_times.h"
#include "platform/path_resolver.h"
#include "platform/process.h"
#include "platform/program_paths.h"
#include "platform/code_page_text.h"
#include "platform/file_system.h"
#include "platform/text_codec.h"
#include "platform/time.h"
#include "engine/host_hooks.h"
#include "engine/script_position.h"

namespace {

int CompilerDoneFlag;
char EditorCommand[kEditorCommandSize] = "none";
char MessageRecord[kMessageRecordMax + 1];
char WatchListText[260];
TWatchListDisplay WatchListDisplay;
bool WatchListRefreshed;
uint32_t LastWatchListRefresh;

// Object time + 4 microseconds (in 100 ns units) must be earlier than the
// source's for a recompile.
constexpr uint64_t kObjectTimeSlack = 40;

// Index of the last path separator of an engine path, stepping over
// double-byte characters (whose second byte may be a backslash); npos if none.
size_t FindLastSeparator(const std::string& path) {
    const size_t start = platform::FileNameStart(path);
    return start == 0 ? std::string::npos : start - 1;
}

// The folder part of an engine path without its trailing separator ("" for none).
std::string FolderOf(const std::string& path) {
    size_t separator = FindLastSeparator(path);
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// Whether the located path names the object's own file (not an archive).
bool IsLooseObjectFile(const std::string& located, const std::string& objectName) {
    size_t separator = FindLastSeparator(located);
    std::string file = separator == std::string::npos ? located : located.substr(separator + 1);
    return platform::CompareTextNoCase(file, objectName) == 0;
}

std::string JoinEnginePath(const std::string& folder, const std::string& file) {
    return folder.empty() ? file : folder + "\\" + file;
}

bool EngineFileExists(const std::string& enginePath) {
    return platform::IsRegularFile(platform::ResolvePath(enginePath));
}

std::string AbsoluteHostPath(const std::string& enginePath) {
    return platform::AbsoluteDiskPath(platform::ResolvePath(enginePath));
}

// Starts the compiler on the source (engine path); 0 when it did not start.
platform::TProcessId StartCompiler(const std::string& sourcePath) {
    std::string hostSource = AbsoluteHostPath(sourcePath);
    std::string folder = platform::DiskFolderOf(hostSource);
    return platform::StartProcess(BuildCompilerArguments(hostSource), folder);
}

// Sets the done flag on the compiler's completion messages; leaves them
// unhandled so that the main window handler still acts on them (restart
// after a dropped file, clearing the dropped name).
int32_t CompilerDoneMessageHandler(platform::TWindowHandle, uint32_t message, platform::TWParam, platform::TLParam) {
    if (message == kCompilerDoneMessage || message == kCompilerDoneNoRestartMessage) CompilerDoneFlag = 1;
    return 0;
}

}  // namespace

bool FindObjectSource(const char* objectName, std::string* sourcePath) {
    std::string base = ObjectBaseName(objectName);
    char located[kDataFilePathSize];
    if (LocateDataFile((base + ".lmo").c_str(), located, sizeof located) == nullptr) return false;
    std::string sourceFolder = FolderOf(FolderOf(located));
    std::string text = JoinEnginePath(sourceFolder, base + ".txt");
    *sourcePath = EngineFileExists(text) ? text : JoinEnginePath(sourceFolder, base + ".lms");
    return true;
}

bool AreDevToolsAllowed() { return platform::GetEnvironmentText(kDevToolsVariable) == "1"; }

std::vector<std::string> BuildCompilerArguments(const std::string& sourceHostPath) {
    std::vector<std::string> arguments = platform::SplitCommandLine(platform::GetEnvironmentText(kCompilerVariable));
    if (arguments.empty()) return arguments;
    for (const char* option : {"/f", "/t", "/d", "/txt"}) arguments.push_back(option);
    arguments.push_back("/s" + sourceHostPath);
    return arguments;
}

bool CompileAndWait(const char* sourcePath) {
    CompilerDoneFlag = 0;
    if (!AreDevToolsAllowed()) return false;
    platform::TProcessId compiler = StartCompiler(sourcePath != nullptr ? sourcePath : "");
    if (compiler == 0) return false;
    // A compiler that ends without its completion message ends the wait too.
    // While waiting, the completion message is watched for here as well, so
    // the wait does not depend on the main window handler being installed.
    THostHooks& host = GetHostHooks();
    const bool watching = host.addMessageHandler(CompilerDoneMessageHandler) == 0;
    int exitCode = 0;
    bool exited = false;
    while (CompilerDoneFlag == 0) {
        if (platform::PollProcessExit(compiler, &exitCode)) {
            exited = true;
            break;
        }
        platform::SleepMs(10);
        host.pumpMessages();
    }
    if (watching) host.removeMessageHandler(CompilerDoneMessageHandler);
    // Done by its message: give it a moment to end, then leave it to the reaper.
    if (!exited && !platform::WaitProcessExit(compiler, 1000, &exitCode)) platform::DetachProcess(compiler);
    if (exited && exitCode != 0) {
        ReportScriptError("LoadObject : コンパイラが終了コード%dで終了しました [%s]", exitCode, sourcePath);
    }
    return true;
}

bool CompileDroppedFile(const char* droppedPath) {
    if (GetReleaseMode() == 1 || !AreDevToolsAllowed() || droppedPath == nullptr || droppedPath[0] == '\0')
        return false;
    // Nobody waits for it here; its completion message reports back.
    std::string hostSource = AbsoluteHostPath(droppedPath);
    std::string folder = platform::DiskFolderOf(hostSource);
    return platform::StartDetachedProcess(BuildCompilerArguments(hostSource), folder);
}

void SetCompilerDone() {
    CompilerDoneFlag = 1;
}
int IsCompilerDone() {
    return CompilerDoneFlag;
}

int LoadObject(const char* name) {
    // Without the player's leave, or with no compiler named, the object is
    // loaded as it is.
    if (GetReleaseMode() == 1 || !AreDevToolsAllowed()) return 0;
    if (platform::GetEnvironmentText(kCompilerVariable).empty()) {
        static bool Said = false;
        if (!Said) DebugLog("LoadObject : LUMETO_COMPILER is not set; objects are loaded as they are");
        Said = true;
        return 0;
    }
    std::string base = ObjectBaseName(name);
    std::string objectName = base + ".lmo";
    while (true) {
        std::string source;
        if (FindObjectSource(base.c_str(), &source)) {
            if (!EngineFileExists(source)) return 0;
            char located[kDataFilePathSize];
            LocateDataFile(objectName.c_str(), located, sizeof located);
            std::string objectPath = platform::ResolvePath(located);
            // The time of the file that holds the object: for an object in
            // an archive, the archive's (the entry has no time of its own).
            uint64_t sourceTime = platform::GetFileWriteTime(platform::ResolvePath(source));
            uint64_t objectTime = platform::GetFileWriteTime(objectPath);
            if (objectTime + kObjectTimeSlack >= sourceTime) return 0;
            // The old object is set aside rather than deleted until the
            // compiler has started, so that a compiler that cannot start
            // leaves the game with the object it had. An object inside an
            // archive is never touched: the path found is the archive's.
            std::string asidePath = objectPath + ".old";
            bool setAside = IsLooseObjectFile(located, objectName) &&
                            std::rename(objectPath.c_str(), asidePath.c_str()) == 0;
            if (!CompileAndWait(source.c_str())) {
                if (setAside) std::rename(asidePath.c_str(), objectPath.c_str());
                ReportScriptError("LoadObject : コンパイラを起動できませんでした [%s]", source.c_str());
                return 0;
            }
            if (setAside) std::remove(asidePath.c_str());
            return 1;
        }
        char located[kDataFilePathSize];
        const char* found = LocateDataFile((base + ".txt").c_str(), located, sizeof located);
        if (found == nullptr) found = LocateDataFile((base + ".lms").c_str(), located, sizeof located);
        if (found != nullptr) {
            std::string stale;
            if (platform::ResolveContainedDiskPath(GetDataDir(), objectName, &stale) && platform::IsRegularFile(stale))
                std::remove(stale.c_str());
            if (!CompileAndWait(found)) {
                ReportScriptError("LoadObject : コンパイラを起動できませんでした [%s]", found);
                return 0;
            }
            RegisterScenarioArchives();
            return 1;
        }
        ReportScriptError("LoadObject : ファイル[%s.lmo]が存在しません。", base.c_str());
        RegisterScenarioArchives();
    }
}

std::vector<std::string> BuildEditorArguments(const std::string& commandTemplate,
                                              const std::string& sourceHostPath, int line) {
    std::vector<std::string> arguments = platform::SplitCommandLine(commandTemplate);
    auto replaceFirst = [&arguments](const std::string& placeholder, const std::string& value) {
        for (std::string& argument : arguments) {
            size_t at = argument.find(placeholder);
            if (at != std::string::npos) {
                argument.replace(at, placeholder.size(), value);
                return;
            }
        }
    };
    // The line first: a "%line%" inside the file name stays part of it.
    replaceFirst("%line%", std::to_string(line));
    replaceFirst("%fn%", sourceHostPath);
    return arguments;
}

std::vector<std::string> ChooseEditorArguments(const std::string& sourceHostPath, int line) {
    const char* command = GetEditorCommand();
    // "none" is the value before an editor was chosen.
    if (command != nullptr && command[0] != '\0' && std::strcmp(command, "none") != 0)
        return BuildEditorArguments(platform::ToUtf8(command), sourceHostPath, line);
    // The player's own editor runs in a terminal window of its own: a terminal
    // editor started with no terminal would be invisible.
    std::string editor = platform::GetEnvironmentText("VISUAL");
    if (editor.empty()) editor = platform::GetEnvironmentText("EDITOR");
    std::string terminal = platform::FindProgramOnPath("x-terminal-emulator");
    if (terminal.empty()) terminal = platform::FindProgramOnPath("xterm");
    if (editor.empty() || terminal.empty()) return {};
    std::vector<std::string> arguments{terminal, "-e"};
    for (std::string& part : platform::SplitCommandLine(editor)) arguments.push_back(std::move(part));
    arguments.push_back("+" + std::to_string(line));
    arguments.push_back(sourceHostPath);
    return arguments;
}

bool StartEditor(const std::string& commandTemplate, const std::string& sourceHostPath, int line) {
    std::vector<std::string> arguments = BuildEditorArguments(commandTemplate, sourceHostPath, line);
    if (arguments.empty()) return false;
    return platform::StartDetachedProcess(arguments);
}

const char* GetEditorCommand() { return EditorCommand; }

void SetEditorCommand(const char* command) {
    if (command != nullptr && std::strlen(command) >= sizeof EditorCommand) return;
    CopyBounded(EditorCommand, sizeof EditorCommand, command);
}

void OpenEditorAtLine(const char* objectName, int line) {
    if (GetReleaseMode() == 1) return;
    std::string source;
    std::string hostSource;
    if (FindObjectSource(objectName, &source)) hostSource = AbsoluteHostPath(source);
    const std::vector<std::string> arguments =
        AreDevToolsAllowed() ? ChooseEditorArguments(hostSource, line) : std::vector<std::string>{};
    if (arguments.empty() || hostSource.empty()) {
        // No editor to open: the log names the place instead.
        char text[kDebugTextMax + 1];
        std::snprintf(text, sizeof text, "%s(%d)", hostSource.empty() ? objectName : source.c_str(), line);
        DebugLog(text);
        return;
    }
    GetHostHooks().callErrorHook();
    platform::StartDetachedProcess(arguments);
}

void BeginMessageRecord() {
    const char* object = GetShownSourceObject();
    BeginMessageRecordAt(object != nullptr ? object : "", GetShownSourceLine());
}

void BeginMessageRecordAt(const char* objectBaseName, int line) {
    if (GetReleaseMode() == 1) return;
    std::snprintf(MessageRecord, sizeof MessageRecord, "%s.lms(%d)\n",
                  objectBaseName != nullptr ? objectBaseName : "", line);
}

void AppendMessageRecord(const char* text) {
    if (GetReleaseMode() == 1 || text == nullptr) return;
    size_t used = std::strlen(MessageRecord);
    size_t room = kMessageRecordMax - used;
    size_t length = strnlen(text, room);
    std::memcpy(MessageRecord + used, text, length);
    MessageRecord[used + length] = '\0';
}

const char* GetMessageRecord() {
    return MessageRecord;
}

void SetWatchList(const char* names) {
    CopyBounded(WatchListText, sizeof WatchListText, names);
}
const char* GetWatchList() {
    return WatchListText;
}

std::string FormatWatchList(const char* names) {
    std::string text;
    std::string list = names != nullptr ? names : "";
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find(' ', at);
        if (end == std::string::npos) end = list.size();
        std::string word = list.substr(at, end - at);
        at = end + 1;
        if (word.empty() || (word[0] != '@' && word[0] != '#')) continue;
        if (word.find('@', 1) == std::string::npos) word += "@GLOBAL";
        const TScriptValue* value = FindGlobalVariable(Crc32String(word.c_str()));
        char piece[kDebugTextMax + 1];
        if (value == nullptr) {
            std::snprintf(piece, sizeof piece, "??? ");
        } else if (value->type == kTypeInt) {
            std::snprintf(piece, sizeof piece, "%d ", value->i);
        } else if (value->type == kTypeFloat) {
            std::snprintf(piece, sizeof piece, "%e ", static_cast<double>(value->f));
        } else if (value->type == kTypeString) {
            std::snprintf(piece, sizeof piece, "\"%s\" ", ValueText(value));
        } else {
            std::snprintf(piece, sizeof piece, "??? ");
        }
        text += piece;
        if (text.size() >= kDebugTextMax) {
            text.resize(kDebugTextMax);
            break;
        }
    }
    return text;
}

void SetWatchListDisplay(TWatchListDisplay display) {
    WatchListDisplay = display;
    WatchListRefreshed = false;
}

void UpdateWatchList() {
    if (GetReleaseMode() == 1 || WatchListDisplay == nullptr || WatchListText[0] == '\0') return;
    // Real time, not the engine clock: scripts may pause or speed that up.
    const uint32_t now = platform::GetTickMs();
    if (WatchListRefreshed && now - LastWatchListRefresh <= 9) return;
    WatchListRefreshed = true;
    LastWatchListRefresh = now;
    WatchListDisplay(FormatWatchList(WatchListText).c_str());
}

void ResetDevToolsState() {
    CompilerDoneFlag = 0;
    MessageRecord[0] = '\0';
    WatchListText[0] = '\0';
    CopyBounded(EditorCommand, sizeof EditorCommand, "none");
    WatchListDisplay = nullptr;
    WatchListRefreshed = false;
    LastWatchListRefresh = 0;
}
