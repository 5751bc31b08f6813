// Copying a text into a fixed buffer, cut to fit and always terminated.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/text_codec.h"

// Copies at most size - 1 bytes of `text` (null = empty) and a terminating
// zero into `buffer` (size > 0).
inline void CopyBounded(char* buffer, size_t size, const char* text) {
    if (buffer == nullptr || size == 0) return;
    if (text == nullptr) text = "";
    size_t length = std::strlen(text);
    if (length > size - 1) length = size - 1;
    std::memmove(buffer, text, length);
    buffer[length] = '\0';
}

// The text cut to at most `limit` bytes without splitting a double-byte
// character of the active code page.
inline std::string CutEngineText(const std::string& text, size_t limit) {
    size_t keep = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t width = platform::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        if (i + width > limit) break;
        i += width;
        keep = i;
    }
    return text.substr(0, keep);
}
