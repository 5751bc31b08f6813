// The sprite records and the sprite list (see sprites.h).
#include "graphics/sprites.h"

#include <cstdlib>
#include <cstring>

#include "engine/engine_clock.h"
#include "engine/memory.h"
#include "graphics/pages.h"

namespace {

// Holds the sprite records in one doubly linked list, whose order is the draw order, and gives
// each record a handle that is looked up by walking that list. The head's prev and the tail's next
// are null, and an empty list has both ends null; the link and unlink functions keep this so.
// Creation links a record and adds a use to its destination's dirty-tile map, and release undoes
// both before it frees the pages the sprite owns.
TSprite* SpriteListHead = nullptr;
TSprite* SpriteListTail = nullptr;
// Sprite handles carry this tag in their top bits; page handles carry
// 0x10000000, so neither list's handle names a record of the other.
constexpr uint32_t kSpriteIdTag = 0x20000000;
constexpr uint32_t kSpriteIdMask = 0x0FFFFFFF;
uint32_t NextSpriteSerial = 1;

uint32_t IssueSpriteId() {
    // A live id is never handed out twice, even after the serial wraps.
    for (;;) {
        const uint32_t id = kSpriteIdTag | (NextSpriteSerial & kSpriteIdMask);
        // After serial 0x0FFFFFFF the counter becomes 0x10000000, whose masked value is 0; the
        // test below skips that one and the next serial is 1.
        NextSpriteSerial = (NextSpriteSerial & kSpriteIdMask) + 1;
        if ((id & kSpriteIdMask) != 0 && FindSprite(id) == nullptr) return id;
    }
}

// Frees a page the sprite owns together with the alpha page made for it,
// unless another sprite shows it (a script may name any page it can find):
// that page then stays until a reset frees the pages not kept.
void FreeOwnedPage(TPage* page) {
    if (page == nullptr || IsSpriteSourcePage(page)) return;
    // The alpha page goes first, because its pointer is read from the page record freed on the
    // next line.
    if (page->ownsAlpha && !IsSpriteSourcePage(page->alphaPage)) FreePage(page->alphaPage, 0);
    FreePage(page, 0);
}

}  // namespace

TSprite* NewSprite(TPage* source, int sourceX, int sourceY, int width, int height, TPage* dest) {
    TSprite* sprite = static_cast<TSprite*>(MemAlloc(sizeof(TSprite)));
    // Clears every state, counter and page pointer, so only fields with another starting value are
    // set below.
    std::memset(sprite, 0, sizeof(TSprite));
    sprite->sourcePage = source;
    sprite->sourceX = sourceX;
    sprite->sourceY = sourceY;
    sprite->width = width;
    sprite->height = height;
    sprite->destPage = dest;
    sprite->x = kUnplaced;
    sprite->y = kUnplaced;
    sprite->initialSourceX = sourceX;
    sprite->initialSourceY = sourceY;
    sprite->xScale.scale = 1.0f;
    sprite->yScale.scale = 1.0f;
    sprite->rotation.angle = 0.0f;
    const uint32_t now = GetTick();
    sprite->cells.startTick = now;
    sprite->alpha.startTick = now;
    // Issued before linking, so the search for a live duplicate sees only the other sprites.
    sprite->id = IssueSpriteId();
    sprite->groupLeader = sprite->id;
    LinkSpriteAtHead(sprite);
    AddDirtyMapUse(dest);
    return sprite;
}

void FreeSprite(TSprite* sprite) {
    if (sprite == nullptr || sprite->keep) return;
    // Must come before the pages are freed: while still linked, the sprite's own work and smooth
    // pointers would make IsSpriteSourcePage report them as used, and they would stay allocated.
    UnlinkSprite(sprite);
    DropDirtyMapUse(sprite->destPage);
    FreeOwnedPage(sprite->workPage);
    FreeOwnedPage(sprite->smooth.page);
    std::free(sprite);
}

