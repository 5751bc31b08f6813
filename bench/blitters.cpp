// Speed of the rectangle operations at 640x480, 1280x720 and 1920x1080: GB/s
// of destination bytes for each operation, beside memcpy of the same bytes
// and, where pixman has a near equivalent, pixman on the same buffers (SRC
// for the copy, OVER with a constant mask for the blend, OVER with an a8
// mask for the masked copy, ADD for the additive copy). A table at the end
// puts each figure beside its references.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "graphics/blitters.h"
#include "graphics/pages.h"
#include "graphics/row_kernels.h"
#include "bench/bench_tables.h"

#if defined(LUMETO_HAVE_PIXMAN)
#include <pixman.h>
#endif

namespace {

// Times rectangle operations over whole pages and sets each beside memcpy and, where built in,
// pixman. RegisterAll passes the operations to Register, which makes one benchmark per size and
// notes its byte count in DestinationBytes under the same name. Each run takes the shared pages of
// its size from PagesFor, so an operation works on whatever earlier ones left there. The reporter
// turns bytes and times into rates, and PrintTable pairs these by the parts of the name around the
// slash.
struct TSize {
    int w, h;
};
constexpr TSize kSizes[] = {{640, 480}, {1280, 720}, {1920, 1080}};

// The pages of one size, made once and kept for every run.
struct TPages {
    TPage* src24;
    TPage* dst24;
    TPage* src8;
    TPage* dst8;
    TPage* mask;  // the source's alpha page: a mix of opaque, clear and partial values
};

// Keyed by width alone, so each entry of kSizes needs its own width: a second size with the same
// one would get pages of the first one's height.
std::map<int, TPages> PagesBySize;

TPages& PagesFor(const TSize& size) {
    auto found = PagesBySize.find(size.w);
    if (found != PagesBySize.end()) return found->second;
    std::mt19937 random(size.w);
    TPages p{NewPage(size.w, size.h, 1), NewPage(size.w, size.h, 1), NewPage8(size.w, size.h, 1),
             NewPage8(size.w, size.h, 1), NewPage8(size.w, size.h, 1)};
    for (TPage* page : {p.src24, p.dst24, p.src8, p.dst8}) FillRandomBytes(page, random);
    // A sprite's mask: mostly opaque or clear, with partial edges.
    for (int y = 0; y < size.h; ++y)
        for (int x = 0; x < size.w; ++x) {
            // Of the ten values, 0 to 4 give a clear pixel, 5 to 7 an opaque one and 8 or 9 a
            // random byte: about 50%, 30% and 20% of the mask.
            const int r = static_cast<int>(random() % 10);
            *PagePixel(p.mask, x, y) = r < 5 ? 0 : r < 8 ? 255 : static_cast<uint8_t>(random());
        }
    // Both sources share the one mask. The masked copies are passed only the source page, so this
    // link is how the mask reaches them.
    p.src24->alphaPage = p.mask;
    p.src8->alphaPage = p.mask;
    return PagesBySize.emplace(size.w, p).first->second;
}

// Destination bytes of one run, by benchmark name, for the table.
TRates DestinationBytes;

using TOperation = std::function<void(TPages&, const TRect&)>;

// Names look like copy24/640x480, and PrintTable cuts them at the first slash, so a kernel name
// must not hold one. The flag changes the byte count and not the work: 640 * 480 * 3 = 921,600 for
// a 24-bit destination, 307,200 for an 8-bit one.
void Register(const std::string& kernel, bool eightBitDestination, TOperation operation) {
    for (const TSize& size : kSizes) {
        const std::string name = kernel + "/" + std::to_string(size.w) + "x" + std::to_string(size.h);
        const double bytes = static_cast<double>(size.w) * size.h * (eightBitDestination ? 1 : 3);
        DestinationBytes[name] = bytes;
        benchmark::RegisterBenchmark(name.c_str(), [size, operation, bytes](benchmark::State& state) {
            // Fetched before the timed loop, so making and filling the pages stays out of the
            // figure.
            TPages& pages = PagesFor(size);
            const TRect rect{0, 0, size.w, size.h};
            for (auto _ : state) {
                operation(pages, rect);
                benchmark::ClobberMemory();
            }
            state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
        })->Unit(benchmark::kMicrosecond)->MinTime(0.2);
    }
}

#if defined(LUMETO_HAVE_PIXMAN)
// Wraps the page's pixels without copying them, so the page must outlive the image. pixman takes
// the stride in bytes.
pixman_image_t* Image(TPage* page, pixman_format_code_t format) {
    return pixman_image_create_bits(format, page->width, page->height, reinterpret_cast<uint32_t*>(page->bits),
                                    page->stride);
}

// pixman_op over the pages' own 24-bit buffers (b, g, r in memory is
// PIXMAN_r8g8b8 on a little-endian machine).
void Pixman(TPages& p, pixman_op_t op, int maskKind) {
    // Images are kept for later calls, so only a page's first use pays for making one. The page
    // alone is the key, which holds as long as each page is used with a single format.
    static std::map<TPage*, pixman_image_t*> images;
    auto image = [](TPage* page, pixman_format_code_t format) {
        auto found = images.find(page);
        if (found != images.end()) return found->second;
        return images[page] = Image(page, format);
    };
    pixman_image_t* src = image(p.src24, PIXMAN_r8g8b8);
    pixman_image_t* dst = image(p.dst24, PIXMAN_r8g8b8);
    pixman_image_t* mask = nullptr;
    static pixman_image_t* solid = nullptr;
    // 0 composites without a mask, 1 uses one constant alpha everywhere and 2 the per-pixel mask.
    // The r8g8b8 source has no alpha and counts as opaque, so with OVER the mask alone decides the
    // mix.
    if (maskKind == 1) {
        if (solid == nullptr) {
            const pixman_color_t half{0, 0, 0, 0x8000};
            solid = pixman_image_create_solid_fill(&half);
        }
        mask = solid;
    } else if (maskKind == 2) {
        mask = image(p.mask, PIXMAN_a8);
    }
    pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, p.dst24->width, p.dst24->height);
}
#endif

