// The dirty-tile maps, the marking of changed rectangles along chains of
// pages, and the redraw lock (see dirty_tiles.h).
#include "graphics/dirty_tiles.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/memory.h"
#include "graphics/display.h"
#include "graphics/pages.h"
#include "graphics/sprites.h"
#include "shell/services/config_getters.h"

namespace {

// Maps for pages that sprites use are linked at the head and the display page's map at the tail.
// Both pointers are null together when the list is empty.
TDirtyMap* DirtyMapList = nullptr;
TDirtyMap* DirtyMapTail = nullptr;
// A count, not a flag: while it is above 0, MarkPageRect drops changes outright instead of saving
// them for later.
int32_t RedrawLock = 0;

// The pages a change is being passed through right now, outermost first. A
// page already on the chain marks its own tiles but does not pass the
// change on again, so pages that show each other through sprites end: the
// chain never holds a page twice.
std::vector<const TPage*> ChainPages;

// Translated rectangles grow along a chain; in 64 bits they never wrap.
struct TWideRect {
    int64_t x, y, w, h;
};

// The grid rounds up so that a partly covered edge still gets a tile: a page 641 wide with tiles
// 80 wide gives (80 + 641 - 1) / 80 = 9 columns. All tiles start clean, and the caller must link
// the map.
TDirtyMap* NewDirtyMap(TPage* page, int useCount) {
    TDirtyMap* map = static_cast<TDirtyMap*>(MemAlloc(sizeof(TDirtyMap)));
    std::memset(map, 0, sizeof(TDirtyMap));
    const int64_t tileWidth = GetTileWidth();
    const int64_t tileHeight = GetTileHeight();
    map->page = page;
    map->pageId = PageHandle(page);
    map->useCount = useCount;
    map->columns = static_cast<int32_t>((tileWidth + page->width - 1) / tileWidth);
    map->rows = static_cast<int32_t>((tileHeight + page->height - 1) / tileHeight);
    const size_t tileCount = static_cast<size_t>(map->columns) * static_cast<size_t>(map->rows);
    map->tiles = static_cast<uint8_t*>(MemAlloc(tileCount));
    std::memset(map->tiles, 0, tileCount);
    return map;
}

void LinkAtHead(TDirtyMap* map) {
    map->prev = nullptr;
    map->next = DirtyMapList;
    if (DirtyMapList != nullptr) DirtyMapList->prev = map;
    else DirtyMapTail = map;
    DirtyMapList = map;
}

void LinkAtTail(TDirtyMap* map) {
    map->next = nullptr;
    map->prev = DirtyMapTail;
    if (DirtyMapTail != nullptr) DirtyMapTail->next = map;
    else DirtyMapList = map;
    DirtyMapTail = map;
}

// With tiles 80 wide, x = 100 and w = 100 mark columns 100 / 80 = 1 to 199 / 80 = 2. Both ends are
// cut to the grid, so oversized rectangles are fine here.
void MarkTiles(TDirtyMap* map, const TWideRect& r) {
    map->dirty = 1;
    const int64_t tileWidth = GetTileWidth();
    const int64_t tileHeight = GetTileHeight();
    // Integer division truncates toward zero, as the grid has always done.
    int64_t firstColumn = r.x / tileWidth;
    int64_t lastColumn = (r.x + r.w - 1) / tileWidth;
    int64_t firstRow = r.y / tileHeight;
    int64_t lastRow = (r.y + r.h - 1) / tileHeight;
    if (firstColumn < 0) firstColumn = 0;
    if (firstRow < 0) firstRow = 0;
    if (lastColumn > map->columns - 1) lastColumn = map->columns - 1;
    if (lastRow > map->rows - 1) lastRow = map->rows - 1;
    // Without this return the memset length below would go negative and turn into a huge size_t.
    // Rows need no such test, as their loop simply does not run.
    if (firstColumn > lastColumn) return;
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        std::memset(map->tiles + row * map->columns + firstColumn, 1, static_cast<size_t>(lastColumn - firstColumn + 1));
    }
}

