// The bilinear scaled copy (see scaled_copy.h). The main thread fills one
// module-level record with everything the rows need; each worker reads it
// and writes only its own destination rows, so no lock is taken.
#include "graphics/scaled_copy.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/memory.h"
#include "graphics/row_kernels.h"
#include "shell/services/platform_services.h"

namespace {

// Positions are in 1/16384 of a source pixel.
constexpr int kFractionBits = 14;
constexpr int64_t kOne = int64_t{1} << kFractionBits;
// A step past any page (a scale below 1/65536) drops every column anyway;
// held here so that step x distance stays inside 64 bits.
constexpr int64_t kLargestStep = int64_t{1} << 30;
constexpr int kMaxWorkers = 8;
// Slack behind each interpolated row.
constexpr size_t kRowBufferSlack = 256;

// Written by the main thread before any worker starts, then only read.
struct TScaledCopyState {
    const TPage* src;
    TPage* dst;
    double xScale, yScale;
    int64_t sourceCentreX, sourceCentreY;
    int64_t destCentreX, destCentreY;
    TRect srcRect;   // clipped
    TRect dstRect;   // clipped and trimmed
    int64_t stepX, stepY;
    int64_t firstX, firstY;
};

TScaledCopyState HQState;
int ForcedProcessorCount = 0;
int LastWorkerCount = 0;

// trunc(16384 / scale).
int64_t StepOf(double scale) {
    const double step = static_cast<double>(kOne) / scale;
    return step >= static_cast<double>(kLargestStep) ? kLargestStep : static_cast<int64_t>(step);
}

// One axis: the first source position and the destination span left after
// dropping the columns (rows) whose pixel or next pixel lies outside the
// source. False when none is left.
bool TrimAxis(int64_t sourceCentre, int64_t destCentre, int sourceStart, int sourceSize, int* destStart,
              int* destSize, int64_t step, int64_t* first) {
    int64_t position = sourceCentre * kOne + step / 2 - step * (destCentre - *destStart) - kOne / 2;
    while (position < sourceStart * kOne) {
        ++*destStart;
        --*destSize;
        position += step;
        if (*destSize <= 0) return false;
    }
    const int64_t lastInside = (int64_t{sourceStart} + sourceSize - 1) * kOne;
    while (position + step * (*destSize - 1) >= lastInside) {
        --*destSize;
        if (*destSize <= 0) return false;
    }
    *first = position;
    return true;
}

// The same interpolation on single bytes (8-bit pages).
void InterpolateRow8(uint8_t* out, const uint8_t* sourceRow, int count, int64_t startX, int64_t step) {
    int64_t x = startX;
    for (int c = 0; c < count; ++c, x += step) {
        const int64_t left = x >> kFractionBits;
        const int64_t f = x & (kOne - 1);
        out[c] = static_cast<uint8_t>((sourceRow[left] * (kOne - f) + sourceRow[left + 1] * f) >> kFractionBits);
    }
}

// Two interpolated source rows, reused while consecutive destination rows
// need the same ones. The buffers belong to one worker; each worker's record
// has a cache line of its own, so workers never write to one line.
struct alignas(64) TRowPair {
    uint8_t* top;
    uint8_t* bottom;
    int64_t topRow = -1;
    int64_t bottomRow = -1;
};

// Destination rows [first, end) of the trimmed rectangle.
void HQGrpModifyCopyWorker(int first, int end, TRowPair* rows) {
    const TScaledCopyState& s = HQState;
    if (s.src->is8Bit != s.dst->is8Bit) {
        // The system debugger's output has stderr as its counterpart here.
        std::fputs("HQGrpModifyCopy NotSupportFormat\n", stderr);
        return;
    }
    const int bytesPerPixel = s.src->is8Bit ? 1 : 3;
    const int width = s.dstRect.w;
    const int count = width * bytesPerPixel;
    for (int r = first; r < end; ++r) {
        const int64_t y = s.firstY + r * s.stepY;
        const int64_t topRow = y / kOne;
        const int64_t bottomRow = topRow + 1;
        const int weight = static_cast<int>((y >> 6) & 255);
        uint8_t* out = PagePixel(s.dst, s.dstRect.x, s.dstRect.y + r);
        const uint8_t* sourceTop = s.src->bits + topRow * s.src->stride;
        const uint8_t* sourceBottom = sourceTop + s.src->stride;
        if (s.stepX == kOne) {
            // No horizontal scaling: whole source pixels, the rows blended.
            const int64_t left = (s.firstX / kOne) * bytesPerPixel;
            BlendRow(out, sourceBottom + left, sourceTop + left, count, weight);
            continue;
        }
        if (topRow == rows->bottomRow) {
            std::swap(rows->top, rows->bottom);
            rows->topRow = rows->bottomRow;
            rows->bottomRow = -1;
        }
        if (rows->topRow != topRow) {
            if (bytesPerPixel == 3) HQInterpolateRow(rows->top, sourceTop, width, s.firstX, s.stepX);
            else InterpolateRow8(rows->top, sourceTop, width, s.firstX, s.stepX);
            rows->topRow = topRow;
        }
        if (rows->bottomRow != bottomRow) {
            if (bytesPerPixel == 3) HQInterpolateRow(rows->bottom, sourceBottom, width, s.firstX, s.stepX);
            else InterpolateRow8(rows->bottom, sourceBottom, width, s.firstX, s.stepX);
            rows->bottomRow = bottomRow;
        }
        BlendRow(out, rows->bottom, rows->top, count, weight);
    }
}

// Workers for a copy of that many clipped source rows: 1 runs inline.
int WorkerCountFor(int sourceRows) {
    if (sourceRows < kScaledCopyThreadRows) return 1;
    const int processors = ForcedProcessorCount > 0 ? ForcedProcessorCount : GetProcessorCount();
    if (processors >= 8) return 8;
    if (processors >= 4) return 4;
    if (processors >= 2) return 2;
    return 1;
}

}  // namespace

