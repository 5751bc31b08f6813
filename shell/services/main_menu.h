// The main window's menu: the model the backend draws and the handlers
// change. Empty until start-up sets it.
#pragma once

#include "resources/menus.h"

void SetMainMenu(const TMenuModel& model);
TMenuModel* GetMainMenu();
