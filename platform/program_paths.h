// Where the program runs: its own folder as it was started, the current
// folder, absolute forms of disk paths, and the player's environment
// variables.
#pragma once
#include <cstdio>
#include <cstdint>
#include <string>

namespace platform {

// Records how the program was started (argv[0]) and the current folder at
// that moment; main() calls it first.
void SetProgramInvocation(const char* argv0);
// The folder of the program as it was invoked: the folder part of argv[0]
// (made absolute from the folder the program started in, links not
// followed), or the $PATH folder that holds it; else the folder of the
// running executable. Empty when none is known.
std::string GetProgramFolder();

// Changes the current folder; false when it cannot be entered.
bool SetCurrentDirectoryDisk(const std::string& diskFolder);
// `diskPath` made absolute against the current folder and normalised
// (".", ".." and doubled separators folded, links not followed).
std::string AbsoluteDiskPath(const std::string& diskPath);
// The folder part of a disk path ("" for a bare name).
std::string DiskFolderOf(const std::string& diskPath);

// An environment variable of the player's; empty when unset.
std::string GetEnvironmentText(const char* name);

// Length of an open file; 0 when it cannot be read.
int64_t GetOpenFileLength(std::FILE* file);

}  // namespace platform
