// The shutdown paths (see shutdown.h).
#include "shell/shutdown.h"

#include "engine/objects.h"
#include "engine/script_position.h"
#include "engine/vm_reset.h"
#include "graphics/display.h"
#include "graphics/full_screen.h"
#include "platform/screen_saver.h"
#include "platform/termination_signals.h"
#include "platform/window.h"
#include "shell/services/config_getters.h"
#include "shell/services/main_window.h"
#include "shell/services/registry.h"
#include "shell/save_settings.h"

namespace {

bool ShutdownStarted = false;
// The screen saver's state before start-up switched it off.
bool ScreenSaverSwitchedOff = false;
bool ScreenSaverWasEnabled = true;

// The teardown every path shares; a second request (an error box cancelled
// while the machine is being torn down, a close message pumped during it)
// finds it done.
void TearDownOnce(bool saveSettings) {
    if (ShutdownStarted) return;
    ShutdownStarted = true;
    if (IsVmInitialised()) ExecOut();
    FreeAllObjects();
    if (saveSettings) SaveSettings();
    DoKatazuke();
}

// SIGTERM and SIGINT become the orderly-shutdown message; before the window
// exists nothing runs that needs an orderly end.
bool PostShutdownForSignal(int) {
    const TWindowHandle window = GetMainWindow();
    return window != platform::kNoWindow && platform::PostMessage(window, kShutdownMessage, 0, 0);
}

}  // namespace

void DoKatazuke() {
    SetDebugTitle("KATAZUKE");
    const int autoHide = GetMenuBarAutoHide();
    SwitchFullScreen(0);
    SetDisplayPage(nullptr);
    SetMenuBarAutoHide(autoHide);
    SetDebugTitle("KATAZUKE - END");
}

void EmergencyExit() {
    WriteProgramRegInt("AbnormalTerminateFlg", 0);
    RestoreMciExtensions();
    TearDownOnce(false);
    platform::PostQuitMessage(0);
}

void ShutDownAfterSettings() {
    TearDownOnce(false);
    platform::PostQuitMessage(0);
}

void ShutDownFromScript() {
    TearDownOnce(true);
    platform::PostQuitMessage(0);
}

bool IsShutdownStarted() { return ShutdownStarted; }

void InstallShutdownSignals() { platform::WatchTerminationSignals(PostShutdownForSignal); }

void SwitchScreenSaverOff() {
    if (!ScreenSaverSwitchedOff) ScreenSaverWasEnabled = platform::IsScreenSaverEnabled();
    ScreenSaverSwitchedOff = true;
    platform::SetScreenSaverEnabled(false);
}

// The user-profile value a Windows build writes has no counterpart: the
// switch holds only while this process runs. COM is Windows-only.
void RestoreScreenSaver() {
    if (!ScreenSaverSwitchedOff) return;
    ScreenSaverSwitchedOff = false;
    platform::SetScreenSaverEnabled(ScreenSaverWasEnabled);
}
