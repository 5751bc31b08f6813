// Fuzz target for the BMP reader: any bytes as a BMP file. The reader either
// refuses them and leaves no page, or gives pages whose rows it read from
// inside the bytes (the sanitizer sees any read outside them).
#include <cstdint>
#include <cstdlib>

#include "graphics/bmp_reader.h"
#include "graphics/pages.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPage* colour = nullptr;
    TPage* eightBit = nullptr;
    const int before = CountPages();
    if (!DecodeBmp(data, size, 0, &colour, &eightBit)) {
        Check(colour == nullptr && eightBit == nullptr && CountPages() == before);
        return 0;
    }
    Check(colour != nullptr || eightBit != nullptr);
    // Every page came from rows inside the file: at least one byte a pixel.
    const TPage* any = colour != nullptr ? colour : eightBit;
    Check(static_cast<int64_t>(any->width) * any->height <= static_cast<int64_t>(size));
    if (colour != nullptr && eightBit != nullptr)
        Check(colour->width == eightBit->width && colour->height == eightBit->height && eightBit->is8Bit);
    FreePage(colour, 1);
    FreePage(eightBit, 1);
    return 0;
}
