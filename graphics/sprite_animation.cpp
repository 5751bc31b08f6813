// The sprite animation step (see sprite_animation.h): the move, the cell
// table with its catch-up and cross-fade, the transparency keyframes and,
// for transform sprites, the rotation, the two scales and the render of the
// turned and scaled picture into the sprite's work page.
#include "graphics/sprite_animation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/engine_clock.h"
#include "graphics/blitters.h"
#include "graphics/dirty_tiles.h"
#include "graphics/modify_copy.h"
#include "graphics/pages.h"
#include "graphics/sprites.h"
#include "shell/services/config_getters.h"

namespace {

constexpr double kPi = 3.1415926535;

// Time-word easing bits: ease in and out of horizontal and of vertical
// quantities; the rest of the word (with its sign) is the duration.
constexpr int32_t kEaseInX = 0x40000000;
constexpr int32_t kEaseOutX = 0x20000000;
constexpr int32_t kEaseInY = 0x10000000;
constexpr int32_t kEaseOutY = 0x08000000;
constexpr uint32_t kDurationBits = 0x84FFFFFFu;
constexpr uint32_t kEasingBits = 0x78000000u;

// Entries one frame may pass over after a long frame.
constexpr int kMaxCatchUp = 100;
// A cross-fade is blended again at most this often unless a cell change
// forces it.
constexpr int64_t kSmoothIntervalMs = 50;
// Cell number that returns to the source position given at creation.
constexpr int32_t kInitialCell = -2;
// The work square grows in steps of this much; half of it on each side.
constexpr int64_t kWorkStep = 100;
// Larger pictures (radius x scale) cannot have a work page.
constexpr double kLargestWorkRadius = 1.0e7;

int64_t ElapsedSince(uint32_t now, uint32_t start) {
    return std::llabs(static_cast<int64_t>(static_cast<int32_t>(now - start)));
}

int32_t DurationOf(int32_t timeWord) { return static_cast<int32_t>(static_cast<uint32_t>(timeWord) & kDurationBits); }
int32_t EasingOf(int32_t timeWord) { return static_cast<int32_t>(static_cast<uint32_t>(timeWord) & kEasingBits); }

// One axis's offset after e of t ms (t not 0), by its easing bits.
int32_t EasedCoordinate(int32_t from, int32_t delta, int64_t e, int32_t t, bool easeIn, bool easeOut) {
    const double d = delta;
    double offset;
    if (easeIn) offset = d - d * std::sin((t - e) * kPi / t * 0.5);
    else if (easeOut) offset = d * std::sin(e * kPi / t * 0.5);
    else offset = static_cast<double>(e) * d / t;
    // Truncated toward zero; a place beyond 32 bits stops at their end.
    return static_cast<int32_t>(std::clamp(std::trunc(from + offset), static_cast<double>(INT32_MIN),
                                           static_cast<double>(INT32_MAX)));
}

// A float from a double, held to the float range (a script's angles and
// scales may be anything).
float ToFloat(double value) {
    if (std::isnan(value)) return static_cast<float>(value);
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// The catch-up of a keyframe table whose current entry's time has run
// out: at most kMaxCatchUp entries, each taking its duration off the
// elapsed time, wrapping past the count (state 2) and ending on an entry
// whose duration is negative (state 0, nothing left over). `leave(i)` runs
// before the index leaves entry i (-1 at the first step); `durationAt(i)` is
// entry i's duration. Returns the elapsed time left over in the new entry.
template <typename TLeave, typename TDurationAt>
int64_t AdvanceKeys(int32_t* state, int32_t* index, int32_t* duration, int32_t count, int64_t elapsed,
                    TLeave leave, TDurationAt durationAt) {
    for (int step = 0; step < kMaxCatchUp; ++step) {
        leave(*index);
        elapsed -= *duration;
        ++*index;
        if (*index >= count || *index < 0) {
            *index = 0;
            *state = 2;
        }
        *duration = durationAt(*index);
        if (*duration < 0) {
            *state = 0;
            return 0;
        }
        if (elapsed < *duration) break;
    }
    return elapsed;
}

// The entries a table holds; a table without any stops its animation.
int32_t UsableCount(int32_t count, int tableSize) { return std::min(count, tableSize); }

// The source position of a cell: cells lie left to right, then top to
// bottom, each the sprite's size.
void CellSource(const TSprite* s, int32_t cell, int32_t* x, int32_t* y) {
    if (cell == kInitialCell) {
        *x = s->initialSourceX;
        *y = s->initialSourceY;
        return;
    }
    const int64_t width = s->width;
    const int64_t pageWidth = s->sourcePage != nullptr ? s->sourcePage->width : 0;
    const int64_t perRow = width > 0 ? std::max<int64_t>(1, pageWidth / width) : 1;
    const int64_t cellX = width * (cell % perRow);
    const int64_t cellY = (cell / perRow) * s->height;
    *x = static_cast<int32_t>(std::clamp<int64_t>(cellX, INT32_MIN, INT32_MAX));
    *y = static_cast<int32_t>(std::clamp<int64_t>(cellY, INT32_MIN, INT32_MAX));
}

TRect SourceRect(const TSprite* s) { return TRect{s->sourceX, s->sourceY, s->width, s->height}; }

void MarkSourceOnce(TSprite* s) {
    if (s->marked) return;
    MarkPageRect(s->sourcePage, SourceRect(s));
    s->marked = 1;
}

void UpdateCells(TSprite* s, uint32_t now) {
    TSpriteCells& cells = s->cells;
    if (cells.state == 0) return;
    const int32_t count = UsableCount(cells.count, kCellTableSize);
    if (count <= 0) {
        cells.state = 0;
        return;
    }
    int64_t elapsed = ElapsedSince(now, cells.startTick);
    if (elapsed < cells.duration) return;
    const int32_t before = cells.index;
    const bool first = before < 0 || before >= count;
    const int32_t shownCell = first ? 0 : cells.table[before].cell;
    elapsed = AdvanceKeys(&cells.state, &cells.index, &cells.duration, count, elapsed, [](int32_t) {},
                          [&cells](int32_t i) { return cells.table[i].duration; });
    cells.startTick = now - static_cast<uint32_t>(elapsed);
    s->smooth.renderTick = cells.startTick;
    s->smooth.force = 1;
    const int32_t cell = cells.table[cells.index].cell;
    CellSource(s, cell, &s->sourceX, &s->sourceY);
    if (first || cell != shownCell) {
        s->renderStamp = 0;
        MarkSourceOnce(s);
    }
}

// The cross-fade: the current cell, and the next one blended over it as the
// current cell's time runs out.
void UpdateSmooth(TSprite* s, uint32_t now) {
    TSpriteSmooth& smooth = s->smooth;
    if (!smooth.on || smooth.page == nullptr || s->sourcePage == nullptr) return;
    const bool forced = smooth.force != 0;
    if (!forced && ElapsedSince(now, smooth.renderTick) < kSmoothIntervalMs) return;
    smooth.renderTick = now;
    const TSpriteCells& cells = s->cells;
    if (forced) {
        const int32_t count = UsableCount(cells.count, kCellTableSize);
        const int32_t next = cells.index + 1 >= count || cells.index + 1 < 0 ? 0 : cells.index + 1;
        CellSource(s, cells.table[next].cell, &smooth.nextSourceX, &smooth.nextSourceY);
        s->renderStamp = 0;
    }
    if (!forced && s->sourceX == smooth.nextSourceX && s->sourceY == smooth.nextSourceY) return;
    smooth.force = 0;
    const int64_t level =
        std::clamp<int64_t>(255 - ElapsedSince(now, cells.startTick) * 255 / std::max(1, cells.duration), 0, 255);
    const TPage* source = s->sourcePage;
    TPage* page = smooth.page;
    const TRect at{0, 0, 0, 0};
    const TRect current = SourceRect(s);
    const TRect next{smooth.nextSourceX, smooth.nextSourceY, s->width, s->height};
    const bool alpha = source->alphaPage != nullptr && page->alphaPage != nullptr;
    CopyPageRect(source, current, page, at);
    if (alpha) CopyPageRect(source->alphaPage, current, page->alphaPage, at);
    if (cells.state != 0 && level != 255) {
        BlendPageRect(source, next, page, at, static_cast<int>(level));
        if (alpha) BlendPageRect(source->alphaPage, next, page->alphaPage, at, static_cast<int>(level));
    }
    MarkSourceOnce(s);
}

void UpdateLevels(TSprite* s, uint32_t now) {
    TSpriteLevels& keys = s->alpha;
    if (keys.state == 0) return;
    const int32_t count = UsableCount(keys.count, kKeyTableSize);
    if (count <= 0) {
        keys.state = 0;
        return;
    }
    int64_t elapsed = ElapsedSince(now, keys.startTick);
    if (elapsed >= keys.duration) {
        elapsed = AdvanceKeys(
            &keys.state, &keys.index, &keys.duration, count, elapsed,
            [&keys](int32_t i) {
                if (i >= 0) keys.previous = keys.table[i].level;
            },
            [&keys](int32_t i) { return keys.table[i].duration; });
        keys.startTick = now - static_cast<uint32_t>(elapsed);
    }
    if (keys.index < 0 || keys.index >= count) return;
    const TLevelKey& entry = keys.table[keys.index];
    int64_t level = entry.level;
    if (keys.duration >= 1) {
        // 128 bits: an elapsed time owed after a capped catch-up times any
        // level still fits.
        const __int128 mixed = static_cast<__int128>(elapsed) * entry.level +
                               static_cast<__int128>(keys.duration - elapsed) * keys.previous;
        const __int128 value = mixed / keys.duration;
        level = value < 0 ? -1 : value > 255 ? 256 : static_cast<int64_t>(value);
    }
    level = std::clamp<int64_t>(level, 0, 255);
    if (level == s->transparency) return;
    s->transparency = static_cast<int32_t>(level);
    if (s->transform) {
        MarkPageRect(s->workPage, TRect{0, 0, s->workWidth, s->workHeight});
    } else {
        MarkPageRect(s->sourcePage, SourceRect(s));
        s->marked = 1;
    }
}

void UpdateRotation(TSprite* s, uint32_t now) {
    TSpriteRotation& rotation = s->rotation;
    if (rotation.state == 0) return;
    int64_t elapsed = ElapsedSince(now, rotation.startTick);
    if (rotation.state == 1 && elapsed >= rotation.duration) {
        elapsed = rotation.duration;
        rotation.state = 0;
    }
    const double from = rotation.from;
    const double to = rotation.to;
    const double turned = rotation.duration != 0 ? (to - from) / rotation.duration * static_cast<double>(elapsed) + from
                                                 : to;
    const float angle = ToFloat(turned);
    if (angle == rotation.angle) return;
    rotation.angle = angle;
    s->renderStamp = 0;
}

void UpdateScale(TSprite* s, TSpriteScale* scale, int32_t easeInBit, int32_t easeOutBit) {
    if (scale->state == 0) return;
    const uint32_t now = GetTick();
    const int32_t count = UsableCount(scale->count, kKeyTableSize);
    if (count <= 0) {
        scale->state = 0;
        return;
    }
    int64_t elapsed = ElapsedSince(now, scale->startTick);
    if (elapsed >= scale->duration) {
        elapsed = AdvanceKeys(
            &scale->state, &scale->index, &scale->duration, count, elapsed,
            [scale](int32_t i) {
                if (i >= 0) scale->previous = scale->table[i].scale;
            },
            [scale](int32_t i) { return DurationOf(scale->table[i].time); });
        scale->easing = EasingOf(scale->table[scale->index].time);
        scale->startTick = now - static_cast<uint32_t>(elapsed);
    }
    if (scale->index < 0 || scale->index >= count) return;
    const TScaleKey& entry = scale->table[scale->index];
    const double target = entry.scale;
    const double previous = scale->previous;
    double value = target;
    if (entry.time >= 1) {
        const int64_t g = scale->duration;
        const double m = static_cast<double>(std::clamp<int64_t>(elapsed, 0, std::max<int64_t>(g, 0)));
        const double d = target - previous;
        if (g <= 0) value = target;
        else if (scale->easing & easeInBit) value = previous + d - d * std::sin((g - m) * kPi / g * 0.5);
        else if (scale->easing & easeOutBit) value = previous + d * std::sin(m * kPi / g * 0.5);
        else value = (previous * (g - m) + target * m) / g;
    }
    const float stored = ToFloat(value);
    if (stored == scale->scale) return;
    scale->scale = stored;
    s->renderStamp = 0;
}

// Frees a work page unless another sprite uses it.
void DropWorkPage(TSprite* s) {
    TPage* page = s->workPage;
    s->workPage = nullptr;
    if (page == nullptr || IsSpriteSourcePage(page)) return;
    if (page->ownsAlpha && !IsSpriteSourcePage(page->alphaPage)) FreePage(page->alphaPage, 0);
    FreePage(page, 0);
}

// A work page of the size that the picture's page can be drawn into: the
// old one when it fits, else a new one (null when none can be had).
TPage* PrepareWorkPage(TSprite* s, const TPage* picture, int width, int height) {
    const bool wantAlpha = picture->alphaPage != nullptr;
    TPage* page = s->workPage;
    if (page != nullptr && (page->width != width || page->height != height || page->is8Bit != picture->is8Bit ||
                            (page->alphaPage != nullptr) != wantAlpha)) {
        DropWorkPage(s);
        page = nullptr;
    }
    if (page == nullptr) {
        page = picture->is8Bit ? NewPage8Uncleared(width, height, 0) : NewPageUncleared(width, height, 0);
        if (page == nullptr) return nullptr;
        if (picture->is8Bit) std::memcpy(page->palette, picture->palette, kPaletteBytes);
        if (wantAlpha) {
            page->alphaPage = NewPage8Uncleared(width, height, 0);
            page->ownsAlpha = page->alphaPage != nullptr ? 1 : 0;
        }
        s->workPage = page;
    }
    if (page->alphaPage != nullptr) {
        TPage* alpha = page->alphaPage;
        std::memset(alpha->bits, 255, static_cast<size_t>(alpha->stride) * alpha->height);
    }
    return page;
}

// The background of a work page: the colour of the source page's first
// pixel (on an 8-bit work page its index).
int BackgroundColour(const TPage* source, const TPage* work) {
    const uint8_t* first = source->bits;
    if (source->is8Bit) {
        if (work->is8Bit) return first[0];
        const uint8_t* entry = source->palette + first[0] * 4;
        return entry[2] | entry[1] << 8 | entry[0] << 16;
    }
    return first[2] | first[1] << 8 | first[0] << 16;
}

// The turned and scaled picture into the work page, a square centred on the
// sprite's position and cut to the client area.
void RenderWorkPage(TSprite* s, uint32_t now) {
    if (s->workPage != nullptr && s->workWidth > 0 && s->workHeight > 0)
        MarkPageRect(s->workPage, TRect{0, 0, s->workWidth, s->workHeight});
    // 0 means "render again": the stamp of tick 0 is 1.
    s->renderStamp = now != 0 ? now : 1;
    const TPage* source = s->sourcePage;
    if (source == nullptr) return;
    const bool useSmooth = s->smooth.on && s->smooth.page != nullptr;
    const TPage* picture = useSmooth ? s->smooth.page : source;
    const TRect pictureRect = useSmooth ? TRect{0, 0, s->width, s->height} : SourceRect(s);

    const int64_t halfWidth = s->width / 2;
    const int64_t halfHeight = s->height / 2;
    const double radius = std::sqrt(static_cast<double>(halfWidth * halfWidth + halfHeight * halfHeight));
    const double a = std::trunc(radius * std::fabs(static_cast<double>(s->yScale.scale))) + 1;
    const double b = std::trunc(radius * std::fabs(static_cast<double>(s->xScale.scale))) + 1;
    const int64_t clientWidth = GetEnvClientWidth();
    const int64_t clientHeight = GetEnvClientHeight();
    // Not placeable: nothing of the old picture stays on the screen.
    auto notPlaced = [s] {
        s->workWidth = 0;
        s->workHeight = 0;
    };
    if (!(a < kLargestWorkRadius && b < kLargestWorkRadius)) return notPlaced();
    const int64_t k = (static_cast<int64_t>(std::max(a, b)) + 50) / 50;
    const int64_t side = kWorkStep * k;
    int64_t workX = int64_t{s->x} - side / 2;
    int64_t workY = int64_t{s->y} - side / 2;
    int64_t workWidth = side;
    int64_t workHeight = side;
    int64_t offsetX = 0;
    int64_t offsetY = 0;
    if (workX < 0) {
        offsetX = workX;
        workX = 0;
    }
    if (workY < 0) {
        offsetY = workY;
        workY = 0;
    }
    if (workX + workWidth >= clientWidth) workWidth = clientWidth - workX;
    if (workY + workHeight >= clientHeight) workHeight = clientHeight - workY;
    // A square wholly left of or above the client area shows nothing either.
    if (workWidth <= 0 || workHeight <= 0 || workX > clientWidth || workY > clientHeight || offsetX <= -side ||
        offsetY <= -side)
        return notPlaced();

    TPage* work = PrepareWorkPage(s, picture, static_cast<int>(workWidth), static_cast<int>(workHeight));
    if (work == nullptr) return notPlaced();
    s->workX = static_cast<int32_t>(workX);
    s->workY = static_cast<int32_t>(workY);
    s->workWidth = static_cast<int32_t>(workWidth);
    s->workHeight = static_cast<int32_t>(workHeight);
    FillPageRect(work, TRect{0, 0, work->width, work->height}, BackgroundColour(source, work));
    work->drawMode = source->drawMode;
    const TRect square{static_cast<int32_t>(offsetX), static_cast<int32_t>(offsetY), static_cast<int32_t>(side),
                       static_cast<int32_t>(side)};
    ModifyCopyRect(picture, pictureRect, work, square, s->rotation.angle, s->xScale.scale, s->yScale.scale);
    MarkPageRect(work, square);
}

}  // namespace

void UpdateSpriteMove(TSprite* sprite) {
    TSpriteMove& move = sprite->move;
    if (move.state != 1) return;
    const uint32_t now = GetTick();
    int64_t elapsed = ElapsedSince(now, move.startTick);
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

void UpdateSpriteXScale(TSprite* sprite) { UpdateScale(sprite, &sprite->xScale, kEaseInX, kEaseOutX); }

void UpdateSpriteYScale(TSprite* sprite) { UpdateScale(sprite, &sprite->yScale, kEaseInY, kEaseOutY); }

void AnimateSprite(TSprite* sprite) {
    const uint32_t now = GetTick();
    sprite->marked = 0;
    UpdateSpriteMove(sprite);
    UpdateCells(sprite, now);
    UpdateSmooth(sprite, now);
    UpdateLevels(sprite, now);
    if (!sprite->transform) return;
    UpdateRotation(sprite, now);
    UpdateSpriteXScale(sprite);
    UpdateSpriteYScale(sprite);
    // Hidden and invisible sprites go on animating but are not rendered.
    if (sprite->renderStamp != 0 || sprite->transparency == 255 || sprite->hideCounter != 0) return;
    RenderWorkPage(sprite, now);
}
