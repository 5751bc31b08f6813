// The rotate-and-scale copy: a rectangle of a page turned by an angle and
// scaled into a rectangle of another page, centre onto centre, nearest
// pixel, with shortcuts for unrotated copies. Sprites with a rotation or a
// scale render their work pages with it.
#pragma once

#include "graphics/pages.h"

// Copies srcRect of src into dstRect of dst turned by `angle` degrees
// (clockwise on the screen) and scaled by (xScale, yScale), the centres of
// the two rectangles (as passed) on one another. Nothing for a scale within
// 0.002 of 0 or a 24-bit source with an 8-bit destination. A whole turn
// (the angle's thousandths a multiple of 360000) copies unrotated: scales
// of exactly 1 centre the source in the destination rectangle, positive
// scales go through the bilinear scaled copy; a negative scale mirrors
// through the rotation. Destination pixels are written outright, and the
// destination's alpha page takes the source's alpha, or 0 (opaque) where
// the source has none. Nothing is marked dirty.
void ModifyCopyRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, double angle, double xScale,
                    double yScale);
