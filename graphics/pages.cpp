// The page records, the live-page list and rectangle clipping (see pages.h).
#include "graphics/pages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/memory.h"
#include "graphics/display.h"

namespace {

TPage* PageList = nullptr;
// Page handles carry this tag in their top bits, so a handle of another
// list (sprites, files) never names a page by accident.
constexpr uint32_t kPageIdTag = 0x10000000;
constexpr uint32_t kPageIdMask = 0x0FFFFFFF;
uint32_t NextPageSerial = 1;
bool FreeAllRegistered = false;

void FreeAllPagesAtExit() { FreeAllPages(); }

uint32_t IssuePageId() {
    // 2^28 pages would have to be made before the serial wraps; even then a
    // live id is never handed out twice.
    for (;;) {
        const uint32_t id = kPageIdTag | (NextPageSerial & kPageIdMask);
        NextPageSerial = (NextPageSerial & kPageIdMask) + 1;
        if ((id & kPageIdMask) != 0 && FindPage(id) == nullptr) return id;
    }
}

void FillGreyRamp(uint8_t* palette) {
    for (int i = 0; i < 256; ++i) {
        palette[i * 4 + 0] = static_cast<uint8_t>(i);
        palette[i * 4 + 1] = static_cast<uint8_t>(i);
        palette[i * 4 + 2] = static_cast<uint8_t>(i);
        palette[i * 4 + 3] = 0;
    }
}

size_t PixelBytes(const TPage* page) { return static_cast<size_t>(page->stride) * static_cast<size_t>(page->height); }

}  // namespace

TPage* AllocPage(int width, int height, int is8Bit, int keep) {
    // Sizes come from scripts and game data: everything is checked in 64
    // bits before anything is allocated.
    const int64_t magnitude = height < 0 ? -static_cast<int64_t>(height) : height;
    if (width <= 0 || magnitude <= 0 || magnitude > INT32_MAX) return nullptr;
    const int64_t rowBytes = is8Bit ? width : 3 * static_cast<int64_t>(width);
    const int64_t stride = (rowBytes + 3) / 4 * 4;
    if (stride > INT32_MAX || stride * magnitude > kMaxPageBytes) return nullptr;

    TPage* page = static_cast<TPage*>(MemAlloc(sizeof(TPage)));
    std::memset(page, 0, sizeof(TPage));
    const size_t headerBytes = kBitmapHeaderSize + (is8Bit ? kPaletteBytes : 0);
    page->header = static_cast<TBitmapInfoHeader*>(MemAlloc(headerBytes));
    std::memset(page->header, 0, headerBytes);
    page->header->size = kBitmapHeaderSize;
    page->header->width = width;
    page->header->height = static_cast<int32_t>(-magnitude);
    page->header->planes = 1;
    page->header->bitCount = is8Bit ? 8 : 24;
    page->header->clrUsed = is8Bit ? 256 : 0;
    if (is8Bit) page->palette = reinterpret_cast<uint8_t*>(page->header) + kBitmapHeaderSize;
    // The pixels get exactly their size, without the wrapper's slack, so
    // that the sanitizers see any read or write past the last row; when
    // memory runs out the wrapper shows its message and ends the program.
    const size_t pixelBytes = static_cast<size_t>(stride * magnitude);
    page->bits = static_cast<uint8_t*>(std::malloc(pixelBytes));
    if (page->bits == nullptr) page->bits = static_cast<uint8_t*>(MemAlloc(pixelBytes));

    page->width = width;
    page->height = static_cast<int32_t>(magnitude);
    page->stride = static_cast<int32_t>(stride);
    page->keep = keep;
    page->is8Bit = is8Bit ? 1 : 0;
    page->id = IssuePageId();
    page->next = PageList;
    if (PageList != nullptr) PageList->prev = page;
    PageList = page;
    return page;
}

TPage* NewPageUncleared(int width, int height, int keep) { return AllocPage(width, height, 0, keep); }

TPage* NewPage(int width, int height, int keep) {
    TPage* page = AllocPage(width, height, 0, keep);
    if (page != nullptr) std::memset(page->bits, 0, PixelBytes(page));
    return page;
}

