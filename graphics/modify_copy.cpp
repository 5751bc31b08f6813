// The rotate-and-scale copy (see modify_copy.h). The rotation walks every
// destination row in 16.16 fixed point with increments and draws the one run
// of the row whose source positions fall inside the source rectangle.
#include "graphics/modify_copy.h"

#include <cmath>
#include <cstdint>

#include "graphics/blitters.h"
#include "graphics/scaled_copy.h"

namespace {

constexpr double kSmallestScale = 0.002;
// Degrees to radians as the engine has always turned pictures (a little
// short of pi / 180); rotated pictures keep their exact pixels with it.
constexpr double kRadiansPerDegree = 0.017453292519444445;
constexpr int64_t kFixedOne = 65536;

// Whether the angle is a whole number of turns, judged on its thousandths
// of a degree truncated; angles whose thousandths pass 32 bits are not.
bool IsWholeTurn(double angle) {
    const double thousandths = angle * 1000.0;
    if (!(std::fabs(thousandths) < 2147483648.0)) return false;
    return static_cast<int32_t>(thousandths) % 360000 == 0;
}

// Sets the destination's alpha over the rectangle to 0 (opaque), when it
// has an alpha page.
void MakeOpaque(TPage* dst, TRect rect) {
    if (dst->alphaPage != nullptr) FillPageRect(dst->alphaPage, rect, 0);
}

// Scales of exactly 1: the source rectangle centred in the destination
// rectangle.
void CopyCentred(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect) {
    const int64_t x = int64_t{dstRect.x} + (int64_t{dstRect.w} - srcRect.w + 1) / 2;
    const int64_t y = int64_t{dstRect.y} + (int64_t{dstRect.h} - srcRect.h + 1) / 2;
    // A position beyond 32 bits lies beyond every page.
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return;
    const TRect at{static_cast<int32_t>(x), static_cast<int32_t>(y), 0, 0};
    TRect source = srcRect;
    TRect dest = at;
    if (ClipRectPair(src, &source, dst, &dest) != 0) return;
    CopyPageRect(src, source, dst, dest);
    if (dst->alphaPage == nullptr) return;
    if (src->alphaPage != nullptr) {
        source = srcRect;
        dest = at;
        if (ClipRectPair(src->alphaPage, &source, dst->alphaPage, &dest) == 0)
            CopyPageRect(src->alphaPage, source, dst->alphaPage, dest);
    } else {
        MakeOpaque(dst, dstRect);
    }
}

void CopyScaled(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, double xScale, double yScale) {
    HQGrpModifyCopy(src, srcRect, dst, dstRect, xScale, yScale);
    if (dst->alphaPage == nullptr) return;
    if (src->alphaPage != nullptr) HQGrpModifyCopy(src->alphaPage, srcRect, dst->alphaPage, dstRect, xScale, yScale);
    else MakeOpaque(dst, dstRect);
}

// The alpha byte of a page's pixel, 0 outside a smaller alpha page.
uint8_t AlphaAt(const TPage* alpha, int64_t x, int64_t y) {
    if (x >= alpha->width || y >= alpha->height) return 0;
    return *PagePixel(alpha, static_cast<int>(x), static_cast<int>(y));
}

void DrawPixel(const TPage* src, int64_t sx, int64_t sy, TPage* dst, int x, int y) {
    const uint8_t* from = PagePixel(src, static_cast<int>(sx), static_cast<int>(sy));
    uint8_t* to = PagePixel(dst, x, y);
    if (src->is8Bit && dst->is8Bit) {
        to[0] = from[0];
    } else if (src->is8Bit) {
        const uint8_t* entry = src->palette + from[0] * 4;
        to[0] = entry[0];
        to[1] = entry[1];
        to[2] = entry[2];
    } else {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    }
    TPage* dstAlpha = dst->alphaPage;
    if (dstAlpha == nullptr || x >= dstAlpha->width || y >= dstAlpha->height) return;
    *PagePixel(dstAlpha, x, y) = src->alphaPage != nullptr ? AlphaAt(src->alphaPage, sx, sy) : 0;
}

// Nearest-neighbour rotation and scaling; a negative scale mirrors.
void CopyRotated(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, double angle, double xScale,
                 double yScale) {
    const int64_t sourceCentreX = int64_t{srcRect.x} + srcRect.w / 2;
    const int64_t sourceCentreY = int64_t{srcRect.y} + srcRect.h / 2;
    const int64_t destCentreX = int64_t{dstRect.x} + dstRect.w / 2;
    const int64_t destCentreY = int64_t{dstRect.y} + dstRect.h / 2;
    if (ClipRectToPage(src, &srcRect) != 0 || ClipRectToPage(dst, &dstRect) != 0) return;
    const double theta = -angle * kRadiansPerDegree;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // Source steps per destination column (stepXX, stepXY) and per row
    // (stepYX, stepYY), each truncated toward 0. The scales are above 0.002
    // in size, so every step fits 32 bits.
    const int64_t stepXX = static_cast<int64_t>(kFixedOne * c / xScale);
    const int64_t stepXY = static_cast<int64_t>(kFixedOne * s / yScale);
    const int64_t stepYX = static_cast<int64_t>(-kFixedOne * s / xScale);
    const int64_t stepYY = static_cast<int64_t>(kFixedOne * c / yScale);
    const int64_t left = srcRect.x * kFixedOne;
    const int64_t right = (int64_t{srcRect.x} + srcRect.w) * kFixedOne;
    const int64_t top = srcRect.y * kFixedOne;
    const int64_t bottom = (int64_t{srcRect.y} + srcRect.h) * kFixedOne;
    // 64-bit positions: no far corner of a large page wraps round into the
    // source.
    int64_t rowX = sourceCentreX * kFixedOne + stepXX * (dstRect.x - destCentreX) + stepYX * (dstRect.y - destCentreY);
    int64_t rowY = sourceCentreY * kFixedOne + stepXY * (dstRect.x - destCentreX) + stepYY * (dstRect.y - destCentreY);
    for (int y = dstRect.y; y < dstRect.y + dstRect.h; ++y, rowX += stepYX, rowY += stepYY) {
        int64_t px = rowX;
        int64_t py = rowY;
        bool inRun = false;
        for (int x = dstRect.x; x < dstRect.x + dstRect.w; ++x, px += stepXX, py += stepXY) {
            const bool inside = px >= left && px < right && py >= top && py < bottom;
            if (!inside) {
                if (inRun) break;  // one run a row
                continue;
            }
            inRun = true;
            DrawPixel(src, px >> 16, py >> 16, dst, x, y);
        }
    }
}

}  // namespace

void ModifyCopyRect(const TPage* src, TRect srcRect, TPage* dst, TRect dstRect, double angle, double xScale,
                    double yScale) {
    if (src == nullptr || dst == nullptr) return;
    if (!(std::fabs(xScale) > kSmallestScale) || !(std::fabs(yScale) > kSmallestScale)) return;
    if (!src->is8Bit && dst->is8Bit) return;
    // An angle that is no number turns nothing.
    if (!std::isfinite(angle)) return;
    if (IsWholeTurn(angle)) {
        if (xScale == 1.0 && yScale == 1.0) return CopyCentred(src, srcRect, dst, dstRect);
        if (xScale > 0.0 && yScale > 0.0) return CopyScaled(src, srcRect, dst, dstRect, xScale, yScale);
    }
    CopyRotated(src, srcRect, dst, dstRect, angle, xScale, yScale);
}
