// Mixing cost: 10 and 32 looping 44.1 kHz 16-bit stereo rings mixed into a
// 44.1 kHz stereo output in 512-frame steps, as the sdl output pulls them.
// One iteration mixes one second of sound: cpu_per_second is the processor
// time one second of sound takes to mix (1 ms is 0.1% of one core). Beside
// it, memcpy of the same bytes per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/sound_mixer.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kStep = 512;
constexpr uint32_t kRingBytes = 705600;  // a stream's ring: 4 s

bool TakeAnyFormat(const platform::TPcmFormat&) {
    return true;
}

// An output that never pulls: the benchmark calls RenderMix itself.
const platform::TAudioOutput kBenchOutput = {
    .name = "bench",
    .open = TakeAnyFormat,
    .start = nullptr,
    .close = nullptr,
    .catchUp = nullptr,
};

void FillRandom(platform::TMixerBuffer* buffer, uint32_t seed) {
    std::mt19937 random(seed);
    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t bytes1 = 0;
    uint32_t bytes2 = 0;
    platform::LockMixerBuffer(buffer, 0, kRingBytes, &part1, &bytes1, &part2, &bytes2);
    auto* samples = static_cast<int16_t*>(part1);
    for (uint32_t i = 0; i < bytes1 / 2; ++i) samples[i] = static_cast<int16_t>(random() % 20000 - 10000);
    platform::UnlockMixerBuffer(buffer, part1, bytes1, part2, bytes2);
}

void BM_MixLoopingStreams(benchmark::State& state) {
    const int streams = static_cast<int>(state.range(0));
    platform::OpenMixer(kBenchOutput);
    platform::SetMixerFormat({kRate, 2, 16});
    platform::StartMixer();
    for (int i = 0; i < streams; ++i) {
        platform::TMixerBuffer* buffer = platform::CreateMixerBuffer({kRate, 2, 16}, kRingBytes);
        FillRandom(buffer, static_cast<uint32_t>(i + 1));
        // Music and voices play below full volume and off centre.
        platform::SetMixerBufferVolume(buffer, -300 - 50 * i);
        platform::SetMixerBufferPan(buffer, (i % 5 - 2) * 1000);
        platform::SetMixerBufferPosition(buffer, static_cast<uint32_t>(i) * 4 * 1103);
        platform::PlayMixerBuffer(buffer, true);
    }
    std::vector<int16_t> block(kStep * 2);
    for (auto _ : state) {
        for (uint32_t done = 0; done < kRate; done += kStep) {
            platform::RenderMix(block.data(), std::min(kStep, kRate - done));
            benchmark::DoNotOptimize(block.data());
        }
    }
    state.counters["cpu_per_second"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    platform::CloseMixer();
}
BENCHMARK(BM_MixLoopingStreams)->Arg(10)->Arg(32)->Unit(benchmark::kMillisecond);

// The reference: copying one second of every stream's bytes.
void BM_MemcpyStreamBytes(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) * kRate * 4;
    std::vector<uint8_t> from(bytes, 1);
    std::vector<uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["cpu_per_second"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MemcpyStreamBytes)->Arg(10)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
