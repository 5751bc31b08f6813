// Where the main window opens: the virtual-screen measure and the rules that
// keep a stored position on the screen. Pure functions of their inputs.
#pragma once
#include <cstdint>

// The virtual screen as left, top, right and bottom.
struct TVirtualScreen {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// left/top are the virtual screen's origin; right and bottom reach the
// larger of the primary screen's and the virtual screen's extent.
TVirtualScreen MeasureVirtualScreen(int32_t left, int32_t top, int32_t screenWidth, int32_t screenHeight,
                                    int32_t virtualWidth, int32_t virtualHeight);

// What the window's frame adds around the client area (caption, borders
// and a menu bar), as the window style gives it.
struct TFrameExtent {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct TWindowPlacementInput {
    TVirtualScreen screen;
    int32_t storedX = -9999;  // WinPosX: outer left at the last exit, -9999 never stored
    int32_t storedY = -9999;  // WinPosY
    int32_t clientWidth = 640;
    int32_t clientHeight = 480;
    TFrameExtent frame;
    bool developmentMode = false;
    int32_t captionHeight = 0;  // grows the window for the status bar in development mode
};

struct TWindowPlacement {
    bool defaultPosition = false;  // the system picks the position
    int32_t x = 0;                 // outer left and top otherwise
    int32_t y = 0;
    int32_t outerWidth = 0;
    int32_t outerHeight = 0;
    // False when the stored position was off the screen: the previous
    // full-screen state is then not restored either.
    bool restoreScreenMode = true;
};

// A stored left below the virtual left minus 4/5 of the client width, or
// above the virtual right minus 1/5 of it, is off the screen: default
// position. The top is kept at or below the virtual top, and at most a third
// of the client height above the virtual bottom.
TWindowPlacement PlaceMainWindow(const TWindowPlacementInput& input);
