// Sprites: a rectangle of a source page shown on a destination page at a
// position, with a transparency and the animation state that every frame
// advances. The sprite list is the draw order: the head is drawn last and
// lies on top; a new sprite enters at the head.
#pragma once
#include <cstdint>

#include "graphics/dirty_tiles.h"

struct TPage;

// Table sizes of the keyframe tables. A cell definition writes at most
// kCellPairsMax pairs and one final entry; a transparency or scale
// definition at most kKeyEntriesMax entries, so one slot is always left.
inline constexpr int kCellTableSize = 65;
inline constexpr int kCellPairsMax = 63;
inline constexpr int kKeyTableSize = 32;
inline constexpr int kKeyEntriesMax = 31;
// Both coordinates of a sprite that has not been placed yet.
inline constexpr int32_t kUnplaced = 100000;

// A cell number (-2: the initial source position) and its duration in ms;
// a negative duration stops the animation on that cell.
struct TCellKey {
    int32_t cell;
    int32_t duration;
};
// A transparency level (0 opaque .. 255 invisible) and its duration.
struct TLevelKey {
    int32_t level;
    int32_t duration;
};
// A scale and its time word (duration with the easing in bits 27-30).
struct TScaleKey {
    float scale;
    int32_t time;
};

// Animation states: 0 off, 1 running, 2 arrived (move), wrapped at least
// once (tables) or endless (rotation). Waits wait only while a state is 1.
struct TSpriteMove {
    int32_t state;
    int32_t easing;       // time word AND 0x78000000
    uint32_t startTick;
    int32_t duration;     // time word AND 0x84FFFFFF
    int32_t fromX, fromY;
    int32_t deltaX, deltaY;
};
struct TSpriteCells {
    int32_t state;
    uint32_t startTick;
    int32_t duration;     // of the entry the index stands on
    int32_t index;        // -1 before the first step
    int32_t count;
    TCellKey table[kCellTableSize];
};
struct TSpriteLevels {
    int32_t state;
    uint32_t startTick;
    int32_t duration;
    int32_t index;
    int32_t previous;     // the level the current entry starts from
    int32_t count;
    TLevelKey table[kKeyTableSize];
};
// Cross-fade between cells through a page of the sprite's size.
struct TSpriteSmooth {
    int32_t on;
    uint32_t renderTick;
    int32_t force;
    int32_t nextSourceX, nextSourceY;
    TPage* page;          // 24-bit, width x height, with an alpha page when the source has one
};
struct TSpriteRotation {
    int32_t state;
    float angle, from, to;  // degrees
    uint32_t startTick;
    int32_t duration;
};
struct TSpriteScale {
    int32_t state;
    float scale;          // 1.0 at creation
    uint32_t startTick;
    int32_t duration;
    int32_t index;
    float previous;
    int32_t count;
    int32_t easing;
    TScaleKey table[kKeyTableSize];
};

struct TSprite {
    TPage* sourcePage;
    int32_t sourceX, sourceY;
    int32_t width, height;      // the shown rectangle, also the drawn size of a plain sprite
    TPage* destPage;
    int32_t x, y;               // for a transform sprite the centre of the picture
    int32_t autoRelease;        // the source page (and its alpha page) go with the sprite
    int32_t initialSourceX, initialSourceY;
    int32_t transparency;       // 0 opaque .. 255 never drawn
    // The id of the group's leader: a sprite freed and another made at its
    // address never joins the old group by accident.
    uint32_t groupLeader;
    int32_t hideCounter;        // 0 shown, below 0 hidden
    int32_t marked;             // area marked during the current animation step
    TSpriteMove move;
    TSpriteCells cells;
    TSpriteLevels alpha;        // transparency keyframes
    TSpriteSmooth smooth;
    int32_t transform;          // rotation and scaling through the work page
    TPage* workPage;            // the rotated and scaled picture
    uint32_t renderStamp;       // tick of the last work-page render; 0 = render again
    int32_t workWidth, workHeight, workX, workY;
    TSpriteRotation rotation;
    TSpriteScale xScale, yScale;
    int32_t keep;               // survives virtual-machine resets
    uint32_t id;                // the handle scripts hold
    TSprite* prev;              // toward the head (top)
    TSprite* next;              // toward the tail (bottom)
};

// A zeroed sprite at the head of the list, not placed yet, showing the
// rectangle of `source` on `dest`; the destination's dirty-tile map gains a
// use (or is made). `dest` may be null (no display page): such a sprite is
// never drawn.
TSprite* NewSprite(TPage* source, int sourceX, int sourceY, int width, int height, TPage* dest);
// Nothing for a kept sprite; else unlinks it, takes its use off the
// destination's map and frees its work and smooth pages with their alpha
// pages.
void FreeSprite(TSprite* sprite);

// The live sprite of a handle, or null. Sprite handles carry their own tag,
// so a page handle never names a sprite.
TSprite* FindSprite(uint32_t handle);
inline uint32_t SpriteHandle(const TSprite* sprite) { return sprite != nullptr ? sprite->id : 0; }
// 0 when the handle is a live sprite, 1 when not.
int SpriteCheck(uint32_t handle);
// The source page of a live sprite, null for any other handle.
TPage* GetSpriteSourcePage(uint32_t handle);
// 1 when some sprite uses the page: shows it, draws onto it or renders into
// it (its alpha page does not count). A page in use is not released, so no
// sprite ever composes from or into freed memory.
int IsSpriteSourcePage(const TPage* page);

// Marks every sprite and dirty-tile map kept (after the start script's
// set-up, so they survive every reset).
void KeepSpriteAll();
int CountSprites();

// The draw order: the head lies on top, the tail at the bottom.
TSprite* GetSpriteListHead();
TSprite* GetSpriteListTail();
// List surgery for the priority built-ins. The sprite must be linked for
// Unlink and unlinked for the others; `ref` must be linked.
void UnlinkSprite(TSprite* sprite);
void LinkSpriteAtHead(TSprite* sprite);
void LinkSpriteAtTail(TSprite* sprite);
void LinkSpriteBefore(TSprite* sprite, TSprite* ref);  // above ref
void LinkSpriteAfter(TSprite* sprite, TSprite* ref);   // below ref

// Marks the sprite's area: a transform sprite's work page, else its source
// rectangle on its source page, which reaches every page that shows it.
void MarkSpriteArea(const TSprite* sprite);
