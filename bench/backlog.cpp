// The backlog's cost: appending a line of text (one move of the whole
// buffer) beside a plain memmove and memcpy of the same bytes, and counting
// the pages of a full backlog beside one memchr pass over its bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "graphics/backlog.h"

namespace {

const std::string kLine(60, 'a');

void FillBacklog() {
    ClearBacklog();
    // Pages of a clear, four lines with pauses and newlines, until full.
    for (int k = 0; k < 200; ++k) {
        AppendBacklogCode("w");
        for (int line = 0; line < 4; ++line) {
            AppendBacklogText(kLine.c_str());
            AppendBacklogCode("p");
            AppendBacklogCode("n");
        }
    }
}

void AppendText(benchmark::State& state) {
    ClearBacklog();
    for (auto _ : state) {
        AppendBacklogText(kLine.c_str());
        benchmark::DoNotOptimize(GetBacklogBuffer()[kBacklogBufferSize - 1]);
    }
}
BENCHMARK(AppendText);

void ReferenceMoveAndCopy(benchmark::State& state) {
    static uint8_t Buffer[kBacklogBufferSize];
    const size_t length = kLine.size() + 3;
    for (auto _ : state) {
        std::memmove(Buffer, Buffer + length, kBacklogBufferSize - length);
        std::memcpy(Buffer + kBacklogBufferSize - length, kLine.c_str(), kLine.size() + 1);
        benchmark::DoNotOptimize(Buffer[kBacklogBufferSize - 1]);
    }
}
BENCHMARK(ReferenceMoveAndCopy);

void CountPagesOfAFullBacklog(benchmark::State& state) {
    FillBacklog();
    for (auto _ : state) benchmark::DoNotOptimize(CountBacklogPages());
}
BENCHMARK(CountPagesOfAFullBacklog);

void ReferenceScanForClears(benchmark::State& state) {
    FillBacklog();
    for (auto _ : state) {
        int clears = 0;
        const uint8_t* at = GetBacklogBuffer();
        const uint8_t* end = at + kBacklogBufferSize;
        while ((at = static_cast<const uint8_t*>(std::memchr(at, 0x5C, static_cast<size_t>(end - at)))) != nullptr) {
            if (at + 1 < end && at[1] == 'w') ++clears;
            ++at;
        }
        benchmark::DoNotOptimize(clears);
    }
}
BENCHMARK(ReferenceScanForClears);

}  // namespace
