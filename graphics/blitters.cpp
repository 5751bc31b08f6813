// The rectangle operations on pages (see blitters.h).
#include "graphics/blitters.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/dirty_tiles.h"
#include "graphics/row_kernels.h"

namespace {

// Copies of source rows taken before an operation writes over them (source
// and destination on one page). Main thread only, like every operation here.
std::vector<uint8_t> SourceRowCopy;
// Separate from SourceRowCopy because MaskedCopyRect asks for a mask row and a source row in the
// same pass, and one buffer could not hold both.
std::vector<uint8_t> MaskRowCopy;

// Returns a row that stays unchanged while the destination is written: the row itself when the
// pages differ, otherwise a copy in store. The copy lasts only until the next call with the same
// store. It protects within one row; ForEachRow's order protects the rows not yet reached.
const uint8_t* Stable(std::vector<uint8_t>& store, const uint8_t* row, size_t bytes, bool samePage) {
    if (!samePage) return row;
    if (store.size() < bytes) store.resize(bytes);
    std::memcpy(store.data(), row, bytes);
    return store.data();
}

inline uint8_t* Row(const TPage* page, int x, int y) { return PagePixel(page, x, y); }

inline int BytesPerPixel(const TPage* page) { return page->is8Bit ? 1 : 3; }

// Visits rows 0..h-1 of a pair in the order that keeps a source row intact
// until it is read when both rectangles lie on one page: top-down when the
// destination is above the source, bottom-up otherwise.
template <class Body>
void ForEachRow(const TRect& src, const TRect& dst, Body body) {
    if (dst.y < src.y) {
        for (int i = 0; i < src.h; ++i) body(i);
    } else {
        // With src.y 10, dst.y 12 and h 4, row 13 is read and written to 15 first, and row 13 is
        // overwritten only later, from row 11. Equal y also comes here; then a row can only
        // overlap itself, which the bodies handle with Stable or memmove.
        for (int i = src.h - 1; i >= 0; --i) body(i);
    }
}

// Colour channels in pixel byte order: b, g, r.
inline void ColourBytes(int colour, uint8_t k[3]) {
    // Colour 0x112233 gives the bytes 0x11, 0x22, 0x33. The casts drop anything above bit 23.
    k[0] = static_cast<uint8_t>(colour >> 16);
    k[1] = static_cast<uint8_t>(colour >> 8);
    k[2] = static_cast<uint8_t>(colour);
}

// Applies `op` to each byte of every pixel of a clipped rectangle of a
// 24-bit page; `op` gets the byte and its channel index (0 b, 1 g, 2 r).
template <class Op>
void ForEachByte24(TPage* page, const TRect& rect, Op op) {
    // The rectangle must already be clipped, as no bounds are checked here. Each byte depends only
    // on its own old value, so the work can be done in place.
    for (int y = 0; y < rect.h; ++y) {
        uint8_t* p = Row(page, rect.x, rect.y + y);
        for (int x = 0; x < rect.w; ++x, p += 3) {
            p[0] = op(p[0], 0);
            p[1] = op(p[1], 1);
            p[2] = op(p[2], 2);
        }
    }
}

// dstAlpha = (dstAlpha * (m + 1)) >> 8 over a pair of positions, cut to both
// 8-bit pages.
void MultiplyAlpha(TPage* dstAlpha, TRect dstRect, const TPage* mask, TRect maskRect) {
    // Alpha pages can have other sizes than their pages, so the pair is clipped again here. A mask
    // byte of 255 keeps the alpha and 0 clears it; alpha 200 under mask 127 becomes (200 * 128) >>
    // 8 = 100.
    if (ClipRectPair(mask, &maskRect, dstAlpha, &dstRect) != 0) return;
    // The mask is the destination's own alpha page when a page is copied onto itself.
    const bool samePage = mask == dstAlpha;
    ForEachRow(maskRect, dstRect, [&](int i) {
        const uint8_t* m = Stable(MaskRowCopy, Row(mask, maskRect.x, maskRect.y + i), maskRect.w, samePage);
        uint8_t* a = Row(dstAlpha, dstRect.x, dstRect.y + i);
        for (int x = 0; x < maskRect.w; ++x) a[x] = static_cast<uint8_t>((a[x] * (m[x] + 1)) >> 8);
    });
}

}  // namespace

