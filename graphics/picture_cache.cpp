// Picture lookup and the picture cache (see picture_cache.h).
#include "graphics/picture_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data_files.h"
#include "engine/message_boxes.h"
#include "graphics/bmp_reader.h"
#include "graphics/jpeg_reader.h"
#include "graphics/pages.h"
#include "graphics/picture_files.h"
#include "graphics/png_reader.h"
#include "graphics/rct_reader.h"
#include "platform/code_page_text.h"
#include "platform/text_codec.h"

namespace {

// Resolves picture names to files, decodes them and keeps finished pages in a doubly linked
// recency list bounded by a byte budget. A caller first turns a name into a resolved one with
// FindPictureFile, then takes either a copy of its own from LoadPicture or a loan from GetPicture
// that ends with ReleasePicture. Both look in the list first and on a miss decode the file and
// cache a copy. Entries enter at the head and eviction walks from the tail, passing over lent
// pages. The list, the budget, the last lookup and the merge chain are file-wide state.
int64_t ImageCacheBudget = 0;

struct TPictureCache {
    TPictureCacheEntry* head = nullptr;  // most recently used
    TPictureCacheEntry* tail = nullptr;  // least recently used
    // Sum of the costs of the linked entries; Unlink and LinkAtHead keep it in step, so a cost
    // must not change while its entry is linked.
    int64_t used = 0;
    int64_t hits = 0;
    int64_t lookups = 0;
};
TPictureCache Cache;

// The base name of the last successful probe and the name it resolved to.
struct TLookupMemo {
    // False while a probe runs and after one fails, so a missing picture is looked for again on
    // the next call.
    bool set = false;
    std::string baseName;
    std::string resolved;
};
TLookupMemo LookupMemo;

// The pictures whose difference bases are being merged, outermost first.
std::vector<std::string> MergeChain;

// The entry must be in the list, since its cost is taken off the total here. A null neighbour
// means the entry was the head or tail, so that end of the list moves instead.
void Unlink(TPictureCacheEntry* entry) {
    if (entry->prev != nullptr) entry->prev->next = entry->next;
    else Cache.head = entry->next;
    if (entry->next != nullptr) entry->next->prev = entry->prev;
    else Cache.tail = entry->prev;
    entry->prev = nullptr;
    entry->next = nullptr;
    Cache.used -= entry->cost;
}

void LinkAtHead(TPictureCacheEntry* entry) {
    entry->prev = nullptr;
    entry->next = Cache.head;
    if (Cache.head != nullptr) Cache.head->prev = entry;
    Cache.head = entry;
    // An empty list has no tail yet, so the first entry becomes both ends.
    if (Cache.tail == nullptr) Cache.tail = entry;
    Cache.used += entry->cost;
}

// The entry's page is still the one it cached: a page freed by force
// elsewhere (FreeAllPages) takes its entry with it.
bool HasLivePage(const TPictureCacheEntry* entry) {
    // The handle is looked up instead of the pointer being followed, because the page may be gone.
    // Handles are not reused, so a new page at the same address does not pass for the old one.
    return entry->page != nullptr && FindPage(entry->pageId) == entry->page;
}

// Frees an entry that is not in the list.
void DestroyEntry(TPictureCacheEntry* entry) {
    // Cached pages carry the keep mark, which FreePage refuses to free unless forced.
    if (HasLivePage(entry)) FreePage(entry->page, 1);
    delete entry;
}

void DropEntry(TPictureCacheEntry* entry) {
    Unlink(entry);
    DestroyEntry(entry);
}

TPictureCacheEntry* FindEntry(const std::string& baseName) {
    for (TPictureCacheEntry* entry = Cache.head; entry != nullptr;) {
        // Saved first, because DropEntry deletes the entry the loop stands on.
        TPictureCacheEntry* next = entry->next;
        if (!HasLivePage(entry)) {
            DropEntry(entry);
        } else if (platform::CompareTextNoCase(entry->baseName, baseName) == 0) {
            return entry;
        }
        entry = next;
    }
    return nullptr;
}

TPictureCacheEntry* FindEntryOfPage(const TPage* page) {
    for (TPictureCacheEntry* entry = Cache.head; entry != nullptr; entry = entry->next) {
        // Reads the page's id, so the page must still be live.
        if (entry->pageId == page->id && entry->page == page) return entry;
    }
    return nullptr;
}

// The extension of a resolved name, with its dot ("" without one).
std::string ExtensionOf(const char* name) {
    const std::string text = name != nullptr ? name : "";
    const size_t start = platform::FileNameStart(text);
    const size_t dot = text.rfind('.');
    // A dot in the folder part does not count: it lies before the start of the file name.
    return dot != std::string::npos && dot >= start ? text.substr(dot) : std::string();
}

int32_t CostOf(const TPage* page) {
    const int64_t pixels = static_cast<int64_t>(page->stride) * page->height;
    // A 640 x 480 page costs 1920 * 480 + 628 = 922228 bytes in 24 bits and 640 * 480 + 1652 =
    // 308852 in 8 bits.
    return static_cast<int32_t>(pixels + (page->is8Bit ? kCachedPage8Overhead : kCachedPage24Overhead));
}

void CopyName(char* out, const std::string& text) { platform::CopyTextBounded(out, kPictureNameMax + 1, text.c_str()); }

// The reader that a resolved name's extension names.
TPage* DecodePicture(const char* name) {
    if (HasExtension(name, ".png")) return LoadPng(name);
    if (HasExtension(name, ".bmp")) return LoadBmp(name);
    if (HasExtension(name, ".jpg")) return LoadJpg(name);
    if (IsFullColorPicture(name)) {
        TPage* page = LoadRct(name);
        // Merged before the page is returned, so the copy that goes into the cache is already the
        // completed picture.
        if (page != nullptr) MergeDiffPicture(page, name);
        return page;
    }
    return LoadRc8(name);
}

// Whether two names name one file (folder parts aside, letters folded).
bool IsSameFile(const std::string& a, const std::string& b) {
    return platform::CompareTextNoCase(a.substr(platform::FileNameStart(a)), b.substr(platform::FileNameStart(b))) == 0;
}

}  // namespace

