// Little-endian reads from outside bytes with bounds checks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// A cursor over (data, length). Every read checks the remaining length
// first; a read that does not fit returns false, leaves the output untouched
// and marks the reader failed, so a run of reads can be checked once.
struct TByteReader {
    const uint8_t* data = nullptr;
    size_t length = 0;
    size_t position = 0;
    bool failed = false;
};

inline TByteReader MakeByteReader(const void* data, size_t length) {
    return TByteReader{static_cast<const uint8_t*>(data), data ? length : 0, 0, false};
}

inline size_t ByteReaderRemaining(const TByteReader& reader) {
    return reader.position <= reader.length ? reader.length - reader.position : 0;
}

// True when `count` more bytes are available.
inline bool ByteReaderHas(const TByteReader& reader, size_t count) {
    return count <= ByteReaderRemaining(reader);
}

inline bool ReadBytes(TByteReader& reader, void* out, size_t count) {
    if (reader.failed || !ByteReaderHas(reader, count)) {
        reader.failed = true;
        return false;
    }
    if (count) std::memcpy(out, reader.data + reader.position, count);
    reader.position += count;
    return true;
}

inline bool SkipBytes(TByteReader& reader, size_t count) {
    if (reader.failed || !ByteReaderHas(reader, count)) {
        reader.failed = true;
        return false;
    }
    reader.position += count;
    return true;
}

// Little-endian decoders of bytes already known to be in range.
inline uint16_t LoadLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t LoadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t LoadLe64(const uint8_t* p) {
    return static_cast<uint64_t>(LoadLe32(p)) | static_cast<uint64_t>(LoadLe32(p + 4)) << 32;
}

inline bool ReadU8(TByteReader& reader, uint8_t* out) {
    return ReadBytes(reader, out, 1);
}

inline bool ReadU16(TByteReader& reader, uint16_t* out) {
    uint8_t b[2];
    if (!ReadBytes(reader, b, 2)) return false;
    *out = LoadLe16(b);
    return true;
}

inline bool ReadU32(TByteReader& reader, uint32_t* out) {
    uint8_t b[4];
    if (!ReadBytes(reader, b, 4)) return false;
    *out = LoadLe32(b);
    return true;
}

inline bool ReadU64(TByteReader& reader, uint64_t* out) {
    uint8_t b[8];
    if (!ReadBytes(reader, b, 8)) return false;
    *out = LoadLe64(b);
    return true;
}

inline bool ReadI16(TByteReader& reader, int16_t* out) {
    uint16_t v;
    if (!ReadU16(reader, &v)) return false;
    *out = static_cast<int16_t>(v);
    return true;
}

inline bool ReadI32(TByteReader& reader, int32_t* out) {
    uint32_t v;
    if (!ReadU32(reader, &v)) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// Little-endian writers (for the tools and savers).
inline void StoreLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreLe64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
