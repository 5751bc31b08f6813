// Rectangle operations on pages: fills, copies, swaps, blends, copies
// through an alpha page, additive and multiplying copies, tone changes and
// alpha tables. All arithmetic is integer and exact.
//
// Callers clip first (ClipRectToPage or ClipRectPair); every operation clips
// again on its own copy of the rectangles, so a rectangle that reaches past
// a page is cut, never followed out of the page's memory. Source and
// destination may be the same page with overlapping rectangles: every
// operation then reads the source as it was before the call. Only the two
// fills mark what they change dirty; the built-ins mark for the others.
#pragma once
#include <cstdint>

#include "graphics/pages.h"

// 8-bit page: every byte = the colour's low byte; 24-bit page: every pixel
// = b, g, r of the colour (r | g << 8 | b << 16). Marks the clipped rect.
void FillPageRect(TPage* page, TRect rect, int colour);
// weight 1..256. 24-bit: per byte c = (k * (257 - weight) + c * weight) >> 8;
// 8-bit: c = (c * weight + colour * (257 - weight)) >> 8 with the whole
// colour value as the index. Marks the clipped rect.
void BlendFillPageRect(TPage* page, TRect rect, int colour, int weight);

// 8 -> 8 and 24 -> 24 byte copies, 8 -> 24 through the source palette;
// 24 -> 8 does nothing.
void CopyPageRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect);
// Exchanges two rectangles of pages of one depth; other pairs do nothing.
void SwapPageRect(TPage* src, TRect srcRect, TPage* dst, TRect dstRect);
// rate 0 = all source, 255 = destination unchanged: 8 -> 8 BlendRow on the
// indices, 24 -> 24 BlendRow24, 8 -> 24 BlendRowPal; 24 -> 8 nothing.
void BlendPageRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, int rate);
// The source's alpha page as mask, into a 24-bit destination, at opacity o
// (MaskedCopyRow24 / MaskedCopyRowPal). Then, when the destination has an
// alpha page, dstAlpha = (dstAlpha * (srcAlpha + 1)) >> 8. Does nothing
// without a source alpha page or with an 8-bit destination; a mask smaller
// than the source cuts the rectangle.
void MaskedCopyRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, int o);
// 24 -> 24: rate 255 nothing; rate 0 c = min(255, c + s); else f = 255 - rate
// (at most 255) and c = min(255, c + ((f * s) >> 8)), nothing where f < 0.
void AddCopyRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, int rate);
// 24 -> 24: b = rate + 1 in 1..256; c = (b * c + (256 - b) * ((c * (s + 1)) >> 8)) >> 8.
void MulBlendRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, int rate);
// 8 -> 8: c = (c * (s + 1)) >> 8.
void MulCopyRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect);
// 8 -> 8: c = 255 - (((255 - c) * (256 - s)) >> 8).
void RevMulCopyRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect);
// Paints a colour into a 24-bit page through an 8-bit mask (PaintMaskRow);
// then, when dst has an alpha page, dstAlpha = (dstAlpha * (m + 1)) >> 8.
void PaintThroughMask(const TPage* mask, TRect maskRect, TPage* dst, TRect dstRect, int colour);
// Over the rows and columns both 8-bit pages have: dst = table[src].
void MakeAlfaTableRect(const TPage* src, TPage* dst, const uint8_t table[256]);
// A new unkept 8-bit page of the base's size filled through the table.
TPage* AlfaTabledCopyRect(const TPage* base, const uint8_t table[256]);

// Tone changes of a rectangle of a 24-bit page (nothing on 8-bit pages);
// the rectangle is clipped here, and nothing is marked.
// c = ((k + 1) * c) >> 8.
void MulFillRect(TPage* page, TRect rect, int colour);
// c < 128: (2 * c * k) / 255; else 2 * (c + k - (c * k) / 255) - 255.
void OverlayFillRect(TPage* page, TRect rect, int colour);
// c = 255 - c.
void ReverseRect(TPage* page, TRect rect);
// Luminance toning between two colours: L = b + 4g + 2r + 1, toned channel
// = (dark * (2049 - L) + light * L) >> 11; with a rate (hasRate) the byte
// becomes (h * old + (257 - h) * toned) / 256, h = rate + 1.
void SepiaRect(TPage* page, TRect rect, int dark, int light, int hasRate, int rate);
// The same rule applied to each of the 256 entries of an 8-bit page's palette.
void SepiaPalette(TPage* page, int dark, int light, int hasRate, int rate);
