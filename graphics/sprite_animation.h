// The per-frame animation step of a sprite: its move, cells, cross-fade,
// transparency keyframes and, for transform sprites, rotation, scales and
// the work-page render. Everything runs on the engine clock (the pass tick)
// and marks what it changes dirty.
#pragma once

struct TSprite;

// One whole step (called once per sprite and frame by UpdateFrame).
void AnimateSprite(TSprite* sprite);
// The move part alone (sprite_paste calls it before a one-off paste).
void UpdateSpriteMove(TSprite* sprite);
// The x and y scale keyframes alone; a changed scale asks for a new render.
void UpdateSpriteXScale(TSprite* sprite);
void UpdateSpriteYScale(TSprite* sprite);
