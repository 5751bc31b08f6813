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
        WriteProgramRegInt("WinPosX", rect.left);
        WriteProgramRegInt("WinPosY", rect.top);
    }
    if (GetEnvInt("DELETEREGISTORYATEXIST", 0) != 0) {
        DeleteUserSettings(GetRegGlobalName(), GetRegLocalName());
        DeleteMachineSettings(GetRegGlobalName(), GetRegLocalName());
    }
}
