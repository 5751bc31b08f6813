// The bilinear scaled copy: a rectangle of a page scaled into a rectangle
// of another page, centre onto centre, 24 -> 24 or 8 -> 8 bits. The display
// rebuilds its scaled page with it.
#pragma once

#include "graphics/pages.h"

// Scales srcRect of src by (xScale, yScale) into dstRect of dst, the two
// rectangles' centres on one another; both are clipped to their pages. Only
// destination pixels whose source pixel and its right and lower neighbours
// lie inside the clipped source are written. Nothing for scales of 0 or
// below, for other depth pairs, or for empty rectangles. Main thread only.
void HQGrpModifyCopy(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, double xScale, double yScale);
