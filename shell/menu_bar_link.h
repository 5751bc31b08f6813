// The main window's menu bar and status bar handed to the platform: the
// menu model converted to the platform's plain record and kept in step with
// it, the development-mode status bar, and the frame hook of modal runs.
#pragma once
#include <cstdint>

#include "platform/menu_bar.h"
#include "shell/services/main_window.h"
#include "resources/menus.h"
#include "shell/services/main_menu.h"

// The model's entries as the platform's menu-bar record.
platform::TMenuBar MenuBarFromModel(const TMenuModel& model);

// Puts the main menu model on the main window and keeps it in step: the
// bar is converted again whenever the menu is entered, a command ran or the
// window's timer ticks, and handed on only when it changed.
void ShowMainMenuBar();
int32_t MenuBarSyncHandler(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam);
// Hands the model on again now, once the bar is shown (the menu state's
// refresh, wherever it runs).
void RedrawMainMenuBar();

// The development-mode status bar with its start-up text.
void ShowDevelopmentStatusBar();

// Modal dialog runs produce a game frame whenever the frame limiter says
// one is due, as the interpreter's pass would.
void InstallModalFrameHook();
