// The five message boxes: format into a 1024-byte buffer, run the hook,
// bring the main window forward, copy error and warning texts to the
// clipboard, show the box with the window caption as title; Cancel in the
// Retry/Cancel box ends the program.
#include "shell/message_boxes.h"

#include <cstdarg>
#include <cstdio>

#include "platform/exit.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "shell/clipboard.h"
#include "shell/main_window.h"

namespace {

enum class THook { Error, Dialog };

struct TBoxKind {
    THook hook;
    bool copyToClipboard;
    platform::TBoxButtons buttons;
    platform::TBoxIcon icon;
    bool topmost;
};

constexpr TBoxKind kErrorRetry{THook::Error, true, platform::RetryCancel, platform::Stop, true};
constexpr TBoxKind kError{THook::Error, true, platform::OK, platform::Stop, true};
constexpr TBoxKind kWarning{THook::Dialog, true, platform::OK, platform::Exclamation, true};
constexpr TBoxKind kInfo{THook::Dialog, false, platform::OK, platform::None, true};
constexpr TBoxKind kYesNo{THook::Dialog, false, platform::YesNo, platform::Question, false};

int ShowBox(const TBoxKind& kind, const char* format, va_list arguments) {
    char text[1024];
    // vsnprintf cuts a longer text to 1023 bytes and always terminates.
    if (std::vsnprintf(text, sizeof(text), format ? format : "", arguments) < 0) text[0] = '\0';
    if (kind.hook == THook::Error) CallErrorHook();
    else CallDialogHook();
    const TWindowHandle owner = GetMainWindow();
    if (owner != platform::kNoWindow) platform::SetForegroundWindow(owner);
    if (kind.copyToClipboard) PutClipboardText(text);
    const int result = platform::ShowMessageBox(text, GetWindowTitle(), kind.buttons, kind.icon, kind.topmost);
    if (result == kBoxCancel) {
        CallExitHook();
        platform::ExitProgram(-1);
    }
    return result;
}

}  // namespace

int ShowErrorRetryBox(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int result = ShowBox(kErrorRetry, format, arguments);
    va_end(arguments);
    return result;
}

int ShowErrorBox(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int result = ShowBox(kError, format, arguments);
    va_end(arguments);
    return result;
}

int ShowWarningBox(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int result = ShowBox(kWarning, format, arguments);
    va_end(arguments);
    return result;
}

int ShowInfoBox(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int result = ShowBox(kInfo, format, arguments);
    va_end(arguments);
    return result;
}

int AskYesNo(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int result = ShowBox(kYesNo, format, arguments);
    va_end(arguments);
    return result == kBoxYes ? 1 : 0;
}
