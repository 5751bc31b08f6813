// The sprite list and the dirty-tile maps as start-up and the run loop use
// them: keep marks and the display page's map use count.
#pragma once

struct TPage;

// Marks every sprite and dirty-tile map kept (after the start script's
// set-up, so they survive every reset).
void KeepSpriteAll();
// After an interpreter return: the display page's dirty-tile map, when it has
// one that is not kept, loses one use.
void ReleaseDisplayDirtyMapUse(TPage* displayPage);
