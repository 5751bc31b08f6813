// The message-box presenter of the main window.
#include "shell/services/message_boxes.h"

#include "platform/exit.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "platform/window.h"
#include "shell/services/clipboard.h"
#include "shell/services/main_window.h"

// Shows one message box whose hook, clipboard copy, buttons, icon and topmost flag all come from
// the style of its kind. The hook runs first, then the main window, if there is one, comes to the
// front, and the text is copied before the box blocks. The flag isUtf8 picks the matching box call
// and converts only the clipboard text.
int PresentMessageBox(TBoxKind kind, const char* text, bool isUtf8) {
    const TBoxStyle& style = BoxStyle(kind);
    if (style.errorHook) CallErrorHook();
    else CallDialogHook();
    const TWindowHandle owner = GetMainWindow();
    if (owner != platform::kNoWindow) platform::SetForegroundWindow(owner);
    if (style.copyToClipboard) PutClipboardText(isUtf8 ? platform::FromUtf8(text).c_str() : text);
    const auto buttons = static_cast<platform::TBoxButtons>(style.buttons);
    const auto icon = static_cast<platform::TBoxIcon>(style.icon);
    const int result = isUtf8 ? platform::ShowMessageBoxUtf8(text, GetWindowTitle(), buttons, icon, style.topmost)
                              : platform::ShowMessageBox(text, GetWindowTitle(), buttons, icon, style.topmost);
    // Cancel ends the program for this kind alone; for other kinds it goes back to the caller as
    // an ordinary result.
    if (result == kBoxCancel && kind == kBoxKindErrorRetry) {
        CallExitHook();
        platform::ExitProgram(-1);
    }
    return result;
}
