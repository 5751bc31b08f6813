// Registration of the sprite built-ins: creation and release, position,
// source and draw order, animations, waits, queries and the redraw lock.
#pragma once

// Registers both tables below.
void RegisterSpriteBuiltins();

// graphics/sprite_builtins.cpp: creation, release, paste, move, clip,
// priorities, push and pop, queries and the invalidate built-ins.
void RegisterSpritePlaceBuiltins();
// graphics/sprite_animation_builtins.cpp: cell, transparency, rotation and
// scale definitions, the smooth cross-fade and the three waits.
void RegisterSpriteAnimationBuiltins();