// The table at the end: every operation beside memcpy of its size and its
// pixman equivalent.
void PrintTable(const TRates& rates) {
    // Operations with no entry here leave the two pixman columns blank. Both blend24 paths are
    // held against the same pixman run.
    static const std::map<std::string, std::string> pixmanFor = {
        {"copy24", "pixman_src"}, {"blend24_fast", "pixman_over_solid_mask"},
        {"blend24_plain", "pixman_over_solid_mask"}, {"masked24", "pixman_over_a8_mask"},
        {"add24", "pixman_add"}};
    std::printf("\nGB/s of destination bytes (ratio to memcpy of the same bytes; pixman on the same buffers)\n");
    std::printf("%-22s %-10s %8s %8s %7s %10s %8s\n", "operation", "size", "GB/s", "memcpy", "ratio", "pixman", "vs px");
    for (const auto& [name, rate] : rates) {
        const size_t slash = name.find('/');
        const std::string kernel = name.substr(0, slash), size = name.substr(slash + 1);
        if (kernel.rfind("memcpy", 0) == 0 || kernel.rfind("pixman", 0) == 0) continue;
        // Picks the memcpy with the same byte count: blend8to8 goes with memcpy8, but copy8to24
        // writes three bytes a pixel and goes with memcpy24. An operation registered with an 8-bit
        // destination therefore needs "8to8" in its name.
        const std::string memcpyName = std::string(kernel.find("8to8") != std::string::npos ? "memcpy8" : "memcpy24") + "/" + size;
        // A command-line filter can leave memcpy out of the run; its rate then counts as 0 and the
        // ratio prints as 0.00.
        const double memcpyRate = rates.count(memcpyName) ? rates.at(memcpyName) : 0;
        std::printf("%-22s %-10s %8.2f %8.2f %7.2f", kernel.c_str(), size.c_str(), rate, memcpyRate,
                    memcpyRate > 0 ? rate / memcpyRate : 0.0);
        auto px = pixmanFor.find(kernel);
        if (px != pixmanFor.end() && rates.count(px->second + "/" + size)) {
            const double pixmanRate = rates.at(px->second + "/" + size);
            std::printf(" %10.2f %8.2f", pixmanRate, rate / pixmanRate);
        }
        std::printf("\n");
    }
}

