// Script positions of the current thread's frames, and the development title
// texts that show them.
#include "engine/script_position.h"

#include <cstdio>

#include "engine/bounded_text.h"
#include "engine/errors.h"
#include "engine/host_hooks.h"
#include "engine/objects.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "platform/code_page_text.h"

namespace {

// Last position recorded by SetShownSourcePosition. The getters read these two, whether or not the
// window caption was updated.
char ShownSourceObject[260];
int ShownSourceLine = 0;

}  // namespace

TScriptObject* FindFrameObject(const TCallFrame& frame) {
    return frame.code != nullptr ? FindObjectByCode(frame.code) : nullptr;
}

// Gives the form "name(line)", with "?" as the name when the frame has no code or no object is
// found for it.
std::string FormatFramePosition(const TCallFrame& frame) {
    TScriptObject* object = FindFrameObject(frame);
    std::string position = object != nullptr ? object->name : "?";
    position += "(" + std::to_string(frame.currentLine) + ")";
    return position;
}

std::string FormatCallStackText() {
    std::string text;
    if (CurrentThread == nullptr) return text;
    // Runs from the innermost frame out to frame 0. Every entry starts with a line break, so the
    // text can be appended directly to a message.
    for (int index = CurrentThread->frameIndex; index >= 0; --index) {
        text += "\n" + FormatFramePosition(CurrentThread->frames[index]);
    }
    return platform::ToLowerText(text);
}

void SetDebugTitle(const char* text) {
    if (GetReleaseMode() == 1 || IsFastForward() != 0) return;
    GetHostHooks().setWindowCaption(text != nullptr ? text : "");
}

void ShowSourcePosition() {
    if (GetReleaseMode() == 1 || CurrentThread == nullptr) return;
    TScriptThread* thread = CurrentThread;
    int index = thread->frameIndex;
    if (index < 0 || index >= kMaxFrames) return;
    // Steps outward past frames whose read mark is unknown or none. Frame 0 is accepted whatever
    // its mark, so the index stays valid.
    while (index > 0 && (thread->frames[index].readMark == kReadMarkUnknown ||
                         thread->frames[index].readMark == kReadMarkNone)) {
        --index;
    }
    const TCallFrame& frame = thread->frames[index];
    // The object's base name: no folder, no extension.
    std::string base = "?";
    if (TScriptObject* object = FindFrameObject(frame)) {
        base = object->name;
        // The folder goes first, so a dot in a folder name cannot be taken for the extension. Only
        // the last dot cuts: "a.b.txt" becomes "a.b".
        base = base.substr(platform::FileNameStart(base));
        const size_t dot = base.rfind('.');
        if (dot != std::string::npos) base.resize(dot);
    }
    // Recorded before the fast-forward test, so the getters stay current even while the caption is
    // left alone.
    SetShownSourcePosition(base.c_str(), frame.currentLine);
    if (IsFastForward() != 0) return;
    char text[300];
    // The longest result fits: 259 name bytes, two brackets, 11 characters of line number and the
    // terminator make 273.
    std::snprintf(text, sizeof text, "%s(%d)", ShownSourceObject, ShownSourceLine);
    GetHostHooks().setWindowCaption(text);
}

void SetShownSourcePosition(const char* objectBaseName, int line) {
    CopyBounded(ShownSourceObject, sizeof ShownSourceObject, objectBaseName);
    ShownSourceLine = line;
}

int GetShownSourceLine() { return ShownSourceLine; }
const char* GetShownSourceObject() { return ShownSourceObject; }

