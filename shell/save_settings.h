// The exit-time write of the window and game settings to the program key.
#pragma once

// In order: AbnormalTerminateFlg 0; WinStat (menu-bar auto-hide, i.e. full
// screen); NANIDO, GameSpeed, TOPMOST, FullScFreq, FullScBits; the MPEG
// mapping put back; WinPosX/WinPosY of the main window when it is not in
// full screen; and, when the environment key DELETEREGISTORYATEXIST is
// non-zero, the program's own keys deleted (DeleteUserSettings and
// DeleteMachineSettings, shell/registry.h).
void SaveSettings();
