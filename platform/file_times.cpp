// File times as Windows file times, and file lengths.
#include "platform/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

// Converts between Unix times and 100 ns ticks counted from 1601, and reads or sets them on disk
// through stat and utimensat. Reading and writing use the same epoch offset, so a time survives
// the round trip except for nanoseconds below 100.
uint64_t UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds) {
    int64_t since1601 = seconds + kFileTimeEpochOffsetSeconds;
    if (since1601 < 0) return 0;
    return static_cast<uint64_t>(since1601) * 10000000ull + static_cast<uint64_t>(nanoseconds / 100);
}

uint64_t GetFileWriteTime(const std::string& diskPath) {
    struct stat st;
    if (::stat(diskPath.c_str(), &st) != 0) return 0;
    return UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

bool SetFileWriteTime(const std::string& diskPath, uint64_t fileTime) {
    int64_t ticks = static_cast<int64_t>(fileTime / 10000000ull) - kFileTimeEpochOffsetSeconds;
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(ticks);
    // The remainder stays below 10000000, so the nanoseconds stay below the full second utimensat
    // requires: 5 left-over ticks become 500 ns.
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(fileTime % 10000000ull) * 100;
    return ::utimensat(AT_FDCWD, diskPath.c_str(), times, 0) == 0;
}

int64_t GetFileLength(const std::string& diskPath) {
    struct stat st;
    if (::stat(diskPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

}  // namespace platform
