// The nearest-neighbour stretch, the table-driven effect copy and the
// mosaic filter (see stretch_copy.h).
#include "graphics/stretch_copy.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/random.h"

namespace {

// --- Stretch ----------------------------------------------------------------

// Script rectangles scaled by one another can reach past 32 bits before
// they are clipped.
struct TWideRect {
    int64_t x, y, w, h;
};

// ClipRectToPage on wide fields: true when something is left.
bool ClipWide(const TPage* page, TWideRect* r) {
    if (r->x < 0) {
        r->w += r->x;
        r->x = 0;
    }
    if (r->y < 0) {
        r->h += r->y;
        r->y = 0;
    }
    if (r->x + r->w > page->width) r->w = page->width - r->x;
    if (r->y + r->h > page->height) r->h = page->height - r->y;
    return r->w > 0 && r->h > 0;
}

// Row kernels: `in` is the first source pixel, `sw` source pixels stretched
// onto `dw` output pixels (dw >= 1).
//
// Shrink: e = sw / 2; each source pixel in turn takes dw from e and is
// written when e drops below 0, which gives sw back. Which source pixels
// that writes is the same for every row, so ShrinkColumns finds them once
// per stretch and the row kernels only gather.
//
// Enlarge: pixel 0 is written first; before each further output, the next
// source pixel is taken when e - sw drops below 0 (then e gains dw), and e
// loses sw. Both read at most sw pixels (one when sw is 0).
std::vector<int32_t> ShrinkColumns(int64_t sw, int64_t dw) {
    std::vector<int32_t> columns(static_cast<size_t>(dw));
    int64_t e = sw / 2;
    for (int64_t source = 0, written = 0; written < dw; ++source) {
        e -= dw;
        if (e < 0) {
            columns[static_cast<size_t>(written++)] = static_cast<int32_t>(source);
            e += sw;
        }
    }
    return columns;
}

// What a row kernel needs besides its rows: the source palette (8 -> 24)
// and the shrink's source columns.
struct TRowContext {
    const uint8_t* palette;
    const int32_t* columns;
};

template <int kInBytes, int kOutBytes, class TPut>
void ShrinkRow(uint8_t* out, const uint8_t* in, int64_t dw, const int32_t* columns, TPut put) {
    for (int64_t i = 0; i < dw; ++i, out += kOutBytes) put(out, in + static_cast<ptrdiff_t>(columns[i]) * kInBytes);
}

template <int kInBytes, int kOutBytes, class TPut>
void EnlargeRow(uint8_t* out, const uint8_t* in, int64_t sw, int64_t dw, TPut put) {
    put(out, in);
    out += kOutBytes;
    int64_t e = dw - 1;
    for (int64_t i = 1; i < dw; ++i, out += kOutBytes) {
        if (e - sw < 0) {
            in += kInBytes;
            e += dw;
        }
        e -= sw;
        put(out, in);
    }
}

inline void Put24(uint8_t* out, const uint8_t* in) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

inline void Put8(uint8_t* out, const uint8_t* in) { *out = *in; }

struct TPalettePut {
    const uint8_t* palette;
    void operator()(uint8_t* out, const uint8_t* in) const { Put24(out, palette + *in * 4); }
};

using TStretchRow = void (*)(uint8_t* out, const uint8_t* in, int64_t sw, int64_t dw, const TRowContext& context);

void StretchRow24Copy(uint8_t* out, const uint8_t* in, int64_t sw, int64_t, const TRowContext&) {
    std::memcpy(out, in, static_cast<size_t>(sw) * 3);
}
void StretchRow24Shrink(uint8_t* out, const uint8_t* in, int64_t, int64_t dw, const TRowContext& context) {
    ShrinkRow<3, 3>(out, in, dw, context.columns, Put24);
}
void StretchRow24Enlarge(uint8_t* out, const uint8_t* in, int64_t sw, int64_t dw, const TRowContext&) {
    EnlargeRow<3, 3>(out, in, sw, dw, Put24);
}
// Equal widths from an 8-bit source take this one too: it steps one to one.
void StretchRowPalEnlarge(uint8_t* out, const uint8_t* in, int64_t sw, int64_t dw, const TRowContext& context) {
    EnlargeRow<1, 3>(out, in, sw, dw, TPalettePut{context.palette});
}
void StretchRowPalShrink(uint8_t* out, const uint8_t* in, int64_t, int64_t dw, const TRowContext& context) {
    ShrinkRow<1, 3>(out, in, dw, context.columns, TPalettePut{context.palette});
}
void StretchRow8Copy(uint8_t* out, const uint8_t* in, int64_t sw, int64_t, const TRowContext&) {
    std::memcpy(out, in, static_cast<size_t>(sw));
}
void StretchRow8Shrink(uint8_t* out, const uint8_t* in, int64_t, int64_t dw, const TRowContext& context) {
    ShrinkRow<1, 1>(out, in, dw, context.columns, Put8);
}
void StretchRow8Enlarge(uint8_t* out, const uint8_t* in, int64_t sw, int64_t dw, const TRowContext&) {
    EnlargeRow<1, 1>(out, in, sw, dw, Put8);
}

// The source as the vertical passes read it: row 0 is the first row of
// the clipped source rectangle, pixel 0 its first pixel.
struct TStretchSource {
    const uint8_t* bits;
    ptrdiff_t stride;
    TRowContext context;
};

struct TStretchDest {
    uint8_t* bits;  // first pixel of the clipped destination rectangle
    ptrdiff_t stride;
    size_t rowBytes;
};

// Source at least as tall as the destination: e = sh / 2; each source row
// takes dh from e and is stretched into the next destination row when e
// drops below 0, which gives sh back.
void StretchCopyShrinkV(const TStretchSource& in, const TStretchDest& out, int64_t sw, int64_t sh, int64_t dw,
                        int64_t dh, TStretchRow row) {
    int64_t e = sh / 2;
    const uint8_t* source = in.bits;
    uint8_t* target = out.bits;
    for (int64_t written = 0; written < dh; source += in.stride) {
        e -= dh;
        if (e < 0) {
            row(target, source, sw, dw, in.context);
            target += out.stride;
            ++written;
            e += sh;
        }
    }
}

// Source shorter than the destination: a destination row that shows the
// same source row as the one above it is copied from that row.
void StretchCopyEnlargeV(const TStretchSource& in, const TStretchDest& out, int64_t sw, int64_t sh, int64_t dw,
                         int64_t dh, TStretchRow row) {
    int64_t e = dh - 1;
    const uint8_t* source = in.bits;
    const uint8_t* shown = nullptr;
    uint8_t* target = out.bits;
    for (int64_t r = 0; r < dh; ++r, target += out.stride) {
        if (source == shown) std::memcpy(target, target - out.stride, out.rowBytes);
        else row(target, source, sw, dw, in.context);
        shown = source;
        e -= sh;
        if (e < 0) {
            source += in.stride;
            e += dh;
        }
    }
}

bool Overlaps(const TWideRect& a, const TWideRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// --- Effect copy ------------------------------------------------------------

inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v > 255 ? 255 : v); }
inline uint8_t Clamp0(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v); }

