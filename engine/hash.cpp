// Name hashes: CRC-32 of decorated names and the 64-bit CRC of file names.
#include "engine/hash.h"

#include <array>

namespace {

// Both tables are computed at compile time, so there is no lazy "built" flag
// to race on when the stream thread hashes a file name.
constexpr std::array<uint32_t, 256> MakeCrc32Table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = i;
        for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
        table[i] = v;
    }
    return table;
}

constexpr std::array<uint64_t, 256> MakeCrc64Table() {
    std::array<uint64_t, 256> table{};
    for (uint64_t i = 0; i < 256; ++i) {
        uint64_t v = i;
        // XOR before the shift, as the archive keys were made this way.
        for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? (v ^ 0x85E1C3D753D46D27ull) >> 1 : v >> 1;
        table[i] = v;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrc32Table = MakeCrc32Table();
constexpr std::array<uint64_t, 256> kCrc64Table = MakeCrc64Table();

size_t TextLength(const char* text) {
    size_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

}  // namespace

uint32_t Crc32Bytes(const void* data, size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) crc = kCrc32Table[(bytes[i] ^ crc) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint64_t Crc64Bytes(const void* data, size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint64_t crc = ~0ull;
    for (size_t i = 0; i < length; ++i) crc = kCrc64Table[(bytes[i] ^ crc) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t Crc32String(const char* text) {
    return Crc32Bytes(text, TextLength(text));
}

uint64_t Crc64String(const char* text) {
    return Crc64Bytes(text, TextLength(text));
}
