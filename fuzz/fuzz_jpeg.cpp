// Fuzz target for the JPEG reader: any bytes as a JPEG file that is an
// archive entry followed by a few bytes of the next entry. The reader either
// refuses them and leaves no page, or gives a 24-bit page of the header's
// size; it never reads past the entry, and libjpeg never ends the program.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "graphics/jpeg_reader.h"
#include "graphics/pages.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t trailing = data[size - 1] & 7;
    std::vector<uint8_t> bytes(data, data + size - 1);
    const int64_t extent = static_cast<int64_t>(bytes.size());
    bytes.insert(bytes.end(), trailing, 0xFF);
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (file == nullptr) return 0;
    int width = 0;
    int height = 0;
    const bool header = ReadJpgHeaderFrom(file, extent, &width, &height);
    Check(std::ftell(file) <= extent);
    std::rewind(file);
    const int before = CountPages();
    TPage* page = DecodeJpgFrom(file, extent, 0);
    Check(std::ftell(file) <= extent);
    std::fclose(file);
    if (page == nullptr) {
        Check(CountPages() == before);
        return 0;
    }
    Check(header && page->width == width && page->height == height && !page->is8Bit);
    uint32_t sum = 0;
    for (int64_t i = 0; i < int64_t{page->stride} * page->height; ++i) sum += page->bits[i];
    FreePage(page, 1);
    return static_cast<int>(sum & 0);
}
