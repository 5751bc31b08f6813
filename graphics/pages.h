// Pages: the engine's off-screen pictures (24-bit b, g, r or 8-bit
// palettised, rows top-down, stride padded to 4 bytes), the list of live
// pages with their keep marks, which decide what survives a reset, and the
// rectangle record with its two clipping operations.
#pragma once
#include <cstddef>
#include <cstdint>

// The 40-byte bitmap header that describes a page's pixels; saves, screen
// captures and the picture readers read and write it as it is.
struct TBitmapInfoHeader {
    uint32_t size;          // 40
    int32_t width;
    int32_t height;         // negated requested height: positive means top-down
    uint16_t planes;        // 1
    uint16_t bitCount;      // 8 or 24
    uint32_t compression;   // 0, uncompressed
    uint32_t sizeImage;     // 0: allowed for uncompressed pixels
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t clrUsed;       // 256 for 8-bit pages, 0 for 24-bit pages
    uint32_t clrImportant;
};
static_assert(sizeof(TBitmapInfoHeader) == 40, "the bitmap header is 40 bytes");

inline constexpr int kBitmapHeaderSize = 40;
inline constexpr int kPaletteBytes = 256 * 4;

struct TPage {
    int32_t width;
    int32_t height;     // the magnitude of the requested height
    int32_t stride;     // bytes per row, a multiple of 4
    int32_t keep;       // kept pages survive FreeUnkeptPages and a normal release
    int32_t is8Bit;
    int32_t ownsAlpha;  // alphaPage was made for this page and goes with it
    int32_t drawMode;   // compositor mode: 1 additive, 3 multiply, else normal
    TPage* alphaPage;   // 8-bit transparency (0 opaque, 255 clear), or null
    TBitmapInfoHeader* header;  // with the 256 palette entries behind it on 8-bit pages
    uint8_t* palette;   // 256 entries b, g, r, 0 (8-bit pages), else null
    uint8_t* bits;      // row 0; row y starts at bits + y * stride
    // The pixels live in the engine's own memory, so there is no platform
    // bitmap handle to keep.
    uint32_t id;        // the handle scripts hold; never reused within a run
    TPage* prev;
    TPage* next;
};

// Left column, top row, width, height.
struct TRect {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};

// Pages larger than this many pixel bytes are refused.
inline constexpr int64_t kMaxPageBytes = INT32_MAX;

// A new page linked at the head of the list; pixels not cleared, an 8-bit
// palette all zero. The height may be negative (its magnitude is used).
// Null when the width or height is not positive or the page would need more
// than kMaxPageBytes.
TPage* AllocPage(int width, int height, int is8Bit, int keep);
// 24-bit page, every byte 0 (black).
TPage* NewPage(int width, int height, int keep);
// 24-bit page, pixels as allocated.
TPage* NewPageUncleared(int width, int height, int keep);
// 8-bit page, indices 0, palette a grey ramp (i, i, i, 0).
TPage* NewPage8(int width, int height, int keep);
// 8-bit page with the grey ramp, indices as allocated.
TPage* NewPage8Uncleared(int width, int height, int keep);
// 0 freed or nothing to do (null); 1 refused (kept and not forced). The
// page's own alpha page is left alone: its owner frees it. Pages that used
// the freed page as their alpha page lose it.
int FreePage(TPage* page, int force);
void FreeUnkeptPages();
void KeepAllPages();
// Detaches the display page, then frees every page whatever its keep flag.
void FreeAllPages();
// Registers FreeAllPages to run at process exit (once).
void RegisterFreeAllPages();
int CountPages();
// 0 when the handle is a live page, 1 when not.
int PageCheck(uint32_t handle);
// The live page of a handle, or null.
TPage* FindPage(uint32_t handle);
// The handle of a page (0 for null).
inline uint32_t PageHandle(const TPage* page) { return page != nullptr ? page->id : 0; }

// First byte of pixel (x, y); x and y must lie inside the page.
inline uint8_t* PagePixel(const TPage* page, int x, int y) {
    return page->bits + static_cast<ptrdiff_t>(y) * page->stride +
           static_cast<ptrdiff_t>(x) * (page->is8Bit ? 1 : 3);
}

// Clips `rect` to the page in place: 0 something is left, 1 empty (then all
// four fields are 0).
int ClipRectToPage(const TPage* page, TRect* rect);
// Clips a source rectangle and a destination position together; src->w and
// src->h are the size, dst->w and dst->h are set to the clipped size. 0 when
// something is left, 1 when not (then all eight fields are 0).
int ClipRectPair(const TPage* srcPage, TRect* src, const TPage* dstPage, TRect* dst);
