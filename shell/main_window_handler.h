// The main window handler: the first handler of the main window's chain.
// For now it carries the shutdown messages: the close box (with its Yes/No
// confirmation), the exit command 40001 and the orderly-shutdown message
// 0xA00B; and it finishes dropped files unread (no script can accept them
// yet; the first drop says so on stderr and in the debug log). Menu
// commands, function keys and dialogs come with the menus and answer
// nothing today: the default procedure gets them.
#pragma once
#include <cstdint>

#include "shell/services/main_window.h"

inline constexpr int kExitCommandId = 40001;

// Returns 1 for the messages it handles (WM_CLOSE, WM_DROPFILES, command
// 40001, 0xA00B), 0 for everything else.
int32_t MainWindowHandler(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam);

// Asks whether to return to the title; on Yes closes any movie and sets the
// back-to-title flag, so the interpreter returns 5 after the current pass.
void ConfirmBackToTitle();

// Clears the close-in-progress flag (tests).
void ResetMainWindowHandler();
