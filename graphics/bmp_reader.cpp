// The BMP reader (see bmp_reader.h). The pixel rows start after the info
// header and its colour table, as the header describes them (the file
// header's offset and size fields are not used); rows are 4-byte aligned
// and stored bottom-up unless the height is negative; pages are top-down.
#include "graphics/bmp_reader.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/byte_reader.h"
#include "engine/data_files.h"
#include "graphics/pages.h"
#include "graphics/picture_cache.h"
#include "graphics/picture_files.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;
// No page holds more than this, so a longer file is no picture of ours: 32
// bits a pixel for the largest page, with room for headers and a table.
constexpr int64_t kMaxBmpFileBytes = kMaxPageBytes / 3 * 4 + (int64_t{16} << 20);

void FreeBoth(TPage* colour, TPage* eightBit) {
    FreePage(colour, 1);
    FreePage(eightBit, 1);
}

// 32-bit files with bit fields are read when the fields say b, g, r, a in
// that order (what the plain layout means); other layouts are not read.
bool HasPlainBitFields(const uint8_t* info, uint32_t infoSize) {
    if (infoSize < 52) return false;
    return LoadLe32(info + 40) == 0x00FF0000 && LoadLe32(info + 44) == 0x0000FF00 && LoadLe32(info + 48) == 0x000000FF;
}

struct TBmpMemo {
    bool valid = false;
    std::string name;
    uint32_t colourId = 0;
    uint32_t eightBitId = 0;
};
TBmpMemo Memo;

void FreeMemoPages() {
    FreePage(FindKeptPage(Memo.colourId), 1);
    FreePage(FindKeptPage(Memo.eightBitId), 1);
    Memo.colourId = 0;
    Memo.eightBitId = 0;
}

