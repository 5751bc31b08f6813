// UpdateMenuState over the main window's menu model.
#include "shell/menu_state.h"

#include "engine/skip_modes.h"
#include "shell/services/main_menu.h"

void UpdateMenuState() {
    TMenuModel* menu = GetMainMenu();
    if (menu == nullptr) return;
    GreyMenuCommand(menu, kMenuNextChoice, IsNextChoiceEnabled() == 0);
    GreyMenuCommand(menu, kMenuPrevChoice, IsPrevChoiceEnabled() == 0);
    // The backend draws the model as it stands, so no separate redraw.
}
