// The script error reporter and the release-mode flag.
#include "engine/errors.h"

#include <cstdio>
#include <string>

#include "engine/skip_modes.h"
#include "platform/text_codec.h"
#include "shell/message_boxes.h"

namespace {

int ReleaseMode = -1;

std::string FormatBounded(const char* format, va_list arguments) {
    char buffer[kDebugTextMax + 1];
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    return buffer;
}

}  // namespace

int GetReleaseMode() { return ReleaseMode; }

void UpdateReleaseMode(int kind) {
    switch (kind) {
        case -2: ReleaseMode = -2; break;
        case 0: ReleaseMode = 0; break;
        case 2: ReleaseMode = 1; break;
        default: break;
    }
}

void SetReleaseMode(int mode) { ReleaseMode = mode; }

std::string FormatScriptPosition() {
    // Filled in from the current thread's frames and the object list.
    return std::string();
}

std::string ComposeScriptErrorText(const char* message) {
    std::string text = FormatScriptPosition();
    text += message;
    if (text.size() > kDebugTextMax) text.resize(kDebugTextMax);
    return text;
}

void ReportScriptErrorV(const char* format, va_list arguments) {
    if (ReleaseMode == 1) return;
    // The format is source text (UTF-8); the arguments are engine text, so
    // the format is brought to the engine's code page before it is filled.
    std::string engineFormat = platform::FromUtf8(format);
    std::string message = FormatBounded(engineFormat.c_str(), arguments);
    std::string text = ComposeScriptErrorText(message.c_str());
    SetSkipMode(0);
    DebugLog(text.c_str());
    // The box calls the before-error hook itself before it opens.
    ShowErrorRetryBox("%s", text.c_str());
}

void ReportScriptError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    ReportScriptErrorV(format, arguments);
    va_end(arguments);
}
