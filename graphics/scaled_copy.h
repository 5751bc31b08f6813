// The bilinear scaled copy: a rectangle of a page scaled into a rectangle
// of another page, centre onto centre, 24 -> 24 or 8 -> 8 bits. Copies of
// at least kScaledCopyThreadRows source rows are split over worker threads
// by rows; the pixels are the same whatever the split. The display rebuilds
// its scaled page with it, and the rotate-and-scale copy uses it for
// unrotated scaled copies.
#pragma once
#include <cstdint>

#include "graphics/pages.h"

// A clipped source shorter than this is copied on the calling thread.
inline constexpr int kScaledCopyThreadRows = 100;

// Scales srcRect of src by (xScale, yScale) into dstRect of dst, the two
// rectangles' centres on one another; both are clipped to their pages. Only
// destination pixels whose source pixel and its right and lower neighbours
// lie inside the clipped source are written. Nothing for scales of 0 or
// below or for empty rectangles; other depth pairs write nothing and say
// "HQGrpModifyCopy NotSupportFormat" on stderr. Keeps its state in the
// module and joins its workers before it returns: main thread only, not
// re-entrant.
void HQGrpModifyCopy(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, double xScale, double yScale);

// Horizontal interpolation of a 24-bit row: out pixel c mixes the source
// pixels at (startX + c * step) / 16384 and the one right of it by the
// fraction (value & 16383) / 16384, truncating. `count` pixels.
void HQInterpolateRow(uint8_t* out, const uint8_t* sourceRow, int count, int64_t startX, int64_t step);

// The processor count the split is made by; 0 (the default) asks the
// system. Tests and benchmarks force one.
void SetScaledCopyProcessorCount(int count);
// Worker threads the last copy ran on; 0 when it ran on the calling thread.
int GetLastScaledCopyWorkerCount();
