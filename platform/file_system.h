// File-system queries the engine and shell need beyond opening files:
// directory listings, folder creation, the kind of volume a folder is on,
// and finding a program on $PATH. Paths here are disk paths (UTF-8, '/').
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One name in a directory. Kinds follow links, as opening the name would.
struct TDirectoryItem {
    std::string name;   // as on disk
    bool hidden;        // a dot name: this system's hidden files
    bool isDirectory;
    bool isRegularFile;
    bool isLink;        // the name itself is a symbolic link
};

// The names in `diskFolder` ("" = current folder) without "." and "..", in
// no particular order; false when the folder cannot be read.
bool ListDirectory(const std::string& diskFolder, std::vector<TDirectoryItem>* items);

// A folder's identity (device and inode), to notice links that loop; false
// when it cannot be read.
bool GetFolderIdentity(const std::string& diskFolder, uint64_t* device, uint64_t* inode);

// Whether anything exists at the path.
bool PathExists(const std::string& diskPath);

// Creates the folder and its missing parents; true when the folder exists
// afterwards.
bool MakeDirectories(const std::string& diskFolder);

// Writes `data` to `diskPath` (replacing it), creating the folders on the
// way; false when any step fails.
bool WriteWholeFile(const std::string& diskPath, const std::string& data);
// The current folder as a disk path; empty when it cannot be read.
std::string GetCurrentDirectoryDisk();

// Whether both paths lie on the same volume (false when either is missing).
bool IsSameVolume(const std::string& a, const std::string& b);

// Whether the path lies on a fixed local disk. Optical, network and
// user-space (FUSE) mounts are not fixed: their files may vanish or be slow.
// A path that cannot be examined counts as fixed.
bool IsOnFixedDisk(const std::string& diskPath);

// The program as a path: `program` itself when it holds a '/' and exists,
// else the first executable of that name in a $PATH folder; empty when none.
std::string FindProgramOnPath(const std::string& program);

}  // namespace platform
