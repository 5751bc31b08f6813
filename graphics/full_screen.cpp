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

TFullScreenState state;

}  // namespace

void StoreFullScreenFit(int value) {
    if (value == -1) value = ReadProgramRegInt("FullScreenFit", GetEnvInt("FITTOSCREEN", 0) == 2 ? 1 : 0);
    WriteProgramRegInt("FullScreenFit", value);
    SetFullScreenFit(value);
}

void SetFullScreenKey(uint32_t virtualKey) { state.key = virtualKey; }
uint32_t GetFullScreenKey() { return state.key; }
void SetFullScreenHook(TFullScreenHook hook) { state.hook = hook; }
void SetMonitorAspectClass(int aspectClass) { state.aspectClass = aspectClass; }
void SetFullScreenWidth(int width) { state.width = width; }
void SetFullScreenHeight(int height) { state.height = height; }
void SetDisplayModeFrequency(int refresh, int bitsPerPixel) {
    state.refresh = refresh;
    state.bitsPerPixel = bitsPerPixel;
}
void SetFullScreenFit(int mode) { state.fit = mode; }
int GetFullScreenFit() { return state.fit; }
void SetWindowModeCallback(TScreenModeCallback callback) { state.windowModeCallback = callback; }
void SetFullScreenModeCallback(TScreenModeCallback callback) { state.fullScreenCallback = callback; }
void SetWindowReduction(int variant) { state.reduction = variant; }
int GetWindowReductionVariant() { return state.reduction; }

int IsFullScreen() { return state.inFullScreen; }

void InitWindowGeometry(int width, int height, int) {
    state.pageWidth = width;
    state.pageHeight = height;
    const TWindowHandle window = GetMainWindow();
    if (window != platform::kNoWindow) platform::SetClientSize(window, width, height);
}

int SwitchFullScreen(int on) {
    if (state.switching != 0) return state.switching;
    ++state.switching;
    PumpMessages();
    // No display mode can be taken yet: full screen fails as when every mode
    // is refused, and the window stays in window mode.
    (void)on;
    state.inFullScreen = 0;
    SetMenuBarAutoHide(0);
    const int count = PumpMessages();
    --state.switching;
    return count;
}

void RequestScreenMode(int on) { SwitchFullScreen(on); }

void ApplyWindowReduction() {
    // Reduction variants shrink windows of 1280 pixels or more; the window
    // keeps the game's size until the scaled display exists.
}

void FitMenuBarToWorkArea() {}
