// The byte-string rules of the active code page (see code_page_text.h).
#include "platform/code_page_text.h"

#include <algorithm>
#include <cstring>

#include "platform/text_codec.h"

namespace platform {

namespace {

char FoldLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char FoldUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

template <char (*Fold)(char)>
void FoldInPlace(char* text, size_t length) {
    for (size_t i = 0; i < length;) {
        const size_t width = CharWidthAt(std::string_view(text, length), i);
        if (width == 1) text[i] = Fold(text[i]);
        i += width;
    }
}

}  // namespace

size_t CharWidthAt(std::string_view text, size_t at) {
    if (at >= text.size()) return 0;
    if (at + 1 < text.size() && IsLeadByte(static_cast<unsigned char>(text[at])) &&
        IsTrailByte(static_cast<unsigned char>(text[at + 1])))
        return 2;
    return 1;
}

size_t CharWidthAt(const char* text) {
    if (text == nullptr || text[0] == '\0') return 0;
    if (IsLeadByte(static_cast<unsigned char>(text[0])) && text[1] != '\0' &&
        IsTrailByte(static_cast<unsigned char>(text[1])))
        return 2;
    return 1;
}

bool IsInsideDoubleByte(std::string_view text, size_t at) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t width = CharWidthAt(text, i);
        if (at < i + width) return at != i;
        i += width;
    }
    return false;
}

size_t FileNameStart(std::string_view path, bool colonSeparates) {
    size_t start = 0;
    for (size_t i = 0; i < path.size();) {
        const size_t width = CharWidthAt(path, i);
        const char c = path[i];
        if (width == 1 && (c == '\\' || c == '/' || (colonSeparates && c == ':'))) start = i + 1;
        i += width;
    }
    return start;
}

bool HasFolderSeparator(std::string_view path) {
    for (size_t i = 0; i < path.size();) {
        const size_t width = CharWidthAt(path, i);
        if (width == 1 && (path[i] == '\\' || path[i] == '/')) return true;
        i += width;
    }
    return false;
}

std::string ToLowerText(std::string_view text) {
    std::string out(text);
    FoldInPlace<FoldLower>(out.data(), out.size());
    return out;
}

std::string ToUpperText(std::string_view text) {
    std::string out(text);
    FoldInPlace<FoldUpper>(out.data(), out.size());
    return out;
}

void LowerTextInPlace(char* text) {
    if (text != nullptr) FoldInPlace<FoldLower>(text, std::strlen(text));
}

int CompareTextNoCase(std::string_view a, std::string_view b) {
    const std::string lowerA = ToLowerText(a);
    const std::string lowerB = ToLowerText(b);
    const int order = std::memcmp(lowerA.data(), lowerB.data(), std::min(lowerA.size(), lowerB.size()));
    if (order != 0) return order;
    return lowerA.size() < lowerB.size() ? -1 : lowerA.size() > lowerB.size() ? 1 : 0;
}

size_t CutLength(std::string_view text, size_t limit) {
    size_t keep = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t width = CharWidthAt(text, i);
        if (i + width > limit) break;
        i += width;
        keep = i;
    }
    return keep;
}

std::string CutText(std::string_view text, size_t limit) { return std::string(text.substr(0, CutLength(text, limit))); }

size_t CopyTextBounded(char* buffer, size_t size, const char* text) {
    if (buffer == nullptr || size == 0) return 0;
    if (text == nullptr) text = "";
    const size_t length = CutLength(std::string_view(text, strnlen(text, size)), size - 1);
    std::memmove(buffer, text, length);
    buffer[length] = '\0';
    return length;
}

}  // namespace platform