// Nothing is evicted here; a lower budget takes effect at the next call that evicts.
void SetImageCacheBudget(int64_t bytes) { ImageCacheBudget = bytes; }

int64_t GetImageCacheBudget() { return ImageCacheBudget; }

int64_t ImageCacheBudgetFor(uint64_t freePhysicalMemory) {
    // Halving first makes any 64-bit count fit the signed type. 100000000 free bytes give
    // 50000000; 20000000 give 10000000, which is raised to 16777216.
    const int64_t half = static_cast<int64_t>(freePhysicalMemory / 2);
    return std::clamp(half, kMinImageCacheBudget, kMaxImageCacheBudget);
}

std::string PictureBaseName(const char* name) {
    const std::string text = name != nullptr ? name : "";
    std::string base = text.substr(platform::FileNameStart(text));
    // A '.' byte is never the second byte of a double-byte character.
    const size_t dot = base.rfind('.');
    // Cuts at the last dot, so "room.v2.png" gives "room.v2".
    if (dot != std::string::npos) base.resize(dot);
    return base;
}

int IsMaskName(const char* name) {
    const std::string text = std::string(name != nullptr ? name : "") + ".";
    return text.find("_.") != std::string::npos ? 1 : 0;
}

int FindPictureFile(const char* name, char* out) {
    const std::string text = name != nullptr ? name : "";
    const std::string base = PictureBaseName(name);
    // Every resolved name (base and a four-byte extension) fits the buffer.
    if (text.size() > kPictureNameMax || base.size() + 4 > kPictureNameMax) {
        CopyName(out, base);
        return -1;
    }
    // A cached picture answers without touching the disk, with the extension it was cached under.
    if (const TPictureCacheEntry* entry = FindEntry(base)) {
        CopyName(out, std::string(entry->baseName) + entry->extension);
        return 0;
    }
    if (LookupMemo.set && platform::CompareTextNoCase(LookupMemo.baseName, base) == 0) {
        CopyName(out, LookupMemo.resolved);
        return 0;
    }
    LookupMemo.set = false;
    LookupMemo.baseName = base;
    struct TProbe {
        const char* extension;
        int (*exists)(const char*);
    };
    static const TProbe kProbes[] = {
        {".png", PngExists},
        {".bmp", BmpExists},
        {".jpg", JpgExists},
        {".rct", [](const char* file) { return DataFileExists(file) ? 1 : 0; }},
        {".rc8", [](const char* file) { return DataFileExists(file) ? 1 : 0; }},
    };
    for (const TProbe& probe : kProbes) {
        const std::string candidate = base + probe.extension;
        if (probe.exists(candidate.c_str()) != 0) {
            LookupMemo.set = true;
            LookupMemo.resolved = candidate;
            CopyName(out, candidate);
            return 0;
        }
    }
    LookupMemo = TLookupMemo{};
    CopyName(out, base);
    return -1;
}

