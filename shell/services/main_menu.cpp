// The main window's menu model.
#include "shell/services/main_menu.h"

namespace {

TMenuModel MainMenu;

}  // namespace

void SetMainMenu(const TMenuModel& model) { MainMenu = model; }

TMenuModel* GetMainMenu() { return &MainMenu; }
