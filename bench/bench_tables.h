// Shared pieces of the page benchmarks: pages filled with random bytes, and
// a console reporter that keeps each run's rate for a table printed after
// the runs.
#pragma once
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "graphics/pages.h"

// Random bytes over the page's rows, and over its palette for an 8-bit page.
inline void FillRandomBytes(TPage* page, std::mt19937& random) {
    const size_t bytes = static_cast<size_t>(page->stride) * page->height;
    for (size_t i = 0; i < bytes; ++i) page->bits[i] = static_cast<uint8_t>(random());
    if (page->is8Bit)
        for (int i = 0; i < 1024; ++i) page->palette[i] = static_cast<uint8_t>(random());
}

using TRates = std::map<std::string, double>;

// The console output, then each run's amount (by benchmark name) per
// second over `unit`, handed to the table printer at the end.
class TRateTableReporter : public benchmark::ConsoleReporter {
public:
    TRateTableReporter(const TRates* amounts, double unit, std::function<void(const TRates&)> printTable)
        : amounts_(amounts), unit_(unit), printTable_(std::move(printTable)) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            const std::string name = run.run_name.function_name;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            auto amount = amounts_->find(name);
            rates_[name] = (amount != amounts_->end() ? amount->second : 0.0) / seconds / unit_;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        printTable_(rates_);
    }

private:
    const TRates* amounts_;
    double unit_;
    std::function<void(const TRates&)> printTable_;
    TRates rates_;
};

// Runs the registered benchmarks through the reporter.
inline void RunBenchmarksWith(int argc, char** argv, benchmark::BenchmarkReporter* reporter) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(reporter);
    benchmark::Shutdown();
}