int IsFullColorPicture(const char* name) {
    // FindEntry drops entries whose page is gone, so the page can be read here without a check.
    if (const TPictureCacheEntry* entry = FindEntry(PictureBaseName(name))) return entry->page->is8Bit ? 0 : 1;
    TPage* page = nullptr;
    if (HasExtension(name, ".png")) page = LoadPng(name);
    else if (HasExtension(name, ".bmp")) page = LoadBmp(name);
    else if (HasExtension(name, ".jpg")) page = LoadJpg(name);
    else return HasExtension(name, ".rct") ? 1 : 0;
    if (page == nullptr) return 0;
    // Worked out before caching, because CachePicture may evict and free this very page if it
    // exceeds the budget.
    const int fullColour = page->is8Bit ? 0 : 1;
    // Cached, so that the decode that usually follows is a hit.
    if (!CachePicture(page, name)) FreePage(page, 1);
    return fullColour;
}

TPage* LoadPicture(const char* name) {
    // Pages live in the engine's own memory, so no drawing into them can be
    // pending (there is no GDI to flush).
    ++Cache.lookups;
    if (TPictureCacheEntry* entry = FindEntry(PictureBaseName(name))) {
        ++Cache.hits;
        Unlink(entry);
        // Copied before any eviction, which could free the entry's page when the budget has
        // shrunk.
        TPage* copy = CopyPicturePage(entry->page, 0);
        if (ImageCacheBudget > 0) {
            LinkAtHead(entry);
            EvictPictureCache();
        } else {
            // The cache was turned off since: the entry goes.
            DestroyEntry(entry);
        }
        return copy;
    }
    TPage* page = DecodePicture(name);
    if (page != nullptr) CachePictureCopy(page, name);
    return page;
}

TPage* GetPicture(const char* name) {
    ++Cache.lookups;
    if (TPictureCacheEntry* entry = FindEntry(PictureBaseName(name))) {
        ++Cache.hits;
        Unlink(entry);
        LinkAtHead(entry);
        // One hold per hand-out: two callers sharing a page must both release it before it can be
        // evicted.
        ++entry->holds;
        return entry->page;
    }
    TPage* page = DecodePicture(name);
    // The cache gets its own copy, so the page returned on a miss belongs to the caller and
    // ReleasePicture frees it.
    if (page != nullptr) CachePictureCopy(page, name);
    return page;
}

void ReleasePicture(TPage* page) {
    if (page == nullptr) return;
    if (TPictureCacheEntry* entry = FindEntryOfPage(page)) {
        if (entry->holds > 0) --entry->holds;
        // A page kept over budget by its hold may be able to go now.
        EvictPictureCache();
        return;
    }
    FreePage(page, 0);
}

void CachePictureCopy(const TPage* page, const char* name) {
    if (ImageCacheBudget <= 0 || page == nullptr) return;
    TPage* copy = CopyPicturePage(page, 1);
    if (copy != nullptr && !CachePicture(copy, name)) FreePage(copy, 1);
}

// After true the caller must not use the page again: eviction runs before the return, and a
// picture larger than the whole budget is freed at once.
bool CachePicture(TPage* page, const char* name) {
    if (ImageCacheBudget <= 0 || page == nullptr) return false;
    page->keep = 1;
    TPictureCacheEntry* entry = new TPictureCacheEntry{};
    CopyName(entry->baseName, PictureBaseName(name));
    platform::CopyTextBounded(entry->extension, sizeof entry->extension, ExtensionOf(name).c_str());
    entry->cost = CostOf(page);
    entry->page = page;
    entry->pageId = page->id;
    CachePictureEntry(entry);
    return true;
}

