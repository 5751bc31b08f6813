// Clipboard text: engine text converted to UTF-8 on the way out and back on
// the way in.
#include "platform/clipboard.h"

#include "platform/backend.h"
#include "platform/text_codec.h"

namespace platform {

bool WriteClipboardText(std::string_view engineText) {
    const TBackend& backend = GetBackend();
    return backend.setClipboardText && backend.setClipboardText(ToUtf8(engineText));
}

std::string ReadClipboardText() {
    const TBackend& backend = GetBackend();
    std::string utf8;
    if (!backend.getClipboardText || !backend.getClipboardText(&utf8)) return std::string();
    return FromUtf8(utf8);
}

}  // namespace platform
