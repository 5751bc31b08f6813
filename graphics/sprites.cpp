// Sprite keep marks and queries (see sprites.h). Sprites and dirty-tile maps
// come with the frame compositor, which is not built yet; until then no
// sprite exists, so no handle names one and no page is shown by one. The
// first question about sprites says so once.
#include "graphics/sprites.h"

#include <cstdio>

#include "engine/debug_log.h"

namespace {

bool NoticeGiven = false;

void SayNotBuilt() {
    if (NoticeGiven) return;
    NoticeGiven = true;
    const char* notice = "lumeto: the sprite list is not built yet; no sprite exists";
    std::fprintf(stderr, "%s\n", notice);
    DebugLog(notice);
}

}  // namespace

void KeepSpriteAll() {}

void ReleaseDisplayDirtyMapUse(TPage*) {}

int SpriteCheck(uint32_t) {
    SayNotBuilt();
    return 1;
}

TPage* GetSpriteSourcePage(uint32_t) {
    SayNotBuilt();
    return nullptr;
}

int IsSpriteSourcePage(const TPage*) {
    SayNotBuilt();
    return 0;
}
