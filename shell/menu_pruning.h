// The start-up rules that remove, grey and check main-menu commands from
// the environment keys and registry values.
#pragma once

#include "resources/menus.h"

// The inputs of the start-up pruning rules (environment keys and the
// registry values read for them).
struct TMenuPruneInput {
    bool helpFileNone = true;  // HELP_FILE is "none", ignoring case
    int loadSaveDisable = 0;
    int noSaveAs = 0;
    int brigMenu = 0;
    int retLastSelEnable = 0;
    int fontSel = 0;
    int voiceSel = 0;
    int joyUse = 0;
    bool fullScreen = false;
    int captureDisable = 0;
    int fnDisable = 0;
    int wideModeMenu = 0;
    int wideModeRegistry = 0;  // registry value WideMode
    bool releaseMode = true;
};
// Applies the pruning rows in their order: removes, greys and checks.
void PruneMenu(TMenuModel* model, const TMenuPruneInput& input);