// One pixel: c the destination (b, g, r), s the source, k the entry's
// colour in the same byte order; ad and as the alpha bytes (unused when
// kAlpha is false).
template <bool kAlpha>
inline void FuchidoriPixel(uint8_t* c, const uint8_t* s, uint32_t entry, uint8_t* ad, const uint8_t* as) {
    const int m = static_cast<int>(entry >> 24);
    const int k[3] = {static_cast<int>((entry >> 16) & 0xFF), static_cast<int>((entry >> 8) & 0xFF),
                      static_cast<int>(entry & 0xFF)};
    const int v = m & 15;
    const int t = m & 0x30;
    if (m == 0) {
        Put24(c, s);
        if constexpr (kAlpha) *ad = *as;
    } else if (m < 64) {
        if (t == 48) return;
        for (int i = 0; i < 3; ++i) {
            if (t == 0) c[i] = static_cast<uint8_t>((v * c[i] + (15 - v) * s[i]) / 15);
            else if (t == 16) c[i] = Clamp255(s[i] + k[i]);
            else c[i] = Clamp0(s[i] - k[i]);
        }
        if constexpr (kAlpha) *ad = *as;
    } else if (m < 128) {
        if (t == 16)
            for (int i = 0; i < 3; ++i) c[i] = Clamp255(c[i] + k[i]);
        else if (t == 32)
            for (int i = 0; i < 3; ++i) c[i] = Clamp0(c[i] - k[i]);
    } else if (m < 192) {
        for (int i = 0; i < 3; ++i) c[i] = static_cast<uint8_t>(k[i]);
        if constexpr (kAlpha) {
            if (m == 128) *ad = static_cast<uint8_t>((*ad * *as) >> 8);
            else *ad = static_cast<uint8_t>(std::min({static_cast<int>(*ad), static_cast<int>(*as), 17 * v}));
        }
    }
}

