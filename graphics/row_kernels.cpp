// The row kernels (see row_kernels.h): a plain path, and for the blends a
// fast path that does the same 16-bit arithmetic sixteen bytes at a time
// with SSE2.
#include "graphics/row_kernels.h"

#include <algorithm>
#include <cstring>

#include "shell/services/platform_services.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

uint8_t BlendTableDst[256];
uint8_t BlendTableSrc[256];

namespace {

TRowKernelPath KernelPath = kRowPathAuto;

bool UseFastPath() {
    if (KernelPath == kRowPathAuto) return CpuHasMmx() != 0;
    return KernelPath == kRowPathFast;
}

void BuildBlendTables(int w) {
    for (int i = 0; i < 256; ++i) {
        BlendTableDst[i] = static_cast<uint8_t>((i * (w + 1)) >> 8);
        BlendTableSrc[i] = static_cast<uint8_t>((i * (256 - w)) >> 8);
    }
}

inline uint8_t BlendByte(int a, int b, int w) { return static_cast<uint8_t>(((w + 1) * a + (256 - w) * b) >> 8); }

void BlendBytesPlain(uint8_t* out, const uint8_t* a, const uint8_t* b, int count, int w) {
    for (int i = 0; i < count; ++i) out[i] = BlendByte(a[i], b[i], w);
}

#if defined(__SSE2__)
// Each product fits 16 bits: (w + 1) + (256 - w) = 257 and 257 x 255 = 65535,
// so the unsigned sum of the two products never wraps either. The three
// widths below do exactly this per byte; only how many bytes a step takes
// differs, so every width gives the same bytes.
inline __m128i BlendHalf(__m128i a, __m128i b, __m128i wa, __m128i wb) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb)), 8);
}

inline __m128i Blend16(__m128i va, __m128i vb, __m128i wa, __m128i wb) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = BlendHalf(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), wa, wb);
    const __m128i hi = BlendHalf(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), wa, wb);
    return _mm_packus_epi16(lo, hi);
}

// Every group is loaded before it is stored, so out may be a.
void BlendBytes128(uint8_t* out, const uint8_t* a, const uint8_t* b, int count, int w) {
    const __m128i wa = _mm_set1_epi16(static_cast<int16_t>(w + 1));
    const __m128i wb = _mm_set1_epi16(static_cast<int16_t>(256 - w));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Blend16(a0, b0, wa, wb));
    }
    for (; i < count; ++i) out[i] = BlendByte(a[i], b[i], w);
}

#if defined(__x86_64__) || defined(__i386__)
#define LUMETO_WIDE_BLENDS 1
// The same arithmetic 32 and 64 bytes a step, on processors that have the
// wider registers (asked once, below).
__attribute__((target("avx2"))) void BlendBytes256(uint8_t* out, const uint8_t* a, const uint8_t* b, int count, int w) {
    const __m256i wa = _mm256_set1_epi16(static_cast<int16_t>(w + 1));
    const __m256i wb = _mm256_set1_epi16(static_cast<int16_t>(256 - w));
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(va, zero), wa),
                                                              _mm256_mullo_epi16(_mm256_unpacklo_epi8(vb, zero), wb)), 8);
        const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(va, zero), wa),
                                                              _mm256_mullo_epi16(_mm256_unpackhi_epi8(vb, zero), wb)), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    // Clean upper register halves before the plain-SSE tail: left dirty,
    // every later SSE instruction of the program runs several times slower.
    _mm256_zeroupper();
    BlendBytes128(out + i, a + i, b + i, count - i, w);
}

__attribute__((target("avx512bw"))) void BlendBytes512(uint8_t* out, const uint8_t* a, const uint8_t* b, int count,
                                                         int w) {
    const __m512i wa = _mm512_set1_epi16(static_cast<int16_t>(w + 1));
    const __m512i wb = _mm512_set1_epi16(static_cast<int16_t>(256 - w));
    const __m512i zero = _mm512_setzero_si512();
    int i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i va = _mm512_loadu_si512(a + i);
        const __m512i vb = _mm512_loadu_si512(b + i);
        const __m512i lo = _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpacklo_epi8(va, zero), wa),
                                                              _mm512_mullo_epi16(_mm512_unpacklo_epi8(vb, zero), wb)), 8);
        const __m512i hi = _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpackhi_epi8(va, zero), wa),
                                                              _mm512_mullo_epi16(_mm512_unpackhi_epi8(vb, zero), wb)), 8);
        _mm512_storeu_si512(out + i, _mm512_packus_epi16(lo, hi));
    }
    // Clean upper register halves before the plain-SSE tail: left dirty,
    // every later SSE instruction of the program runs several times slower.
    _mm256_zeroupper();
    BlendBytes128(out + i, a + i, b + i, count - i, w);
}
#endif

int WidestSupported() {
#if defined(LUMETO_WIDE_BLENDS)
    static const int kWidest = __builtin_cpu_supports("avx512bw") ? 512 : __builtin_cpu_supports("avx2") ? 256 : 128;
    return kWidest;
#else
    return 128;
#endif
}

int FastWidth = 0;  // 0: the widest the processor has

