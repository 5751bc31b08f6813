// Dirty tiles: every operation that changes pixels of a page reports the
// changed rectangle here; it is marked in a grid of tiles kept for each page
// that sprites draw onto, and passed on to every page that shows the page
// through a sprite. The frame compositor recomposes only the marked tiles.
// The redraw lock stops both marking and frames.
#pragma once
#include <cstdint>

struct TPage;
struct TRect;

// One map per page that sprites draw onto (and the display page).
struct TDirtyMap {
    TPage* page;
    uint32_t pageId;      // the page's handle: a freed page is found out by it
    int32_t useCount;     // sprites drawing onto the page, plus one while it is the display page
    int32_t dirty;        // some tile is marked
    int32_t columns, rows;
    uint8_t* tiles;       // one byte a tile, row by row; 1 = dirty
    int32_t keep;
    TDirtyMap* prev;
    TDirtyMap* next;
};

// The smallest client area whose tiles are at least one pixel each way;
// start-up refuses a smaller one.
inline constexpr int kMinClientWidth = 8;
inline constexpr int kMinClientHeight = 6;

// Tiles are CLIENT_WIDTH / 8 wide and CLIENT_WIDTH / 6 high, both from the
// width (640 gives 80 x 106); never below 1.
int GetTileWidth();
int GetTileHeight();

// The page's map, or null.
TDirtyMap* FindDirtyMap(const TPage* page);
// A cleared map for the display page with that use count, at the tail of
// the list; null without a display page.
TDirtyMap* CreateDisplayDirtyMap(int useCount);
// One more use of the page's map; a missing map is made with use count 1 at
// the head of the list.
TDirtyMap* AddDirtyMapUse(TPage* page);
// One use less of the page's map, when it has one.
void DropDirtyMapUse(const TPage* page);
// After an interpreter return: the display page's map, when it has one that
// is not kept, loses one use.
void ReleaseDisplayDirtyMapUse(TPage* displayPage);
// Unlinks and frees one map.
void FreeDirtyMap(TDirtyMap* map);
// Frees every map that no sprite uses and that is not kept.
void FreeUnusedDirtyMaps();
// Frees every map whose page is no longer live (released while the map
// waited for its last frame).
void FreeStaleDirtyMaps();
TDirtyMap* GetDirtyMapList();
int CountDirtyMaps();

// Marks a rectangle of a page dirty, after the change: the page's own tiles,
// then, through every sprite that shows the page, the translated rectangle
// on that sprite's destination, and so on along chains of pages. A chain
// that comes back to a page already on it stops there.
void MarkPageRect(TPage* page, const TRect& rect);

// The redraw lock: while it is above 0 nothing is marked and no frame is
// produced. invalidate_disable raises it, invalidate_enable lowers it, every
// reset clears it.
int GetRedrawLock();
void RaiseRedrawLock();
void LowerRedrawLock();
void ClearRedrawLock();
