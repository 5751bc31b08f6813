// The clipboard helpers with the append rule for error texts.
#include "shell/services/clipboard.h"

#include <string>

#include "platform/clipboard.h"

namespace {

// Writes texts to the clipboard, with AppendArmed linking the two functions: a successful
// SetClipboardText lets the next PutClipboardText add to the clipboard's text, once, instead of
// replacing it.
constexpr size_t kClipboardBuffer = 4096;
bool AppendArmed = false;

}  // namespace

int SetClipboardText(const char* text) {
    if (!platform::WriteClipboardText(text ? text : "")) return -1;
    AppendArmed = true;
    return 0;
}

int PutClipboardText(const char* text) {
    std::string added = text ? text : "";
    std::string combined;
    if (AppendArmed) {
        std::string current = platform::ReadClipboardText();
        if (current.size() > kClipboardBuffer - 1) current.resize(kClipboardBuffer - 1);
        // The joined text may have at most 4,095 bytes: 95 bytes are added to 4,000, but 96
        // replace them.
        if (added.size() + current.size() < kClipboardBuffer) {
            combined = current + added;
        } else {
            if (added.size() > kClipboardBuffer - 1) added.resize(kClipboardBuffer - 1);
            combined = added;
        }
    } else {
        combined = added;
    }
    AppendArmed = false;
    return platform::WriteClipboardText(combined) ? 0 : -1;
}
