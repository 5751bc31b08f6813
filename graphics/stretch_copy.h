// Three page operations that write destination pixels outright, with no
// blending through the alpha page: the nearest-neighbour stretch, the
// effect copy that an 8-bit index page steers through a table of 256
// modes, and the mosaic filter. None of them marks anything dirty: the
// built-ins mark what changed.
#pragma once
#include <cstdint>

#include "graphics/pages.h"

// Nearest-neighbour stretch of srcRect of src onto dstRect of dst with
// integer error terms. Both rectangles are clipped here, each clip scaling
// the other rectangle to match; 24 -> 24, 8 -> 24 (through the source
// palette) and 8 -> 8; 24 -> 8 draws nothing, and so do empty or negative
// sizes (there is no mirroring). Source and destination may overlap on one
// page: the source is then read as it was before the call. Returns 0 when
// pixels were written, 1 when not; `drawn` (may be null) receives the
// destination rectangle written, all 0 when nothing was.
int StretchCopyRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, TRect* drawn = nullptr);

// Modes of the effect-copy table: an entry is colour r | g << 8 | b << 16
// with the mode in bits 24 to 31.
inline constexpr int kFuchidoriTableSize = 256;

// For each pixel of the pair (clipped here with ClipRectPair, src->w and
// src->h the size, and cut to the index page): the index page's byte at
// the source position picks a table entry, whose mode copies, mixes, adds
// or subtracts, paints its colour or leaves the pixel, and sets the
// destination alpha to match where both pages have alpha pages (over the
// part of the rectangle that both alpha pages cover). 24-bit src and dst
// and an 8-bit index page only; anything else draws nothing.
void FuchidoriCopyRect(const TPage* src, TPage* dst, const TPage* indexPage, TRect srcRect, TRect dstRect,
                       const uint32_t table[kFuchidoriTableSize]);
// The same colour rules without touching any alpha page.
void FuchidoriCopyRectPlain(const TPage* src, TPage* dst, const TPage* indexPage, TRect srcRect, TRect dstRect,
                            const uint32_t table[kFuchidoriTableSize]);

// The mosaic: the pair (clipped here with ClipRectPair) is cut into cells
// of `cell` pixels each way, centred so that the partial cells at the two
// edges are of equal size (within one pixel); each cell of the destination
// becomes the mean of three source pixels of its own area picked with the
// engine's random generator (six draws a cell: row then column of each
// sample). A cell below 1 is taken as 1, which copies the source. 24-bit
// pages only.
void MakeMosaicRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, int cell);
