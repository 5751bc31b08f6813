// The tabbed settings dialog CONFIG_ALL (speed, sound, screen and font
// pages), opened by the built-in all_setup_dialog. The pages edit the
// setting words, which are written after OK.
#pragma once
#include <cstddef>

#include "shell/setting_dialogs.h"

struct TBuiltinEntry;

// 1 OK, 2 Cancel, -1 when the dialog could not be shown.
int OpenAllSetupDialog();
// The sample font of the font page (character set 128, Shift-JIS).
const TPreviewFont& GetFontPagePreview();

void RegisterAllSetupBuiltins();
const TBuiltinEntry* GetAllSetupBuiltins(size_t* count);
