// The exit-time write of the window and game settings.
#include "shell/save_settings.h"

#include "graphics/display.h"
#include "graphics/full_screen.h"
#include "platform/window.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/main_window.h"
#include "shell/services/registry.h"
#include "shell/startup.h"

namespace {

// Writes the settings to the registry at exit, choosing between two sources for the window
// position. RememberPlacedWindowPosition must run before SaveSettings for the placed position to
// count; without it the position the window reports is stored.
bool PlacedKnown = false;
int PlacedX = 0;
int PlacedY = 0;

}  // namespace

void RememberPlacedWindowPosition(int x, int y) {
    PlacedKnown = true;
    PlacedX = x;
    PlacedY = y;
}

void SaveSettings() {
    WriteProgramRegInt("AbnormalTerminateFlg", 0);
    WriteProgramRegInt("WinStat", GetMenuBarAutoHide());
    WriteProgramRegInt("NANIDO", GetNanido());
    WriteProgramRegInt("GameSpeed", GetGameSpeed());
    WriteProgramRegInt("TOPMOST", IsTopmost());
    WriteProgramRegInt("FullScFreq", GetFullScreenFreq());
    WriteProgramRegInt("FullScBits", GetFullScreenBits());
    RestoreMciExtensions();
    platform::TRect rect;
    if (IsFullScreen() == 0 && platform::GetWindowRect(GetMainWindow(), &rect)) {
        const platform::TFrameInsets frame = platform::GetFrameInsets(GetMainWindow());
        // Insets that are all 0 count as unknown: a window placed at (100, 80) but reported at
        // (104, 106) is then stored as 100 and 80.
        const bool frameKnown = frame.left != 0 || frame.top != 0 || frame.right != 0 || frame.bottom != 0;
        WriteProgramRegInt("WinPosX", frameKnown || !PlacedKnown ? rect.left : PlacedX);
        WriteProgramRegInt("WinPosY", frameKnown || !PlacedKnown ? rect.top : PlacedY);
    }
    // Comes last, so that none of the writes above follows the deletion.
    if (GetEnvInt("DELETEREGISTORYATEXIST", 0) != 0) {
        DeleteUserSettings(GetRegGlobalName(), GetRegLocalName());
        DeleteMachineSettings(GetRegGlobalName(), GetRegLocalName());
    }
}
