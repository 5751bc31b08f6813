// The presenter of the message boxes that engine/message_boxes.h formats:
// owned by the main window with its caption as title, the before-error or
// before-dialog hook first, error and warning texts also to the clipboard;
// Cancel in a Retry/Cancel box runs the exit hook and ends the program with
// exit code -1. Start-up installs it as the host's box presenter.
#pragma once

#include "engine/message_boxes.h"

int PresentMessageBox(TBoxKind kind, const char* text, bool isUtf8);
