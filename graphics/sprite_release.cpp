// Reset and release of sprites and dirty-tile maps.
#include "graphics/sprite_release.h"

#include "graphics/pages.h"

void ResetSpriteAll() {
    // No sprite or map exists before the sprite module is built; the pages
    // not kept are freed as every reset requires.
    FreeUnkeptPages();
}

void ReleaseSpriteAll() {
    // Nothing to free: no sprite or dirty-tile map has been created.
}
