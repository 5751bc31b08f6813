// Speed of the nearest-neighbour stretch (StretchCopyRect): 24 -> 24 up
// and down between 640x480 and 1920x1080 and by exactly 2, and 8 -> 24
// through the palette, in destination megapixels a second, beside pixman's
// nearest-filter scaling (SRC with a scale transform) on the same buffers,
// pixman's own fast path on 32-bit x8r8g8b8 buffers of the same sizes, and
// memcpy of the same destination bytes. A table at the end puts each
// figure beside its references.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "graphics/pages.h"
#include "graphics/stretch_copy.h"
#include "bench/bench_tables.h"

namespace {

struct TCase {
    const char* name;
    int sw, sh, dw, dh;
    bool eightBitSource;
};

constexpr TCase kCases[] = {
    {"up_640x480_to_1920x1080", 640, 480, 1920, 1080, false},
    {"down_1920x1080_to_640x480", 1920, 1080, 640, 480, false},
    {"double_640x480_to_1280x960", 640, 480, 1280, 960, false},
    {"half_1280x960_to_640x480", 1280, 960, 640, 480, false},
    {"pal_up_640x480_to_1920x1080", 640, 480, 1920, 1080, true},
};

struct TPages {
    TPage* src;
    TPage* dst;
    TPage* copyFrom;  // a page of the destination's size, for memcpy
};

std::map<std::string, TPages> PagesByCase;

TPages& PagesFor(const TCase& c) {
    auto found = PagesByCase.find(c.name);
    if (found != PagesByCase.end()) return found->second;
    std::mt19937 random(c.sw);
    TPages p{c.eightBitSource ? NewPage8(c.sw, c.sh, 1) : NewPage(c.sw, c.sh, 1), NewPage(c.dw, c.dh, 1),
             NewPage(c.dw, c.dh, 1)};
    for (TPage* page : {p.src, p.copyFrom}) FillRandomBytes(page, random);
    return PagesByCase.emplace(c.name, p).first->second;
}

// pixman over the pages' own buffers: b, g, r in memory is PIXMAN_r8g8b8
// on a little-endian machine; an 8-bit source is an indexed image with the
// page's palette.
struct TPixmanImages {
    pixman_image_t* src;
    pixman_image_t* dst;
    pixman_indexed_t indexed;
    pixman_image_t* src32;  // x8r8g8b8 copies, for pixman's fast path
    pixman_image_t* dst32;
    std::vector<uint32_t> srcBits32, dstBits32;
};

std::map<std::string, TPixmanImages*> PixmanByCase;

TPixmanImages& PixmanFor(const TCase& c, TPages& p) {
    auto found = PixmanByCase.find(c.name);
    if (found != PixmanByCase.end()) return *found->second;
    auto* images = new TPixmanImages{};
    if (c.eightBitSource) {
        images->src = pixman_image_create_bits(PIXMAN_c8, c.sw, c.sh, reinterpret_cast<uint32_t*>(p.src->bits),
                                               p.src->stride);
        images->indexed.color = 1;
        for (int i = 0; i < 256; ++i) {
            const uint8_t* e = p.src->palette + i * 4;
            images->indexed.rgba[i] = 0xFF000000u | e[2] << 16 | e[1] << 8 | e[0];
        }
        pixman_image_set_indexed(images->src, &images->indexed);
    } else {
        images->src = pixman_image_create_bits(PIXMAN_r8g8b8, c.sw, c.sh, reinterpret_cast<uint32_t*>(p.src->bits),
                                               p.src->stride);
    }
    images->dst = pixman_image_create_bits(PIXMAN_r8g8b8, c.dw, c.dh, reinterpret_cast<uint32_t*>(p.dst->bits),
                                           p.dst->stride);
    images->srcBits32.assign(static_cast<size_t>(c.sw) * c.sh, 0xFF336699u);
    images->dstBits32.assign(static_cast<size_t>(c.dw) * c.dh, 0);
    images->src32 = pixman_image_create_bits(PIXMAN_x8r8g8b8, c.sw, c.sh, images->srcBits32.data(), c.sw * 4);
    images->dst32 = pixman_image_create_bits(PIXMAN_x8r8g8b8, c.dw, c.dh, images->dstBits32.data(), c.dw * 4);
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(static_cast<double>(c.sw) / c.dw),
                                pixman_double_to_fixed(static_cast<double>(c.sh) / c.dh));
    for (pixman_image_t* src : {images->src, images->src32}) {
        pixman_image_set_transform(src, &transform);
        pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    PixmanByCase[c.name] = images;
    return *images;
}

enum TWho { kOurs, kPixman, kPixman32, kMemcpy };
const char* const kWhoNames[] = {"stretch", "pixman", "pixman32", "memcpy"};

TRates DestinationPixels;

void RegisterAll() {
    for (const TCase& c : kCases) {
        for (TWho who : {kOurs, kPixman, kPixman32, kMemcpy}) {
            // The 32-bit path has no indexed source to stand beside.
            if (who == kPixman32 && c.eightBitSource) continue;
            const std::string name = std::string(kWhoNames[who]) + "/" + c.name;
            DestinationPixels[name] = static_cast<double>(c.dw) * c.dh;
            benchmark::RegisterBenchmark(name.c_str(), [c, who](benchmark::State& state) {
                TPages& p = PagesFor(c);
                TPixmanImages* px = who == kPixman || who == kPixman32 ? &PixmanFor(c, p) : nullptr;
                for (auto _ : state) {
                    if (who == kOurs) StretchCopyRect(p.src, TRect{0, 0, c.sw, c.sh}, p.dst, TRect{0, 0, c.dw, c.dh});
                    else if (who == kPixman)
                        pixman_image_composite32(PIXMAN_OP_SRC, px->src, nullptr, px->dst, 0, 0, 0, 0, 0, 0, c.dw,
                                                 c.dh);
                    else if (who == kPixman32)
                        pixman_image_composite32(PIXMAN_OP_SRC, px->src32, nullptr, px->dst32, 0, 0, 0, 0, 0, 0, c.dw,
                                                 c.dh);
                    else
                        std::memcpy(p.dst->bits, p.copyFrom->bits, static_cast<size_t>(p.dst->stride) * c.dh);
                    benchmark::ClobberMemory();
                }
            })->Unit(benchmark::kMicrosecond)->MinTime(0.2);
        }
    }
}

// The table at the end: each case beside pixman's and memcpy's figures.
void PrintTable(const TRates& rates) {
    std::printf("\nDestination Mpixel/s (pixman nearest scaling on the same 24-bit buffers and on x8r8g8b8;\n"
                "memcpy of the same destination bytes)\n");
    std::printf("%-30s %9s %9s %7s %9s %7s %9s %7s\n", "case", "stretch", "pixman", "vs px", "pixman32", "vs px32",
                "memcpy", "vs mem");
    for (const TCase& c : kCases) {
        auto rate = [&](TWho who) {
            auto found = rates.find(std::string(kWhoNames[who]) + "/" + c.name);
            return found != rates.end() ? found->second : 0.0;
        };
        const double ours = rate(kOurs), pixman = rate(kPixman), pixman32 = rate(kPixman32), copy = rate(kMemcpy);
        if (ours == 0) continue;
        std::printf("%-30s %9.0f %9.0f %7.2f %9.0f %7.2f %9.0f %7.2f\n", c.name, ours, pixman,
                    pixman > 0 ? ours / pixman : 0, pixman32, pixman32 > 0 ? ours / pixman32 : 0, copy,
                    copy > 0 ? ours / copy : 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    TRateTableReporter reporter(&DestinationPixels, 1e6, PrintTable);
    RunBenchmarksWith(argc, argv, &reporter);
    return 0;
}
