// The script error reporter and the release-mode flag.
#include "engine/errors.h"

#include <cstdio>
#include <string>

#include "engine/bounded_text.h"
#include "engine/dev_tools.h"
#include "engine/objects.h"
#include "engine/script_position.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "platform/text_codec.h"
#include "engine/host_hooks.h"
#include "engine/message_boxes.h"

namespace {

int ReleaseMode = -1;

std::string FormatBounded(const char* format, va_list arguments) {
    char buffer[kDebugTextMax + 1];
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    return buffer;
}

}  // namespace

int GetReleaseMode() {
    return ReleaseMode;
}

void UpdateReleaseMode(int kind) {
    switch (kind) {
        case -2:
            ReleaseMode = -2;
            break;
        case 0:
            ReleaseMode = 0;
            break;
        case 2:
            ReleaseMode = 1;
            break;
        default:
            break;
    }
}

void SetReleaseMode(int mode) {
    ReleaseMode = mode;
}

std::string FormatScriptPosition() {
    if (CurrentThread == nullptr) return std::string();
    const int depth = CurrentThread->frameIndex;
    const TCallFrame& current = CurrentThread->frames[depth];
    if (FindFrameObject(current) == nullptr) return std::string();
    // Outermost first; with more than three callers only the innermost three.
    const int first = depth > 3 ? depth - 3 : 0;
    std::string position;
    for (int index = first; index <= depth; ++index) {
        if (index > first) position += ".";
        position += FormatFramePosition(CurrentThread->frames[index]);
    }
    position += depth >= 3 ? " : \n" : " : ";
    return position;
}

std::string ComposeScriptErrorText(const char* message) {
    std::string text = FormatScriptPosition();
    text += message;
    if (text.size() > kDebugTextMax) text = CutEngineText(text, kDebugTextMax);
    return text;
}

namespace {

bool HasReadMark(const TReadMark* record) {
    return record != kReadMarkUnknown && record != kReadMarkNone;
}

// With AutoOpenErrorLine the editor opens at the error's line; when the
// failing object has no read marks (a library) but a caller does, a second
// editor opens at the main frame's position too.
void OpenErrorLineInEditor() {
    if (CurrentThread == nullptr || GetHostHooks().autoOpenErrorLine() == 0) return;
    const int depth = CurrentThread->frameIndex;
    const TCallFrame& current = CurrentThread->frames[depth];
    TScriptObject* object = FindFrameObject(current);
    if (object == nullptr) return;
    OpenEditorAtLine(object->name, current.currentLine);
    if (HasReadMark(object->readMark)) return;
    for (int index = depth - 1; index >= 0; --index) {
        if (!HasReadMark(CurrentThread->frames[index].readMark)) continue;
        const TCallFrame& outermost = CurrentThread->frames[0];
        TScriptObject* mainObject = FindFrameObject(outermost);
        if (mainObject != nullptr) OpenEditorAtLine(mainObject->name, outermost.currentLine);
        return;
    }
}

}  // namespace

void ReportScriptErrorV(const char* format, va_list arguments) {
    if (ReleaseMode == 1) return;
    UpdateWatchList();
    OpenErrorLineInEditor();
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