TPage* NewPage8Uncleared(int width, int height, int keep) {
    TPage* page = AllocPage(width, height, 1, keep);
    if (page != nullptr) FillGreyRamp(page->palette);
    return page;
}

TPage* NewPage8(int width, int height, int keep) {
    TPage* page = NewPage8Uncleared(width, height, keep);
    if (page != nullptr) std::memset(page->bits, 0, PixelBytes(page));
    return page;
}

int FreePage(TPage* page, int force) {
    if (page == nullptr) return 0;
    if (page->keep && !force) return 1;
    // The window must never paint from freed pixels.
    if (GetDisplayPage() == page) SetDisplayPage(nullptr);
    if (page->prev != nullptr) page->prev->next = page->next;
    else PageList = page->next;
    if (page->next != nullptr) page->next->prev = page->prev;
    // A page may be another's alpha page without belonging to it (set by
    // page_set_antidata); that page must not keep a pointer to freed memory.
    for (TPage* other = PageList; other != nullptr; other = other->next) {
        if (other->alphaPage == page) {
            other->alphaPage = nullptr;
            other->ownsAlpha = 0;
        }
    }
    std::free(page->bits);
    std::free(page->header);
    std::free(page);
    return 0;
}

void FreeUnkeptPages() {
    // Freeing a page only unlinks that page, so the saved successor stays
    // valid across the call.
    for (TPage* page = PageList; page != nullptr;) {
        TPage* next = page->next;
        if (!page->keep) FreePage(page, 0);
        page = next;
    }
}

void KeepAllPages() {
    for (TPage* page = PageList; page != nullptr; page = page->next) page->keep = 1;
}

void FreeAllPages() {
    SetDisplayPage(nullptr);
    while (PageList != nullptr) FreePage(PageList, 1);
}

void RegisterFreeAllPages() {
    if (FreeAllRegistered) return;
    FreeAllRegistered = true;
    std::atexit(FreeAllPagesAtExit);
}

int CountPages() {
    int count = 0;
    for (TPage* page = PageList; page != nullptr; page = page->next) ++count;
    return count;
}

TPage* FindPage(uint32_t handle) {
    if (handle == 0) return nullptr;
    for (TPage* page = PageList; page != nullptr; page = page->next) {
        if (page->id == handle) return page;
    }
    return nullptr;
}

int PageCheck(uint32_t handle) { return FindPage(handle) != nullptr ? 0 : 1; }

// Both clippers work in 64 bits: rectangles come from scripts, and x + w
// of two large values must not wrap.
int ClipRectToPage(const TPage* page, TRect* rect) {
    int64_t x = rect->x, y = rect->y, w = rect->w, h = rect->h;
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (x + w > page->width) w = page->width - x;
    if (y + h > page->height) h = page->height - y;
    if (w > 0 && h > 0) {
        *rect = TRect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w),
                      static_cast<int32_t>(h)};
        return 0;
    }
    *rect = TRect{0, 0, 0, 0};
    return 1;
}

int ClipRectPair(const TPage* srcPage, TRect* src, const TPage* dstPage, TRect* dst) {
    int64_t sx = src->x, sy = src->y, w = src->w, h = src->h;
    int64_t dx = dst->x, dy = dst->y;
    if (sx < 0) {
        dx -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        h += sy;
        sy = 0;
    }
    if (sx + w > srcPage->width) w = srcPage->width - sx;
    if (sy + h > srcPage->height) h = srcPage->height - sy;
    if (dx < 0) {
        sx -= dx;
        w += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        h += dy;
        dy = 0;
    }
    if (dx + w > dstPage->width) w = dstPage->width - dx;
    if (dy + h > dstPage->height) h = dstPage->height - dy;
    if (w > 0 && h > 0) {
        // Every value now lies inside one of the pages.
        *src = TRect{static_cast<int32_t>(sx), static_cast<int32_t>(sy), static_cast<int32_t>(w),
                     static_cast<int32_t>(h)};
        *dst = TRect{static_cast<int32_t>(dx), static_cast<int32_t>(dy), static_cast<int32_t>(w),
                     static_cast<int32_t>(h)};
        return 0;
    }
    *src = TRect{0, 0, 0, 0};
    *dst = TRect{0, 0, 0, 0};
    return 1;
}
