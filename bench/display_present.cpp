// Speed of showing the display page: a changed page rectangle reported
// (InvalidatePageRect) and the window's messages pumped, which paints it
// into the client picture and presents it, at 800x600 and 1280x720, with
// one dirty tile and with the whole page dirty, on the headless backend and
// on the sdl backend under SDL's dummy video driver (texture upload of the
// painted rectangle, the frame composed and shown by SDL's software
// renderer). Each figure stands beside memcpy of the same page bytes, row by
// row, in the same run; a table at the end gives the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "graphics/dirty_tiles.h"
#include "graphics/display.h"
#include "graphics/pages.h"
#include "platform/backend.h"
#include "platform/window.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/main_window.h"

namespace {

struct TScene {
    int w, h;
    bool allDirty;
    std::string Size() const { return std::to_string(w) + "x" + std::to_string(h) + "/" + (allDirty ? "all" : "one"); }
};

// The window and page now built, on the backend now running.
struct TBuilt {
    std::string name;
    const platform::TBackend* backend = nullptr;
    TWindowHandle window = platform::kNoWindow;
    TPage* page = nullptr;
    TRect dirty{};
    std::vector<uint8_t> copy;
};
TBuilt Built;

void FreeScene() {
    SetDisplayPage(nullptr);
    FreePage(Built.page, 1);
    // The window goes with the backend switch (no messages are sent).
    ResetMainWindowState();
    Built = TBuilt{};
}

void BuildScene(const TScene& scene, const platform::TBackend& backend) {
    const std::string name = std::string(backend.name) + "/" + scene.Size();
    if (Built.name == name) return;
    FreeScene();
    platform::SwitchBackend(backend);
    Built.name = name;
    Built.backend = &backend;
    // The tiles come from the client width.
    const std::string env = "CLIENT_WIDTH " + std::to_string(scene.w) + "\nCLIENT_HEIGHT " + std::to_string(scene.h) + "\n";
    FreeEnvFile();
    ParseEnvText(env.data(), env.size());
    ResetConfigGetters();
    platform::TWindowDesc desc;
    desc.caption = "present";
    desc.clientWidth = scene.w;
    desc.clientHeight = scene.h;
    desc.proc = MainWindowProc;
    Built.window = platform::CreateWindow(desc);
    SetMainWindow(Built.window);
    AddMessageHandler(DisplayPaintHandler);
    std::mt19937 random(static_cast<uint32_t>(scene.w));
    Built.page = NewPage(scene.w, scene.h, 1);
    for (int64_t i = 0; i < static_cast<int64_t>(Built.page->stride) * Built.page->height; ++i)
        Built.page->bits[i] = static_cast<uint8_t>(random());
    SetDisplayPage(Built.page);
    const int tileW = GetTileWidth();
    const int tileH = GetTileHeight();
    Built.dirty = scene.allDirty ? TRect{0, 0, scene.w, scene.h} : TRect{3 * tileW, 2 * tileH, tileW, tileH};
    Built.copy.assign(static_cast<size_t>(Built.page->stride) * Built.page->height, 0);
    PumpMessages();
}

int64_t DirtyBytes() { return int64_t{Built.dirty.w} * Built.dirty.h * 3; }

std::map<std::string, double> Micros;
std::vector<std::string> Names;

void Register(const TScene& scene, const platform::TBackend& backend) {
    const std::string name = std::string(backend.name) + "/" + scene.Size();
    Names.push_back(name);
    benchmark::RegisterBenchmark(("present/" + name).c_str(), [scene, &backend](benchmark::State& state) {
        BuildScene(scene, backend);
        for (auto _ : state) {
            InvalidatePageRect(&Built.dirty);
            PumpMessages();
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(state.iterations() * DirtyBytes());
    })->Unit(benchmark::kMicrosecond)->MinTime(0.2);
    benchmark::RegisterBenchmark(("memcpy/" + name).c_str(), [scene, &backend](benchmark::State& state) {
        BuildScene(scene, backend);
        const TPage* page = Built.page;
        const size_t rowBytes = static_cast<size_t>(Built.dirty.w) * 3;
        for (auto _ : state) {
            for (int y = Built.dirty.y; y < Built.dirty.y + Built.dirty.h; ++y) {
                const size_t at = static_cast<size_t>(y) * page->stride + static_cast<size_t>(Built.dirty.x) * 3;
                std::memcpy(Built.copy.data() + at, page->bits + at, rowBytes);
            }
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(state.iterations() * DirtyBytes());
    })->Unit(benchmark::kMicrosecond)->MinTime(0.2);
}

// The table at the end: each present beside memcpy of its bytes.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            // With repetitions the table takes their median.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            Micros[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations) * 1e6;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nA present beside memcpy of the same page bytes (microseconds)\n");
        std::printf("%-28s %10s %10s %9s\n", "backend/size/dirty", "present", "memcpy", "ratio");
        for (const std::string& name : Names) {
            const double present = Micros.count("present/" + name) ? Micros.at("present/" + name) : 0;
            const double copy = Micros.count("memcpy/" + name) ? Micros.at("memcpy/" + name) : 0;
            std::printf("%-28s %10.2f %10.2f %9.1f\n", name.c_str(), present, copy, copy > 0 ? present / copy : 0.0);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The sdl backend runs without a display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    for (const platform::TBackend* backend : {&platform::kHeadlessBackend, &platform::kSdlBackend})
        for (const auto& size : {std::pair{800, 600}, std::pair{1280, 720}})
            for (bool allDirty : {false, true}) Register(TScene{size.first, size.second, allDirty}, *backend);
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    FreeScene();
    platform::SwitchBackend(platform::kHeadlessBackend);
    FreeEnvFile();
    return 0;
}
