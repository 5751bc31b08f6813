// The extra setup and screen options dialogs (see config_dialogs.h).
// EXTRASETUP stores its choices for the scripts to read; nothing is applied
// at once. The screen options store the full-screen mode, fit and window
// size and apply them through the full-screen layer.
#include "shell/config_dialogs.h"

#include <cstring>

#include "graphics/full_screen.h"
#include "platform/dialog.h"
#include "resources/config_dialogs.h"
#include "shell/screen_modes.h"
#include "shell/services/dialog_controls.h"
#include "shell/services/dialog_templates.h"
#include "shell/services/main_window.h"
#include "shell/services/platform_services.h"
#include "shell/services/config_getters.h"
#include "shell/services/registry.h"
#include "shell/startup.h"

namespace {

using platform::TLParam;
using platform::TLResult;
using platform::TWParam;

// Both dialogs alike: centred over the main window as they open, a right
// click is Cancel, OK goes to `accept`, which stores the choices and ends
// the dialog.
TLResult HandleOptionDialogMessage(TWindowHandle dialog, uint32_t message, TWParam wParam,
                                   void (*show)(TWindowHandle dialog), void (*accept)(TWindowHandle dialog)) {
    // Returning 1 tells the dialog manager that the message was handled; 0 leaves it to the
    // default processing.
    switch (message) {
        case platform::WM_INITDIALOG:
            CenterWindow(dialog, GetMainWindow());
            show(dialog);
            return 1;
        case platform::WM_RBUTTONDOWN:
            // Posted as a command, so a right click ends the dialog through the same WM_COMMAND
            // branch as the Cancel button.
            platform::PostMessage(dialog, platform::WM_COMMAND, platform::IDCANCEL, 0);
            return 1;
        case platform::WM_COMMAND:
            return HandleOkCancelCommand(dialog, wParam, accept);
        default:
            return 0;
    }
}

// ---- EXTRASETUP --------------------------------------------------------------

void ShowExtraSetup(TWindowHandle dialog) {
    for (size_t g = 0; g < kExtraSetupGroupCount; ++g) {
        // The group names both the registry value and its buttons. The value is a button's
        // position in the group, so reordering the ids would change what stored settings mean.
        const TExtraSetupGroup& group = GetExtraSetupGroup(g);
        // A stored value outside the group checks none of its buttons.
        const int stored = ReadProgramRegInt(group.value, 0);
        for (size_t k = 0; k < group.count; ++k)
            SetDlgChecked(dialog, group.ids[k], static_cast<int>(k) == stored);
    }
    // Any stored value other than 0 checks the box, while accepting writes back just 0 or 1.
    SetDlgChecked(dialog, kExtraSetupMaleCutId, ReadProgramRegInt("HOnseiMale", 0) != 0);
    SetDlgChecked(dialog, kExtraSetupFemaleCutId, ReadProgramRegInt("HOnseiFemale", 0) != 0);
}

void AcceptExtraSetup(TWindowHandle dialog) {
    for (size_t g = 0; g < kExtraSetupGroupCount; ++g) {
        const TExtraSetupGroup& group = GetExtraSetupGroup(g);
        int chosen = 0;  // also when none is checked
        // Runs to the end of the group, so if more than one button were checked the last would be
        // stored.
        for (size_t k = 0; k < group.count; ++k)
            if (IsDlgChecked(dialog, group.ids[k])) chosen = static_cast<int>(k);
        WriteProgramRegInt(group.value, chosen);
    }
    WriteProgramRegInt("HOnseiMale", IsDlgChecked(dialog, kExtraSetupMaleCutId) ? 1 : 0);
    WriteProgramRegInt("HOnseiFemale", IsDlgChecked(dialog, kExtraSetupFemaleCutId) ? 1 : 0);
    platform::EndDialog(dialog, platform::IDOK);
}

TLResult ExtraSetupDialogProc(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam) {
    return HandleOptionDialogMessage(dialog, message, wParam, ShowExtraSetup, AcceptExtraSetup);
}

// ---- SCREENOPTION ------------------------------------------------------------

struct TScreenOptionState {
    // Set before the dialog opens. It selects the template and also tells both the show and the
    // accept step whether the window size buttons exist.
    bool halfHd = false;
    TScreenModeList modes;
};
// Kept at file level because the show and accept callbacks receive only the window handle.
// ShowScreenOptionDialog starts each run with a fresh state.
TScreenOptionState ScreenOption;

// The position is the stored size number: 0 for 1280, 1 for 1024, 2 for 800. The show and accept
// loops both rely on this order.
constexpr int kSizeIds[] = {kScreenSize1280Id, kScreenSize1024Id, kScreenSize800Id};

void ShowScreenOption(TWindowHandle dialog) {
    // The list is kept until OK because the combo rows are added in entry order and
    // AcceptScreenOption uses the chosen row as an index into it. Sorting the rows or rebuilding
    // the list in between would store the wrong mode.
    ScreenOption.modes = BuildScreenModeList(true);
    for (const TScreenModeEntry& entry : ScreenOption.modes.entries)
        platform::ComboAddStringUtf8(dialog, kScreenModeListId, entry.label);
    platform::ComboSetSelection(dialog, kScreenModeListId, ScreenOption.modes.selected);
    SetDlgChecked(dialog, kScreenTopmostId, IsTopmost() != 0);
    // Where fitting is not offered the check box is removed, and so the accept step asks
    // HasFitOption again before reading it.
    if (HasFitOption())
        SetDlgChecked(dialog, kScreenFitId, GetFullScreenFit() != 0);
    else
        platform::DestroyDlgItem(dialog, kScreenFitId);
    if (!ScreenOption.halfHd) return;
    const int reduction = GetWindowReduction();
    for (int k = 0; k < 3; ++k) SetDlgChecked(dialog, kSizeIds[k], k == reduction);
    // Sizes wider than the game screen can't be chosen: with a width of 1024 the 1280 button is
    // disabled and the 1024 one stays enabled. The 800 button is left as it is.
    platform::EnableDlgItem(dialog, kScreenSize1280Id, GetScreenWidth() >= 1280);
    platform::EnableDlgItem(dialog, kScreenSize1024Id, GetScreenWidth() >= 1024);
}

void AcceptScreenOption(TWindowHandle dialog) {
    const int index = platform::ComboGetSelection(dialog, kScreenModeListId);
    // With no row selected the index is negative, and the stored mode and fit are then left
    // untouched; the other choices are still taken.
    if (index >= 0 && static_cast<size_t>(index) < ScreenOption.modes.entries.size()) {
        const TScreenModeEntry entry = ScreenOption.modes.entries[static_cast<size_t>(index)];
        StoreScreenFit(entry, HasFitOption() && IsDlgChecked(dialog, kScreenFitId));
        StoreScreenMode(entry);
    }
    if (ScreenOption.halfHd) {
        // Stays -1 when no size button is checked, and StoreWindowSize is called with that value
        // too.
        int size = -1;
        for (int k = 0; k < 3; ++k)
            if (IsDlgChecked(dialog, kSizeIds[k])) size = k;
        StoreWindowSize(size);
    }
    // The menu handler applies the state to the main window afterwards.
    SetTopmost(IsDlgChecked(dialog, kScreenTopmostId) ? 1 : 0);
    platform::EndDialog(dialog, platform::IDOK);
}

TLResult ScreenOptionDialogProc(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam) {
    return HandleOptionDialogMessage(dialog, message, wParam, ShowScreenOption, AcceptScreenOption);
}

}  // namespace

int OpenExtraSetupDialog() {
    CallDialogHook();
    // Returns only after the dialog has closed, with the number given to EndDialog: IDOK after the
    // choices were written.
    return static_cast<int>(
        platform::DialogBox(GetMainWindow(), MakeDialogTemplate(GetExtraSetupDialog()), ExtraSetupDialogProc));
}

int ShowScreenOptionDialog(TWindowHandle owner, const char* resourceName) {
    // Clears the mode list of an earlier run. Both assignments must come before DialogBox, since
    // the template choice and the WM_INITDIALOG step read halfHd.
    ScreenOption = TScreenOptionState{};
    // The name must match exactly; null or any other name opens the plain dialog without size
    // buttons.
    ScreenOption.halfHd = resourceName != nullptr && std::strcmp(resourceName, "SCREENOPTION_HALFHD") == 0;
    return static_cast<int>(platform::DialogBox(owner, MakeDialogTemplate(GetScreenOptionDialog(ScreenOption.halfHd)),
                                                ScreenOptionDialogProc));
}
