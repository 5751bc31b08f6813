// Speed of the bilinear scaled copy on 1, 2, 4 and 8 worker threads
// (640x480 and 800x600 pages scaled to 1280x960, as the window painter
// does) and of the turned copy (a 400x400 page at 30 degrees). Each figure
// stands beside memcpy of the destination's bytes and pixman's bilinear
// scaled copy of the same 24-bit buffers, measured in the same run.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "graphics/modify_copy.h"
#include "graphics/pages.h"
#include "graphics/scaled_copy.h"
#include "bench/bench_tables.h"

namespace {

TPage* RandomPage(int w, int h) {
    TPage* page = NewPageUncleared(w, h, 1);
    std::mt19937 random(7);
    FillRandomBytes(page, random);
    return page;
}

struct TPair {
    TPage* src;
    TPage* dst;
    ~TPair() {
        FreePage(src, 1);
        FreePage(dst, 1);
    }
};

void SetPixelsProcessed(benchmark::State& state, const TPage* dst) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * dst->width * dst->height * 3);
}

// range(0) x range(1) to 1280 x 960 on range(2) processors.
void BM_HQGrpModifyCopy(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    TPair p{RandomPage(w, h), NewPage(1280, 960, 1)};
    SetScaledCopyProcessorCount(static_cast<int>(state.range(2)));
    for (auto _ : state) {
        HQGrpModifyCopy(p.src, TRect{0, 0, w, h}, p.dst, TRect{0, 0, 1280, 960}, 1280.0 / w, 960.0 / h);
        benchmark::DoNotOptimize(p.dst->bits);
    }
    SetScaledCopyProcessorCount(0);
    state.counters["workers"] = GetLastScaledCopyWorkerCount();
    SetPixelsProcessed(state, p.dst);
}
BENCHMARK(BM_HQGrpModifyCopy)
    ->ArgsProduct({{640}, {480}, {1, 2, 4, 8}})
    ->ArgsProduct({{800}, {600}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// pixman's bilinear scale of the same buffers (one thread).
void BM_PixmanBilinear(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    TPair p{RandomPage(w, h), NewPage(1280, 960, 1)};
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_r8g8b8, w, h, reinterpret_cast<uint32_t*>(p.src->bits),
                                                   p.src->stride);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r8g8b8, 1280, 960, reinterpret_cast<uint32_t*>(p.dst->bits),
                                                   p.dst->stride);
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(w / 1280.0), pixman_double_to_fixed(h / 960.0));
    pixman_image_set_transform(src, &transform);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, 1280, 960);
        benchmark::DoNotOptimize(p.dst->bits);
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    SetPixelsProcessed(state, p.dst);
}
BENCHMARK(BM_PixmanBilinear)->Args({640, 480})->Args({800, 600})->Unit(benchmark::kMicrosecond)->UseRealTime();

// memcpy of a w x h page's bytes.
void RunMemcpy(benchmark::State& state, int w, int h) {
    TPair p{NewPage(w, h, 1), NewPage(w, h, 1)};
    const size_t bytes = static_cast<size_t>(p.src->stride) * p.src->height;
    for (auto _ : state) {
        std::memcpy(p.dst->bits, p.src->bits, bytes);
        benchmark::DoNotOptimize(p.dst->bits);
    }
    SetPixelsProcessed(state, p.dst);
}

// memcpy of a 1280 x 960 page's bytes.
void BM_MemcpyDestination(benchmark::State& state) { RunMemcpy(state, 1280, 960); }
BENCHMARK(BM_MemcpyDestination)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A 400 x 400 page turned by 30 degrees into a 600 x 600 page.
void BM_ModifyCopyRotate(benchmark::State& state) {
    TPair p{RandomPage(400, 400), NewPage(600, 600, 1)};
    for (auto _ : state) {
        ModifyCopyRect(p.src, TRect{0, 0, 400, 400}, p.dst, TRect{0, 0, 600, 600}, 30.0, 1.0, 1.0);
        benchmark::DoNotOptimize(p.dst->bits);
    }
    SetPixelsProcessed(state, p.dst);
}
BENCHMARK(BM_ModifyCopyRotate)->Unit(benchmark::kMicrosecond);

// memcpy of the 600 x 600 page's bytes, beside the turned copy.
void BM_MemcpyRotateDestination(benchmark::State& state) { RunMemcpy(state, 600, 600); }
BENCHMARK(BM_MemcpyRotateDestination)->Unit(benchmark::kMicrosecond);

}  // namespace