void BlendBytesFast(uint8_t* out, const uint8_t* a, const uint8_t* b, int count, int w) {
    const int width = FastWidth != 0 ? std::min(FastWidth, WidestSupported()) : WidestSupported();
#if defined(LUMETO_WIDE_BLENDS)
    if (width >= 512) return BlendBytes512(out, a, b, count, w);
    if (width >= 256) return BlendBytes256(out, a, b, count, w);
#endif
    (void)width;
    BlendBytes128(out, a, b, count, w);
}
#else
// Without SSE2 the fast path is the exact formula written plainly.
int FastWidth = 0;
int WidestSupported() { return 0; }
void BlendBytesFast(uint8_t* out, const uint8_t* a, const uint8_t* b, int count, int w) {
    BlendBytesPlain(out, a, b, count, w);
}
#endif

// Outside 0..255 the products no longer fit 16 bits; such weights are not
// meaningful, and both paths then use the plain int formula.
inline bool IsVectorWeight(int w) { return w >= 0 && w <= 255; }

inline void MixPixel(uint8_t* c, const uint8_t* s, int dstWeight, int srcWeight) {
    c[0] = static_cast<uint8_t>((c[0] * dstWeight + s[0] * srcWeight) >> 8);
    c[1] = static_cast<uint8_t>((c[1] * dstWeight + s[1] * srcWeight) >> 8);
    c[2] = static_cast<uint8_t>((c[2] * dstWeight + s[2] * srcWeight) >> 8);
}

// One pixel of a masked copy; `s` points at b, g, r.
inline void MaskedPixel(uint8_t* c, const uint8_t* s, int m, int o) {
    if (o == 0) {
        if (m >= 254) return;
        if (m <= 1) {
            c[0] = s[0];
            c[1] = s[1];
            c[2] = s[2];
            return;
        }
        MixPixel(c, s, m + 1, 256 - m);
        return;
    }
    const int a = m + o + 1;
    if (a >= 255) return;
    if (a <= 2) {
        c[0] = s[0];
        c[1] = s[1];
        c[2] = s[2];
        return;
    }
    MixPixel(c, s, a, 257 - a);
}

}  // namespace

void BlendRow(uint8_t* out, const uint8_t* a, const uint8_t* b, int count, int w) {
    if (count <= 0) return;
    if (UseFastPath() && IsVectorWeight(w)) BlendBytesFast(out, a, b, count, w);
    else BlendBytesPlain(out, a, b, count, w);
}

void BlendRow24(uint8_t* out, const uint8_t* a, const uint8_t* b, int pixels, int w) {
    if (pixels <= 0) return;
    const int count = 3 * pixels;
    if (UseFastPath()) {
        if (IsVectorWeight(w)) BlendBytesFast(out, a, b, count, w);
        else BlendBytesPlain(out, a, b, count, w);
        return;
    }
    BuildBlendTables(w);
    for (int i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(BlendTableDst[a[i]] + BlendTableSrc[b[i]]);
}

void BlendRowPal(uint8_t* out, const uint8_t* a, const uint8_t* indices, const uint8_t* palette, int pixels, int w) {
    if (pixels <= 0) return;
    BuildBlendTables(w);
    for (int x = 0; x < pixels; ++x) {
        const uint8_t* entry = palette + indices[x] * 4;
        const uint8_t* c = a + 3 * x;
        uint8_t* o = out + 3 * x;
        o[0] = static_cast<uint8_t>(BlendTableDst[c[0]] + BlendTableSrc[entry[0]]);
        o[1] = static_cast<uint8_t>(BlendTableDst[c[1]] + BlendTableSrc[entry[1]]);
        o[2] = static_cast<uint8_t>(BlendTableDst[c[2]] + BlendTableSrc[entry[2]]);
    }
}

void MaskedCopyRow24(uint8_t* dst, const uint8_t* src, int width, const uint8_t* mask, int o) {
    if (o > 254 || width <= 0) return;
    for (int x = 0; x < width; ++x) MaskedPixel(dst + 3 * x, src + 3 * x, mask[x], o);
}

void MaskedCopyRowPal(uint8_t* dst, const uint8_t* indices, const uint8_t* palette, int width, const uint8_t* mask,
                      int o) {
    if (o > 254 || width <= 0) return;
    for (int x = 0; x < width; ++x) MaskedPixel(dst + 3 * x, palette + indices[x] * 4, mask[x], o);
}

void PaintMaskRow(uint8_t* dst, const uint8_t* mask, int width, int colour) {
    const uint8_t k[3] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour)};
    for (int x = 0; x < width; ++x) {
        const int m = mask[x];
        uint8_t* c = dst + 3 * x;
        if (m >= 254) continue;
        if (m <= 1) {
            c[0] = k[0];
            c[1] = k[1];
            c[2] = k[2];
            continue;
        }
        MixPixel(c, k, m + 1, 256 - m);
    }
}

void SetRowKernelPath(TRowKernelPath path) { KernelPath = path; }

void SetFastRowKernelWidth(int bits) { FastWidth = bits; }

int GetFastRowKernelWidth() { return FastWidth != 0 ? std::min(FastWidth, WidestSupported()) : WidestSupported(); }

int UsesFastRowKernels() { return UseFastPath() ? 1 : 0; }
