// The sprite animation step (see sprite_animation.h). The move is built; the
// cells, the cross-fade, the transparency keyframes and the transform steps
// are not built yet: they keep what the built-ins set, no timed change of
// theirs advances, and the first step that would need them says so once.
#include "graphics/sprite_animation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/debug_log.h"
#include "engine/engine_clock.h"
#include "graphics/dirty_tiles.h"
#include "graphics/pages.h"
#include "graphics/sprites.h"

namespace {

constexpr double kPi = 3.1415926535;

// Time-word easing bits: ease in and out of horizontal and of vertical
// quantities.
constexpr int32_t kEaseInX = 0x40000000;
constexpr int32_t kEaseOutX = 0x20000000;
constexpr int32_t kEaseInY = 0x10000000;
constexpr int32_t kEaseOutY = 0x08000000;

bool NoticeGiven = false;

void SayNotBuilt() {
    if (NoticeGiven) return;
    NoticeGiven = true;
    const char* notice =
        "lumeto: the sprite animation step is not built yet beyond moves; cells, transparency keyframes, "
        "rotation and scaling do not animate";
    std::fprintf(stderr, "%s\n", notice);
    DebugLog(notice);
}

// Whether a step would have work beyond the move that is not built.
bool NeedsUnbuiltSteps(const TSprite* s) {
    return s->cells.state != 0 || s->smooth.on != 0 || s->alpha.state != 0 ||
           (s->transform != 0 && (s->rotation.state != 0 || s->xScale.state != 0 || s->yScale.state != 0 ||
                                  s->renderStamp == 0));
}

// One axis's offset after e of t ms (t not 0), by its easing bits.
int32_t EasedCoordinate(int32_t from, int32_t delta, int64_t e, int32_t t, bool easeIn, bool easeOut) {
    const double d = delta;
    double offset;
    if (easeIn) offset = d - d * std::sin((t - e) * kPi / t * 0.5);
    else if (easeOut) offset = d * std::sin(e * kPi / t * 0.5);
    else offset = static_cast<double>(e) * d / t;
    return static_cast<int32_t>(from + offset);
}

}  // namespace

void UpdateSpriteMove(TSprite* sprite) {
    TSpriteMove& move = sprite->move;
    if (move.state != 1) return;
    const uint32_t now = GetTick();
    int64_t elapsed = std::llabs(static_cast<int64_t>(static_cast<int32_t>(now - move.startTick)));
    const int32_t duration = move.duration;
    if (elapsed >= duration) {
        move.state = 2;
        elapsed = duration;
    }
    int32_t x, y;
    if (duration == 0) {
        x = static_cast<int32_t>(static_cast<uint32_t>(move.fromX) + static_cast<uint32_t>(move.deltaX));
        y = static_cast<int32_t>(static_cast<uint32_t>(move.fromY) + static_cast<uint32_t>(move.deltaY));
    } else {
        x = EasedCoordinate(move.fromX, move.deltaX, elapsed, duration, (move.easing & kEaseInX) != 0,
                            (move.easing & kEaseOutX) != 0);
        y = EasedCoordinate(move.fromY, move.deltaY, elapsed, duration, (move.easing & kEaseInY) != 0,
                            (move.easing & kEaseOutY) != 0);
    }
    if (x == sprite->x && y == sprite->y) return;
    if (sprite->transform == 0) {
        // The old place (for an untimed move the place it started from)
        // and the new one are composed again.
        const int32_t oldX = duration == 0 ? move.fromX : sprite->x;
        const int32_t oldY = duration == 0 ? move.fromY : sprite->y;
        MarkPageRect(sprite->destPage, TRect{oldX, oldY, sprite->width, sprite->height});
        MarkPageRect(sprite->destPage, TRect{x, y, sprite->width, sprite->height});
    } else {
        sprite->renderStamp = 0;
    }
    sprite->x = x;
    sprite->y = y;
    sprite->marked = 1;
}

void AnimateSprite(TSprite* sprite) {
    sprite->marked = 0;
    UpdateSpriteMove(sprite);
    if (NeedsUnbuiltSteps(sprite)) SayNotBuilt();
}
