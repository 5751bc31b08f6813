// Sprite keep marks (see sprites.h). Sprites and dirty-tile maps come with
// the frame compositor; until then none exist, so there is nothing to mark.
#include "graphics/sprites.h"

void KeepSpriteAll() {}

void ReleaseDisplayDirtyMapUse(TPage*) {}

