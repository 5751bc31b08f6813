// The program's folders and the player's environment.
#include "platform/program_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/file_system.h"

namespace platform {

namespace {

// Remembers argv[0] and the start folder so that GetProgramFolder still resolves a relative
// invocation after SetCurrentDirectoryDisk has moved the process. SetProgramInvocation must
// therefore run before both.
std::string InvokedAs;
std::string StartFolder;

}  // namespace

void SetProgramInvocation(const char* argv0) {
    InvokedAs = argv0 != nullptr ? argv0 : "";
    StartFolder = GetCurrentDirectoryDisk();
}

std::string GetProgramFolder() {
    // A slash makes argv[0] a path, not a PATH lookup: "./bin/../game" started in /home/u gives
    // /home/u.
    if (InvokedAs.find('/') != std::string::npos) {
        const std::filesystem::path invoked(InvokedAs);
        const std::filesystem::path whole = invoked.is_absolute() ? invoked : std::filesystem::path(StartFolder) / invoked;
        return whole.lexically_normal().parent_path().string();
    }
    if (!InvokedAs.empty()) {
        const std::string found = FindProgramOnPath(InvokedAs);
        if (!found.empty()) return DiskFolderOf(AbsoluteDiskPath(found));
    }
    // Reached when argv[0] is empty or not found on PATH; unlike the branches above, this yields
    // the real file's folder, with links resolved.
    std::error_code error;
    const std::filesystem::path running = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : running.parent_path().string();
}

bool SetCurrentDirectoryDisk(const std::string& diskFolder) {
    return !diskFolder.empty() && ::chdir(diskFolder.c_str()) == 0;
}

std::string AbsoluteDiskPath(const std::string& diskPath) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(diskPath, error);
    // On failure the input comes back unchanged, so it may still be relative.
    return error ? diskPath : absolute.lexically_normal().string();
}

std::string DiskFolderOf(const std::string& diskPath) {
    return std::filesystem::path(diskPath).parent_path().string();
}

std::string GetEnvironmentText(const char* name) {
    const char* value = name != nullptr ? std::getenv(name) : nullptr;
    // A null name, an unset variable and an empty one look alike.
    return value != nullptr ? value : "";
}

int64_t GetOpenFileLength(std::FILE* file) {
    struct stat info {};
    // Bytes still in the stdio buffer are not counted.
    return file != nullptr && ::fstat(fileno(file), &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
}

}  // namespace platform
