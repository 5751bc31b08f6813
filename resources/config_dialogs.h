// The settings dialogs of the shell's top as data: the extra setup dialog
// EXTRASETUP with its radio groups, and the stand-alone screen options
// dialog SCREENOPTION (SCREENOPTION_HALFHD for wide game screens). Texts are UTF-8 (they only go to the
// screen).
#pragma once
#include <cstddef>

#include "resources/dialog_resource.h"

// ---- EXTRASETUP --------------------------------------------------------------
// A group of radio buttons storing the index of the checked one.
struct TExtraSetupGroup {
    const char* value;  // the registry value
    const int* ids;     // in the order of the stored value 0, 1, 2 ...
    size_t count;
};
inline constexpr size_t kExtraSetupGroupCount = 5;
const TExtraSetupGroup& GetExtraSetupGroup(size_t index);

// The check boxes and the values they store (0 or 1).
inline constexpr int kExtraSetupMaleCutId = 1004;    // HOnseiMale
inline constexpr int kExtraSetupFemaleCutId = 1005;  // HOnseiFemale

const TDialogResource& GetExtraSetupDialog();

// ---- SCREENOPTION ------------------------------------------------------------
inline constexpr int kScreenModeListId = 1040;  // the full-screen mode list
inline constexpr int kScreenTopmostId = 1005;
inline constexpr int kScreenFitId = 1006;
// SCREENOPTION_HALFHD only: the window sizes 1280x720, 1024x576, 800x450.
inline constexpr int kScreenSize1280Id = 1054;
inline constexpr int kScreenSize1024Id = 1055;
inline constexpr int kScreenSize800Id = 1075;

const TDialogResource& GetScreenOptionDialog(bool halfHd);
