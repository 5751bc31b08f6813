// Full screen and window geometry: the parameters start-up and the settings
// give, the window's size for the game's screen (with the reduction
// variants), the display-mode search, the switch between window and full
// screen with its fallbacks, the fit modes that scale and centre the picture
// in full screen, and the main window's handler that keeps the window in its
// place and turns keys, focus loss and display changes into switches.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/window.h"
#include "shell/services/main_window.h"

using TFullScreenHook = int (*)(int value);
using TScreenModeCallback = void (*)(uint32_t tick);
// Posts system request 92 (full screen) or 93 (window) when it is accepted.
using TScreenModeRequestPoster = void (*)(int code);

void SetFullScreenKey(uint32_t virtualKey);
uint32_t GetFullScreenKey();
void SetFullScreenHook(TFullScreenHook hook);
void SetMonitorAspectClass(int aspectClass);
// The found mode size, preset (0 = search on the next call).
void SetFullScreenWidth(int width);
void SetFullScreenHeight(int height);
void SetDisplayModeFrequency(int refresh, int bitsPerPixel);
void SetFullScreenFit(int mode);
// The fit mode stored and handed on: -1 takes the registry value
// FullScreenFit (default 1 when the environment key FITTOSCREEN is 2, else 0);
// the value is then written as FullScreenFit and set as the fit mode.
void StoreFullScreenFit(int value);
int GetFullScreenFit();
void SetWindowModeCallback(TScreenModeCallback callback);
void SetFullScreenModeCallback(TScreenModeCallback callback);
void SetWindowReduction(int variant);
int GetWindowReductionVariant();
// While set (the movie players), losing the focus keeps full screen.
void SetIgnoreFocusLoss(int flag);
// How RequestScreenMode posts its request when IGNORESCREENMODE is set
// (start-up installs the system requests' own); null drops the request.
void SetScreenModeRequestPoster(TScreenModeRequestPoster poster);
// Places the movie window after every window move; null (the default)
// while no movie player installs one.
using TMovieWindowPlacer = void (*)();
void SetMovieWindowPlacer(TMovieWindowPlacer placer);

// 1 while in full screen.
int IsFullScreen();

// ---- the display-mode search and the fit modes --------------------------

// Aspect class of a w x h mode: w * 100 / h <= 135 -> 0 (4:3), < 175 -> 1
// (about 16:10), else 2 (wider). A mode without height is class 2.
int DisplayModeAspectClass(int width, int height);
// The smallest listed mode of at least w x h, more than 14 bits per pixel,
// whose aspect class comes first in the monitor class's row of classes to
// try (0: 0; 1: 1, 2, 0; 2: 2, 1, 0). found false: none qualifies.
struct TModeSearch {
    bool found = false;
    int width = 0;
    int height = 0;
};
TModeSearch SearchDisplayModes(const platform::TDisplayMode* modes, size_t count, int monitorClass, int width,
                               int height);

// The picture in full screen for a pw x ph page on a W x H mode by fit mode
// (0..4) and reduction variant. fitted false: the view stays as it is (fit
// mode 0 with reduction 0, unknown modes, a page without size).
struct TFullScreenFit {
    bool fitted = false;
    int viewWidth = 0;
    int viewHeight = 0;
    int xScale = 1000;  // per mille
    int yScale = 1000;
    // The offset that centres the fitted picture in the page.
    int correctionX = 0;
    int correctionY = 0;
};
TFullScreenFit ComputeFullScreenFit(int fitMode, int reduction, int pageWidth, int pageHeight, int modeWidth,
                                    int modeHeight);

// The search over the primary screen's modes, for the monitor aspect class
// set; the wanted width (height) when none is found.
int FindFullScreenWidth(int width, int height);
int FindFullScreenHeight(int width, int height);
// The found size when known; else the search, and when nothing is found the
// search for 1024 x 576 (reduction 1) or 800 x 450 (reduction 2). Kept.
int GetFullScreenWidth(int width, int height);
int GetFullScreenHeight(int width, int height);

// ---- geometry and the switch ---------------------------------------------

// Sizes the main window's client area for a w x h game screen: the screen's
// own size, or 1024 x 576 (reduction 1) or 800 x 450 (reduction 2) with the
// display's view scaled to 800 or 625 per mille; finds the full-screen mode.
void InitWindowGeometry(int width, int height, int withStatusBar);
// The window rectangles for window mode and full screen (installs the
// handler in the main window's chain).
void ComputeWindowRects();
// Enters (1) or leaves (0) full screen.
void SetFullScreen(int on);
// Switches to full screen (1) or window mode (0); returns the count of
// messages pumped after the switch. A switch already running returns its
// guard count at once.
int SwitchFullScreen(int on);
// The switch of keys and window events: dropped within 1000 ms of the last
// accepted one; the mode's callback when set, else the guarded switch.
void SwitchFullScreenDebounced(int on);
// The screen-mode request of menus and keys: the switch, or with
// IGNORESCREENMODE set system request 92 (full screen) or 93 (window).
void RequestScreenMode(int on);
// Re-applies the reduction to the window-mode client size, the view and
// the window in the current mode, without changing the display mode.
void ApplyWindowReduction();
// The offset that centres the fitted picture in full screen (0, 0 in window
// mode); grp_home counts from it.
int GetFullScreenOffsetX();
int GetFullScreenOffsetY();
// In full screen: puts the main window on the full-screen rectangle with the
// menu bar's line (1) or without it (0).
void MoveToFullScreenRect(int withMenuBar);
// With a work area higher than the window's client area the menu bar takes
// a caption and a menu line.
void FitMenuBarToWorkArea();

// The main window's chain handler (see full_screen.cpp).
int32_t FullScreenMessageHandler(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam);

// The geometry as it stands (tests and diagnostics).
struct TWindowGeometry {
    int pageWidth = 0, pageHeight = 0;
    int clientWidth = 0, clientHeight = 0;
    int viewWidth = 0, viewHeight = 0;
    int modeWidth = 0, modeHeight = 0;
    int foundWidth = 0, foundHeight = 0;
    int searchFound = 0;
    int statusBarHeight = 0;
    int extraMenuHeight = 0;
    platform::TRect windowModeRect;
    platform::TRect fullScreenRect;
    platform::TRect fullScreenMenuRect;
    platform::TRect savedRect;
    // The display mode the last successful switch took.
    platform::TDisplayMode activeMode;
};
TWindowGeometry GetWindowGeometry();
// Everything back to the start-up values but the request poster and the
// movie placer (tests).
void ResetFullScreenState();