void RegisterAll() {
    // Copies stride times height, the whole buffer with any row padding, so the rectangle goes
    // unused.
    Register("memcpy24", false, [](TPages& p, const TRect&) {
        std::memcpy(p.dst24->bits, p.src24->bits, static_cast<size_t>(p.src24->stride) * p.src24->height);
    });
    Register("memcpy8", true, [](TPages& p, const TRect&) {
        std::memcpy(p.dst8->bits, p.src8->bits, static_cast<size_t>(p.src8->stride) * p.src8->height);
    });
    Register("fill24", false, [](TPages& p, const TRect& r) { FillPageRect(p.dst24, r, 0x123456); });
    Register("blendfill24", false, [](TPages& p, const TRect& r) { BlendFillPageRect(p.dst24, r, 0x123456, 100); });
    Register("copy24", false, [](TPages& p, const TRect& r) { CopyPageRect(p.src24, r, p.dst24, r); });
    Register("copy8to24", false, [](TPages& p, const TRect& r) { CopyPageRect(p.src8, r, p.dst24, r); });
    Register("swap24", false, [](TPages& p, const TRect& r) { SwapPageRect(p.src24, r, p.dst24, r); });
    Register("blend24_fast", false, [](TPages& p, const TRect& r) {
        // The chosen path stays set after the run. The two blend24 benchmarks therefore each set
        // their own, and blend8to8, which follows the plain one, sets the fast path again.
        SetRowKernelPath(kRowPathFast);
        BlendPageRect(p.src24, r, p.dst24, r, 127);
    });
    Register("blend24_plain", false, [](TPages& p, const TRect& r) {
        SetRowKernelPath(kRowPathPlain);
        BlendPageRect(p.src24, r, p.dst24, r, 127);
    });
    Register("blend8to8", true, [](TPages& p, const TRect& r) {
        SetRowKernelPath(kRowPathFast);
        BlendPageRect(p.src8, r, p.dst8, r, 127);
    });
    Register("blend8to24", false, [](TPages& p, const TRect& r) { BlendPageRect(p.src8, r, p.dst24, r, 127); });
    Register("masked24", false, [](TPages& p, const TRect& r) { MaskedCopyRect(p.src24, r, p.dst24, r, 0); });
    Register("masked8to24", false, [](TPages& p, const TRect& r) { MaskedCopyRect(p.src8, r, p.dst24, r, 0); });
    Register("add24", false, [](TPages& p, const TRect& r) { AddCopyRect(p.src24, r, p.dst24, r, 0); });
    Register("mulblend24", false, [](TPages& p, const TRect& r) { MulBlendRect(p.src24, r, p.dst24, r, 100); });
    Register("mulcopy8to8", true, [](TPages& p, const TRect& r) { MulCopyRect(p.src8, r, p.dst8, r); });
    Register("revmulcopy8to8", true, [](TPages& p, const TRect& r) { RevMulCopyRect(p.src8, r, p.dst8, r); });
    Register("paintmask24", false, [](TPages& p, const TRect& r) { PaintThroughMask(p.mask, r, p.dst24, r, 0xFFFFFF); });
    Register("mulfill24", false, [](TPages& p, const TRect& r) { MulFillRect(p.dst24, r, 0x808080); });
    Register("overlay24", false, [](TPages& p, const TRect& r) { OverlayFillRect(p.dst24, r, 0x808080); });
    Register("reverse24", false, [](TPages& p, const TRect& r) { ReverseRect(p.dst24, r); });
    Register("sepia24", false, [](TPages& p, const TRect& r) { SepiaRect(p.dst24, r, 0x102030, 0xF0E0D0, 1, 64); });
#if defined(LUMETO_HAVE_PIXMAN)
    Register("pixman_src", false, [](TPages& p, const TRect&) { Pixman(p, PIXMAN_OP_SRC, 0); });
    Register("pixman_over_solid_mask", false, [](TPages& p, const TRect&) { Pixman(p, PIXMAN_OP_OVER, 1); });
    Register("pixman_over_a8_mask", false, [](TPages& p, const TRect&) { Pixman(p, PIXMAN_OP_OVER, 2); });
    Register("pixman_add", false, [](TPages& p, const TRect&) { Pixman(p, PIXMAN_OP_ADD, 0); });
#endif
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    // The reporter keeps the map's address and looks amounts up by name as runs finish. Dividing
    // by 1e9 turns bytes per second into GB/s.
    TRateTableReporter reporter(&DestinationBytes, 1e9, PrintTable);
    RunBenchmarksWith(argc, argv, &reporter);
    SetRowKernelPath(kRowPathAuto);
    return 0;
}
