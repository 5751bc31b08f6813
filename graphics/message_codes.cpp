// Message-window control-code strings (see message_codes.h).
#include "graphics/message_codes.h"

#include <cstdio>

#include "engine/debug_log.h"
#include "platform/code_page_text.h"

// Packs and unpacks control-code strings. Fields have a fixed width, so ReadCodeField finds a
// value by its offset alone, and FormatMessageCode passes the trailing text through
// BoundMessageText to keep the whole code within its limit.
std::string BoundMessageText(std::string_view text, size_t limit, const char* what) {
    if (text.size() <= limit) return std::string(text);
    char line[160];
    std::snprintf(line, sizeof line, "lumeto: %s of %zu bytes cut to fit %zu bytes", what, text.size(), limit);
    DebugLog(line);
    return platform::CutText(text, limit);
}

std::string FormatMessageCode(char letter, std::initializer_list<int32_t> fields, std::string_view text) {
    std::string code(1, letter);
    for (int32_t field : fields) {
        char digits[16];
        // The cast keeps the bit pattern of negative values: -1 is written as 0xffffffff, and
        // ReadCodeField casts it back to -1.
        std::snprintf(digits, sizeof digits, "0x%08x", static_cast<uint32_t>(field));
        code += digits;
    }
    // The comparison keeps the unsigned subtraction from wrapping; fields that fill the code leave
    // no room for text.
    const size_t room = kMessageCodeMax > code.size() ? kMessageCodeMax - code.size() : 0;
    code += BoundMessageText(text, room, "control-code text");
    return code;
}

int32_t ReadCodeField(std::string_view code, size_t offset) {
    uint32_t value = 0;
    for (size_t k = offset + 2; k < offset + kCodeFieldWidth && k < code.size(); ++k) {
        const char c = code[k];
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
        value = value << 4 | digit;
    }
    return static_cast<int32_t>(value);
}