// The pair clipped to both pages and cut to the index page; false when
// nothing is left, or for pages of other depths.
bool PrepareFuchidori(const TPage* src, const TPage* dst, const TPage* indexPage, TRect* srcRect, TRect* dstRect) {
    if (src == nullptr || dst == nullptr || indexPage == nullptr) return false;
    if (src->is8Bit || dst->is8Bit || !indexPage->is8Bit) return false;
    if (ClipRectPair(src, srcRect, dst, dstRect) != 0) return false;
    const int w = std::min(srcRect->w, indexPage->width - srcRect->x);
    const int h = std::min(srcRect->h, indexPage->height - srcRect->y);
    if (w <= 0 || h <= 0) return false;
    srcRect->w = dstRect->w = w;
    srcRect->h = dstRect->h = h;
    return true;
}

template <bool kAlpha>
void FuchidoriSpan(uint8_t* c, const uint8_t* s, const uint8_t* index, int count, const uint32_t* table, uint8_t* ad,
                   const uint8_t* as) {
    for (int i = 0; i < count; ++i, c += 3, s += 3) {
        FuchidoriPixel<kAlpha>(c, s, table[index[i]], ad, as);
        if constexpr (kAlpha) {
            ++ad;
            ++as;
        }
    }
}

// The columns of row `row` of the pair that an alpha page covers at both
// ends: they start at the rectangle's left edge, since pages start at 0.
int AlphaColumns(const TPage* srcAlpha, const TPage* dstAlpha, const TRect& s, const TRect& d, int row) {
    if (s.y + row >= srcAlpha->height || d.y + row >= dstAlpha->height) return 0;
    const int n = std::min(srcAlpha->width - s.x, dstAlpha->width - d.x);
    return std::clamp(n, 0, s.w);
}

}  // namespace

int StretchCopyRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, TRect* drawn) {
    if (drawn != nullptr) *drawn = TRect{0, 0, 0, 0};
    if (src == nullptr || dst == nullptr) return 1;
    // 24 -> 8 has no rule.
    if (!src->is8Bit && dst->is8Bit) return 1;
    const TRect& s0 = srcRect;
    const TRect& d0 = dstRect;
    TRect clipped = srcRect;
    if (ClipRectToPage(src, &clipped) != 0) return 1;
    TWideRect s{clipped.x, clipped.y, clipped.w, clipped.h};
    TWideRect d{d0.x, d0.y, d0.w, d0.h};
    // The part of the source cut off scales the destination by the same share.
    if (s.w != s0.w) {
        if (s0.x < 0) d.x -= int64_t{s0.x} * d0.w / s0.w;
        d.w = s.w * d.w / s0.w;
    }
    if (s.h != s0.h) {
        if (s0.y < 0) d.y -= int64_t{s0.y} * d0.h / s0.h;
        d.h = s.h * d.h / s0.h;
    }
    const TWideRect before = d;
    if (!ClipWide(dst, &d)) return 1;
    // And the part of the destination cut off scales the source back.
    if (d.w != before.w) {
        if (before.x < 0) s.x -= before.x * s.w / before.w;
        s.w = d.w * s.w / before.w;
    }
    if (d.h != before.h) {
        if (before.y < 0) s.y -= before.y * s.h / before.h;
        s.h = d.h * s.h / before.h;
    }

    TStretchRow row = nullptr;
    if (src->is8Bit && !dst->is8Bit) row = s.w > d.w ? StretchRowPalShrink : StretchRowPalEnlarge;
    else if (src->is8Bit) row = s.w == d.w ? StretchRow8Copy : s.w > d.w ? StretchRow8Shrink : StretchRow8Enlarge;
    else row = s.w == d.w ? StretchRow24Copy : s.w > d.w ? StretchRow24Shrink : StretchRow24Enlarge;

    const int inBytes = src->is8Bit ? 1 : 3;
    const int outBytes = dst->is8Bit ? 1 : 3;
    // A scaled-back source may have lost its last column or row; the kernels
    // then read its first one only.
    const int64_t readW = std::max<int64_t>(s.w, 1);
    const int64_t readH = std::max<int64_t>(s.h, 1);
    std::vector<int32_t> columns;
    if (s.w > d.w) columns = ShrinkColumns(s.w, d.w);
    TStretchSource in{PagePixel(src, static_cast<int>(s.x), static_cast<int>(s.y)), src->stride,
                      TRowContext{src->palette, columns.data()}};
    std::vector<uint8_t> snapshot;
    if (src == dst && Overlaps(TWideRect{s.x, s.y, readW, readH}, d)) {
        const size_t rowBytes = static_cast<size_t>(readW) * inBytes;
        snapshot.resize(rowBytes * static_cast<size_t>(readH));
        for (int64_t y = 0; y < readH; ++y)
            std::memcpy(snapshot.data() + y * rowBytes, in.bits + y * in.stride, rowBytes);
        in.bits = snapshot.data();
        in.stride = static_cast<ptrdiff_t>(rowBytes);
    }
    const TStretchDest out{PagePixel(dst, static_cast<int>(d.x), static_cast<int>(d.y)), dst->stride,
                           static_cast<size_t>(d.w) * outBytes};
    if (s.h >= d.h) StretchCopyShrinkV(in, out, s.w, s.h, d.w, d.h, row);
    else StretchCopyEnlargeV(in, out, s.w, s.h, d.w, d.h, row);
    if (drawn != nullptr)
        *drawn = TRect{static_cast<int32_t>(d.x), static_cast<int32_t>(d.y), static_cast<int32_t>(d.w),
                       static_cast<int32_t>(d.h)};
    return 0;
}

void FuchidoriCopyRect(const TPage* src, TPage* dst, const TPage* indexPage, TRect srcRect, TRect dstRect,
                       const uint32_t table[kFuchidoriTableSize]) {
    if (src == nullptr || dst == nullptr || src->alphaPage == nullptr || dst->alphaPage == nullptr)
        return FuchidoriCopyRectPlain(src, dst, indexPage, srcRect, dstRect, table);
    if (!PrepareFuchidori(src, dst, indexPage, &srcRect, &dstRect)) return;
    const TPage* srcAlpha = src->alphaPage;
    TPage* dstAlpha = dst->alphaPage;
    for (int y = 0; y < srcRect.h; ++y) {
        uint8_t* c = PagePixel(dst, dstRect.x, dstRect.y + y);
        const uint8_t* s = PagePixel(src, srcRect.x, srcRect.y + y);
        const uint8_t* index = PagePixel(indexPage, srcRect.x, srcRect.y + y);
        // An alpha page of another size than its owner covers part of the row.
        const int n = AlphaColumns(srcAlpha, dstAlpha, srcRect, dstRect, y);
        if (n > 0)
            FuchidoriSpan<true>(c, s, index, n, table, PagePixel(dstAlpha, dstRect.x, dstRect.y + y),
                                PagePixel(srcAlpha, srcRect.x, srcRect.y + y));
        FuchidoriSpan<false>(c + n * 3, s + n * 3, index + n, srcRect.w - n, table, nullptr, nullptr);
    }
}

