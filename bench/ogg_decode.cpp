// Ogg Vorbis decoding speed: the stream reader (libogg framing and the
// low-level libvorbis calls, the file read in pieces through the data-file
// layer) beside a bare ov_read loop of libvorbisfile over the same file.
// One iteration decodes the whole 20-second file.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisenc.h>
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

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 20;

void AppendPages(ogg_stream_state* stream, std::string* out, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(stream, &page) : ogg_stream_pageout(stream, &page)) {
        out->append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
        out->append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    }
}

// Twenty seconds of a stereo tone pair, VBR quality 0.4 (about 128 kbit/s).
std::string EncodeTestFile() {
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, 2, kRate, 0.4f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 77);
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    std::string out;
    AppendPages(&stream, &out, true);
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                AppendPages(&stream, &out, false);
            }
        }
    };
    uint32_t noise = 1;
    for (int at = 0; at < kRate * kSeconds; at += 1024) {
        float** buffer = vorbis_analysis_buffer(&dsp, 1024);
        for (int i = 0; i < 1024; ++i) {
            const double t = static_cast<double>(at + i) / kRate;
            noise = noise * 1664525u + 1013904223u;
            const double hiss = static_cast<int32_t>(noise) / 2147483648.0 * 0.05;
            buffer[0][i] = static_cast<float>(0.4 * std::sin(2 * M_PI * 440 * t) + hiss);
            buffer[1][i] = static_cast<float>(0.4 * std::sin(2 * M_PI * (330 + 50 * std::sin(t)) * t) - hiss);
        }
        vorbis_analysis_wrote(&dsp, 1024);
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    AppendPages(&stream, &out, true);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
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
