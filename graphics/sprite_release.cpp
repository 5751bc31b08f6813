// Reset and release of sprites and dirty-tile maps (see sprite_release.h).
#include "graphics/sprite_release.h"

#include "graphics/display.h"
#include "graphics/pages.h"
#include "graphics/sprites.h"

namespace {

void FreeWorkPage(TSprite* s) {
    TPage* work = s->workPage;
    s->workPage = nullptr;
    // One made before the keep marks would otherwise outlive every reset;
    // one that another sprite shows stays for that sprite.
    if (work == nullptr || IsSpriteSourcePage(work)) return;
    if (work->ownsAlpha && !IsSpriteSourcePage(work->alphaPage)) FreePage(work->alphaPage, 1);
    FreePage(work, 1);
}

// A kept sprite survives the reset only with the pages it needs; the reset
// frees every page that is not kept.
void DropPagesFreedByReset(TSprite* s) {
    if ((s->sourcePage != nullptr && !s->sourcePage->keep) || (s->destPage != nullptr && !s->destPage->keep)) {
        s->keep = 0;  // it cannot show anything any more: it goes
        return;
    }
    if (s->smooth.page != nullptr && !s->smooth.page->keep) {
        s->smooth.page = nullptr;  // freed with its alpha page below
        s->smooth.on = 0;
    }
}

}  // namespace

void ResetSpriteAll() {
    FreeStaleDirtyMaps();
    for (TSprite* s = GetSpriteListHead(); s != nullptr;) {
        TSprite* next = s->next;
        s->move.state = 0;
        s->cells.state = 0;
        s->alpha.state = 0;
        s->rotation.state = 0;
        s->xScale.state = 0;
        s->yScale.state = 0;
        s->hideCounter = 0;
        FreeWorkPage(s);
        s->x = kUnplaced;
        s->y = kUnplaced;
        if (s->transform) {
            s->workX = kUnplaced - s->workWidth / 2;
            s->workY = kUnplaced - s->workHeight / 2;
        }
        if (s->keep) DropPagesFreedByReset(s);
        FreeSprite(s);
        s = next;
    }
    FreeStaleDirtyMaps();
    FreeUnusedDirtyMaps();
    // A map stays with its page: one whose page goes now goes with it.
    for (TDirtyMap* map = GetDirtyMapList(); map != nullptr;) {
        TDirtyMap* next = map->next;
        if (!map->page->keep) FreeDirtyMap(map);
        map = next;
    }
    FreeUnkeptPages();
    if (GetDisplayPage() != nullptr && FindDirtyMap(GetDisplayPage()) == nullptr) CreateDisplayDirtyMap(1);
    ClearRedrawLock();
}

void ReleaseSpriteAll() {
    for (TSprite* s = GetSpriteListHead(); s != nullptr;) {
        TSprite* next = s->next;
        s->keep = 0;
        FreeSprite(s);
        s = next;
    }
    while (TDirtyMap* map = GetDirtyMapList()) FreeDirtyMap(map);
}
