// Reset and release of every sprite and dirty-tile map, for the virtual
// machine's reset and teardown.
#pragma once

// Virtual-machine reset: every sprite goes back to its rest state (no
// animation, shown, not placed, no work page), the sprites not kept are
// freed, then the maps neither kept nor used, and the pages not kept; the
// display page keeps a map and the redraw lock is cleared. A kept sprite
// never keeps a reference to a page the reset frees.
void ResetSpriteAll();
// Teardown stage "ReleaseSpriteAll": every sprite and map is freed, kept or not.
void ReleaseSpriteAll();
