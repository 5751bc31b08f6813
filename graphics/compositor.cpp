// The frame compositor (see compositor.h).
#include "graphics/compositor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "graphics/blitters.h"
#include "graphics/dirty_tiles.h"
#include "graphics/display.h"
#include "graphics/sprite_animation.h"
#include "graphics/sprites.h"

namespace {

// What one sprite draws: a rectangle of a page placed on its destination.
struct TSpritePicture {
    const TPage* page;
    TRect rect;
    int64_t x, y;
};

// The picture the compositor draws for a sprite, or false when it draws
// nothing.
bool GetSpritePicture(const TSprite* s, TSpritePicture* out) {
    if (s->transform && s->workPage != nullptr) {
        *out = TSpritePicture{s->workPage, TRect{0, 0, s->workWidth, s->workHeight}, s->workX, s->workY};
        return true;
    }
    if (s->sourcePage == nullptr) return false;
    if (s->transform) {
        // Not rendered yet: the plain picture centred on the position, cut
        // to the page it comes from.
        out->page = s->sourcePage;
        out->rect = TRect{0, 0, s->width, s->height};
        out->x = static_cast<int64_t>(s->x) - s->width / 2;
        out->y = static_cast<int64_t>(s->y) - s->height / 2;
        return ClipRectToPage(out->page, &out->rect) == 0;
    }
    if (s->smooth.on && s->smooth.page != nullptr) {
        *out = TSpritePicture{s->smooth.page, TRect{0, 0, s->width, s->height}, s->x, s->y};
        return true;
    }
    out->page = s->sourcePage;
    out->rect = TRect{s->sourceX, s->sourceY, s->width, s->height};
    out->x = s->x;
    out->y = s->y;
    return ClipRectToPage(out->page, &out->rect) == 0;
}

// Draws the part of a sprite's picture that falls into the area.
void DrawSpriteInArea(const TSprite* s, TPage* dest, const TRect& area) {
    TSpritePicture picture;
    if (!GetSpritePicture(s, &picture)) return;
    int64_t sourceX = picture.rect.x;
    int64_t sourceY = picture.rect.y;
    int64_t w = picture.rect.w;
    int64_t h = picture.rect.h;
    int64_t x = picture.x;
    int64_t y = picture.y;
    if (x < area.x) {
        sourceX += area.x - x;
        w -= area.x - x;
        x = area.x;
    }
    if (y < area.y) {
        sourceY += area.y - y;
        h -= area.y - y;
        y = area.y;
    }
    w = std::min<int64_t>(w, static_cast<int64_t>(area.x) + area.w - x);
    h = std::min<int64_t>(h, static_cast<int64_t>(area.y) + area.h - y);
    if (w <= 0 || h <= 0) return;
    const TRect sourceRect{static_cast<int32_t>(sourceX), static_cast<int32_t>(sourceY), static_cast<int32_t>(w),
                           static_cast<int32_t>(h)};
    const TRect destRect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w),
                         static_cast<int32_t>(h)};
    BlitSpriteRect(picture.page, sourceRect, dest, destRect, s->transparency);
}

// The destination's alpha under a drawn picture made opaque (t = 0) or
// blended toward opaque at t, without marking: the area being composed was
// marked before, and that mark already reached every page that shows the
// destination. Marking it again from inside the compositor would mark a
// page that shows itself (through a sprite of its own) anew in every frame.
// The bytes are those of FillPageRect and BlendFillPageRect with colour 0.
void FillAlphaUnmarked(TPage* alpha, TRect rect, int t) {
    if (!alpha->is8Bit) {
        // Not an alpha page the engine makes: the plain fills.
        if (t == 0) FillPageRect(alpha, rect, 0);
        else BlendFillPageRect(alpha, rect, 0, t);
        return;
    }
    if (ClipRectToPage(alpha, &rect) != 0) return;
    const int weight = std::clamp(t, 1, 256);
    for (int y = 0; y < rect.h; ++y) {
        uint8_t* p = PagePixel(alpha, rect.x, rect.y + y);
        if (t == 0) std::memset(p, 0, static_cast<size_t>(rect.w));
        else
            for (int x = 0; x < rect.w; ++x) p[x] = static_cast<uint8_t>((p[x] * weight) >> 8);
    }
}

