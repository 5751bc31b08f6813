// The display-mode search and the fit modes of full screen (see
// full_screen.h): pure computations over a mode list and the page size.
#include <algorithm>
#include <cstdint>

#include "graphics/full_screen.h"

namespace {

// Aspect classes tried for each monitor class, in order; -1 ends a row.
constexpr int kAspectRows[3][3] = {{0, -1, -1}, {1, 2, 0}, {2, 1, 0}};

}  // namespace

int DisplayModeAspectClass(int width, int height) {
    // A mode without height would divide by zero; it counts as the widest.
    if (height <= 0) return 2;
    const uint32_t ratio = static_cast<uint32_t>(width) * 100u / static_cast<uint32_t>(height);
    if (ratio <= 135) return 0;
    if (ratio < 175) return 1;
    return 2;
}

TModeSearch SearchDisplayModes(const platform::TDisplayMode* modes, size_t count, int monitorClass, int width,
                               int height) {
    TModeSearch result;
    if (monitorClass < 0 || monitorClass > 2) return result;
    for (int aspect : kAspectRows[monitorClass]) {
        if (aspect < 0) break;
        for (size_t index = 0; index < count; ++index) {
            const platform::TDisplayMode& mode = modes[index];
            if (mode.bitsPerPixel <= 14 || mode.width < width || mode.height < height) continue;
            if (DisplayModeAspectClass(mode.width, mode.height) != aspect) continue;
            // A later mode replaces the kept one only when it is no larger
            // either way; ties go to the later mode.
            if (!result.found || (mode.width <= result.width && mode.height <= result.height)) {
                result.found = true;
                result.width = mode.width;
                result.height = mode.height;
            }
        }
        if (result.found) break;
    }
    return result;
}

TFullScreenFit ComputeFullScreenFit(int fitMode, int reduction, int pageWidth, int pageHeight, int modeWidth,
                                    int modeHeight) {
    TFullScreenFit fit;
    if (pageWidth <= 0 || pageHeight <= 0) return fit;
    const int64_t pw = pageWidth;
    const int64_t ph = pageHeight;
    const int64_t ex = int64_t{modeWidth} * 50 / pw;
    const int64_t ey = int64_t{modeHeight} * 50 / ph;
    const int64_t e = std::min(ex, ey);
    int64_t viewWidth = 0, viewHeight = 0, xScale = 1000, yScale = 1000;
    switch (fitMode) {
        case 0:
            if (reduction != 1 && reduction != 2) return fit;
            [[fallthrough]];
        case 1:
            viewWidth = pw * 20 * e / 1000;
            viewHeight = ph * 20 * e / 1000;
            xScale = yScale = 20 * e;
            break;
        case 2: {
            const int64_t k = pageWidth == 1024 ? 65 : 60;
            viewWidth = pw;
            viewHeight = ph * k / 50;
            yScale = 20 * k;
            break;
        }
        case 3:
            viewWidth = pw;
            viewHeight = ph * ey / 50;
            yScale = 20 * ey;
            break;
        case 4:
            viewWidth = pw * 53000 / 50 / 1000;
            viewHeight = ph * ey / 50;
            xScale = 1060;
            yScale = 20 * ey;
            break;
        default: return fit;
    }
    auto clampInt = [](int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); };
    fit.fitted = true;
    fit.viewWidth = clampInt(viewWidth);
    fit.viewHeight = clampInt(viewHeight);
    fit.xScale = clampInt(xScale);
    fit.yScale = clampInt(yScale);
    fit.correctionX = clampInt(-((pw - viewWidth) / 2));
    fit.correctionY = clampInt(-((ph - viewHeight) / 2));
    return fit;
}
