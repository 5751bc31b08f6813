// Where a sound file's bytes lie, found once through the data-file layer,
// and reading them again later from their container (the archive or the
// loose file) with a plain open, so no file stays open between reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Opens `name` for reading, positioned at its first byte, and fills the
// container's path (engine text, `pathSize` bytes), the absolute offset of
// that byte in the container and the size of the file. Null when the file
// is missing or does not fit 32-bit offsets. Never shows a box: the stream
// thread reports a missing file itself, without its locks held.
FILE* OpenSoundFile(const char* name, char* containerPath, size_t pathSize, int32_t* offset, int32_t* size);

// Reads up to `length` bytes at `offset` of the container: opens it,
// seeks, reads and closes it again. The bytes read, or -1 when the
// container cannot be opened or the seek fails.
int64_t ReadSoundContainer(const char* containerPath, int64_t offset, void* out, size_t length);