void AnimateSprites(const TPage* display, bool onDisplay) {
    for (TSprite* s = GetSpriteListHead(); s != nullptr;) {
        TSprite* next = s->next;
        if ((s->destPage == display) == onDisplay) AnimateSprite(s);
        s = next;
    }
}

void RedrawMaps(const TPage* display, bool onDisplay) {
    for (TDirtyMap* map = GetDirtyMapList(); map != nullptr; map = map->next) {
        if ((map->page == display) == onDisplay) RedrawDirtyTiles(map);
    }
}

}  // namespace

void BlitSpriteRect(const TPage* source, TRect sourceRect, TPage* dest, TRect destRect, int t) {
    if (source->drawMode == 1) {
        AddCopyRect(source, sourceRect, dest, destRect, t);
    } else if (source->drawMode == 3) {
        MulBlendRect(source, sourceRect, dest, destRect, t);
    } else if (source->alphaPage != nullptr) {
        MaskedCopyRect(source, sourceRect, dest, destRect, t);
    } else if (t == 0) {
        CopyPageRect(source, sourceRect, dest, destRect);
        if (dest->alphaPage != nullptr) FillAlphaUnmarked(dest->alphaPage, destRect, 0);
    } else {
        BlendPageRect(source, sourceRect, dest, destRect, t);
        if (dest->alphaPage != nullptr) FillAlphaUnmarked(dest->alphaPage, destRect, t);
    }
}

void RedrawDirtyTiles(TDirtyMap* map) {
    if (!map->dirty) return;
    map->dirty = 0;
    TPage* page = map->page;
    const int64_t tileWidth = GetTileWidth();
    const int64_t tileHeight = GetTileHeight();
    const int columns = map->columns;
    const int rows = map->rows;
    auto tileAt = [map, columns](int row, int column) { return map->tiles + static_cast<size_t>(row) * columns + column; };
    auto spanDirty = [&](int row, int first, int last) {
        for (int column = first; column <= last; ++column)
            if (*tileAt(row, column) != 1) return false;
        return true;
    };
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (*tileAt(row, column) != 1) continue;
            // Dirty tiles side by side, and the rows below them dirty over the
            // same columns, are composed as one rectangle: the same pixels,
            // with fewer cuts through every sprite.
            int lastColumn = column;
            while (lastColumn + 1 < columns && *tileAt(row, lastColumn + 1) == 1) ++lastColumn;
            int lastRow = row;
            while (lastRow + 1 < rows && spanDirty(lastRow + 1, column, lastColumn)) ++lastRow;
            for (int r = row; r <= lastRow; ++r) std::memset(tileAt(r, column), 0, static_cast<size_t>(lastColumn - column + 1));
            const int64_t x = column * tileWidth;
            const int64_t y = row * tileHeight;
            const int64_t right = std::min<int64_t>((lastColumn + 1) * tileWidth, page->width);
            const int64_t bottom = std::min<int64_t>((lastRow + 1) * tileHeight, page->height);
            column = lastColumn;
            // Empty only when the client width changed after the map was made.
            if (right <= x || bottom <= y) continue;
            const TRect area{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(right - x),
                             static_cast<int32_t>(bottom - y)};
            for (const TSprite* s = GetSpriteListTail(); s != nullptr; s = s->prev) {
                if (s->destPage == page && s->hideCounter == 0 && s->transparency != 255) DrawSpriteInArea(s, page, area);
            }
            InvalidatePageRect(&area);
        }
    }
}

void UpdateFrame() {
    // A map whose page was released since the last frame goes before it is
    // drawn into.
    FreeStaleDirtyMaps();
    const TPage* display = GetDisplayPage();
    // Off-screen pages are complete before the display page's sprites, which
    // may show them, are animated and composed.
    AnimateSprites(display, false);
    if (GetRedrawLock() <= 0) RedrawMaps(display, false);
    AnimateSprites(display, true);
    if (GetRedrawLock() <= 0) RedrawMaps(display, true);
    FreeUnusedDirtyMaps();
    // The pages live in the engine's own memory: there is no drawing queue
    // to flush before the window paints them.
}
