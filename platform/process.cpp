// Child processes through posix_spawn with an argument vector.
#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace platform {

namespace {

int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

TProcessId StartProcess(const std::vector<std::string>& arguments, const std::string& workingDir) {
    if (arguments.empty() || arguments[0].empty()) return 0;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    // The engine's own files (data files, logs, the instance lock) stay
    // with the engine: the child gets only standard input, output and error.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The engine blocks SIGTERM and SIGINT for its signal thread; a child
    // starts with no signal blocked and their default actions, so Ctrl+C
    // and a logout still stop it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &stopping);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    // glibc reports a failed exec (or chdir) as the result of posix_spawnp.
    int result = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) return 0;
    return child;
}

void DetachProcess(TProcessId process) {
    if (process <= 0) return;
    // A thread of its own waits for the child, so it never stays a zombie.
    std::thread([process] { waitpid(process, nullptr, 0); }).detach();
}

bool StartDetachedProcess(const std::vector<std::string>& arguments, const std::string& workingDir) {
    TProcessId child = StartProcess(arguments, workingDir);
    if (child == 0) return false;
    DetachProcess(child);
    return true;
}

bool PollProcessExit(TProcessId process, int* exitCode) {
    if (process <= 0) return true;
    int status = 0;
    pid_t result = waitpid(process, &status, WNOHANG);
    if (result == 0) return false;
    if (exitCode != nullptr) *exitCode = result == process ? DecodeStatus(status) : -1;
    return true;
}

bool WaitProcessExit(TProcessId process, uint32_t timeoutMs, int* exitCode) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        if (PollProcessExit(process, exitCode)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool OpenWithDefaultProgram(const std::string& hostPath) {
    return StartDetachedProcess({"xdg-open", hostPath});
}

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument) arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) arguments.push_back(current);
    return arguments;
}

}  // namespace platform
