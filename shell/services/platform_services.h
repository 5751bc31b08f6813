// Small operating-system services several parts share: special folders,
// input method on/off, wallpaper, centring windows, memory, version and
// processor queries, and the boot dialog shown while data folders are read.
#pragma once
#include <cstdint>

#include "shell/services/main_window.h"

// Folder ids callers pass to GetSpecialFolderPath (the Windows numbers).
inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PERSONAL = 0x0005;  // My Documents
inline constexpr int CSIDL_MYMUSIC = 0x000D;
inline constexpr int CSIDL_MYVIDEO = 0x000E;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_MYPICTURES = 0x0027;
inline constexpr int CSIDL_PROFILE = 0x0028;

// 1 with the folder's path (engine text, at most 259 bytes) in `path`
// (at least 260 bytes); 0 when there is no such folder or it does not fit.
int GetSpecialFolderPath(TWindowHandle owner, int csidl, char* path);

// Input method off for the main window, and the filter that keeps its
// status window notices from the rest of the chain; EnableIme undoes both.
void DisableIme();
void EnableIme();
int32_t ImeNotifyFilter(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam);

// 0 done; 1..4 the failure codes (see platform_services.cpp).
int SetWallpaper(const char* fileName, int style);

// Centres `window` over `reference` (the screen for platform::kNoWindow),
// kept on the screen; CenterOnScreen centres without keeping it on.
void CenterWindow(TWindowHandle window, TWindowHandle reference);
void CenterOnScreen(TWindowHandle window);

// Available physical memory in bytes; 1 GiB when it does not fit 32 bits.
uint32_t GetFreePhysicalMemory();
int IsWindowsNt();
int IsWindowsVista();
int CpuHasMmx();
int GetProcessorCount();

// The modeless boot dialog: 0, or -1 when it could not be created (unknown
// template). Showing it again replaces the open one.
int ShowBootDialog(TWindowHandle owner, const char* templateName);
// 0, or 1 when none was open.
int CloseBootDialog();
TLResult BootDialogProc(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam);
// The open boot dialog, platform::kNoWindow when none.
TWindowHandle GetBootDialog();