void FillPageRect(TPage* page, TRect rect, int colour) {
    if (page == nullptr || ClipRectToPage(page, &rect) != 0) return;
    if (page->is8Bit) {
        for (int y = 0; y < rect.h; ++y) std::memset(Row(page, rect.x, rect.y + y), colour & 0xFF, rect.w);
    } else {
        uint8_t k[3];
        ColourBytes(colour, k);
        uint8_t* first = Row(page, rect.x, rect.y);
        // Only the first row is built pixel by pixel; the others are copied from it. Clipping has
        // left at least one row, so the first always exists.
        for (int x = 0; x < rect.w; ++x) std::memcpy(first + 3 * x, k, 3);
        const size_t bytes = static_cast<size_t>(rect.w) * 3;
        for (int y = 1; y < rect.h; ++y) std::memcpy(Row(page, rect.x, rect.y + y), first, bytes);
    }
    MarkPageRect(page, rect);
}

// The two weights add up to 257, not 256, so both ends are exact on a 24-bit page: weight 1 gives
// the colour itself and weight 256 the old byte.
void BlendFillPageRect(TPage* page, TRect rect, int colour, int weight) {
    if (page == nullptr || ClipRectToPage(page, &rect) != 0) return;
    weight = std::clamp(weight, 1, 256);
    if (page->is8Bit) {
        // The whole colour value takes part: 64 bits keep a large one from
        // overflowing.
        const int64_t add = static_cast<int64_t>(colour) * (257 - weight);
        for (int y = 0; y < rect.h; ++y) {
            uint8_t* p = Row(page, rect.x, rect.y + y);
            for (int x = 0; x < rect.w; ++x)
                p[x] = static_cast<uint8_t>((static_cast<int64_t>(p[x]) * weight + add) >> 8);
        }
    } else {
        uint8_t k[3];
        ColourBytes(colour, k);
        // The colour's share is the same for every pixel, so it is worked out once. With k 200, c
        // 100 and weight 128 the byte is (25800 + 12800) >> 8 = 150. The largest sum, 255 * 257,
        // still shifts down to 255, so no clamp is needed.
        const int add[3] = {k[0] * (257 - weight), k[1] * (257 - weight), k[2] * (257 - weight)};
        ForEachByte24(page, rect, [&](uint8_t c, int ch) { return static_cast<uint8_t>((add[ch] + c * weight) >> 8); });
    }
    MarkPageRect(page, rect);
}

void CopyPageRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect) {
    if (src == nullptr || dst == nullptr || ClipRectPair(src, &srcRect, dst, &dstRect) != 0) return;
    // Pages of equal depth copy raw bytes. Here memmove handles overlap within a row and
    // ForEachRow handles overlap between rows, so no row buffer is needed.
    if (src->is8Bit == dst->is8Bit) {
        const size_t bytes = static_cast<size_t>(srcRect.w) * BytesPerPixel(src);
        ForEachRow(srcRect, dstRect, [&](int i) {
            std::memmove(Row(dst, dstRect.x, dstRect.y + i), Row(src, srcRect.x, srcRect.y + i), bytes);
        });
    } else if (src->is8Bit) {
        // Pages of different depths never share pixels.
        ForEachRow(srcRect, dstRect, [&](int i) {
            const uint8_t* s = Row(src, srcRect.x, srcRect.y + i);
            uint8_t* d = Row(dst, dstRect.x, dstRect.y + i);
            // Palette entries are four bytes apart, and the first three are already in the pixel's
            // byte order: index 5 is copied from offset 20.
            for (int x = 0; x < srcRect.w; ++x, d += 3) std::memcpy(d, src->palette + s[x] * 4, 3);
        });
    }
}

void SwapPageRect(TPage* src, TRect srcRect, TPage* dst, TRect dstRect) {
    if (src == nullptr || dst == nullptr || src->is8Bit != dst->is8Bit) return;
    if (ClipRectPair(src, &srcRect, dst, &dstRect) != 0) return;
    const size_t bytes = static_cast<size_t>(srcRect.w) * BytesPerPixel(src);
    // The buffer is grown here rather than through Stable because it has to hold the destination
    // row, whichever pages are involved.
    if (SourceRowCopy.size() < bytes) SourceRowCopy.resize(bytes);
    ForEachRow(srcRect, dstRect, [&](int i) {
        uint8_t* s = Row(src, srcRect.x, srcRect.y + i);
        uint8_t* d = Row(dst, dstRect.x, dstRect.y + i);
        // The destination row is saved before the source row covers it, then written back to the
        // source. The two rows may overlap on one page, hence memmove for the direct copy.
        std::memcpy(SourceRowCopy.data(), d, bytes);
        std::memmove(d, s, bytes);
        std::memmove(s, SourceRowCopy.data(), bytes);
    });
}

void BlendPageRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, int rate) {
    // After this test a 24-bit source implies a 24-bit destination, which the branches below rely
    // on.
    if (src == nullptr || dst == nullptr || (!src->is8Bit && dst->is8Bit)) return;
    if (ClipRectPair(src, &srcRect, dst, &dstRect) != 0) return;
    const bool samePage = src == dst;
    const int w = srcRect.w;
    ForEachRow(srcRect, dstRect, [&](int i) {
        uint8_t* d = Row(dst, dstRect.x, dstRect.y + i);
        const uint8_t* rawSource = Row(src, srcRect.x, srcRect.y + i);
        if (src->is8Bit && dst->is8Bit) {
            BlendRow(d, d, Stable(SourceRowCopy, rawSource, w, samePage), w, rate);
        } else if (!src->is8Bit) {
            BlendRow24(d, d, Stable(SourceRowCopy, rawSource, 3 * static_cast<size_t>(w), samePage), w, rate);
        } else {
            // Source and destination differ in depth here, so they cannot be one page and the
            // source row needs no copy.
            BlendRowPal(d, d, rawSource, src->palette, w, rate);
        }
    });
}

void MaskedCopyRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, int o) {
    if (src == nullptr || dst == nullptr || src->alphaPage == nullptr || dst->is8Bit) return;
    const TPage* mask = src->alphaPage;
    if (ClipRectPair(src, &srcRect, dst, &dstRect) != 0) return;
    // A mask smaller than its page covers only part of the rectangle.
    srcRect.w = std::min<int>(srcRect.w, mask->width - srcRect.x);
    srcRect.h = std::min<int>(srcRect.h, mask->height - srcRect.y);
    // Subtracting the rectangle's start can go negative: a mask 100 wide with srcRect.x 80 leaves
    // 20 columns, but with srcRect.x 120 it leaves -20. Only the right and bottom edges are cut,
    // so both starting points stay matched.
    if (srcRect.w <= 0 || srcRect.h <= 0) return;
    // The destination takes the reduced size too, so that the alpha update after the loop covers
    // just the pixels that were copied.
    dstRect.w = srcRect.w;
    dstRect.h = srcRect.h;
    const bool samePage = src == dst;
    const int w = srcRect.w;
    // All pixels are copied before any alpha is changed. When a page is copied onto itself the
    // mask is also the alpha page being updated, and changing it row by row could spoil mask rows
    // still to be read.
    ForEachRow(srcRect, dstRect, [&](int i) {
        uint8_t* d = Row(dst, dstRect.x, dstRect.y + i);
        const uint8_t* m = Stable(MaskRowCopy, Row(mask, srcRect.x, srcRect.y + i), w, mask == dst);
        const uint8_t* s = Row(src, srcRect.x, srcRect.y + i);
        if (src->is8Bit) {
            MaskedCopyRowPal(d, s, src->palette, w, m, o);
        } else {
            MaskedCopyRow24(d, Stable(SourceRowCopy, s, 3 * static_cast<size_t>(w), samePage), w, m, o);
        }
    });
    // The result stays transparent only where both were.
    if (dst->alphaPage != nullptr) MultiplyAlpha(dst->alphaPage, dstRect, mask, srcRect);
}

void AddCopyRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, int rate) {
    if (src == nullptr || dst == nullptr || src->is8Bit || dst->is8Bit || rate == 255) return;
    // The subtraction is done in 64 bits because a very low rate would overflow an int. Negative
    // rates are capped to 255, and a rate above 255 gives a negative f, which ends the call.
    const int f = std::min(255 - static_cast<int64_t>(rate), int64_t{255});
    if (rate != 0 && f < 0) return;
    if (ClipRectPair(src, &srcRect, dst, &dstRect) != 0) return;
    const size_t bytes = 3 * static_cast<size_t>(srcRect.w);
    ForEachRow(srcRect, dstRect, [&](int i) {
        uint8_t* d = Row(dst, dstRect.x, dstRect.y + i);
        const uint8_t* s = Stable(SourceRowCopy, Row(src, srcRect.x, srcRect.y + i), bytes, src == dst);
        // Rate 0 needs its own branch: f would be 255, and (255 * 255) >> 8 is 254, so the scaled
        // form would lose a little of a full source byte.
        if (rate == 0) {
            for (size_t k = 0; k < bytes; ++k) d[k] = static_cast<uint8_t>(std::min(255, d[k] + s[k]));
        } else {
            // With rate 127, f is 128: a source byte of 200 adds 100, and a destination byte of
            // 180 then stops at 255 instead of wrapping.
            for (size_t k = 0; k < bytes; ++k) d[k] = static_cast<uint8_t>(std::min(255, d[k] + ((f * s[k]) >> 8)));
        }
    });
}

void MulBlendRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, int rate) {
    if (src == nullptr || dst == nullptr || src->is8Bit || dst->is8Bit) return;
    if (ClipRectPair(src, &srcRect, dst, &dstRect) != 0) return;
    // Widened before the addition so that the largest int does not overflow. Rate 255 gives b 256,
    // which leaves the destination as it is; rate 0 gives b 1, nearly the pure product.
    const int b = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(rate) + 1, 1, 256));
    const size_t bytes = 3 * static_cast<size_t>(srcRect.w);
    ForEachRow(srcRect, dstRect, [&](int i) {
        uint8_t* d = Row(dst, dstRect.x, dstRect.y + i);
        const uint8_t* s = Stable(SourceRowCopy, Row(src, srcRect.x, srcRect.y + i), bytes, src == dst);
        for (size_t k = 0; k < bytes; ++k) {
            const int c = d[k];
            // With c 200, s 127 and b 1 the product is 100 and the result (200 + 255 * 100) >> 8 =
            // 100.
            d[k] = static_cast<uint8_t>((b * c + (256 - b) * ((c * (s[k] + 1)) >> 8)) >> 8);
        }
    });
}

namespace {

// Shared frame of the two 8-bit copies. The op gets the destination byte first and the source byte
// second, and must return a value that fits a byte.
template <class Op>
void Combine8(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, Op op) {
    if (src == nullptr || dst == nullptr || !src->is8Bit || !dst->is8Bit) return;
    if (ClipRectPair(src, &srcRect, dst, &dstRect) != 0) return;
    ForEachRow(srcRect, dstRect, [&](int i) {
        uint8_t* d = Row(dst, dstRect.x, dstRect.y + i);
        const uint8_t* s = Stable(SourceRowCopy, Row(src, srcRect.x, srcRect.y + i), srcRect.w, src == dst);
        for (int x = 0; x < srcRect.w; ++x) d[x] = op(d[x], s[x]);
    });
}

}  // namespace

// A source byte of 255 keeps the destination and 0 clears it.
void MulCopyRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect) {
    Combine8(src, srcRect, dst, dstRect, [](int c, int s) { return static_cast<uint8_t>((c * (s + 1)) >> 8); });
}

// The mirror of MulCopyRect, multiplying the distances from 255: source 0 keeps the destination
// and 255 sets it to 255. With c 100 and s 128, (155 * 128) >> 8 is 77 and the result 178.
void RevMulCopyRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect) {
    Combine8(src, srcRect, dst, dstRect,
             [](int c, int s) { return static_cast<uint8_t>(255 - (((255 - c) * (256 - s)) >> 8)); });
}

void PaintThroughMask(const TPage* mask, TRect maskRect, TPage* dst, TRect dstRect, int colour) {
    if (mask == nullptr || dst == nullptr || !mask->is8Bit || dst->is8Bit) return;
    if (ClipRectPair(mask, &maskRect, dst, &dstRect) != 0) return;
    // Plain top-down order without row copies is enough: the mask is 8-bit and the destination
    // 24-bit, so they are never the same page.
    for (int i = 0; i < maskRect.h; ++i)
        PaintMaskRow(Row(dst, dstRect.x, dstRect.y + i), Row(mask, maskRect.x, maskRect.y + i), maskRect.w, colour);
    if (dst->alphaPage != nullptr) MultiplyAlpha(dst->alphaPage, dstRect, mask, maskRect);
}

void MakeAlfaTableRect(const TPage* src, TPage* dst, const uint8_t table[256]) {
    if (src == nullptr || dst == nullptr || !src->is8Bit || !dst->is8Bit) return;
    // No rectangle is passed in, so taking the smaller width and height is what keeps both pages
    // within bounds.
    const int w = std::min(src->width, dst->width);
    const int h = std::min(src->height, dst->height);
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = Row(src, 0, y);
        uint8_t* d = Row(dst, 0, y);
        for (int x = 0; x < w; ++x) d[x] = table[s[x]];
    }
}

