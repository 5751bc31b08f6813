// UpdateMenuState over the main window's menu model.
#include "shell/menu_state.h"

#include "engine/skip_modes.h"
#include "shell/save_point.h"
#include "shell/services/main_menu.h"
#include "shell/services/mouse_state.h"

void UpdateMenuState() {
    TMenuModel* menu = GetMainMenu();
    if (menu == nullptr) return;
    const bool canSave = IsSaveMenuEnabled() && IsMouseDisabled() == 0;
    for (int id : {kMenuSave, kMenuSaveAs, kMenuQuickSave}) GreyMenuCommand(menu, id, !canSave);
    GreyMenuCommand(menu, kMenuNextChoice, IsNextChoiceEnabled() == 0);
    GreyMenuCommand(menu, kMenuPrevChoice, IsPrevChoiceEnabled() == 0);
    // The backend draws the model as it stands, so no separate redraw.
}
