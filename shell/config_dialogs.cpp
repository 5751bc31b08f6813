// The extra setup and screen options dialogs (see config_dialogs.h). Their
// models are not built yet: each says so once and is not shown, as a dialog
// that could not be made.
#include "shell/config_dialogs.h"

#include <cstdio>

#include "engine/debug_log.h"

namespace {

constexpr int kDialogNotShown = -1;

void SayNotBuilt(bool* said, const char* notice) {
    if (*said) return;
    *said = true;
    std::fprintf(stderr, "%s\n", notice);
    DebugLog(notice);
}

bool ExtraSetupNoticeGiven = false;
bool ScreenOptionNoticeGiven = false;

}  // namespace

int OpenExtraSetupDialog() {
    SayNotBuilt(&ExtraSetupNoticeGiven, "lumeto: the EXTRASETUP dialog is not built yet; it is not shown");
    return kDialogNotShown;
}

int ShowScreenOptionDialog(TWindowHandle, const char*) {
    SayNotBuilt(&ScreenOptionNoticeGiven, "lumeto: the screen options dialog is not built yet; it is not shown");
    return kDialogNotShown;
}
