// Runs the built lumeto executable as a child process on a generated game
// folder (headless backend, settings, lock and home folders inside the game
// folder), and reads back what the run left: exit code, stderr, debug log,
// settings.
#pragma once
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch.h"
#include "platform/settings_store.h"
#include "tools/archive_packer.h"
#include "tools/object_writer.h"

namespace engine_run {

inline constexpr int kTimedOut = -1000;

struct TEngineResult {
    int exitCode = kTimedOut;  // as the shell sees it: -1 is 255
    std::string stderrText;
};

inline std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh, empty game folder.
inline std::string MakeGameFolder(const std::string& tag) {
    return MakeScratchFolder(tag);
}

inline std::string LumetoBinary() { return std::string(LUMETO_BINARY_DIR) + "/app/lumeto"; }

// How a child is started: the working folder and the program as typed
// (argv[0]: a path, or a bare name looked up on $PATH); empty means the
// game folder and the built binary's path.
struct TEngineStart {
    std::string workFolder;
    std::string argv0;
};

// Starts the engine in `folder`; `extraEnv` entries are "NAME=value".
inline pid_t StartEngine(const std::string& folder, const std::vector<std::string>& extraEnv = {},
                         const std::string& runtimeDir = std::string(), const TEngineStart& how = {}) {
    std::filesystem::create_directories(folder + "/.home");
    const std::string runtime = runtimeDir.empty() ? folder + "/.run" : runtimeDir;
    std::filesystem::create_directories(runtime);
    const pid_t child = fork();
    if (child != 0) return child;
    if (chdir((how.workFolder.empty() ? folder : how.workFolder).c_str()) != 0) _exit(120);
    setenv("LUMETO_BACKEND", "headless", 1);
    // Every shutdown path frees what the run allocated: a leak turns the
    // exit code into the leak checker's and fails the test.
    setenv("ASAN_OPTIONS", "detect_leaks=1", 1);
    setenv("HOME", (folder + "/.home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/.data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    for (const std::string& entry : extraEnv) putenv(const_cast<char*>(entry.c_str()));
    if (!freopen((folder + "/.stderr").c_str(), "w", stderr)) _exit(121);
    const std::string binary = how.argv0.empty() ? LumetoBinary() : how.argv0;
    // execlp looks a bare name up on $PATH, as a shell does.
    execlp(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(122);
}

// Waits up to `timeoutMs` for the child; a child still running is killed
// and reported as kTimedOut.
inline TEngineResult WaitEngine(pid_t child, const std::string& folder, int timeoutMs = 20000) {
    TEngineResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            result.stderrText = ReadFileText(folder + "/.stderr");
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
    result.stderrText = ReadFileText(folder + "/.stderr");
    return result;
}

inline TEngineResult RunEngine(const std::string& folder, const std::vector<std::string>& extraEnv = {}) {
    return WaitEngine(StartEngine(folder, extraEnv), folder);
}

// Waits until `path` exists and holds `text` (the running game wrote it).
inline bool WaitForFileText(const std::string& path, const std::string& text, int timeoutMs = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ReadFileText(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The run's debug log with the date stamp ("YYMMDD_HHMM ") taken off the
// front of every entry, so a whole log can be compared.
inline std::string LogWithoutStamps(const std::string& folder) {
    const std::string log = ReadFileText(folder + "/debugout.log");
    std::string out;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        end = end == std::string::npos ? log.size() : end + 1;
        std::string line = log.substr(at, end - at);
        bool stamped = line.size() >= 12 && line[6] == '_' && line[11] == ' ';
        for (int k = 0; stamped && k < 11; ++k)
            if (k != 6 && (line[k] < '0' || line[k] > '9')) stamped = false;
        out += stamped ? line.substr(12) : line;
        at = end;
    }
    return out;
}

// The script's own entries of the debug log, one a line without its stamp:
// the script positions under each entry, the separators and the engine's
// notices ("lumeto: ...") left out.
inline std::string LogEntries(const std::string& folder) {
    const std::string log = LogWithoutStamps(folder);
    std::string entries;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(at, end - at);
        if (line.find(".lms(") == std::string::npos && line.find("-----") == std::string::npos &&
            line.rfind("lumeto:", 0) != 0)
            entries += line + "\n";
        at = end + 1;
    }
    return entries;
}

// A value the run left under the default program key; "<missing>" when
// it wrote none.
inline std::string ProgramValue(const std::string& folder, const std::string& name) {
    platform::SetSettingsFolderForTest(folder + "/.config/lumeto/settings");
    int type = 0;
    std::string data;
    const bool found =
        platform::ReadSetting(platform::kSettingsUser, "Software\\LUMETO_SYSTEM\\LUMETO_RUNTIME", name, &type, &data);
    platform::SetSettingsFolderForTest("");
    if (!found) return "<missing>";
    while (!data.empty() && data.back() == '\0') data.pop_back();
    return data;
}

// An "$init@GLOBAL" that does nothing, for start objects that need none.
inline constexpr char kEmptyInit[] = ".func $init@GLOBAL\n PushIntConst 0\n ReturnFromFunction\n";

// A start object's bytes from its assembly text.
inline std::string StartObjectBytes(const std::string& source) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!AssembleObject(source, TObjectWriteOptions{}, &bytes, &error)) return "assembly failed: " + error;
    return std::string(bytes.begin(), bytes.end());
}

// A start object that logs "ready" and then waits in 10 ms steps for good;
// in an "update" data folder (development mode, so the log is written).
inline constexpr char kWaitingStart[] = R"(
.func $init@GLOBAL
    PushIntConst 0
    ReturnFromFunction
.entry
    SetLineNumber 1
    PushStringConst "ready"
    CallBuiltinDrop debugout 1
again:
    PushIntConst 10
    CallBuiltinDrop wait 1
    Jump again
)";

// A game folder with an environment file and a waiting start object.
inline std::string MakeWaitingGame(const std::string& tag, const std::string& title) {
    const std::string folder = MakeGameFolder(tag);
    WriteWholeFile(folder + "/lumeto.env", "TITLEBAR " + title + "\n");
    WriteDataFolder(folder + "/update", {{"start.lmo", StartObjectBytes(kWaitingStart)}});
    return folder;
}

}  // namespace engine_run
