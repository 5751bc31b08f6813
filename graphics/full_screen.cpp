// Window geometry and the full-screen switch (see full_screen.h).
#include "graphics/full_screen.h"

#include <vector>

#include "graphics/display.h"
#include "platform/menu_bar.h"
#include "platform/time.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/main_window.h"
#include "shell/services/platform_services.h"
#include "shell/services/registry.h"

namespace {

// The platform has no system metrics; these are the standard heights of a
// menu line and a caption, as the display's menu bar counts them.
constexpr int kMenuLineHeight = 19;  // SM_CYMENU
constexpr int kCaptionHeight = 23;   // SM_CYCAPTION
constexpr uint32_t kSwitchDebounceMs = 1000;
constexpr int kFullScreenRequest = 92;
constexpr int kWindowRequest = 93;

struct TFullScreenState {
    uint32_t key = 0x73;  // F4
    TFullScreenHook hook = nullptr;
    int aspectClass = 0;
    int refresh = 0;
    int bitsPerPixel = 0;
    int fit = 0;
    TScreenModeCallback windowModeCallback = nullptr;
    TScreenModeCallback fullScreenCallback = nullptr;
    TScreenModeRequestPoster requestPoster = nullptr;
    TMovieWindowPlacer moviePlacer = nullptr;
    int reduction = 0;
    int ignoreFocusLoss = 0;
    TWindowGeometry geometry;
    int countedStatusBarHeight = 0;
    int inFullScreen = 0;
    int reapply = 0;
    int switching = 0;
    // No switch has been accepted yet: the first one is never debounced.
    bool hasSwitched = false;
    uint32_t lastSwitchTick = 0;
    int fitCorrectionX = 0;
    int fitCorrectionY = 0;
    // The frame the window had in window mode (the full-screen window has
    // none), for the window-mode rectangle computed in full screen.
    platform::TFrameInsets windowFrame;
};

TFullScreenState FullScreen;

// The reduced window client sizes and the view scale that fits the game's
// screen into them.
struct TReduction {
    int clientWidth;
    int clientHeight;
    int scale;
};
constexpr TReduction kReductions[] = {{1024, 576, 800}, {800, 450, 625}};

TWindowGeometry& Geometry() { return FullScreen.geometry; }

// Reductions 1 and 2: the reduced client size, and the display shows the
// whole screen scaled into it; reduction 0: the screen's own size.
void SetWindowClientForReduction() {
    TWindowGeometry& geometry = Geometry();
    if (FullScreen.reduction == 1 || FullScreen.reduction == 2) {
        const TReduction& reduction = kReductions[FullScreen.reduction - 1];
        geometry.clientWidth = reduction.clientWidth;
        geometry.clientHeight = reduction.clientHeight;
        SetView(0, 0, geometry.pageWidth, geometry.pageHeight, reduction.scale, reduction.scale);
        SetScreenOffset(0, 0);
    } else if (FullScreen.reduction == 0) {
        geometry.clientWidth = geometry.pageWidth;
        geometry.clientHeight = geometry.pageHeight;
    }
}

// Windows sends a moved window WM_WINDOWPOSCHANGING, where the window-mode
// handling gives it the window-mode size; the window layer here moves and
// sizes directly, so the size is given wherever the window moves.
void KeepWindowModeSize() {
    const TWindowHandle window = GetMainWindow();
    if (window == platform::kNoWindow || FullScreen.inFullScreen != 0) return;
    if (platform::IsWindowFullScreen(window)) return;
    const TWindowGeometry& geometry = Geometry();
    if (geometry.clientWidth > 0 && geometry.clientHeight > 0)
        platform::SetClientSize(window, geometry.clientWidth, geometry.clientHeight);
}

void PlaceMovieWindow() {
    if (FullScreen.moviePlacer) FullScreen.moviePlacer();
}

// (Windows' mode enumeration could move the current directory, which is
// saved around it there; listing the modes here leaves it alone.)
TModeSearch SearchPrimaryScreen(int width, int height) {
    std::vector<platform::TDisplayMode> modes;
    platform::TDisplayMode mode;
    for (int index = 0; platform::EnumDisplayMode(index, &mode); ++index) modes.push_back(mode);
    const TModeSearch search = SearchDisplayModes(modes.data(), modes.size(), FullScreen.aspectClass, width, height);
    Geometry().searchFound = search.found ? 1 : 0;
    return search;
}

// The search for w x h, then for the reduced client size when nothing fits.
TModeSearch SearchWithReductionFallback(int width, int height) {
    TModeSearch search = SearchPrimaryScreen(width, height);
    if (search.found || (FullScreen.reduction != 1 && FullScreen.reduction != 2)) return search;
    const TReduction& reduction = kReductions[FullScreen.reduction - 1];
    search = SearchPrimaryScreen(reduction.clientWidth, reduction.clientHeight);
    if (!search.found) {
        search.width = reduction.clientWidth;
        search.height = reduction.clientHeight;
    }
    return search;
}

platform::TRect AdjustWindowRect(platform::TRect rect, const platform::TFrameInsets& insets) {
    rect.left -= insets.left;
    rect.top -= insets.top;
    rect.right += insets.right;
    rect.bottom += insets.bottom;
    return rect;
}

// Full screen at the mode, checked first (as CDS_TEST) and then taken.
bool TryDisplayMode(TWindowHandle window, const platform::TDisplayMode& mode) {
    return platform::TestDisplayMode(mode) && platform::SetWindowFullScreenMode(window, mode);
}

// The display-mode change with its fallbacks: the configured depth (and
// refresh rate), 24, 32 and 16 bits, then the size alone.
bool ChangeDisplayMode(TWindowHandle window) {
    if (window == platform::kNoWindow) return false;
    const TWindowGeometry& geometry = Geometry();
    const int width = geometry.modeWidth;
    const int height = geometry.modeHeight;
    bool changed = false;
    if (FullScreen.refresh != 0 && IsWindowsNt() != 0) {
        changed = TryDisplayMode(window, {width, height, FullScreen.bitsPerPixel, FullScreen.refresh});
    } else if (FullScreen.bitsPerPixel == 16 || FullScreen.bitsPerPixel == 24 || FullScreen.bitsPerPixel == 32) {
        changed = TryDisplayMode(window, {geometry.foundWidth, geometry.foundHeight, FullScreen.bitsPerPixel, 0});
    }
    for (int depth : {24, 32, 16}) {
        if (changed) break;
        changed = TryDisplayMode(window, {width, height, depth, 0});
    }
    if (!changed) changed = TryDisplayMode(window, {width, height, 0, 0});
    if (changed) platform::IsWindowFullScreen(window, &Geometry().activeMode);
    return changed;
}

void MoveWindowToRect(TWindowHandle window, const platform::TRect& rect) {
    if (window == platform::kNoWindow) return;
    platform::MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void SaveWindowRect(TWindowHandle window) {
    if (window != platform::kNoWindow) platform::GetWindowRect(window, &Geometry().savedRect);
}

void FinishSwitch() {
    if (FullScreen.inFullScreen != 0) {
        MoveToFullScreenRect(IsMenuBarShown());
    } else {
        ShowMenuBar(0);
        KeepWindowModeSize();
    }
    FullScreen.reapply = 0;
}

void EnterFullScreen() {
    if (FullScreen.reapply == 0 && FullScreen.inFullScreen != 0) return;
    const TWindowHandle window = GetMainWindow();
    if (FullScreen.hook && window != platform::kNoWindow) platform::SetWindowTopmost(window, true);
    TWindowGeometry& geometry = Geometry();
    const int pageWidth = geometry.pageWidth;
    const int pageHeight = geometry.pageHeight;
    const int modeWidth = GetFullScreenWidth(pageWidth, pageHeight);
    const int modeHeight = GetFullScreenHeight(pageWidth, pageHeight);
    const TFullScreenFit fit =
        ComputeFullScreenFit(FullScreen.fit, FullScreen.reduction, pageWidth, pageHeight, modeWidth, modeHeight);
    if (fit.fitted) {
        geometry.viewWidth = fit.viewWidth;
        geometry.viewHeight = fit.viewHeight;
        SetView(0, 0, fit.viewWidth, fit.viewHeight, fit.xScale, fit.yScale);
        FullScreen.fitCorrectionX = fit.correctionX;
        FullScreen.fitCorrectionY = fit.correctionY;
        SetScreenOffset(fit.correctionX, fit.correctionY);
    }
    if (FullScreen.reapply == 0) {
        SaveWindowRect(window);
        // Other programs' windows are minimized and restored around full
        // screen only on Windows, where a mode change rearranges them.
        DisableIme();
        if (!ChangeDisplayMode(window)) {
            MoveWindowToRect(window, geometry.windowModeRect);
            FullScreen.inFullScreen = 0;
            SetMenuBarAutoHide(0);
            MoveWindowToRect(window, geometry.savedRect);
            if (window != platform::kNoWindow) platform::InvalidateRect(window, nullptr);
        } else {
            // The picture is drawn higher by the height the bar takes over
            // the screen, so that it stays in place under the bar.
            platform::SetFullScreenMenuBar(window, true);
            const int barHeight = platform::GetMenuBarHeight(window);
            platform::SetFullScreenMenuBar(window, false);
            if (barHeight > 0) SetMenuBarHeight(barHeight);
            ShowMenuBar(0);
            FullScreen.inFullScreen = 1;
            SetMenuBarAutoHide(1);
            SetFullScreenOffset(-((geometry.modeWidth - pageWidth) / 2), -((geometry.modeHeight - pageHeight) / 2));
        }
    }
    FinishSwitch();
}

void LeaveFullScreen() {
    if (FullScreen.reapply == 0 && FullScreen.inFullScreen == 0) return;
    if (FullScreen.hook) FullScreen.hook(-1);
    const TWindowGeometry& geometry = Geometry();
    constexpr int kScales[] = {1000, 800, 625};
    if (FullScreen.reduction >= 0 && FullScreen.reduction <= 2) {
        const int scale = kScales[FullScreen.reduction];
        SetView(0, 0, geometry.pageWidth, geometry.pageHeight, scale, scale);
        SetScreenOffset(0, 0);
    }
    FullScreen.fitCorrectionX = 0;
    FullScreen.fitCorrectionY = 0;
    if (FullScreen.reapply == 0) {
        const TWindowHandle window = GetMainWindow();
        SaveWindowRect(window);
        // Leaving the platform's full screen gives the desktop its own mode
        // back and the window the rectangle it had before full screen.
        if (window == platform::kNoWindow || !platform::SetWindowFullScreen(window, false)) {
            FullScreen.inFullScreen = 0;
            SetMenuBarAutoHide(0);
            MoveWindowToRect(window, Geometry().savedRect);
        }
        Geometry().activeMode = platform::TDisplayMode{};
        DisableIme();
        FullScreen.inFullScreen = 0;
        SetMenuBarAutoHide(0);
        SetFullScreenOffset(0, 0);
        // Other programs' windows were never minimized (Windows only): none
        // to restore.
    }
    FinishSwitch();
}

// The guarded switch the handler and the debounced requests run.
int RunGuardedSwitch(int on) {
    if (FullScreen.switching != 0) return FullScreen.switching;
    ++FullScreen.switching;
    ComputeWindowRects();
    PumpMessages();
    SetFullScreen(on);
    const int count = PumpMessages();
    --FullScreen.switching;
    return count;
}

}  // namespace

void StoreFullScreenFit(int value) {
    if (value == -1) value = ReadProgramRegInt("FullScreenFit", GetEnvInt("FITTOSCREEN", 0) == 2 ? 1 : 0);
    WriteProgramRegInt("FullScreenFit", value);
    SetFullScreenFit(value);
}

void SetFullScreenKey(uint32_t virtualKey) { FullScreen.key = virtualKey; }
uint32_t GetFullScreenKey() { return FullScreen.key; }
void SetFullScreenHook(TFullScreenHook hook) { FullScreen.hook = hook; }
void SetMonitorAspectClass(int aspectClass) { FullScreen.aspectClass = aspectClass; }
void SetFullScreenWidth(int width) { Geometry().foundWidth = width; }
void SetFullScreenHeight(int height) { Geometry().foundHeight = height; }
void SetDisplayModeFrequency(int refresh, int bitsPerPixel) {
    FullScreen.refresh = refresh;
    FullScreen.bitsPerPixel = bitsPerPixel;
}
void SetFullScreenFit(int mode) { FullScreen.fit = mode; }
int GetFullScreenFit() { return FullScreen.fit; }
void SetWindowModeCallback(TScreenModeCallback callback) { FullScreen.windowModeCallback = callback; }
void SetFullScreenModeCallback(TScreenModeCallback callback) { FullScreen.fullScreenCallback = callback; }
void SetWindowReduction(int variant) { FullScreen.reduction = variant; }
int GetWindowReductionVariant() { return FullScreen.reduction; }
void SetIgnoreFocusLoss(int flag) { FullScreen.ignoreFocusLoss = flag; }
void SetScreenModeRequestPoster(TScreenModeRequestPoster poster) { FullScreen.requestPoster = poster; }
void SetMovieWindowPlacer(TMovieWindowPlacer placer) { FullScreen.moviePlacer = placer; }

int IsFullScreen() { return FullScreen.inFullScreen; }

int FindFullScreenWidth(int width, int height) {
    const TModeSearch search = SearchPrimaryScreen(width, height);
    return search.found ? search.width : width;
}

int FindFullScreenHeight(int width, int height) {
    const TModeSearch search = SearchPrimaryScreen(width, height);
    return search.found ? search.height : height;
}

int GetFullScreenWidth(int width, int height) {
    TWindowGeometry& geometry = Geometry();
    if (geometry.foundWidth == 0) geometry.foundWidth = SearchWithReductionFallback(width, height).width;
    if (geometry.foundWidth == 0) geometry.foundWidth = width;
    return geometry.foundWidth;
}

int GetFullScreenHeight(int width, int height) {
    TWindowGeometry& geometry = Geometry();
    if (geometry.foundHeight == 0) geometry.foundHeight = SearchWithReductionFallback(width, height).height;
    if (geometry.foundHeight == 0) geometry.foundHeight = height;
    return geometry.foundHeight;
}

void InitWindowGeometry(int width, int height, int withStatusBar) {
    TWindowGeometry& geometry = Geometry();
    if (geometry.statusBarHeight == 0) geometry.statusBarHeight = kMenuLineHeight + 10;
    FullScreen.countedStatusBarHeight = withStatusBar != 0 ? geometry.statusBarHeight : 0;
    // The window layer's menu bar is one line outside the client area and
    // part of the window's frame; a menu never takes a second line here.
    geometry.extraMenuHeight = 0;
    SetMenuBarHeight(kMenuLineHeight + kCaptionHeight);
    geometry.pageWidth = width;
    geometry.pageHeight = height;
    geometry.viewWidth = width;
    geometry.viewHeight = height;
    geometry.modeWidth = GetFullScreenWidth(width, height);
    geometry.modeHeight = GetFullScreenHeight(width, height);
    SetWindowClientForReduction();
    ComputeWindowRects();
    PumpMessages();
    KeepWindowModeSize();
    const TWindowHandle window = GetMainWindow();
    if (window != platform::kNoWindow) platform::InvalidateRect(window, nullptr);
    PumpMessages();
}

void ComputeWindowRects() {
    // Once in the chain; a second add is refused.
    AddMessageHandler(FullScreenMessageHandler);
    TWindowGeometry& geometry = Geometry();
    const TWindowHandle window = GetMainWindow();
    const bool windowed = window != platform::kNoWindow && !platform::IsWindowFullScreen(window);
    if (windowed) FullScreen.windowFrame = platform::GetFrameInsets(window);
    const platform::TFrameInsets& frame = FullScreen.windowFrame;
    // The full-screen window stands at the screen's corner; the window-mode
    // rectangle keeps the position it had.
    int left = geometry.windowModeRect.left;
    int top = geometry.windowModeRect.top;
    platform::TRect current;
    if (windowed && platform::GetWindowRect(window, &current)) {
        left = current.left;
        top = current.top;
    }
    // The frame holds the menu bar and the status bar the window layer
    // draws outside the client area.
    geometry.windowModeRect = platform::TRect{left, top, left + frame.left + geometry.clientWidth + frame.right,
                                              top + frame.top + geometry.extraMenuHeight + geometry.clientHeight +
                                                  frame.bottom};
    const int fullBottom = FullScreen.countedStatusBarHeight + geometry.modeHeight + 8;
    geometry.fullScreenRect =
        AdjustWindowRect(platform::TRect{0, -geometry.extraMenuHeight, geometry.modeWidth, fullBottom}, frame);
    geometry.fullScreenMenuRect = AdjustWindowRect(
        platform::TRect{0, kMenuLineHeight + kCaptionHeight, geometry.modeWidth, fullBottom}, frame);
}

void SetFullScreen(int on) {
    if (on != 0) EnterFullScreen();
    else LeaveFullScreen();
}

int SwitchFullScreen(int on) { return RunGuardedSwitch(on); }

void SwitchFullScreenDebounced(int on) {
    const uint32_t now = platform::GetTickMs();
    if (FullScreen.hasSwitched) {
        const uint32_t since = now - FullScreen.lastSwitchTick;
        const uint32_t before = FullScreen.lastSwitchTick - now;
        if (since < kSwitchDebounceMs || before < kSwitchDebounceMs) return;
    }
    FullScreen.hasSwitched = true;
    FullScreen.lastSwitchTick = now;
    const TScreenModeCallback callback = on != 0 ? FullScreen.fullScreenCallback : FullScreen.windowModeCallback;
    if (callback) {
        callback(now);
        return;
    }
    if (FullScreen.switching == 0) RunGuardedSwitch(on);
}

void RequestScreenMode(int on) {
    if (GetEnvIgnoreScreenMode() == 0) {
        SwitchFullScreen(on);
        return;
    }
    // The game handles screen modes itself: the request goes to its script.
    if (FullScreen.requestPoster) FullScreen.requestPoster(on != 0 ? kFullScreenRequest : kWindowRequest);
}

void ApplyWindowReduction() {
    // Before the geometry knows the screen there is nothing to size.
    if (Geometry().pageWidth <= 0 || Geometry().pageHeight <= 0) return;
    FullScreen.reapply = 1;
    SetWindowClientForReduction();
    ComputeWindowRects();
    SetFullScreen(FullScreen.inFullScreen);
}

int GetFullScreenOffsetX() { return FullScreen.fitCorrectionX; }
int GetFullScreenOffsetY() { return FullScreen.fitCorrectionY; }

void MoveToFullScreenRect(int withMenuBar) {
    // The platform's full-screen window covers the whole display mode and
    // takes no rectangle of its own; in place of the window moved down by
    // its menu bar, the bar is shown over the screen with the client area
    // below it.
    const TWindowHandle window = GetMainWindow();
    if (window != platform::kNoWindow && FullScreen.inFullScreen != 0)
        platform::SetFullScreenMenuBar(window, withMenuBar != 0);
    PlaceMovieWindow();
}

void FitMenuBarToWorkArea() {
    platform::TRect area;
    if (!platform::GetWorkArea(&area)) return;
    if (area.bottom - area.top > Geometry().clientHeight) SetMenuBarHeight(kMenuLineHeight + kCaptionHeight);
}

int32_t FullScreenMessageHandler(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam) {
    // The window layer reports a window's new place and size by WM_MOVE and
    // WM_SIZE (with its minimized and maximized states), where Windows sends
    // WM_WINDOWPOSCHANGED.
    if (message == platform::WM_MOVE || message == platform::WM_SIZE) {
        if (message == platform::WM_SIZE && wParam == platform::SIZE_MINIMIZED && FullScreen.inFullScreen != 0) {
            SwitchFullScreenDebounced(0);
        } else if (message == platform::WM_SIZE && wParam == platform::SIZE_MAXIMIZED) {
            platform::SendMessage(window, platform::WM_SYSCOMMAND, platform::SC_RESTORE, 0);
            SwitchFullScreenDebounced(FullScreen.inFullScreen != 0 ? 0 : 1);
        }
        PlaceMovieWindow();
        return 0;
    }
    const bool switchKey = (message == platform::WM_KEYDOWN && wParam == FullScreen.key) ||
                           (message == platform::WM_SYSKEYDOWN && wParam == platform::VK_RETURN);
    if (FullScreen.inFullScreen == 0) {
        if (switchKey) SwitchFullScreenDebounced(1);
        return 0;
    }
    if (switchKey) {
        SwitchFullScreenDebounced(0);
        return 0;
    }
    switch (message) {
        case platform::WM_KILLFOCUS:
            if (FullScreen.ignoreFocusLoss == 0 && platform::GetForegroundWindow() != window)
                SwitchFullScreenDebounced(0);
            return 0;
        case platform::WM_DISPLAYCHANGE:
            // Another program changed the display mode: window mode, without
            // changing the mode back. The platform's window leaves full
            // screen too, or it would stay borderless over the screen.
            SaveWindowRect(window);
            platform::SetWindowFullScreen(window, false);
            Geometry().activeMode = platform::TDisplayMode{};
            DisableIme();
            FullScreen.inFullScreen = 0;
            SetMenuBarAutoHide(0);
            SetFullScreenOffset(0, 0);
            return 0;
        case platform::WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == platform::SC_KEYMENU) ShowMenuBar(1);
            return 0;
        case platform::WM_MENUSELECT:
            if (platform::HighWord(wParam) == 0xFFFF && lParam == 0) ShowMenuBar(0);
            return 0;
        case platform::WM_POWERBROADCAST:
            if (wParam != platform::PBT_APMQUERYSUSPEND) return 0;
            SwitchFullScreenDebounced(0);
            SetMessageResult(1);
            return 1;
        default: return 0;
    }
}

TWindowGeometry GetWindowGeometry() { return FullScreen.geometry; }

void ResetFullScreenState() {
    // The request poster and the movie placer are the program's wiring.
    const TScreenModeRequestPoster poster = FullScreen.requestPoster;
    const TMovieWindowPlacer placer = FullScreen.moviePlacer;
    FullScreen = TFullScreenState{};
    FullScreen.requestPoster = poster;
    FullScreen.moviePlacer = placer;
}
