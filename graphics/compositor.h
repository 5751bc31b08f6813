// The frame compositor: once per frame every sprite is animated and the
// dirty tiles of every page that sprites draw onto are composed again from
// the bottom of the sprite list to the top, off-screen pages before the
// display page, whose tiles are then invalidated in the window.
#pragma once

#include "graphics/pages.h"

struct TDirtyMap;

// Draws a rectangle of a sprite's picture by the source page's draw mode
// and the alpha pages: mode 1 adds, mode 3 multiplies, otherwise a masked
// copy when the source has an alpha page, else a copy (t = 0) or a blend,
// with the destination's alpha page made opaque where the picture lands.
// t: the sprite's transparency, 0 opaque.
void BlitSpriteRect(const TPage* source, TRect sourceRect, TPage* dest, TRect destRect, int t);
// Composes every dirty tile of the map (dirty tiles side by side as one
// rectangle) and clears it; each composed rectangle is invalidated in the
// window.
void RedrawDirtyTiles(TDirtyMap* map);
// Produces one frame (the interpreter pass calls it when a frame is due;
// the message-box built-ins before a box opens).
void UpdateFrame();
