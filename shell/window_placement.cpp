// The main window's opening rectangle (see window_placement.h).
#include "shell/window_placement.h"

#include <algorithm>
#include <cstdint>

namespace {

int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

TVirtualScreen MeasureVirtualScreen(int32_t left, int32_t top, int32_t screenWidth, int32_t screenHeight,
                                    int32_t virtualWidth, int32_t virtualHeight) {
    TVirtualScreen screen;
    screen.left = left;
    screen.top = top;
    screen.right = left + std::max(screenWidth, virtualWidth);
    screen.bottom = top + std::max(screenHeight, virtualHeight);
    return screen;
}

TWindowPlacement PlaceMainWindow(const TWindowPlacementInput& input) {
    // In 64 bits: stored positions come from the settings file and sizes
    // from the environment file, so no sum may overflow.
    const int64_t width = input.clientWidth;
    const int64_t height = input.clientHeight;
    TWindowPlacement placement;

    // The outer size is the client size grown by the frame.
    int64_t outerHeight = height + input.frame.top + input.frame.bottom;
    // The development status bar sits below the client area.
    if (input.developmentMode) outerHeight += int64_t{input.captionHeight} + 5;
    placement.outerWidth = ClampToInt32(width + input.frame.left + input.frame.right);
    placement.outerHeight = ClampToInt32(outerHeight);

    placement.x = input.storedX;
    placement.y = input.storedY;
    const int64_t x = input.storedX;
    if (x < int64_t{input.screen.left} - 4 * width / 5 || x > int64_t{input.screen.right} - width / 5) {
        placement.defaultPosition = true;
        placement.restoreScreenMode = false;
    }
    if (placement.y < input.screen.top) placement.y = input.screen.top;
    const int64_t lowestTop = int64_t{input.screen.bottom} - height / 3;
    if (placement.y >= lowestTop) placement.y = ClampToInt32(lowestTop);
    return placement;
}
