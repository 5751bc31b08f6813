// The shutdown paths (see shutdown.h).
#include "shell/shutdown.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

#include "engine/objects.h"
#include "engine/script_position.h"
#include "engine/vm_reset.h"
#include "graphics/display.h"
#include "graphics/full_screen.h"
#include "platform/screen_saver.h"
#include "platform/window.h"
#include "shell/services/config_getters.h"
#include "shell/services/main_window.h"
#include "shell/services/registry.h"
#include "shell/save_settings.h"

namespace {

bool ShutdownStarted = false;
bool SignalsInstalled = false;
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

void WatchShutdownSignals(sigset_t signals) {
    for (;;) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) continue;
        const TWindowHandle window = GetMainWindow();
        if (window != platform::kNoWindow) {
            platform::PostMessage(window, kShutdownMessage, 0, 0);
        } else {
            // No window yet: nothing runs that needs an orderly end.
            _exit(128 + signal);
        }
    }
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

void InstallShutdownSignals() {
    if (SignalsInstalled) return;
    SignalsInstalled = true;
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(WatchShutdownSignals, signals).detach();
}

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
