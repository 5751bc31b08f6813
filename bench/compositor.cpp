// Speed of the frame compositor: UpdateFrame at 800x600 and 1280x720 with 1,
// 16, 64 and 256 sprites (96 x 96, half transparent, so every one is drawn
// by the blend kernel), with one dirty tile and with every tile dirty. Each
// figure stands beside the blend kernel alone over exactly the pixels the
// frame composes, one call a sprite, in the same run; a table at the end
// gives the ratio (the compositor's bookkeeping and tile cuts).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "graphics/blitters.h"
#include "graphics/compositor.h"
#include "graphics/dirty_tiles.h"
#include "graphics/display.h"
#include "graphics/pages.h"
#include "graphics/row_kernels.h"
#include "graphics/sprite_release.h"
#include "graphics/sprites.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"

namespace {

constexpr int kSpriteSize = 96;
constexpr int kTransparency = 128;
constexpr int kSourcePages = 8;

struct TScene {
    int w, h, sprites;
    bool allDirty;
    std::string Name() const {
        return std::to_string(w) + "x" + std::to_string(h) + "/" + std::to_string(sprites) + "/" +
               (allDirty ? "all" : "one");
    }
};

// The scene now built: its pages, and what a frame composes.
struct TBuilt {
    std::string name;
    TPage* display = nullptr;
    std::vector<TPage*> sources;
    TRect dirty{};
    // Per sprite, bottom up: the part of its picture inside the dirty area.
    struct TPiece {
        const TPage* page;
        TRect source, dest;
    };
    std::vector<TPiece> pieces;
    int64_t coveredPixels = 0;
};
TBuilt Built;

void FreeScene() {
    ReleaseSpriteAll();
    SetDisplayPage(nullptr);
    for (TPage* page : Built.sources) FreePage(page, 1);
    FreePage(Built.display, 1);
    Built = TBuilt{};
}

void BuildScene(const TScene& scene) {
    if (Built.name == scene.Name()) return;
    FreeScene();
    Built.name = scene.Name();
    // The tiles come from the client width.
    const std::string env = "CLIENT_WIDTH " + std::to_string(scene.w) + "\nCLIENT_HEIGHT " + std::to_string(scene.h) + "\n";
    FreeEnvFile();
    ParseEnvText(env.data(), env.size());
    ResetConfigGetters();
    std::mt19937 random(static_cast<uint32_t>(scene.w * 1000 + scene.sprites));
    Built.display = NewPage(scene.w, scene.h, 1);
    SetDisplayPage(Built.display);
    CreateDisplayDirtyMap(1);
    for (int k = 0; k < kSourcePages; ++k) {
        TPage* page = NewPage(kSpriteSize, kSpriteSize, 1);
        for (int64_t i = 0; i < static_cast<int64_t>(page->stride) * page->height; ++i)
            page->bits[i] = static_cast<uint8_t>(random());
        Built.sources.push_back(page);
    }
    const int tileW = GetTileWidth();
    const int tileH = GetTileHeight();
    Built.dirty = scene.allDirty ? TRect{0, 0, scene.w, scene.h} : TRect{3 * tileW, 2 * tileH, tileW, tileH};
    std::vector<TSprite*> sprites;
    for (int k = 0; k < scene.sprites; ++k) {
        TPage* source = Built.sources[k % kSourcePages];
        TSprite* s = NewSprite(source, 0, 0, kSpriteSize, kSpriteSize, Built.display);
        s->x = static_cast<int>(random() % (scene.w + kSpriteSize / 2)) - kSpriteSize / 4;
        s->y = static_cast<int>(random() % (scene.h + kSpriteSize / 2)) - kSpriteSize / 4;
        if (k == 0) {
            // The first always reaches into the one dirty tile, across its corner.
            s->x = 3 * tileW - kSpriteSize / 3;
            s->y = 2 * tileH - kSpriteSize / 3;
        }
        s->transparency = kTransparency;
        sprites.push_back(s);
    }
    // Newest on top: the first made is drawn first.
    for (const TSprite* s : sprites) {
        const int x0 = std::max(s->x, Built.dirty.x);
        const int y0 = std::max(s->y, Built.dirty.y);
        const int x1 = std::min(s->x + kSpriteSize, Built.dirty.x + Built.dirty.w);
        const int y1 = std::min(s->y + kSpriteSize, Built.dirty.y + Built.dirty.h);
        if (x1 <= x0 || y1 <= y0) continue;
        Built.pieces.push_back(TBuilt::TPiece{s->sourcePage, TRect{x0 - s->x, y0 - s->y, x1 - x0, y1 - y0},
                                              TRect{x0, y0, x1 - x0, y1 - y0}});
        Built.coveredPixels += static_cast<int64_t>(x1 - x0) * (y1 - y0);
    }
}

std::map<std::string, double> Micros;
std::map<std::string, int64_t> Covered;

void Register(const TScene& scene) {
    const std::string name = scene.Name();
    Covered[name] = 0;
    benchmark::RegisterBenchmark(("frame/" + name).c_str(), [scene](benchmark::State& state) {
        BuildScene(scene);
        for (auto _ : state) {
            MarkPageRect(Built.display, Built.dirty);
            UpdateFrame();
            benchmark::ClobberMemory();
        }
        Covered[scene.Name()] = Built.coveredPixels;
        state.counters["pixels"] = static_cast<double>(Built.coveredPixels);
    })->Unit(benchmark::kMicrosecond)->MinTime(0.2);
    benchmark::RegisterBenchmark(("kernel/" + name).c_str(), [scene](benchmark::State& state) {
        BuildScene(scene);
        for (auto _ : state) {
            for (const TBuilt::TPiece& piece : Built.pieces)
                BlendPageRect(piece.page, piece.source, Built.display, piece.dest, kTransparency);
            benchmark::ClobberMemory();
        }
        state.counters["pixels"] = static_cast<double>(Built.coveredPixels);
    })->Unit(benchmark::kMicrosecond)->MinTime(0.2);
}

// The table at the end: each frame beside the kernel over its pixels.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            Micros[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations) * 1e6;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nUpdateFrame beside the blend kernel over the same pixels (microseconds a frame)\n");
        std::printf("%-24s %10s %10s %10s %7s\n", "scene", "pixels", "frame", "kernel", "ratio");
        for (const auto& [scene, pixels] : Covered) {
            const double frame = Micros.count("frame/" + scene) ? Micros.at("frame/" + scene) : 0;
            const double kernel = Micros.count("kernel/" + scene) ? Micros.at("kernel/" + scene) : 0;
            std::printf("%-24s %10lld %10.2f %10.2f %7.2f\n", scene.c_str(), static_cast<long long>(pixels), frame,
                        kernel, kernel > 0 ? frame / kernel : 0.0);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    SetRowKernelPath(kRowPathAuto);
    for (const auto& size : {std::pair{800, 600}, std::pair{1280, 720}})
        for (int sprites : {1, 16, 64, 256})
            for (bool allDirty : {false, true}) Register(TScene{size.first, size.second, sprites, allDirty});
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    FreeScene();
    FreeEnvFile();
    return 0;
}
