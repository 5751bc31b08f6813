// Ogg Vorbis decoding speed: the stream reader (libogg framing and the
// low-level libvorbis calls, the file read in pieces through the data-file
// layer) beside a bare ov_read loop of libvorbisfile over the same file.
// One iteration decodes the whole 20-second file.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch.h"
#include "engine/archives.h"
#include "platform/path_resolver.h"
#include "sound/ogg_reader.h"
#include "tools/archive_packer.h"
#include "tools/sound_encoders.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 20;

// Twenty seconds of a stereo tone pair with a little hiss, VBR quality 0.4
// (about 128 kbit/s).
std::string EncodeTestFile() {
    uint32_t noise = 1;
    return EncodeVorbisFrames(2, kRate, 0.4f, 77, static_cast<size_t>(kRate) * kSeconds, [&](size_t at, float* out) {
        const double t = static_cast<double>(at) / kRate;
        noise = noise * 1664525u + 1013904223u;
        const double hiss = static_cast<int32_t>(noise) / 2147483648.0 * 0.05;
        out[0] = static_cast<float>(0.4 * std::sin(2 * M_PI * 440 * t) + hiss);
        out[1] = static_cast<float>(0.4 * std::sin(2 * M_PI * (330 + 50 * std::sin(t)) * t) - hiss);
    });
}

// The file, loose in a scratch game folder that is the data folder.
const std::string& TestFilePath() {
    static const std::string Path = [] {
        const std::string folder =
            MakeScratchFolder(std::filesystem::temp_directory_path().string(), "lumeto-bench-ogg");
        const std::string file = folder + "/music.ogg";
        WriteWholeFile(file, EncodeTestFile());
        SetDataDir(platform::DiskPathToEngine(folder).c_str());
        return file;
    }();
    return Path;
}

void BM_StreamReaderDecode(benchmark::State& state) {
    TestFilePath();
    int64_t bytes = 0;
    for (auto _ : state) {
        TOggDecoder* decoder = OpenOggDecoder("music.ogg", "", 0);
        if (!decoder) {
            state.SkipWithError("no decoder");
            return;
        }
        while (!(IsOggAtEnd(decoder) == 1 && GetOggLoopCount(decoder) == 0)) {
            uint8_t* block = nullptr;
            bytes += ReadOggPcm(decoder, 35280, &block);
            benchmark::DoNotOptimize(block);
            std::free(block);
        }
        FreeOggDecoder(decoder);
    }
    state.SetBytesProcessed(bytes);
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StreamReaderDecode)->Unit(benchmark::kMillisecond);

// The reference: libvorbisfile's simplest loop, 16-bit little-endian.
void BM_VorbisfileOvRead(benchmark::State& state) {
    const std::string& path = TestFilePath();
    int64_t bytes = 0;
    std::vector<char> buffer(4096);
    for (auto _ : state) {
        OggVorbis_File file;
        if (ov_fopen(path.c_str(), &file) != 0) {
            state.SkipWithError("ov_fopen failed");
            return;
        }
        int section = 0;
        long got = 0;
        while ((got = ov_read(&file, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1, &section)) >
               0) {
            bytes += got;
            benchmark::DoNotOptimize(buffer.data());
        }
        ov_clear(&file);
    }
    state.SetBytesProcessed(bytes);
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_VorbisfileOvRead)->Unit(benchmark::kMillisecond);

}  // namespace