void FuchidoriCopyRectPlain(const TPage* src, TPage* dst, const TPage* indexPage, TRect srcRect, TRect dstRect,
                            const uint32_t table[kFuchidoriTableSize]) {
    if (!PrepareFuchidori(src, dst, indexPage, &srcRect, &dstRect)) return;
    for (int y = 0; y < srcRect.h; ++y)
        FuchidoriSpan<false>(PagePixel(dst, dstRect.x, dstRect.y + y), PagePixel(src, srcRect.x, srcRect.y + y),
                             PagePixel(indexPage, srcRect.x, srcRect.y + y), srcRect.w, table, nullptr, nullptr);
}

void MakeMosaicRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, int cell) {
    if (src == nullptr || dst == nullptr || src->is8Bit || dst->is8Bit) return;
    if (ClipRectPair(src, &srcRect, dst, &dstRect) != 0) return;
    // Below 1 the cells would not advance; 1 is the finest mosaic, the copy.
    const int64_t size = std::max(cell, 1);
    const int64_t left = dstRect.x, top = dstRect.y, right = left + dstRect.w, bottom = top + dstRect.h;
    const int64_t firstX = left + (dstRect.w % size) / 2 - size;
    const int64_t firstY = top + (dstRect.h % size) / 2 - size;
    // Samples are read from (base, stride), pixel (0, 0) the source
    // rectangle's first. A cell's source area is the cell itself when the
    // rectangles are one, and it is sampled before it is filled; a source
    // shifted over its own destination on one page is read from a copy.
    const uint8_t* base = PagePixel(src, srcRect.x, srcRect.y);
    ptrdiff_t stride = src->stride;
    std::vector<uint8_t> snapshot;
    const bool sameRect = srcRect.x == dstRect.x && srcRect.y == dstRect.y;
    if (src == dst && !sameRect &&
        Overlaps(TWideRect{srcRect.x, srcRect.y, srcRect.w, srcRect.h},
                 TWideRect{dstRect.x, dstRect.y, dstRect.w, dstRect.h})) {
        const size_t rowBytes = static_cast<size_t>(srcRect.w) * 3;
        snapshot.resize(rowBytes * static_cast<size_t>(srcRect.h));
        for (int y = 0; y < srcRect.h; ++y) std::memcpy(snapshot.data() + y * rowBytes, base + y * stride, rowBytes);
        base = snapshot.data();
        stride = static_cast<ptrdiff_t>(rowBytes);
    }
    for (int64_t gx = firstX; gx < right; gx += size) {
        const int64_t x0 = std::max(gx, left), x1 = std::min(gx + size, right);
        if (x1 <= x0) continue;
        const int cw = static_cast<int>(x1 - x0);
        for (int64_t gy = firstY; gy < bottom; gy += size) {
            const int64_t y0 = std::max(gy, top), y1 = std::min(gy + size, bottom);
            if (y1 <= y0) continue;
            const int ch = static_cast<int>(y1 - y0);
            const ptrdiff_t sx = x0 - left, sy = y0 - top;
            const uint8_t* samples[3];
            for (const uint8_t*& sample : samples) {
                const int row = EngineRand() % ch;
                const int column = EngineRand() % cw;
                sample = base + (sy + row) * stride + (sx + column) * 3;
            }
            uint8_t colour[3];
            for (int i = 0; i < 3; ++i) colour[i] = static_cast<uint8_t>((samples[0][i] + samples[1][i] + samples[2][i]) / 3);
            uint8_t* first = PagePixel(dst, static_cast<int>(x0), static_cast<int>(y0));
            for (int x = 0; x < cw; ++x) Put24(first + x * 3, colour);
            for (int y = 1; y < ch; ++y)
                std::memcpy(first + static_cast<ptrdiff_t>(y) * dst->stride, first, static_cast<size_t>(cw) * 3);
        }
    }
}
