// The stand-alone setting dialogs. Their models are not built yet: each
// says so once and is not shown, as a dialog that could not be made.
#include "shell/services/setting_dialogs.h"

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

bool SpeedNoticeGiven = false;
bool VolumeNoticeGiven = false;
bool VoiceNoticeGiven = false;
bool FontNoticeGiven = false;

}  // namespace

int OpenSpeedConfigDialog() {
    SayNotBuilt(&SpeedNoticeGiven, "lumeto: the SPEEDCONFIG dialog is not built yet; it is not shown");
    return kDialogNotShown;
}

int OpenVolumeConfigDialog() {
    SayNotBuilt(&VolumeNoticeGiven, "lumeto: the VOLUMECONFIG dialog is not built yet; it is not shown");
    return kDialogNotShown;
}

int OpenVoiceSetupDialog() {
    SayNotBuilt(&VoiceNoticeGiven, "lumeto: the VOICE_SETUP dialog is not built yet; it is not shown");
    return kDialogNotShown;
}

int OpenFontDialog() {
    SayNotBuilt(&FontNoticeGiven, "lumeto: the SELFONT dialog is not built yet; it is not shown");
    return kDialogNotShown;
}
