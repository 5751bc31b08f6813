// The path resolver: game paths arrive Windows-style (backslashes, any letter
// case, Shift-JIS bytes) and are mapped here to real paths on disk (UTF-8,
// slashes, each existing component matched ignoring case).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// Engine path (active code page; '\' or '/' separators, double-byte aware;
// any letter case) to a disk path. Each component that exists is replaced by
// its real spelling on disk; the first component that does not exist and the
// rest are kept as converted, so the result can also name a file to create.
// A leading separator makes the path absolute; otherwise it is relative to
// the current directory.
std::string ResolvePath(std::string_view enginePath);

// For names that come from game data: resolves `name` under `baseDir` (an
// engine path; empty = current directory). Refuses (returns false) a name
// that is absolute or whose ".." components climb above the base, and one
// that leaves the base once links are followed (a link inside the base is
// followed only to a target inside it).
bool ResolveContainedPath(std::string_view baseDir, std::string_view name, std::string* diskPath);

// The same below a base that is already a disk path (a resolved folder).
bool ResolveContainedDiskPath(const std::string& diskBase, std::string_view name, std::string* diskPath);

// Like ResolveContainedPath, and tells whether a regular file is there (a
// FIFO, device or folder is none).
// Answered from the cached listing of the file's folder while that folder
// has not changed since it was listed, so asking for a missing file costs
// no stat.
bool FindContainedFile(std::string_view baseDir, std::string_view name, std::string* diskPath);
bool FindContainedDiskFile(const std::string& diskBase, std::string_view name, std::string* diskPath);

// Appends '\' to a non-empty engine path unless it already ends in a
// separator. Double-byte aware: a character whose trail byte is 0x5C (as in
// "表") is no separator.
void EndWithSeparator(std::string* enginePath);

// fopen of ResolvePath(enginePath).
FILE* OpenFile(std::string_view enginePath, const char* mode);

// A disk path (UTF-8) as engine text, for paths that go back into the engine
// (e.g. the current directory as data folder).
std::string DiskPathToEngine(std::string_view diskPath);

// The current directory as engine text, no trailing separator.
std::string GetCurrentDirectoryEngine();

// Regular-file and directory tests on a resolved disk path.
bool IsRegularFile(const std::string& diskPath);
bool IsDirectory(const std::string& diskPath);

// Forgets the cached directory listings. They are also read again whenever
// the kernel reports a change in their folder (absolute folders), or else
// when the folder's modification time changes.
void ClearPathResolverCache();

}  // namespace platform
