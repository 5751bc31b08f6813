// Locating sound files and reading their containers.
#include "sound/sound_files.h"

#include <climits>
#include <mutex>

#include "engine/archives.h"
#include "engine/data_files.h"
#include "platform/path_resolver.h"

// Finds where a sound file's bytes lie and reads them again later without keeping a file open.
// OpenSoundFile hands the caller an open file to close, plus the path and offset that
// ReadSoundContainer later takes to open its own handle.
FILE* OpenSoundFile(const char* name, char* containerPath, size_t pathSize, int32_t* offset, int32_t* size) {
    if (containerPath && pathSize > 0) containerPath[0] = '\0';
    // One lookup for the open and the path: an archive registered in
    // between cannot make them name two different files.
    std::lock_guard<std::recursive_mutex> hold(ArchiveLock());
    int64_t extent = 0;
    FILE* file = OpenDataFile(name, "rb", &extent);
    if (!file) return nullptr;
    const long position = std::ftell(file);
    // The end must fit as well: at position 2147483000 only 647 bytes remain, so an extent of 700
    // is refused. Subtracting avoids overflow.
    if (position < 0 || extent < 0 || position > INT32_MAX || extent > INT32_MAX - position ||
        !LocateDataFile(name, containerPath, pathSize)) {
        std::fclose(file);
        return nullptr;
    }
    *offset = static_cast<int32_t>(position);
    *size = static_cast<int32_t>(extent);
    return file;
}

int64_t ReadSoundContainer(const char* containerPath, int64_t offset, void* out, size_t length) {
    if (!containerPath || !*containerPath || offset < 0 || offset > LONG_MAX) return -1;
    FILE* file = platform::OpenFile(containerPath, "rb");
    if (!file) return -1;
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
        std::fclose(file);
        return -1;
    }
    // Near the container's end this returns fewer bytes than asked, or 0, not -1.
    const size_t got = length > 0 ? std::fread(out, 1, length, file) : 0;
    std::fclose(file);
    return static_cast<int64_t>(got);
}
