// Fuzz target for the PNG reader: any bytes as a PNG file that is an
// archive entry followed by a few bytes of the next entry. The reader either
// refuses them with a code and leaves no page, or gives a colour page (and
// an alpha page when the header registers one) of the header's size; it
// never reads past the entry. Half of the inputs get their chunk checksums
// made right first, so that mutations reach the pixel code.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/pages.h"
#include "graphics/png_reader.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

uint32_t LoadBe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void MendChunkChecksums(std::vector<uint8_t>& bytes) {
    size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const uint32_t length = LoadBe32(bytes.data() + at);
        if (length > bytes.size() - at - 12) return;
        const uint32_t crc = static_cast<uint32_t>(crc32(0, bytes.data() + at + 4, length + 4));
        uint8_t* out = bytes.data() + at + 8 + length;
        for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The last byte: how many bytes of a following entry stand behind the
    // picture, and whether checksums are mended.
    const uint8_t control = data[size - 1];
    std::vector<uint8_t> bytes(data, data + size - 1);
    if (control & 0x80) MendChunkChecksums(bytes);
    const size_t trailing = control & 7;
    const int64_t extent = static_cast<int64_t>(bytes.size());
    bytes.insert(bytes.end(), trailing, 0x5A);
    if (bytes.empty()) return 0;
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (file == nullptr) return 0;

    TPngHeader header;
    const int headerCode = ReadPngHeaderFrom(file, extent, &header);
    Check(std::ftell(file) <= extent);
    std::rewind(file);
    TPage* colour = nullptr;
    TPage* alpha = nullptr;
    const int code = DecodePngFrom(file, extent, 0, &colour, &alpha);
    Check(std::ftell(file) <= extent);
    std::fclose(file);
    if (code != kPngOk) {
        Check(colour == nullptr && alpha == nullptr);
        return 0;
    }
    Check(headerCode == kPngOk && header.hasColourSize && colour != nullptr);
    Check(colour->width == header.width && colour->height == header.height && !colour->is8Bit);
    Check((alpha != nullptr) == header.hasAlphaSize);
    // Touch every byte: the sanitizer sees any page smaller than it claims.
    uint32_t sum = 0;
    for (int64_t i = 0; i < int64_t{colour->stride} * colour->height; ++i) sum += colour->bits[i];
    if (alpha != nullptr) {
        Check(alpha->is8Bit && alpha->width == colour->width && alpha->height == colour->height);
        for (int64_t i = 0; i < int64_t{alpha->stride} * alpha->height; ++i) sum += alpha->bits[i];
    }
    FreePage(colour, 1);
    FreePage(alpha, 1);
    return static_cast<int>(sum & 0);
}
