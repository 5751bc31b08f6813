// UpdateMenuState over the main window's menu model.
#include "shell/menu_state.h"

#include "engine/skip_modes.h"
#include "graphics/full_screen.h"
#include "shell/menu_bar_link.h"
#include "shell/save_point.h"
#include "shell/services/config_getters.h"
#include "shell/services/main_menu.h"
#include "shell/services/mouse_state.h"
#include "shell/services/registry.h"
#include "shell/startup.h"

namespace {

// Checks `first + chosen` and unchecks the other commands first..last.
void CheckOneOf(TMenuModel* menu, int first, int last, int chosen) {
    // With first 40018 and chosen 2, only 40020 is checked. A chosen value outside the range, such
    // as -1 or 9, leaves the whole group unchecked.
    for (int id = first; id <= last; ++id) CheckMenuCommand(menu, id, id - first == chosen);
}

}  // namespace

// Sets each mark from the current flags instead of toggling it, so repeated calls give the same
// result.
void UpdateMenuState() {
    TMenuModel* menu = GetMainMenu();
    if (menu == nullptr) return;
    const bool fullScreen = IsFullScreen() != 0;
    CheckMenuCommand(menu, kMenuFullScreen, fullScreen);
    CheckMenuCommand(menu, kMenuWindowMode, !fullScreen);
    // Full screen greys capture whatever CAPTUREDISABLE says; in window mode only the value 1
    // does.
    GreyMenuCommand(menu, kMenuCapture, fullScreen || GetEnvCaptureDisable() == 1);

    const bool canSave = IsSaveMenuEnabled() && IsMouseDisabled() == 0;
    for (int id : {kMenuSave, kMenuSaveAs, kMenuQuickSave}) GreyMenuCommand(menu, id, !canSave);

    CheckMenuCommand(menu, kMenuTopmost, IsTopmost() != 0);

    GreyMenuCommand(menu, kMenuNextChoice, IsNextChoiceEnabled() == 0);
    GreyMenuCommand(menu, kMenuPrevChoice, IsPrevChoiceEnabled() == 0);

    // A stored value other than 0, 1 or 2 leaves all three movie commands unchecked.
    const int method = ReadProgramRegInt("MoviePlayMethod", 2);
    CheckMenuCommand(menu, kMenuMoviesOff, method == 0);
    CheckMenuCommand(menu, kMenuMoviesMci, method == 1);
    CheckMenuCommand(menu, kMenuMoviesDirect, method == 2);

    CheckOneOf(menu, kMenuNanidoFirst, kMenuNanidoLast, GetNanido());
    CheckOneOf(menu, kMenuGameSpeedFirst, kMenuGameSpeedLast, GetGameSpeed());

    // Comes last so that the bar is redrawn from the finished model.
    RedrawMainMenuBar();
}
