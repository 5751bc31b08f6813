// Reset and release of every sprite and dirty-tile map, for the virtual
// machine's reset and teardown. The sprite list itself comes with the sprite
// module; until it exists there is no sprite or map to reset or free.
#pragma once

// Virtual-machine reset: unkept sprites and unused maps are freed, kept
// sprites go back to their rest state, the pages not kept are freed.
void ResetSpriteAll();
// Teardown stage "ReleaseSpriteAll": every sprite and map is freed, kept or not.
void ReleaseSpriteAll();
