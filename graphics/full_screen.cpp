// Window geometry and the full-screen switch (see full_screen.h).
#include "graphics/full_screen.h"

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
    int pageWidth = 0;
    int pageHeight = 0;
    int inFullScreen = 0;
    int switching = 0;
};

TFullScreenState FullScreen;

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

int IsFullScreen() { return FullScreen.inFullScreen; }

void InitWindowGeometry(int width, int height, int) {
    FullScreen.pageWidth = width;
    FullScreen.pageHeight = height;
    const TWindowHandle window = GetMainWindow();
    if (window != platform::kNoWindow) platform::SetClientSize(window, width, height);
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

void RequestScreenMode(int on) { SwitchFullScreen(on); }

void ApplyWindowReduction() {
    // Reduction variants shrink windows of 1280 pixels or more; the window
    // keeps the game's size until the scaled display exists.
}

void FitMenuBarToWorkArea() {}
