// What the main window's menu commands, function keys and Alt keys do.
// Actions that must wait for a safe point between interpreter passes become
// system requests; the rest happen here at once.
#pragma once
#include <cstdint>

#include "shell/services/main_window.h"

inline constexpr int kExitCommandId = 40001;

// Menu command `id` (40001..40053; other ids do nothing). 40001 posts
// WM_CLOSE to the window.
void RunMenuCommand(TWindowHandle window, int id);

// A key of WM_KEYDOWN (virtual-key code). With OPALMENU, F9 asks for the
// previous choice and the other function keys are remapped first: F1 acts
// as F12, F2 as F4, F3 as F9, F4 as F2, F5 as F3, F12 as F10. Then: C copies
// the shown-text record (development mode), F1 opens the help file, F2 asks
// for the save screen (while saving from the menu is allowed), F3 for the
// load screen, F5 captures the screen (window mode, CAPTUREDISABLE 0), F6,
// F7 and F8 switch to auto, read skip and force skip, F9 asks for the
// configuration screen (NOCONFIG), F11 opens the editor (development mode)
// or asks for request 91, F12 asks for the help screen. F6 to F9 do nothing
// while FNDISABLE is non-zero.
void HandleFunctionKey(uint32_t virtualKey);

// A key of WM_SYSKEYDOWN: Alt+F2 asks to save under a name, Alt+F3 to load
// by name, unless FERNMENU, OPALMENU, NOSAVEAS or BRIGMENU is non-zero.
void HandleAltKey(uint32_t virtualKey);

// HELP_FILE (default "none"): unless "none" (any case), opened with the
// desktop's opener when it is a web address or a file in the game folder.
void OpenHelpFile();
