// Copying a text into a fixed buffer, cut to fit and always terminated.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/code_page_text.h"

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
    return platform::CutText(text, limit);
}
