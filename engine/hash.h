// Name hashes: CRC-32 of decorated names and the 64-bit CRC of file names.
#pragma once
#include <cstddef>
#include <cstdint>

// Standard CRC-32 (reflected 0xEDB88320, same value as zlib's crc32) of the
// bytes up to the terminating zero. Case sensitive.
uint32_t Crc32String(const char* text);
// The same over an explicit byte range.
uint32_t Crc32Bytes(const void* data, size_t length);

// 64-bit CRC (table over 0x85E1C3D753D46D27, all-ones start, final
// complement) of the bytes up to the terminating zero. Case sensitive: the
// archive layer lower-cases file names before hashing.
uint64_t Crc64String(const char* text);
uint64_t Crc64Bytes(const void* data, size_t length);
