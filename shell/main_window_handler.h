// The main window handler: the first handler of the main window's chain. It
// carries out the menu commands and the function and Alt keys (see
// menu_commands.h), the close box with its confirmation (or the script's
// own exit screen with GUIEXITDLG), dropped script sources, the script
// compiler's completion messages and the orderly-shutdown message 0xA00B,
// and refreshes the menu when it is entered.
#pragma once
#include <cstdint>

#include "shell/menu_commands.h"
#include "shell/services/main_window.h"

// Returns 1 (handled) for WM_CLOSE, command 40001, 0xA00B and the system
// commands it swallows (the monitor's power-saving and the screen saver
// while auto mode or the joystick is on), 0 for everything else, so the
// default procedure still sees the keys and commands it acts on.
int32_t MainWindowHandler(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam);

// Asks whether to return to the title; on Yes closes any movie and sets the
// back-to-title flag, so the interpreter returns 5 after the current pass.
void ConfirmBackToTitle();

// Set while the close question is open (a second close is then ignored).
bool IsCloseInProgress();
// Clears the close-in-progress flag (tests).
void ResetMainWindowHandler();
