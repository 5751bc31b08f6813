// The bilinear scaled copy (see scaled_copy.h). The copy is not split over
// worker threads yet: every row is computed on the calling thread, with the
// same arithmetic, so the pixels are those the split copy gives.
#include "graphics/scaled_copy.h"

#include <cstdio>

#include "engine/debug_log.h"

namespace {

// Positions are in 1/16384 of a source pixel.
constexpr int kFractionBits = 14;
constexpr int64_t kOne = int64_t{1} << kFractionBits;
// A step past any page (a scale below 1/65536) drops every column anyway;
// held here so that step x distance stays inside 64 bits.
constexpr int64_t kLargestStep = int64_t{1} << 30;

bool NoticeGiven = false;

void SayNotThreaded() {
    if (NoticeGiven) return;
    NoticeGiven = true;
    const char* notice = "lumeto: HQGrpModifyCopy: the threaded scaled copy is not built yet; it runs on one thread";
    std::fprintf(stderr, "%s\n", notice);
    DebugLog(notice);
}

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

}  // namespace

void HQGrpModifyCopy(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, double xScale, double yScale) {
    if (src == nullptr || dst == nullptr || !(xScale > 0.0) || !(yScale > 0.0)) return;
    // 24 -> 24 and 8 -> 8 only.
    if (src->is8Bit != dst->is8Bit) return;
    SayNotThreaded();
    const int64_t sourceCentreX = srcRect.x + srcRect.w / 2;
    const int64_t sourceCentreY = srcRect.y + srcRect.h / 2;
    const int64_t destCentreX = dstRect.x + dstRect.w / 2;
    const int64_t destCentreY = dstRect.y + dstRect.h / 2;
    if (ClipRectToPage(src, &srcRect) != 0 || ClipRectToPage(dst, &dstRect) != 0) return;
    const int64_t stepX = StepOf(xScale);
    const int64_t stepY = StepOf(yScale);
    int64_t firstX = 0;
    int64_t firstY = 0;
    if (!TrimAxis(sourceCentreX, destCentreX, srcRect.x, srcRect.w, &dstRect.x, &dstRect.w, stepX, &firstX)) return;
    if (!TrimAxis(sourceCentreY, destCentreY, srcRect.y, srcRect.h, &dstRect.y, &dstRect.h, stepY, &firstY)) return;

    const int bytesPerPixel = src->is8Bit ? 1 : 3;
    for (int row = 0; row < dstRect.h; ++row) {
        const int64_t y = firstY + row * stepY;
        const int64_t topRow = y >> kFractionBits;
        const int weight = static_cast<int>((y >> 6) & 255);
        const uint8_t* top = src->bits + topRow * src->stride;
        const uint8_t* bottom = top + src->stride;
        uint8_t* out = PagePixel(dst, dstRect.x, dstRect.y + row);
        for (int column = 0; column < dstRect.w; ++column) {
            const int64_t x = firstX + column * stepX;
            const int64_t left = (x >> kFractionBits) * bytesPerPixel;
            const int64_t fraction = x & (kOne - 1);
            for (int k = 0; k < bytesPerPixel; ++k, ++out) {
                const int64_t upper = (top[left + k] * (kOne - fraction) + top[left + bytesPerPixel + k] * fraction) >>
                                      kFractionBits;
                const int64_t lower =
                    (bottom[left + k] * (kOne - fraction) + bottom[left + bytesPerPixel + k] * fraction) >>
                    kFractionBits;
                *out = static_cast<uint8_t>(((weight + 1) * lower + (256 - weight) * upper) >> 8);
            }
        }
    }
}
