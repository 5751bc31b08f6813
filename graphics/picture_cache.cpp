// Picture names, lookup and the cache's budget (see picture_cache.h). The
// picture readers and the cache itself are not built yet: no picture file
// is found or decoded, and the first lookup says so once.
#include "graphics/picture_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/debug_log.h"
#include "platform/code_page_text.h"

namespace {

int64_t ImageCacheBudget = 0;
bool NoticeGiven = false;

void SayNotBuilt() {
    if (NoticeGiven) return;
    NoticeGiven = true;
    const char* notice = "lumeto: the picture readers are not built yet; no picture file is found";
    std::fprintf(stderr, "%s\n", notice);
    DebugLog(notice);
}

}  // namespace

void SetImageCacheBudget(int64_t bytes) { ImageCacheBudget = bytes; }

int64_t GetImageCacheBudget() { return ImageCacheBudget; }

int64_t ImageCacheBudgetFor(uint64_t freePhysicalMemory) {
    const int64_t half = static_cast<int64_t>(freePhysicalMemory / 2);
    return std::clamp(half, kMinImageCacheBudget, kMaxImageCacheBudget);
}

std::string PictureBaseName(const char* name) {
    const std::string text = name != nullptr ? name : "";
    std::string base = text.substr(platform::FileNameStart(text));
    // A '.' byte is never the second byte of a double-byte character.
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    return base;
}

int IsMaskName(const char* name) {
    const std::string text = std::string(name != nullptr ? name : "") + ".";
    return text.find("_.") != std::string::npos ? 1 : 0;
}

int FindPictureFile(const char* name, char* out) {
    SayNotBuilt();
    platform::CopyTextBounded(out, kPictureNameMax + 1, PictureBaseName(name).c_str());
    return -1;
}

TPage* LoadPicture(const char*) {
    SayNotBuilt();
    return nullptr;
}