TSprite* FindSprite(uint32_t handle) {
    // Rejects 0 and page handles such as 0x10000005 without walking the list.
    if ((handle & ~kSpriteIdMask) != kSpriteIdTag) return nullptr;
    for (TSprite* s = SpriteListHead; s != nullptr; s = s->next) {
        if (s->id == handle) return s;
    }
    return nullptr;
}

int SpriteCheck(uint32_t handle) { return FindSprite(handle) != nullptr ? 0 : 1; }

TPage* GetSpriteSourcePage(uint32_t handle) {
    const TSprite* sprite = FindSprite(handle);
    return sprite != nullptr ? sprite->sourcePage : nullptr;
}

int IsSpriteSourcePage(const TPage* page) {
    // Many sprites have null page pointers, so a null argument would otherwise match them.
    if (page == nullptr) return 0;
    for (const TSprite* s = SpriteListHead; s != nullptr; s = s->next) {
        if (s->sourcePage == page || s->destPage == page || s->workPage == page || s->smooth.page == page) return 1;
    }
    return 0;
}

void KeepSpriteAll() {
    // From here on FreeSprite ignores these sprites until something clears keep, as
    // ReleaseSpriteAll does.
    for (TSprite* s = SpriteListHead; s != nullptr; s = s->next) s->keep = 1;
    for (TDirtyMap* map = GetDirtyMapList(); map != nullptr; map = map->next) map->keep = 1;
}

int CountSprites() {
    int count = 0;
    for (const TSprite* s = SpriteListHead; s != nullptr; s = s->next) ++count;
    return count;
}

TSprite* GetSpriteListHead() { return SpriteListHead; }

TSprite* GetSpriteListTail() { return SpriteListTail; }

void UnlinkSprite(TSprite* sprite) {
    if (sprite->prev != nullptr) sprite->prev->next = sprite->next;
    else SpriteListHead = sprite->next;
    if (sprite->next != nullptr) sprite->next->prev = sprite->prev;
    else SpriteListTail = sprite->prev;
    // Cleared links mark no membership that can be tested: a second call would set both list ends
    // to null and lose the whole list.
    sprite->prev = nullptr;
    sprite->next = nullptr;
}

void LinkSpriteAtHead(TSprite* sprite) {
    sprite->prev = nullptr;
    sprite->next = SpriteListHead;
    // In an empty list the new sprite becomes the tail as well.
    if (SpriteListHead != nullptr) SpriteListHead->prev = sprite;
    else SpriteListTail = sprite;
    SpriteListHead = sprite;
}

void LinkSpriteAtTail(TSprite* sprite) {
    sprite->next = nullptr;
    sprite->prev = SpriteListTail;
    if (SpriteListTail != nullptr) SpriteListTail->next = sprite;
    else SpriteListHead = sprite;
    SpriteListTail = sprite;
}

void LinkSpriteBefore(TSprite* sprite, TSprite* ref) {
    sprite->next = ref;
    sprite->prev = ref->prev;
    // The old neighbour is reached through ref->prev, so this must run before that link is
    // overwritten. With A above B, inserting S before B gives A, S, B.
    if (ref->prev != nullptr) ref->prev->next = sprite;
    else SpriteListHead = sprite;
    ref->prev = sprite;
}

void LinkSpriteAfter(TSprite* sprite, TSprite* ref) {
    sprite->prev = ref;
    sprite->next = ref->next;
    if (ref->next != nullptr) ref->next->prev = sprite;
    else SpriteListTail = sprite;
    ref->next = sprite;
}

void MarkSpriteArea(const TSprite* sprite) {
    if (sprite->transform) {
        // Work-page coordinates start at 0, 0, independent of where the sprite is placed.
        MarkPageRect(sprite->workPage, TRect{0, 0, sprite->workWidth, sprite->workHeight});
    } else {
        MarkPageRect(sprite->sourcePage, TRect{sprite->sourceX, sprite->sourceY, sprite->width, sprite->height});
    }
}
