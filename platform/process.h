// Starting other programs: an argument vector handed to the program as it is
// (never through a shell, so blanks, quotes and ';' in an argument stay in
// that argument), waiting for a child with a time-out, and opening a file
// with the desktop's default program.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A started child process; 0 = none.
using TProcessId = int;

// Starts arguments[0] (searched on PATH when it holds no '/') with the whole
// vector as its arguments, in `workingDir` (a host path; empty keeps the
// current folder). Returns the child, or 0 when it could not be started (no
// such program, not executable, no such folder).
TProcessId StartProcess(const std::vector<std::string>& arguments,
                        const std::string& workingDir = std::string());

// Starts a child that nobody waits for; it is reaped in the background.
bool StartDetachedProcess(const std::vector<std::string>& arguments,
                          const std::string& workingDir = std::string());

// Hands a started child to the background reaper (nobody waits for it any
// more, and it does not stay a zombie when it ends).
void DetachProcess(TProcessId process);

// Whether the child has ended (it is then reaped and `exitCode`, when given,
// holds its exit status, or 128 + the signal that ended it). Does not wait.
bool PollProcessExit(TProcessId process, int* exitCode = nullptr);

// Waits up to `timeoutMs` milliseconds of real time for the child to end;
// true when it ended (as PollProcessExit).
bool WaitProcessExit(TProcessId process, uint32_t timeoutMs, int* exitCode = nullptr);

// Opens a file or address with the desktop's default program (xdg-open with
// the path as its one argument). False when that program cannot be started.
bool OpenWithDefaultProgram(const std::string& hostPath);

// Splits a command line into arguments: blanks and tabs separate, double
// quotes group (and are dropped); nothing else is special.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

}  // namespace platform
