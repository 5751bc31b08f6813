// The row kernels under the rectangle operations: blends, copies through an
// alpha row and the painting of a colour through a mask row. Every formula
// is integer and exact; pictures must come out byte for byte the same on
// every machine.
//
// Rows: `out` may be the same row as `a` (blends write over the destination
// they read); no other row passed to a kernel may overlap `out`. A weight,
// rate or opacity of 0 means "all source", 255 "destination unchanged".
#pragma once
#include <cstdint>

// The two 256-byte tables of the table-driven blends, rebuilt for every row
// (main thread only):
//   BlendTableDst[i] = (i * (w + 1)) >> 8, BlendTableSrc[i] = (i * (256 - w)) >> 8.
extern uint8_t BlendTableDst[256];
extern uint8_t BlendTableSrc[256];

// out = ((w + 1) * a + (256 - w) * b) >> 8 for each of `count` bytes
// (a is the destination, b the source). Both paths give the same bytes.
// Keeps no state: the scaled copy's worker threads call it too.
void BlendRow(uint8_t* out, const uint8_t* a, const uint8_t* b, int count, int w);
// The same over `pixels` 24-bit pixels. Fast path: the exact formula. Plain
// path: BlendTableDst[a] + BlendTableSrc[b], which may be one less.
void BlendRow24(uint8_t* out, const uint8_t* a, const uint8_t* b, int pixels, int w);
// 24-bit destination row blended with 8-bit source indices through a
// palette (b, g, r, 0 entries), always in the table form.
void BlendRowPal(uint8_t* out, const uint8_t* a, const uint8_t* indices, const uint8_t* palette, int pixels, int w);

// Copies a 24-bit source row through a mask row (one byte per pixel, 0
// opaque, 255 transparent) at opacity o:
//   o > 254: nothing.
//   o = 0: m >= 254 keeps, m <= 1 copies, else c = (c * (m + 1) + s * (256 - m)) >> 8.
//   otherwise: a = m + o + 1; a >= 255 keeps, a <= 2 copies,
//              else c = (c * a + s * (257 - a)) >> 8.
void MaskedCopyRow24(uint8_t* dst, const uint8_t* src, int width, const uint8_t* mask, int o);
// The same with the source pixel taken from the palette entry of an index.
void MaskedCopyRowPal(uint8_t* dst, const uint8_t* indices, const uint8_t* palette, int width, const uint8_t* mask,
                      int o);
// Paints a colour (r | g << 8 | b << 16) into a 24-bit row through a mask
// row: m >= 254 keeps, m <= 1 writes the colour, else per byte
// c = (k * (256 - m) + c * (m + 1)) >> 8.
void PaintMaskRow(uint8_t* dst, const uint8_t* mask, int width, int colour);

// Which implementation the blends use. Auto follows the processor feature
// answer (CpuHasMmx); tests and benchmarks force one.
enum TRowKernelPath : int {
    kRowPathAuto = -1,
    kRowPathPlain = 0,
    kRowPathFast = 1,
};
void SetRowKernelPath(TRowKernelPath path);
// 1 when the fast path is in use.
int UsesFastRowKernels();
// The fast blends take 16, 32 or 64 bytes a step as the processor allows,
// with the same bytes as the result. Tests and benchmarks narrow the step
// (128, 256 or 512 bits; 0 = the widest there is).
void SetFastRowKernelWidth(int bits);
// The step in bits the fast blends use now (0 without a vector unit).
int GetFastRowKernelWidth();
