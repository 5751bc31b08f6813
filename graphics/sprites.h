// The sprite list and the dirty-tile maps as start-up, the run loop and the
// page built-ins use them: keep marks, the display page's map use count, and
// the questions a page built-in asks about sprites.
#pragma once
#include <cstdint>

struct TPage;

// Marks every sprite and dirty-tile map kept (after the start script's
// set-up, so they survive every reset).
void KeepSpriteAll();
// After an interpreter return: the display page's dirty-tile map, when it has
// one that is not kept, loses one use.
void ReleaseDisplayDirtyMapUse(TPage* displayPage);
// 0 when the handle is a live sprite, 1 when not.
int SpriteCheck(uint32_t handle);
// The source page of a live sprite, null for any other handle.
TPage* GetSpriteSourcePage(uint32_t handle);
// 1 when some sprite shows the page (its alpha page does not count).
int IsSpriteSourcePage(const TPage* page);
