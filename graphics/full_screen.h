// Full screen and window geometry: the parameters start-up and the settings
// give, the window-mode geometry, and the switch between window and full
// screen. Full-screen display modes are not available yet: a switch to full
// screen fails and leaves the window as it is.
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

// 1 while in full screen.
int IsFullScreen();
// Sizes the main window's client area for a w x h game screen.
void InitWindowGeometry(int width, int height, int withStatusBar);
// Switches to full screen (1) or window mode (0); returns the count of
// messages pumped after the switch. A switch already running returns at once.
int SwitchFullScreen(int on);
// The screen-mode request of menus and keys.
void RequestScreenMode(int on);
// Re-applies the window reduction to the main window.
void ApplyWindowReduction();
// Fits the menu bar's height to the work area.
void FitMenuBarToWorkArea();