// Marks the page's own tiles, if it has a map, then calls itself for each page that shows this one
// through a sprite. A page without a map still passes the change on.
void MarkWide(TPage* page, const TWideRect& r) {
    if (TDirtyMap* map = FindDirtyMap(page)) MarkTiles(map, r);
    for (const TPage* onChain : ChainPages) {
        if (onChain == page) return;
    }
    // Taken off again at the end, so a page reached along two separate branches passes the change
    // on both times.
    ChainPages.push_back(page);
    for (TSprite* s = GetSpriteListHead(); s != nullptr; s = s->next) {
        TPage* dest = s->destPage;
        if (dest == nullptr || dest == page) continue;
        const TPage* source = s->sourcePage;
        const bool showsPage = source != nullptr && (page == source || page == source->alphaPage);
        if (!s->transform) {
            // Moves the rectangle from source to destination coordinates: with s->x = 100, sourceX
            // = 32 and r.x = 40 it lands at 108. It is not cut to the part the sprite shows, so
            // extra tiles may be marked.
            if (showsPage) MarkWide(dest, TWideRect{s->x + r.x - s->sourceX, s->y + r.y - s->sourceY, r.w, r.h});
        } else if (page == s->workPage) {
            MarkWide(dest, TWideRect{s->workX + r.x, s->workY + r.y, r.w, r.h});
        } else if (showsPage) {
            // The rotated picture may have moved anywhere: all of it again.
            MarkWide(dest, TWideRect{0, 0, 9999, 9999});
            s->renderStamp = 0;
        }
    }
    ChainPages.pop_back();
}

}  // namespace

// A client width of 640 gives tiles 80 wide. The floor of 1 keeps the divisions by the tile size
// valid.
int GetTileWidth() {
    const int width = GetEnvClientWidth() / 8;
    return width > 0 ? width : 1;
}

int GetTileHeight() {
    const int height = GetEnvClientWidth() / 6;
    return height > 0 ? height : 1;
}

TDirtyMap* FindDirtyMap(const TPage* page) {
    if (page == nullptr) return nullptr;
    for (TDirtyMap* map = DirtyMapList; map != nullptr; map = map->next) {
        if (map->page == page) return map;
    }
    return nullptr;
}

// Does not look for an existing map of the display page, unlike AddDirtyMapUse.
TDirtyMap* CreateDisplayDirtyMap(int useCount) {
    TPage* display = GetDisplayPage();
    if (display == nullptr) return nullptr;
    TDirtyMap* map = NewDirtyMap(display, useCount);
    LinkAtTail(map);
    return map;
}

TDirtyMap* AddDirtyMapUse(TPage* page) {
    if (page == nullptr) return nullptr;
    if (TDirtyMap* map = FindDirtyMap(page)) {
        ++map->useCount;
        return map;
    }
    TDirtyMap* map = NewDirtyMap(page, 1);
    LinkAtHead(map);
    return map;
}

// Only lowers the count. The map stays linked until FreeUnusedDirtyMaps runs, so its tiles can
// still be composed and a new use before then picks it up again.
void DropDirtyMapUse(const TPage* page) {
    if (TDirtyMap* map = FindDirtyMap(page)) --map->useCount;
}

void ReleaseDisplayDirtyMapUse(TPage* displayPage) {
    TDirtyMap* map = FindDirtyMap(displayPage);
    if (map != nullptr && !map->keep) --map->useCount;
}

void FreeDirtyMap(TDirtyMap* map) {
    if (map->prev != nullptr) map->prev->next = map->next;
    else DirtyMapList = map->next;
    if (map->next != nullptr) map->next->prev = map->prev;
    else DirtyMapTail = map->prev;
    std::free(map->tiles);
    std::free(map);
}

// The next pointer is read first because FreeDirtyMap releases the node.
void FreeUnusedDirtyMaps() {
    for (TDirtyMap* map = DirtyMapList; map != nullptr;) {
        TDirtyMap* next = map->next;
        if (map->useCount <= 0 && !map->keep) FreeDirtyMap(map);
        map = next;
    }
}

// The stored page pointer may dangle, so it is only compared with what the handle finds, not
// followed. A stale map goes whatever its use count or keep flag says.
void FreeStaleDirtyMaps() {
    for (TDirtyMap* map = DirtyMapList; map != nullptr;) {
        TDirtyMap* next = map->next;
        if (FindPage(map->pageId) != map->page) FreeDirtyMap(map);
        map = next;
    }
}

TDirtyMap* GetDirtyMapList() { return DirtyMapList; }

int CountDirtyMaps() {
    int count = 0;
    for (const TDirtyMap* map = DirtyMapList; map != nullptr; map = map->next) ++count;
    return count;
}

void MarkPageRect(TPage* page, const TRect& rect) {
    if (RedrawLock > 0 || page == nullptr) return;
    MarkWide(page, TWideRect{rect.x, rect.y, rect.w, rect.h});
}

int GetRedrawLock() { return RedrawLock; }

void RaiseRedrawLock() { ++RedrawLock; }

void LowerRedrawLock() { --RedrawLock; }

// Drops every level of the lock at once, however many raises are outstanding.
void ClearRedrawLock() { RedrawLock = 0; }
