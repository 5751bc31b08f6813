// The picture cache's budget (see picture_cache.h); the cache itself comes
// with picture loading.
#include "graphics/picture_cache.h"

#include <algorithm>

namespace {

int64_t ImageCacheBudget = 0;

}  // namespace

void SetImageCacheBudget(int64_t bytes) { ImageCacheBudget = bytes; }

int64_t GetImageCacheBudget() { return ImageCacheBudget; }

int64_t ImageCacheBudgetFor(uint64_t freePhysicalMemory) {
    const int64_t half = static_cast<int64_t>(freePhysicalMemory / 2);
    return std::clamp(half, kMinImageCacheBudget, kMaxImageCacheBudget);
}
