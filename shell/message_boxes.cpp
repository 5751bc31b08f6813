// The five message boxes: format into a 1024-byte buffer, run the hook,
// bring the main window forward, copy error and warning texts to the
// clipboard, show the box with the window caption as title; Cancel in the
// Retry/Cancel box ends the program.
#include "shell/message_boxes.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/exit.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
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

// Shows `text` (engine text, or UTF-8 when `isUtf8`) as a box of `kind`.
int ShowFormattedBox(const TBoxKind& kind, const char* text, bool isUtf8) {
    if (kind.hook == THook::Error) CallErrorHook();
    else CallDialogHook();
    const TWindowHandle owner = GetMainWindow();
    if (owner != platform::kNoWindow) platform::SetForegroundWindow(owner);
    if (kind.copyToClipboard) PutClipboardText(isUtf8 ? platform::FromUtf8(text).c_str() : text);
    const int result = isUtf8
        ? platform::ShowMessageBoxUtf8(text, GetWindowTitle(), kind.buttons, kind.icon, kind.topmost)
        : platform::ShowMessageBox(text, GetWindowTitle(), kind.buttons, kind.icon, kind.topmost);
    if (result == kBoxCancel) {
        CallExitHook();
        platform::ExitProgram(-1);
    }
    return result;
}

int ShowBox(const TBoxKind& kind, const char* format, va_list arguments) {
    char text[1024];
    // vsnprintf cuts a longer text to 1023 bytes and always terminates.
    const int length = std::vsnprintf(text, sizeof(text), format ? format : "", arguments);
    if (length < 0) text[0] = '\0';
    // A cut may leave the lead byte of a double-byte character alone at the
    // end, which would show as a broken character: drop it.
    if (length >= static_cast<int>(sizeof(text))) {
        size_t end = 0;
        for (size_t i = 0; text[i] != '\0'; i++) {
            if (platform::IsLeadByte(static_cast<unsigned char>(text[i])) && text[i + 1] != '\0') i++;
            else if (platform::IsLeadByte(static_cast<unsigned char>(text[i]))) break;
            end = i + 1;
        }
        text[end] = '\0';
    }
    return ShowFormattedBox(kind, text, false);
}

// UTF-8 texts are cut to 1023 bytes too, but never inside a character.
int ShowUtf8Box(const TBoxKind& kind, const char* utf8Text) {
    std::string text(utf8Text ? utf8Text : "");
    if (text.size() > 1023) {
        size_t cut = 1023;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut--;
        text.resize(cut);
    }
    return ShowFormattedBox(kind, text.c_str(), true);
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

int ShowErrorRetryBoxUtf8(const char* utf8Text) { return ShowUtf8Box(kErrorRetry, utf8Text); }

int AskYesNoUtf8(const char* utf8Text) { return ShowUtf8Box(kYesNo, utf8Text) == kBoxYes ? 1 : 0; }
