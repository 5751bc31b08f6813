// The main window's opening rectangle (see window_placement.h).
#include "shell/window_placement.h"

#include <algorithm>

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
    const int32_t width = input.clientWidth;
    const int32_t height = input.clientHeight;
    TWindowPlacement placement;

    // The client rectangle at the stored position, grown by the frame.
    const int32_t left = input.storedX - input.frame.left;
    const int32_t top = input.storedY - input.frame.top;
    const int32_t right = input.storedX + width + input.frame.right;
    const int32_t bottom = input.storedY + height + input.frame.bottom;
    placement.outerWidth = right - left;
    placement.outerHeight = bottom - top;

    placement.x = input.storedX;
    placement.y = input.storedY;
    if (placement.x < input.screen.left - 4 * width / 5 || placement.x > input.screen.right - width / 5) {
        placement.defaultPosition = true;
        placement.restoreScreenMode = false;
    }
    if (placement.y < input.screen.top) placement.y = input.screen.top;
    const int32_t lowestTop = input.screen.bottom - height / 3;
    if (placement.y >= lowestTop) placement.y = lowestTop;

    // The development status bar sits below the client area.
    if (input.developmentMode) placement.outerHeight += input.captionHeight + 5;
    return placement;
}