void CachePictureEntry(TPictureCacheEntry* entry) {
    // One entry a base name: an older one that nobody holds gives way.
    if (TPictureCacheEntry* old = FindEntry(entry->baseName); old != nullptr && old->holds == 0) DropEntry(old);
    LinkAtHead(entry);
    EvictPictureCache();
}

void EvictPictureCache() {
    TPictureCacheEntry* entry = Cache.tail;
    // Held entries are passed over, so the total can stay above the budget when the walk reaches
    // the head.
    while (Cache.used > ImageCacheBudget && entry != nullptr) {
        TPictureCacheEntry* newer = entry->prev;
        if (entry->holds == 0) DropEntry(entry);
        entry = newer;
    }
}

// The page is not held, so it is good just until the next call that may evict or drop entries.
const TPage* FindCachedPicture(const char* baseName) {
    const TPictureCacheEntry* entry = FindEntry(baseName != nullptr ? baseName : "");
    return entry != nullptr ? entry->page : nullptr;
}

void MergeDiffPicture(TPage* page, const char* name) {
    const std::string base = GetDiffBaseName();
    if (base.empty() || page == nullptr) return;
    if (!DataFileExists(base.c_str())) {
        static const std::string kMissing = platform::FromUtf8("差分元画像[%s]が存在しません");
        ShowErrorRetryBox(kMissing.c_str(), base.c_str());  // Cancel ends the program
        return;
    }
    // A base that leads back to a picture being merged would merge forever.
    const std::string self = name != nullptr ? name : "";
    // The chain holds the outer pictures but not this one yet, so the picture itself is compared
    // separately.
    const bool cycle = IsSameFile(base, self) || std::any_of(MergeChain.begin(), MergeChain.end(),
                                                              [&](const std::string& n) { return IsSameFile(base, n); });
    if (cycle || MergeChain.size() >= static_cast<size_t>(kMaxDiffBaseDepth)) {
        static const std::string kLoop = platform::FromUtf8("差分元画像[%s]の参照が循環しているか深すぎます");
        ShowErrorBox(kLoop.c_str(), base.c_str());
        return;
    }
    // GetPicture may decode another difference picture and come back into this function; the chain
    // lets that inner call see which pictures are waiting.
    MergeChain.push_back(self);
    TPage* basePage = GetPicture(base.c_str());
    MergeChain.pop_back();
    if (basePage != nullptr && !basePage->is8Bit) {
        // The two pictures may differ in size; pixels outside the shared area keep their red.
        const int w = std::min(page->width, basePage->width);
        const int h = std::min(page->height, basePage->height);
        for (int y = 0; y < h; ++y) {
            uint8_t* p = PagePixel(page, 0, y);
            const uint8_t* b = PagePixel(basePage, 0, y);
            for (int x = 0; x < w; ++x, p += 3, b += 3) {
                // Bytes lie in b, g, r order, so 0, 0, 255 is pure red; a near red such as 0, 0,
                // 254 is left as drawn.
                if (p[0] == 0 && p[1] == 0 && p[2] == 255) {
                    p[0] = b[0];
                    p[1] = b[1];
                    p[2] = b[2];
                }
            }
        }
    }
    // Runs for an 8-bit or null base too, so that a hold taken by GetPicture is given back.
    ReleasePicture(basePage);
}

int GetPictureCacheHitRatio() {
    // Whole percent, rounded down: 2 hits in 3 lookups give 66.
    return Cache.lookups != 0 ? static_cast<int>(Cache.hits * 100 / Cache.lookups) : 0;
}

int CountPictureCache() {
    int count = 0;
    for (const TPictureCacheEntry* entry = Cache.head; entry != nullptr; entry = entry->next) ++count;
    return count;
}

int64_t GetPictureCacheUsedBytes() { return Cache.used; }

// Held entries are freed as well, so no page from GetPicture may still be in use. The budget is
// kept outside the cache record and stays as set.
void ResetPictureCache() {
    while (Cache.head != nullptr) DropEntry(Cache.head);
    Cache = TPictureCache{};
    LookupMemo = TLookupMemo{};
    MergeChain.clear();
    ForgetPngMemos();
    ForgetBmpMemo();
    ForgetJpgMemo();
    ForgetRcHeaderMemo();
}
