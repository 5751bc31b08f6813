// The extra setup and screen options dialogs (see config_dialogs.h).
// EXTRASETUP stores its choices for the scripts to read; nothing is applied
// at once. The screen options dialog is not built yet: it says so once and
// is not shown, as a dialog that could not be made.
#include "shell/config_dialogs.h"

#include <cstdio>

#include "engine/debug_log.h"
#include "platform/dialog.h"
#include "resources/config_dialogs.h"
#include "shell/services/dialog_templates.h"
#include "shell/services/main_window.h"
#include "shell/services/platform_services.h"
#include "shell/services/registry.h"

namespace {

using platform::TLParam;
using platform::TLResult;
using platform::TWParam;

constexpr int kDialogNotShown = -1;

void SayNotBuilt(bool* said, const char* notice) {
    if (*said) return;
    *said = true;
    std::fprintf(stderr, "%s\n", notice);
    DebugLog(notice);
}

bool ScreenOptionNoticeGiven = false;

bool IsChecked(TWindowHandle dialog, int id) { return platform::IsDlgButtonChecked(dialog, id) == platform::BST_CHECKED; }

// ---- EXTRASETUP --------------------------------------------------------------

void ShowExtraSetup(TWindowHandle dialog) {
    for (size_t g = 0; g < kExtraSetupGroupCount; ++g) {
        const TExtraSetupGroup& group = GetExtraSetupGroup(g);
        // A stored value outside the group checks none of its buttons.
        const int stored = ReadProgramRegInt(group.value, 0);
        for (size_t k = 0; k < group.count; ++k)
            platform::CheckDlgButton(dialog, group.ids[k],
                                     static_cast<int>(k) == stored ? platform::BST_CHECKED : platform::BST_UNCHECKED);
    }
    platform::CheckDlgButton(dialog, kExtraSetupMaleCutId, ReadProgramRegInt("HOnseiMale", 0) != 0 ? 1 : 0);
    platform::CheckDlgButton(dialog, kExtraSetupFemaleCutId, ReadProgramRegInt("HOnseiFemale", 0) != 0 ? 1 : 0);
}

void StoreExtraSetup(TWindowHandle dialog) {
    for (size_t g = 0; g < kExtraSetupGroupCount; ++g) {
        const TExtraSetupGroup& group = GetExtraSetupGroup(g);
        int chosen = 0;  // also when none is checked
        for (size_t k = 0; k < group.count; ++k)
            if (IsChecked(dialog, group.ids[k])) chosen = static_cast<int>(k);
        WriteProgramRegInt(group.value, chosen);
    }
    WriteProgramRegInt("HOnseiMale", IsChecked(dialog, kExtraSetupMaleCutId) ? 1 : 0);
    WriteProgramRegInt("HOnseiFemale", IsChecked(dialog, kExtraSetupFemaleCutId) ? 1 : 0);
}

TLResult ExtraSetupDialogProc(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam) {
    switch (message) {
        case platform::WM_INITDIALOG:
            CenterWindow(dialog, GetMainWindow());
            ShowExtraSetup(dialog);
            return 1;
        case platform::WM_RBUTTONDOWN:
            platform::PostMessage(dialog, platform::WM_COMMAND, platform::IDCANCEL, 0);
            return 1;
        case platform::WM_COMMAND:
            if (platform::LowWord(wParam) == static_cast<uint32_t>(platform::IDOK)) {
                StoreExtraSetup(dialog);
                platform::EndDialog(dialog, platform::IDOK);
                return 1;
            }
            if (platform::LowWord(wParam) == static_cast<uint32_t>(platform::IDCANCEL)) {
                platform::EndDialog(dialog, platform::IDCANCEL);
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

}  // namespace

int OpenExtraSetupDialog() {
    CallDialogHook();
    return static_cast<int>(
        platform::DialogBox(GetMainWindow(), MakeDialogTemplate(GetExtraSetupDialog()), ExtraSetupDialogProc));
}

int ShowScreenOptionDialog(TWindowHandle, const char*) {
    SayNotBuilt(&ScreenOptionNoticeGiven, "lumeto: the screen options dialog is not built yet; it is not shown");
    return kDialogNotShown;
}