// Reads the whole file, checked against the size the data layer gives.
bool ReadWholeFile(const char* fileName, std::vector<uint8_t>* bytes) {
    int64_t extent = 0;
    FILE* file = Ffopen(fileName, "rb", &extent);
    bool ok = extent >= static_cast<int64_t>(kFileHeaderSize) && extent <= kMaxBmpFileBytes;
    if (ok) {
        try {
            bytes->resize(static_cast<size_t>(extent));
            ok = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    std::fclose(file);
    return ok;
}

void ReadBmp(const char* fileName) {
    if (Memo.valid && IsSameFileName(Memo.name, fileName)) return;
    FreeMemoPages();
    Memo.valid = true;
    Memo.name = fileName != nullptr ? fileName : "";
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(fileName, &bytes)) return;
    TPage* colour = nullptr;
    TPage* eightBit = nullptr;
    if (!DecodeBmp(bytes.data(), bytes.size(), 1, &colour, &eightBit)) return;
    Memo.colourId = PageHandle(colour);
    Memo.eightBitId = PageHandle(eightBit);
}

TPage* MemoPageFor(const char* name) {
    if (IsMaskName(name)) {
        ReadBmp(AlphaSourceName(name).c_str());
        return FindKeptPage(Memo.eightBitId);
    }
    ReadBmp(name);
    TPage* colour = FindKeptPage(Memo.colourId);
    return colour != nullptr ? colour : FindKeptPage(Memo.eightBitId);
}

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, int keep, TPage** colour, TPage** eightBit) {
    *colour = nullptr;
    *eightBit = nullptr;
    if (data == nullptr || size < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') return false;
    const uint8_t* info = data + kFileHeaderSize;
    const size_t infoRoom = size - kFileHeaderSize;
    const uint32_t infoSize = LoadLe32(info);
    // Core headers (12 bytes) lay their fields out otherwise: not read.
    if (infoSize < kInfoHeaderSize || infoSize > infoRoom) return false;
    const int64_t width = static_cast<int32_t>(LoadLe32(info + 4));
    const int32_t rawHeight = static_cast<int32_t>(LoadLe32(info + 8));
    const int bitCount = LoadLe16(info + 14);
    const uint32_t compression = LoadLe32(info + 16);
    const uint32_t coloursUsed = LoadLe32(info + 32);
    if (bitCount != 8 && bitCount != 24 && bitCount != 32) return false;
    if (compression != kCompressionNone &&
        !(compression == kCompressionBitFields && bitCount == 32 && HasPlainBitFields(info, infoSize)))
        return false;
    const bool topDown = rawHeight < 0;
    const int64_t height = topDown ? -static_cast<int64_t>(rawHeight) : rawHeight;
    if (!IsPlausiblePictureSize(width, height, bitCount / 8, static_cast<int64_t>(size), 1)) return false;

    const int64_t tableCount = coloursUsed != 0 ? coloursUsed : (bitCount <= 15 ? int64_t{1} << bitCount : 0);
    const int64_t tableStart = static_cast<int64_t>(kFileHeaderSize) + infoSize;
    const int64_t rowsStart = tableStart + tableCount * 4;
    const int64_t rowBytes = bitCount == 8 ? (width + 3) / 4 * 4 : bitCount == 24 ? (width * 3 + 3) / 4 * 4 : width * 4;
    // Both factors were bounded above, so the product fits.
    if (rowsStart + rowBytes * height > static_cast<int64_t>(size)) return false;  // cut short

    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    auto fileRow = [&](int y) {
        const int64_t stored = topDown ? y : h - 1 - y;
        return data + rowsStart + stored * rowBytes;
    };
    if (bitCount == 8) {
        TPage* page = NewPage8Uncleared(w, h, keep);
        if (page == nullptr) return false;
        std::memset(page->palette, 0, kPaletteBytes);
        const uint8_t* table = data + tableStart;
        for (int64_t i = 0; i < tableCount && i < 256; ++i) {
            page->palette[i * 4 + 0] = table[i * 4 + 0];
            page->palette[i * 4 + 1] = table[i * 4 + 1];
            page->palette[i * 4 + 2] = table[i * 4 + 2];
        }
        for (int y = 0; y < h; ++y) std::memcpy(PagePixel(page, 0, y), fileRow(y), static_cast<size_t>(w));
        *eightBit = page;
        return true;
    }
    TPage* page = NewPageUncleared(w, h, keep);
    if (page == nullptr) return false;
    if (bitCount == 24) {
        for (int y = 0; y < h; ++y) std::memcpy(PagePixel(page, 0, y), fileRow(y), static_cast<size_t>(w) * 3);
        *colour = page;
        return true;
    }
    TPage* alpha = NewPage8Uncleared(w, h, keep);
    if (alpha == nullptr) {
        FreeBoth(page, nullptr);
        return false;
    }
    uint8_t anyAlpha = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = fileRow(y);
        uint8_t* c = PagePixel(page, 0, y);
        uint8_t* a = PagePixel(alpha, 0, y);
        for (int x = 0; x < w; ++x, s += 4, c += 3) {
            c[0] = s[0];
            c[1] = s[1];
            c[2] = s[2];
            a[x] = static_cast<uint8_t>(255 - s[3]);
            anyAlpha |= s[3];
        }
    }
    // A file whose alpha bytes are all 0 carries no alpha (most writers
    // leave the fourth byte unused).
    if (anyAlpha == 0) {
        FreePage(alpha, 1);
        alpha = nullptr;
    }
    *colour = page;
    *eightBit = alpha;
    return true;
}

int BmpExists(const char* name) {
    if (!IsMaskName(name)) return DataFileExists(name) ? 1 : 0;
    const std::string source = AlphaSourceName(name);
    if (!DataFileExists(source.c_str())) return 0;
    ReadBmp(source.c_str());
    return FindKeptPage(Memo.colourId) != nullptr && FindKeptPage(Memo.eightBitId) != nullptr ? 1 : 0;
}

int GetBmpWidth(const char* name) {
    const TPage* page = MemoPageFor(name);
    return page != nullptr ? page->width : 0;
}

int GetBmpHeight(const char* name) {
    const TPage* page = MemoPageFor(name);
    return page != nullptr ? page->height : 0;
}

TPage* LoadBmp(const char* name) { return CopyPicturePage(MemoPageFor(name), 0); }

void ForgetBmpMemo() {
    FreeMemoPages();
    Memo = TBmpMemo{};
}
