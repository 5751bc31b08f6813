// Message window state.
#include "graphics/message_window.h"

#include "shell/services/config_getters.h"

namespace {

int ConsoleOpen;
int VoiceSkipOnce;

}  // namespace

void ResetMessage() {
    // No pending text or glyph mask page exists before the text opcodes are built.
    ConsoleOpen = 0;
    VoiceSkipOnce = GetEnvVoiceSkipDef();
}

int IsConsoleOn() {
    return ConsoleOpen;
}