// The caller owns the returned page and frees it, as GrpAlfaTabledCopy does. A base that is not
// 8-bit still yields a page, but the table is not applied to it.
TPage* AlfaTabledCopyRect(const TPage* base, const uint8_t table[256]) {
    if (base == nullptr) return nullptr;
    TPage* page = NewPage8(base->width, base->height, 0);
    MakeAlfaTableRect(base, page, table);
    return page;
}

// A colour channel of 255 leaves that channel unchanged and 0 turns it black, so the fill can only
// darken.
void MulFillRect(TPage* page, TRect rect, int colour) {
    if (page == nullptr || page->is8Bit || ClipRectToPage(page, &rect) != 0) return;
    uint8_t k[3];
    ColourBytes(colour, k);
    ForEachByte24(page, rect, [&](uint8_t c, int ch) { return static_cast<uint8_t>(((k[ch] + 1) * c) >> 8); });
}

void OverlayFillRect(TPage* page, TRect rect, int colour) {
    if (page == nullptr || page->is8Bit || ClipRectToPage(page, &rect) != 0) return;
    uint8_t k[3];
    ColourBytes(colour, k);
    ForEachByte24(page, rect, [&](uint8_t c, int ch) {
        // The old byte, not the colour, picks the formula. With k 128, c 100 gives 25600 / 255 =
        // 100, and c 200 gives 2 * (328 - 100) - 255 = 201. Both formulas stay within 0..255, so
        // the casts lose nothing.
        const int kk = k[ch];
        if (c < 128) return static_cast<uint8_t>((2 * c * kk) / 255);
        return static_cast<uint8_t>(2 * (c + kk - (c * kk) / 255) - 255);
    });
}

// Applying it twice to the same rectangle restores the pixels.
void ReverseRect(TPage* page, TRect rect) {
    if (page == nullptr || page->is8Bit || ClipRectToPage(page, &rect) != 0) return;
    ForEachByte24(page, rect, [](uint8_t c, int) { return static_cast<uint8_t>(255 - c); });
}

namespace {

// One pixel (b, g, r) toned in place.
inline void TonePixel(uint8_t* p, const uint8_t dark[3], const uint8_t light[3], int hasRate, int rate) {
    // Computed before the loop, which overwrites the bytes it is made from. It runs from 1 for
    // black to 1786 for white.
    const int l = p[0] + 4 * p[1] + 2 * p[2] + 1;
    // The weights of the two colours always add up to 2049. Black gets exactly the dark colour,
    // while white still takes 263 parts of it: with dark 0 and light 255 a white pixel becomes
    // 222.
    const int t = 2049 - l;
    // The rate comes from a script unchecked: 64 bits keep it from overflowing.
    const int64_t h = static_cast<int64_t>(rate) + 1;
    for (int ch = 0; ch < 3; ++ch) {
        const int toned = (dark[ch] * t + light[ch] * l) >> 11;
        // With rate 127, h is 128: an old byte of 100 and a toned one of 200 give (12800 + 25800)
        // / 256 = 150.
        p[ch] = static_cast<uint8_t>(hasRate ? (h * p[ch] + (257 - h) * toned) / 256 : toned);
    }
}

}  // namespace

void SepiaRect(TPage* page, TRect rect, int dark, int light, int hasRate, int rate) {
    if (page == nullptr || page->is8Bit || ClipRectToPage(page, &rect) != 0) return;
    uint8_t d[3], l[3];
    ColourBytes(dark, d);
    ColourBytes(light, l);
    for (int y = 0; y < rect.h; ++y) {
        uint8_t* p = Row(page, rect.x, rect.y + y);
        for (int x = 0; x < rect.w; ++x, p += 3) TonePixel(p, d, l, hasRate, rate);
    }
}

void SepiaPalette(TPage* page, int dark, int light, int hasRate, int rate) {
    if (page == nullptr || !page->is8Bit) return;
    uint8_t d[3], l[3];
    ColourBytes(dark, d);
    ColourBytes(light, l);
    // Steps by the palette's four-byte entries and leaves the fourth byte of each alone. The
    // page's indices do not change, so every pixel using an entry takes the new tone.
    for (int i = 0; i < 256; ++i) TonePixel(page->palette + i * 4, d, l, hasRate, rate);
}
