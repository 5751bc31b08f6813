// File times as Windows file times (100 ns units since 1601-01-01 UTC),
// the unit the engine compares and stores, and file lengths.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Seconds between 1601-01-01 and 1970-01-01.
inline constexpr int64_t kFileTimeEpochOffsetSeconds = 11644473600LL;

uint64_t UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds);

// Last-write time of a file on disk (resolved path); 0 when it cannot be read.
uint64_t GetFileWriteTime(const std::string& diskPath);
// Sets the last-write (and access) time; false on failure.
bool SetFileWriteTime(const std::string& diskPath, uint64_t fileTime);

// Length of a regular file on disk; -1 when it is missing or not a file.
int64_t GetFileLength(const std::string& diskPath);

}  // namespace platform
