// Script positions of the current thread's frames.
#include "engine/script_position.h"

#include <cctype>

#include "engine/objects.h"
#include "engine/threads.h"
#include "platform/text_codec.h"

namespace {

// Lower-cases single-byte letters; double-byte characters stay as they are.
void LowerCaseInPlace(std::string* text) {
    for (size_t i = 0; i < text->size(); ++i) {
        unsigned char byte = static_cast<unsigned char>((*text)[i]);
        if (platform::IsLeadByte(byte) && i + 1 < text->size()) {
            ++i;
            continue;
        }
        (*text)[i] = static_cast<char>(std::tolower(byte));
    }
}

}  // namespace

TScriptObject* FindFrameObject(const TCallFrame& frame) {
    return frame.code != nullptr ? FindObjectByCode(frame.code) : nullptr;
}

std::string FormatFramePosition(const TCallFrame& frame) {
    TScriptObject* object = FindFrameObject(frame);
    std::string position = object != nullptr ? object->name : "?";
    position += "(" + std::to_string(frame.current_line) + ")";
    return position;
}

std::string FormatCallStackText() {
    std::string text;
    if (CurrentThread == nullptr) return text;
    for (int index = CurrentThread->frame_index; index >= 0; --index) {
        text += "\n" + FormatFramePosition(CurrentThread->frames[index]);
    }
    LowerCaseInPlace(&text);
    return text;
}
