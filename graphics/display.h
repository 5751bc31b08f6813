// The display page: the page shown in the main window, painted 1:1 into the
// client area by the display paint handler, and the menu-bar auto-hide state
// of full screen.
#pragma once
#include <cstdint>

#include "shell/services/main_window.h"

struct TPage;
struct TRect;

// The first call installs DisplayPaintHandler in the main window's chain.
// A null page detaches the display page.
void SetDisplayPage(TPage* page);
TPage* GetDisplayPage();
// Invalidates the window area that shows a rectangle of the display page
// (null: the whole page); nothing without a display page or window.
void InvalidatePageRect(const TRect* rect);
// WM_PAINT: copies the display page into the client area.
int32_t DisplayPaintHandler(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam);

// Auto-hide is on while the window is in full screen; start-up stores it as
// WinStat at exit.
void SetMenuBarAutoHide(int on);
int GetMenuBarAutoHide();