void HQInterpolateRow(uint8_t* out, const uint8_t* sourceRow, int count, int64_t startX, int64_t step) {
    int64_t x = startX;
    for (int c = 0; c < count; ++c, x += step, out += 3) {
        const uint8_t* left = sourceRow + (x >> kFractionBits) * 3;
        const int64_t f = x & (kOne - 1);
        for (int k = 0; k < 3; ++k) {
            out[k] = static_cast<uint8_t>((left[k] * (kOne - f) + left[3 + k] * f) >> kFractionBits);
        }
    }
}

void SetScaledCopyProcessorCount(int count) { ForcedProcessorCount = count; }

int GetLastScaledCopyWorkerCount() { return LastWorkerCount; }

void HQGrpModifyCopy(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, double xScale, double yScale) {
    LastWorkerCount = 0;
    if (src == nullptr || dst == nullptr || !(xScale > 0.0) || !(yScale > 0.0)) return;
    TScaledCopyState& s = HQState;
    s.src = src;
    s.dst = dst;
    s.xScale = xScale;
    s.yScale = yScale;
    s.sourceCentreX = srcRect.x + srcRect.w / 2;
    s.sourceCentreY = srcRect.y + srcRect.h / 2;
    s.destCentreX = dstRect.x + dstRect.w / 2;
    s.destCentreY = dstRect.y + dstRect.h / 2;
    if (ClipRectToPage(src, &srcRect) != 0 || ClipRectToPage(dst, &dstRect) != 0) return;
    s.srcRect = srcRect;
    s.stepX = StepOf(xScale);
    s.stepY = StepOf(yScale);
    if (!TrimAxis(s.sourceCentreX, s.destCentreX, srcRect.x, srcRect.w, &dstRect.x, &dstRect.w, s.stepX, &s.firstX))
        return;
    if (!TrimAxis(s.sourceCentreY, s.destCentreY, srcRect.y, srcRect.h, &dstRect.y, &dstRect.h, s.stepY, &s.firstY))
        return;
    s.dstRect = dstRect;

    const int workers = WorkerCountFor(srcRect.h);
    // Each worker's two row buffers come from the main thread: an
    // allocation failure shows a box, which only the main thread may do.
    const size_t bufferBytes = static_cast<size_t>(dstRect.w) * 3 + kRowBufferSlack;
    TRowPair rows[kMaxWorkers];
    for (int i = 0; i < workers; ++i) {
        rows[i].top = static_cast<uint8_t*>(MemAlloc(bufferBytes));
        rows[i].bottom = static_cast<uint8_t*>(MemAlloc(bufferBytes));
    }
    const int total = dstRect.h;
    if (workers == 1) {
        HQGrpModifyCopyWorker(0, total, &rows[0]);
    } else {
        // Worker i takes rows [i * (N / k), (i + 1) * (N / k)), the last one
        // the rest. Linux gives an unprivileged process no priority above
        // normal, so the workers keep the default one.
        const int share = total / workers;
        std::vector<std::thread> threads;
        threads.reserve(workers);
        for (int i = 0; i < workers; ++i) {
            const int first = i * share;
            const int end = i == workers - 1 ? total : (i + 1) * share;
            try {
                threads.emplace_back(HQGrpModifyCopyWorker, first, end, &rows[i]);
            } catch (const std::system_error&) {
                // No thread to be had: these rows are done here.
                HQGrpModifyCopyWorker(first, end, &rows[i]);
            }
        }
        for (std::thread& t : threads) t.join();
        LastWorkerCount = static_cast<int>(threads.size());
    }
    for (int i = 0; i < workers; ++i) {
        std::free(rows[i].top);
        std::free(rows[i].bottom);
    }
}
