// The exit-time write of the window and game settings to the program key.
#pragma once

// In order: AbnormalTerminateFlg 0; WinStat (menu-bar auto-hide, i.e. full
// screen); NANIDO, GameSpeed, TOPMOST, FullScFreq, FullScBits; the MPEG
// mapping put back; WinPosX/WinPosY of the main window when it is not in
// full screen; and, when the environment key DELETEREGISTORYATEXIST is
// non-zero, the program's own keys deleted (DeleteUserSettings and
// DeleteMachineSettings, shell/registry.h).
//
// WinPosX/WinPosY are the outer frame's left and top. Where the window
// manager tells no frame sizes the position it reports is the client's, a
// frame away from where the window was placed, and storing it would move
// the window by the frame on every run: then the position start-up placed
// the window at is stored instead.
void SaveSettings();

// The outer position start-up placed the main window at (kept for
// SaveSettings; tests set it for the windows they make).
void RememberPlacedWindowPosition(int x, int y);
