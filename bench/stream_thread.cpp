// The stream thread's cost per second of audio for 1, 10 and 32 streams,
// beside the readers' bare work on the same audio in the same run: for Ogg
// Vorbis streams the decoder's reads, for PCM WAV streams the container
// reads. One iteration is one second of audio on every stream: the thread's
// steps run on the virtual clock over the headless sink (which only moves
// cursors, so no mixing is timed), the reference reads one second's worth
// per stream in refill units, one unit of each stream in turn.
#include "sound/stream_thread.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/archives.h"
#include "platform/audio_output.h"
#include "platform/path_resolver.h"
#include "platform/time.h"
#include "sound/ogg_reader.h"
#include "sound/sound_device.h"
#include "sound/sound_files.h"
#include "sound/sound_streams.h"
#include "tests/support/scratch.h"
#include "tools/sound_encoders.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 20;
constexpr int32_t kSecondBytes = kRate * 4;  // 16-bit stereo
constexpr int32_t kUnit = 35280;

double Tone(int channel, int at) {
    const double t = static_cast<double>(at) / kRate;
    return channel == 0 ? 0.4 * std::sin(2 * M_PI * 440 * t)
                        : 0.4 * std::sin(2 * M_PI * (330 + 50 * std::sin(t)) * t);
}

// Twenty seconds of a stereo tone pair, VBR quality 0.4 (about 128 kbit/s).
std::string EncodeOgg() {
    return EncodeVorbisFrames(2, kRate, 0.4f, 78, static_cast<size_t>(kRate) * kSeconds, [](size_t at, float* out) {
        out[0] = static_cast<float>(Tone(0, static_cast<int>(at)));
        out[1] = static_cast<float>(Tone(1, static_cast<int>(at)));
    });
}

void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

std::string EncodeWav() {
    std::string data;
    for (int at = 0; at < kRate * kSeconds; ++at)
        for (int channel = 0; channel < 2; ++channel)
            PutLe(data, static_cast<uint32_t>(static_cast<int16_t>(Tone(channel, at) * 32767)), 2);
    std::string wav = "RIFF";
    PutLe(wav, static_cast<uint32_t>(36 + data.size()), 4);
    wav += "WAVEfmt ";
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2);
    PutLe(wav, 2, 2);
    PutLe(wav, kRate, 4);
    PutLe(wav, kSecondBytes, 4);
    PutLe(wav, 4, 2);
    PutLe(wav, 16, 2);
    wav += "data";
    PutLe(wav, static_cast<uint32_t>(data.size()), 4);
    return wav + data;
}

// The files in a scratch data folder, the virtual clock, and the device
// over the headless sink, made once.
void SetUpOnce() {
    static const bool Done = [] {
        const std::string folder =
            MakeScratchFolder(std::filesystem::temp_directory_path().string(), "lumeto-bench-streams");
        WriteWholeFile(folder + "/music.ogg", EncodeOgg());
        WriteWholeFile(folder + "/music.wav", EncodeWav());
        SetDataDir(platform::DiskPathToEngine(folder).c_str());
        platform::UseVirtualClock(true);
        platform::SelectAudioOutput(&platform::kHeadlessAudioOutput);
        InitSoundDevice();
        StopAllStreams();  // starts the thread, stepped on this thread
        return true;
    }();
    (void)Done;
}

void PlayFor(uint32_t ms) {
    RunStreamThreadUntil(platform::GetTickMs() + ms);
}

void RunStreams(benchmark::State& state, const char* file) {
    SetUpOnce();
    if (!IsStreamThreadDriven()) {
        state.SkipWithError("the stream thread is not stepped on the virtual clock");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    for (int k = 0; k < count; ++k) PlayStream(file, 1000, 1);
    PlayFor(3000);  // opened, and the rings filled ahead
    for (auto _ : state) PlayFor(1000);
    if (CountStreams() != count) state.SkipWithError("a stream ended");
    StopAllStreams();
    state.SetBytesProcessed(state.iterations() * count * static_cast<int64_t>(kSecondBytes));
    state.counters["streams"] = count;
}

void BM_StreamThreadOgg(benchmark::State& state) {
    RunStreams(state, "music.ogg");
}
BENCHMARK(BM_StreamThreadOgg)->Arg(1)->Arg(10)->Arg(32)->Unit(benchmark::kMillisecond);

// The reference: the same second of audio from as many decoders.
void BM_BareOggDecode(benchmark::State& state) {
    SetUpOnce();
    const int count = static_cast<int>(state.range(0));
    std::vector<TOggDecoder*> decoders;
    for (int k = 0; k < count; ++k) decoders.push_back(OpenOggDecoder("music.ogg", "", 1));
    // One unit from each decoder in turn, as a player of many streams must
    // take them: each decoder's state comes back to the cache as often.
    for (auto _ : state) {
        for (int32_t done = 0; done < kSecondBytes; done += kUnit) {
            for (TOggDecoder* decoder : decoders) {
                uint8_t* block = nullptr;
                benchmark::DoNotOptimize(ReadOggPcm(decoder, kUnit, &block));
                std::free(block);
            }
        }
    }
    for (TOggDecoder* decoder : decoders) FreeOggDecoder(decoder);
    state.SetBytesProcessed(state.iterations() * count * static_cast<int64_t>(kSecondBytes));
    state.counters["streams"] = count;
}
BENCHMARK(BM_BareOggDecode)->Arg(1)->Arg(10)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_StreamThreadWav(benchmark::State& state) {
    RunStreams(state, "music.wav");
}
BENCHMARK(BM_StreamThreadWav)->Arg(1)->Arg(10)->Arg(32)->Unit(benchmark::kMillisecond);

// The reference: the same second of PCM read from its container in units.
void BM_BareWavRead(benchmark::State& state) {
    SetUpOnce();
    const int count = static_cast<int>(state.range(0));
    char container[kStreamNameSize];
    int32_t offset = 0;
    int32_t size = 0;
    FILE* file = OpenSoundFile("music.wav", container, sizeof container, &offset, &size);
    if (!file) {
        state.SkipWithError("music.wav not found");
        return;
    }
    std::fclose(file);
    std::vector<int64_t> positions(static_cast<size_t>(count), 0);
    std::vector<uint8_t> unit(kUnit);
    for (auto _ : state) {
        for (int32_t done = 0; done < kSecondBytes; done += kUnit) {
            for (int64_t& position : positions) {
                if (position + kUnit > size - 44) position = 0;
                benchmark::DoNotOptimize(
                    ReadSoundContainer(container, offset + 44 + position, unit.data(), kUnit));
                position += kUnit;
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * count * static_cast<int64_t>(kSecondBytes));
    state.counters["streams"] = count;
}
BENCHMARK(BM_BareWavRead)->Arg(1)->Arg(10)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
