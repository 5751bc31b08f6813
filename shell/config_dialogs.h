// The settings dialogs of the shell's top: the extra setup dialog
// EXTRASETUP and the stand-alone screen options dialog ("SCREENOPTION", or
// "SCREENOPTION_HALFHD" for wide game screens). Each returns what the modal
// run gave: 1 OK, 2 Cancel, -1 when the dialog could not be shown.
#pragma once

#include "shell/services/main_window.h"

int OpenExtraSetupDialog();
// The screen options dialog of that resource name, owned by `owner`.
int ShowScreenOptionDialog(TWindowHandle owner, const char* resourceName);
