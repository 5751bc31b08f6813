// The display page: the page the player sees, painted into the main
// window's client area by the display paint handler, at a view position,
// optionally through a scaled copy of the page rebuilt per dirty cell, and
// moved by the script's and full screen's offsets. Also the mapping between
// window and page coordinates, the window invalidation of changed page
// rectangles, and the menu bar that full screen hides.
#pragma once
#include <cstdint>

#include "shell/services/main_window.h"

struct TPage;
struct TRect;

// The first call installs DisplayPaintHandler in the main window's chain.
// A null page detaches the display page (and frees the scaled page). A page
// of the size last shown keeps view, scale and offsets; one of another size
// resets them (the full-screen offset stays) and shows the page 1:1.
void SetDisplayPage(TPage* page);
TPage* GetDisplayPage();
// Every pixel byte of the display page becomes 0; nothing without one.
void ClearDisplayPage();

// A scale argument of SetView that keeps the current scale of its axis.
inline constexpr int kKeepViewScale = -1;
// Scales are per mille (1000 = 1:1). The page's top-left corner goes to
// window point (-x, -y) before scaling; the view is width x height window
// pixels before scaling. Nothing without a display page. A scale of 0, on
// either axis, is refused: the view stays as it was (window points could
// not be mapped back to the page).
void SetView(int x, int y, int width, int height, int xScale, int yScale);
void SetViewScale(int width, int height, int xScale, int yScale);
// The script's offset (shakes, grp_home, the full-screen fit correction)
// and full screen's centring offset; the picture moves left and up by them.
void SetScreenOffset(int x, int y);
void SetFullScreenOffset(int x, int y);
// The virtual machine's reset: the centring offset of client_display_window
// goes back to (0, 0).
void ResetScreenOffset();

// Invalidates the window area that shows a rectangle of the display page
// (null: the whole page) and, with a scaled page, flags the cells to
// rebuild; nothing without a display page.
void InvalidatePageRect(const TRect* rect);

// Window client coordinates and display-page coordinates, both ways.
int PageToWindowX(int x);
int PageToWindowY(int y);
int WindowToPageX(int x);
int WindowToPageY(int y);
// 1 when the window point lies in the view, its right and bottom edges
// included.
int IsWindowPointInDisplayView(int x, int y);
// The part of the display page the view can show (screen captures).
void GetVisiblePageRect(TRect* rect);
void ResumeDisplayPaint();

// What client_view_window last set and the centring offset of
// client_display_window (grp_home's origin when IGNORESCREENMODE is set).
struct TClientView {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
};
void SetClientView(const TClientView& view);
TClientView GetClientView();
void SetClientDisplayOffset(int x, int y);
int GetClientDisplayOffsetX();
int GetClientDisplayOffsetY();

// The menu bar in full screen: hidden unless shown (auto-hide is on while
// in full screen; start-up stores it as WinStat at exit). While shown the
// picture is drawn its height higher.
void SetMenuBarAutoHide(int on);
int GetMenuBarAutoHide();
int IsMenuBarShown();
void ShowMenuBar(int show);
// Once per pass in full screen, with the cursor's client position: the bar
// shows when the cursor nears the top edge and hides when it leaves it.
void TrackMenuBarMouse(int x, int y);
// TrackMenuBarMouse at the system cursor.
void TrackMenuBarAtCursor();
void SetMenuBarHeight(int height);
int GetMenuBarShift();

// The view as it stands (tests, screen geometry).
struct TDisplayView {
    TPage* scaledPage = nullptr;
    int pageWidth = 0, pageHeight = 0;
    int viewWidth = 0, viewHeight = 0;
    int blitWidth = 0, blitHeight = 0;
    int scaledViewWidth = 0, scaledViewHeight = 0;
    int xScale = 1000, yScale = 1000;
    int originX = 0, originY = 0;
    int scaledOriginX = 0, scaledOriginY = 0;
    int scriptOffsetX = 0, scriptOffsetY = 0;
    int fullScreenOffsetX = 0, fullScreenOffsetY = 0;
    int offsetsSet = 0;
    // Bit row * 4 + column: a cell of the 4 x 3 grid whose scaled copy is
    // out of date.
    uint32_t dirtyCells = 0;
};
TDisplayView GetDisplayView();

// Called at the start of every paint to take the movie window's area out of
// the update region; null (the default) while no movie player installs one.
using TMovieRectValidator = void (*)();
void SetMovieRectValidator(TMovieRectValidator validator);

// The main window's chain handler: WM_PAINT paints, WM_SETFOCUS repaints;
// the result is always 0.
int32_t DisplayPaintHandler(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam);
