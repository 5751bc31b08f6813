// Opening files that belong to a folder and nowhere else. A downloaded game
// folder may hold links and special files meant to reach the player's other
// files; these functions keep reads below a folder by real path, and writes
// below a folder without following any link.
#pragma once
#include <cstdio>
#include <string>

namespace platform {

// The real path of an existing folder or file (links followed); empty when
// it cannot be had.
std::string RealDiskPath(const std::string& diskPath);

// True when `diskPath` lies inside the folder `diskBase` ("" = the current
// folder) once every link is followed. A path that does not exist yet is
// judged by its deepest existing folder.
bool IsWithinByRealPath(const std::string& diskBase, const std::string& diskPath);

// Opens an existing regular file for reading ("rb" or "r"); a FIFO, a device
// or a folder is refused without blocking. Null when it cannot be opened.
std::FILE* OpenRegularFile(const std::string& diskPath, const char* mode);

// Opens `relative` ('/'-separated, no "." or ".." parts, not absolute) below
// the folder `diskBase` ("" = the current folder). No component is followed
// when it is a link; for a write the folders on the way are created when
// missing, and a
// new file gets mode 0666 less the player's umask. Modes: "rb", "wb"
// (replace), "ab" (append). Anything but a regular file is refused. Null when
// it cannot be opened.
std::FILE* OpenFileBeneath(const std::string& diskBase, const std::string& relative, const char* mode);

// Writes `data` as the whole file `relative` below `diskBase`: to a new
// temporary file in the same folder (opened as above), flushed to the disk and
// renamed over the old one, so a crash or a full disk leaves the old file
// whole. False when any step fails (the old file is then untouched).
bool ReplaceFileBeneath(const std::string& diskBase, const std::string& relative, const std::string& data);

// Removes the temporary files a write killed before its rename left in the
// folder `diskFolder` (names "<file>.tmp-<digits>"); returns how many.
int RemoveStaleTemporaryFiles(const std::string& diskFolder);

}  // namespace platform
