// The sprite animation step (see sprite_animation.h). It is not built yet:
// sprites keep their position, cells, transparency, angle and scales as the
// built-ins set them, no timed change advances, and the first step says so
// once.
#include "graphics/sprite_animation.h"

#include <cstdio>

#include "engine/debug_log.h"

namespace {

bool NoticeGiven = false;

void SayNotBuilt() {
    if (NoticeGiven) return;
    NoticeGiven = true;
    const char* notice = "lumeto: the sprite animation step is not built yet; sprites do not move or animate";
    std::fprintf(stderr, "%s\n", notice);
    DebugLog(notice);
}

}  // namespace

void AnimateSprite(TSprite*) { SayNotBuilt(); }

void UpdateSpriteMove(TSprite*) { SayNotBuilt(); }
