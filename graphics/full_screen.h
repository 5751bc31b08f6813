// Full screen and window geometry: the parameters start-up and the settings
// give, the window-mode geometry (the client size and the display's view of
// the reduction variants), and the switch between window and full screen.
// Full-screen display modes are not available yet: a switch to full screen
// fails and leaves the window as it is.
#pragma once
#include <cstdint>

using TFullScreenHook = int (*)(int value);
using TScreenModeCallback = void (*)(uint32_t tick);

void SetFullScreenKey(uint32_t virtualKey);
uint32_t GetFullScreenKey();
void SetFullScreenHook(TFullScreenHook hook);
void SetMonitorAspectClass(int aspectClass);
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
// Set while a movie plays, so that its window taking the focus does not
// leave full screen.
void SetIgnoreFocusLoss(int on);
int GetIgnoreFocusLoss();

// 1 while in full screen.
int IsFullScreen();
// Sizes the main window's client area for a w x h game screen: the screen's
// own size, or 1024 x 576 (reduction 1) or 800 x 450 (reduction 2) with the
// display's view scaled to 800 or 625 per mille.
void InitWindowGeometry(int width, int height, int withStatusBar);
// Switches to full screen (1) or window mode (0); returns the count of
// messages pumped after the switch. A switch already running returns at once.
int SwitchFullScreen(int on);
// The screen-mode request of menus and keys.
void RequestScreenMode(int on);
// Re-applies the window reduction to the main window's client size and the
// display's view (nothing before InitWindowGeometry gave the screen size).
void ApplyWindowReduction();
// The offset that centres the fitted picture in full screen (0, 0 in window
// mode); grp_home counts from it.
int GetFullScreenOffsetX();
int GetFullScreenOffsetY();
// In full screen: puts the main window on the full-screen rectangle with the
// menu bar's line (1) or without it (0).
void MoveToFullScreenRect(int withMenuBar);
// Fits the menu bar's height to the work area.
void FitMenuBarToWorkArea();
