// Window geometry and the full-screen switch (see full_screen.h).
#include "graphics/full_screen.h"

#include <cstdio>

#include "engine/debug_log.h"
#include "graphics/display.h"
#include "platform/window.h"
#include "shell/services/env_file.h"
#include "shell/services/main_window.h"
#include "shell/services/registry.h"

namespace {

struct TFullScreenState {
    uint32_t key = 0x73;  // F4
    TFullScreenHook hook = nullptr;
    int aspectClass = 0;
    int width = 0;
    int height = 0;
    int refresh = 0;
    int bitsPerPixel = 0;
    int fit = 0;
    TScreenModeCallback windowModeCallback = nullptr;
    TScreenModeCallback fullScreenCallback = nullptr;
    int reduction = 0;
    int ignoreFocusLoss = 0;  // set while a movie plays
    int pageWidth = 0;
    int pageHeight = 0;
    int inFullScreen = 0;
    int switching = 0;
    int fitCorrectionX = 0;
    int fitCorrectionY = 0;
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

// Reductions 1 and 2: the reduced client size, and the display shows the
// whole screen scaled into it. Reduction 0: the screen's own size.
void ApplyReductionToWindow() {
    int clientWidth = FullScreen.pageWidth;
    int clientHeight = FullScreen.pageHeight;
    if (FullScreen.reduction == 1 || FullScreen.reduction == 2) {
        const TReduction& reduction = kReductions[FullScreen.reduction - 1];
        clientWidth = reduction.clientWidth;
        clientHeight = reduction.clientHeight;
        SetView(0, 0, FullScreen.pageWidth, FullScreen.pageHeight, reduction.scale, reduction.scale);
        SetScreenOffset(0, 0);
    }
    const TWindowHandle window = GetMainWindow();
    if (window != platform::kNoWindow) platform::SetClientSize(window, clientWidth, clientHeight);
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
void SetFullScreenWidth(int width) { FullScreen.width = width; }
void SetFullScreenHeight(int height) { FullScreen.height = height; }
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
void SetIgnoreFocusLoss(int on) { FullScreen.ignoreFocusLoss = on; }
int GetIgnoreFocusLoss() { return FullScreen.ignoreFocusLoss; }

int IsFullScreen() { return FullScreen.inFullScreen; }

void InitWindowGeometry(int width, int height, int) {
    FullScreen.pageWidth = width;
    FullScreen.pageHeight = height;
    ApplyReductionToWindow();
}

int SwitchFullScreen(int on) {
    if (FullScreen.switching != 0) return FullScreen.switching;
    ++FullScreen.switching;
    PumpMessages();
    // No display mode can be taken yet: full screen fails as when every mode
    // is refused, and the window stays in window mode.
    (void)on;
    FullScreen.inFullScreen = 0;
    SetMenuBarAutoHide(0);
    const int count = PumpMessages();
    --FullScreen.switching;
    return count;
}

void RequestScreenMode(int on) {
    SwitchFullScreen(on);
    if (on == 0) return;
    // The switch stays in window mode until display modes can be taken.
    static bool NoticeGiven = false;
    if (NoticeGiven) return;
    NoticeGiven = true;
    const char* notice = "lumeto: full screen is not built yet; the window stays in window mode";
    std::fprintf(stderr, "%s\n", notice);
    DebugLog(notice);
}

void ApplyWindowReduction() {
    // Before the geometry knows the screen there is nothing to size.
    if (FullScreen.pageWidth <= 0 || FullScreen.pageHeight <= 0) return;
    // Re-applying the full-screen view comes with full screen itself; in
    // window mode the client size and the reduced view are all there is.
    ApplyReductionToWindow();
}

int GetFullScreenOffsetX() { return FullScreen.fitCorrectionX; }
int GetFullScreenOffsetY() { return FullScreen.fitCorrectionY; }

void MoveToFullScreenRect(int) {
    // Only reached in full screen, which no switch reaches yet.
    static bool NoticeGiven = false;
    if (NoticeGiven) return;
    NoticeGiven = true;
    const char* notice = "lumeto: the full-screen window rectangles are not built yet; the window stays where it is";
    std::fprintf(stderr, "%s\n", notice);
    DebugLog(notice);
}

void FitMenuBarToWorkArea() {}
