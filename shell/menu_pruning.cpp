// The start-up pruning rows of the main menu, in their order.
#include "shell/menu_pruning.h"

// Trims the menu model once at start-up from the environment and registry inputs: some
// switched-off features lose their commands, while others are only greyed. The rows work on one
// shared model from top to bottom, so a later row can remove a command that an earlier one greyed.
void PruneMenu(TMenuModel* model, const TMenuPruneInput& input) {
    if (input.helpFileNone) {
        RemoveMenuCommand(model, 40028);
        RemoveMenuCommand(model, 40042);
    }
    if (input.loadSaveDisable == 1) {
        for (int id : {40009, 40011, 40010, 40012}) GreyMenuCommand(model, id, true);
    }
    if (input.noSaveAs == 1) {
        RemoveMenuCommand(model, 40011);
        RemoveMenuCommand(model, 40012);
    }
    // This command stays when either key is non-zero; both must be 0 to remove it.
    if (input.brigMenu == 0 && input.retLastSelEnable == 0) RemoveMenuCommand(model, 40047);
    if (input.fontSel == 0) RemoveMenuCommand(model, 40035);
    if (input.voiceSel == 0) RemoveMenuCommand(model, 40038);
    if (input.joyUse == 0) RemoveMenuCommand(model, 40039);
    if (!input.fullScreen && input.captureDisable == 1) GreyMenuCommand(model, 40007, true);
    if (input.fnDisable == 1) {
        for (int id : {40014, 40013, 40008, 40030}) RemoveMenuCommand(model, id);
    }
    if (input.wideModeMenu == 0) {
        RemoveMenuCommand(model, 40049);
    } else if (input.wideModeRegistry != 0) {
        CheckMenuCommand(model, 40049, true);
    }
    if (input.releaseMode) RemoveMenuCommand(model, 40037);
}
