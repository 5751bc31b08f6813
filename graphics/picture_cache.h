// Picture lookup and the picture cache: finding the file behind a picture
// name (".png", ".bmp", ".jpg", ".rct", ".rc8" in that order, by base name,
// with the alpha picture of x named x_), decoding it into a page through
// the reader its extension names, and keeping decoded pictures within a
// byte budget so that a picture shown again is copied from memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct TPage;

inline constexpr int64_t kMinImageCacheBudget = 16777216;
inline constexpr int64_t kMaxImageCacheBudget = 268435456;
// Longest picture name; the resolved name must fit a 260-byte path buffer.
inline constexpr size_t kPictureNameMax = 259;
// Bytes charged to the budget beside the pixels of an 8-bit or a 24-bit page.
inline constexpr int32_t kCachedPage8Overhead = 1652;
inline constexpr int32_t kCachedPage24Overhead = 628;
// Difference pictures whose base is itself a difference picture are merged
// this many levels deep at most.
inline constexpr int kMaxDiffBaseDepth = 8;

// One cached picture, in the recency list (head most recently used).
struct TPictureCacheEntry {
    char baseName[260];
    char extension[256];  // with its dot
    int32_t cost;         // bytes charged to the budget
    TPage* page;          // a private copy with keep set
    uint32_t pageId;      // the page's handle, to notice a page freed behind the cache's back
    int32_t holds;        // GetPicture hand-outs not yet given back; never evicted while held
    TPictureCacheEntry* prev;
    TPictureCacheEntry* next;
};

// Sets the budget in bytes; 0 turns the cache off.
void SetImageCacheBudget(int64_t bytes);
int64_t GetImageCacheBudget();
// Half of the free physical memory, kept between the minimum and maximum.
int64_t ImageCacheBudgetFor(uint64_t freePhysicalMemory);

// The file name without folder and extension.
std::string PictureBaseName(const char* name);
// 1 when the name is an alpha name: its base name ends in "_" (the name
// followed by "." contains "_.").
int IsMaskName(const char* name);

// 0 found, with the resolved name (base name and extension) in `out`; -1
// not found (also for a name longer than kPictureNameMax), with the base
// name in `out`. `out` holds at least 260 bytes.
int FindPictureFile(const char* name, char* out);
// 1 when the picture of a resolved name decodes to a 24-bit page: a cached
// picture answers from its page; ".png", ".bmp" and ".jpg" files are decoded
// (and cached) to find out; ".rct" is 1; anything else 0.
int IsFullColorPicture(const char* name);
// A new page (keep 0) holding the picture of a resolved name, or null when
// no reader gives one (then nothing is cached).
TPage* LoadPicture(const char* name);
// The cached page itself on a hit (kept), otherwise a freshly decoded page,
// or null. Give it back with ReleasePicture, which leaves a cached page
// cached and frees any other; until then the cache does not evict it.
TPage* GetPicture(const char* name);
void ReleasePicture(TPage* page);

// With the cache on: a kept copy of the page (CachePictureCopy) or the page
// itself, which the cache then owns (CachePicture: true when taken), is
// cached under a resolved name, and the cache evicts down to its budget. With
// the cache off nothing happens.
void CachePictureCopy(const TPage* page, const char* name);
bool CachePicture(TPage* page, const char* name);
// Inserts a filled entry at the head, charges its cost and evicts.
void CachePictureEntry(TPictureCacheEntry* entry);
// While the used bytes exceed the budget, frees the least recently used
// entry that is not held.
void EvictPictureCache();
// The cached page of a base name, or null (no recency change, no counting).
const TPage* FindCachedPicture(const char* baseName);

// Completes a difference picture decoded from `name` from the base picture
// its file named: every pure red pixel (b 0, g 0, r 255) of the page takes
// the base picture's pixel, over the rows and columns both have. A missing
// base shows "差分元画像[%s]が存在しません" (Retry/Cancel) and leaves the page
// as it is; so does a base that names the picture itself, one of the
// pictures merging it, or lies more than kMaxDiffBaseDepth levels deep
// ("差分元画像[%s]の参照が循環しているか深すぎます").
void MergeDiffPicture(TPage* page, const char* name);

// hits x 100 / lookups (0 without lookups), and the number of entries.
int GetPictureCacheHitRatio();
int CountPictureCache();
int64_t GetPictureCacheUsedBytes();

// Frees every entry, zeroes the counters and forgets the lookup memo and
// the readers' memos (tests, benchmarks).
void ResetPictureCache();
