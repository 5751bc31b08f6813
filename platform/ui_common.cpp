// Display text for the in-window interface and its change counter.
#include "platform/ui_common.h"

#include <atomic>

#include "platform/text_codec.h"

namespace platform {
namespace {

std::atomic<uint64_t> UiVersion{1};

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at `i`, 0 when there is none.
size_t SequenceLength(std::string_view text, size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return 1;
    size_t length = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || (length == 2 && c < 0xC2) || i + length > text.size()) return 0;
    uint32_t code = c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

std::string SanitizeUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const size_t length = SequenceLength(utf8, i);
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        // A zero byte would end the text early in a C-string API.
        if (utf8[i] == '\0') out += kReplacement;
        else out.append(utf8.substr(i, length));
        i += length;
    }
    return out;
}

std::string ToDisplayText(std::string_view engineText) { return SanitizeUtf8(ToUtf8(engineText)); }

void NoteUiChanged() { UiVersion.fetch_add(1); }
uint64_t GetUiVersion() { return UiVersion.load(); }

}  // namespace platform
