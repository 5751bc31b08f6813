// The development archive cache and editor probing: the "fastread.inf" /
// "fastread.txt" file next to the game names a local folder that keeps
// copies of the archives (refreshed when the game's copy is newer) and an
// editor command; used only during start-up in development mode.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

inline constexpr size_t kArchiveCacheFolderSize = 512;

// The local archive cache folder (a host path); empty means no caching.
const char* GetArchiveCacheFolder();
void SetArchiveCacheFolder(const char* folder);
// Set when the player agrees to discard the cache after an abnormal end.
void SetDiscardArchiveCache(int discard);
int GetDiscardArchiveCache();

// The counted lines of a development cache file's bytes: each line (at
// most 511 bytes; a longer one goes on as the next) cut at its first ";"
// and its first "//", trimmed of bytes of value 32 or less at both ends;
// lines that are then empty are not counted.
std::vector<std::string> ParseDevCacheLines(const char* data, size_t length);

// First pass (start-up, development mode): line 1 becomes the cache folder
// and the user-data folder, its "savedata" folder is created, and the
// cache is used (and made the data folder) only when the game folder is on
// another volume that is not a fixed disk. Does nothing without the file.
void ReadDevCacheFirstPass();
// Refreshes the local copy of archive `name` + ".arc" from the current
// folder (nothing while the cache folder is empty).
void CacheArchiveOnDisk(const char* name);

// Everything back to its start state (tests).
void ResetDevCache();
