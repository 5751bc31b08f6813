// Helpers the picture readers share (see picture_files.h).
#include "graphics/picture_files.h"

#include <cstring>

#include "graphics/pages.h"
#include "platform/code_page_text.h"

namespace {

// Bytes any file may decode to whatever its size: a plain-coloured picture
// of a few thousand pixels a side compresses to almost nothing.
constexpr int64_t kFreeDecodeBytes = 16 * 1024 * 1024;

}  // namespace

std::string AlphaSourceName(const char* name) {
    std::string text = name != nullptr ? name : "";
    const size_t start = platform::FileNameStart(text);
    // A '.' or '_' byte is never the second byte of a double-byte character.
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos && dot > start && text[dot - 1] == '_') {
        text.erase(dot - 1, 1);
        return text;
    }
    const size_t mark = (text + ".").find("_.", start);
    if (mark != std::string::npos) text.erase(mark, 1);
    return text;
}

bool IsSameFileName(const std::string& memo, const char* name) {
    return platform::CompareTextNoCase(memo, name != nullptr ? name : "") == 0;
}

TPage* CopyPicturePage(const TPage* page, int keep) {
    if (page == nullptr) return nullptr;
    TPage* copy = page->is8Bit ? NewPage8Uncleared(page->width, page->height, keep)
                               : NewPageUncleared(page->width, page->height, keep);
    if (copy == nullptr) return nullptr;
    if (page->is8Bit) std::memcpy(copy->palette, page->palette, kPaletteBytes);
    std::memcpy(copy->bits, page->bits, static_cast<size_t>(page->stride) * static_cast<size_t>(page->height));
    return copy;
}

bool IsPlausiblePictureSize(int64_t width, int64_t height, int64_t sampleBytesPerPixel, int64_t fileBytes,
                            int64_t maxExpansion) {
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX || fileBytes < 0) return false;
    if (sampleBytesPerPixel <= 0 || sampleBytesPerPixel > 8 || maxExpansion <= 0) return false;
    // Every factor is below 2^31, so no product below overflows 64 bits.
    const int64_t stride = (3 * width + 3) / 4 * 4;
    if (stride > INT32_MAX || stride * height > kMaxPageBytes) return false;
    const int64_t samples = width * height * sampleBytesPerPixel;
    if (fileBytes > (INT64_MAX - kFreeDecodeBytes) / maxExpansion) return true;
    return samples <= fileBytes * maxExpansion + kFreeDecodeBytes;
}

TPage* FindKeptPage(uint32_t id) { return FindPage(id); }
