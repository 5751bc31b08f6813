// The page records and the live-page list (see pages.h).
#include "graphics/pages.h"

#include <cstdlib>
#include <cstring>

#include "graphics/display.h"

namespace {

TPage* PageListHead = nullptr;
uint32_t NextPageId = 1;
bool FreeAllRegistered = false;

void FreeAllPagesAtExit() { FreeAllPages(); }

}  // namespace

TPage* AllocPage(int width, int height, int is8Bit, int keep) {
    if (height == INT32_MIN) return nullptr;  // no size to negate into
    if (height < 0) height = -height;
    if (width <= 0 || height <= 0) return nullptr;
    const int64_t stride = is8Bit ? (static_cast<int64_t>(width) + 3) / 4 * 4
                                  : (3 * static_cast<int64_t>(width) + 3) / 4 * 4;
    if (stride > INT32_MAX) return nullptr;
    const int64_t size = stride * height;  // both below 2^31: no overflow
    if (size > INT32_MAX) return nullptr;
    TPage* page = static_cast<TPage*>(std::calloc(1, sizeof(TPage)));
    if (page == nullptr) return nullptr;
    page->bits = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (is8Bit) page->palette = static_cast<uint8_t*>(std::calloc(256, 4));
    if (page->bits == nullptr || (is8Bit && page->palette == nullptr)) {
        std::free(page->bits);
        std::free(page->palette);
        std::free(page);
        return nullptr;
    }
    page->width = width;
    page->height = height;
    page->stride = static_cast<int32_t>(stride);
    page->keep = keep;
    page->is8Bit = is8Bit ? 1 : 0;
    page->id = NextPageId++;
    page->next = PageListHead;
    if (PageListHead != nullptr) PageListHead->prev = page;
    PageListHead = page;
    return page;
}

TPage* NewPage(int width, int height, int keep) {
    TPage* page = AllocPage(width, height, 0, keep);
    if (page != nullptr) std::memset(page->bits, 0, static_cast<size_t>(page->stride) * page->height);
    return page;
}

TPage* NewPage8(int width, int height, int keep) {
    TPage* page = AllocPage(width, height, 1, keep);
    if (page == nullptr) return nullptr;
    std::memset(page->bits, 0, static_cast<size_t>(page->stride) * page->height);
    for (int i = 0; i < 256; ++i) {
        page->palette[i * 4 + 0] = static_cast<uint8_t>(i);
        page->palette[i * 4 + 1] = static_cast<uint8_t>(i);
        page->palette[i * 4 + 2] = static_cast<uint8_t>(i);
    }
    return page;
}

int FreePage(TPage* page, int force) {
    if (page == nullptr) return 0;
    if (page->keep && !force) return 1;
    if (page->prev != nullptr) page->prev->next = page->next;
    else PageListHead = page->next;
    if (page->next != nullptr) page->next->prev = page->prev;
    std::free(page->bits);
    std::free(page->palette);
    std::free(page);
    return 0;
}

void FreeUnkeptPages() {
    for (TPage* page = PageListHead; page != nullptr;) {
        TPage* next = page->next;
        if (!page->keep) FreePage(page, 0);
        page = next;
    }
}

void KeepAllPages() {
    for (TPage* page = PageListHead; page != nullptr; page = page->next) page->keep = 1;
}

void FreeAllPages() {
    SetDisplayPage(nullptr);
    while (PageListHead != nullptr) FreePage(PageListHead, 1);
}

void RegisterFreeAllPages() {
    if (FreeAllRegistered) return;
    FreeAllRegistered = true;
    std::atexit(FreeAllPagesAtExit);
}

int CountPages() {
    int count = 0;
    for (TPage* page = PageListHead; page != nullptr; page = page->next) ++count;
    return count;
}

TPage* FindPage(uint32_t handle) {
    for (TPage* page = PageListHead; page != nullptr; page = page->next) {
        if (page->id == handle) return page;
    }
    return nullptr;
}

int PageCheck(uint32_t handle) { return FindPage(handle) != nullptr ? 0 : 1; }
