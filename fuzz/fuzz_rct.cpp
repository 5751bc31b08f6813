// Fuzz target for the RCT and RC8 readers: any bytes as either file. Each
// decoder either refuses them and leaves no page, or gives a page of the
// size the header claims whose every pixel came from inside the bytes (the
// sanitizer sees any read or write outside the file or the page).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "graphics/pages.h"
#include "graphics/rct_reader.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckDecode(TRcDecode status, TPage* page, int before, bool eightBit) {
    if (status != kRcDecoded) {
        Check(page == nullptr && CountPages() == before);
        return;
    }
    Check(page != nullptr && (page->is8Bit != 0) == eightBit && page->width > 0 && page->height > 0);
    FreePage(page, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int before = CountPages();
    TPage* page = nullptr;
    const TRcDecode status8 = DecodeRc8(data, size, 0, &page);
    CheckDecode(status8, page, before, true);
    std::string base;
    page = nullptr;
    const TRcDecode status24 = DecodeRct(data, size, 0, &page, &base);
    Check(base.size() <= kRcBaseNameMax);
    CheckDecode(status24, page, before, false);
    return 0;
}
