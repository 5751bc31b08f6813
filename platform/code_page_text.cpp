// The byte-string rules of the active code page (see code_page_text.h).
#include "platform/code_page_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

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

void UpperTextInPlace(char* text) {
    if (text != nullptr) FoldInPlace<FoldUpper>(text, std::strlen(text));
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

size_t CountCharacters(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += CharWidthAt(text, i)) ++count;
    return count;
}

size_t CharacterOffset(std::string_view text, size_t count) {
    size_t i = 0;
    for (; count > 0 && i < text.size(); --count) i += CharWidthAt(text, i);
    return i;
}

namespace {

// One character's value: the byte, or lead * 256 + trail.
uint32_t CharacterValueAt(std::string_view text, size_t at, size_t width) {
    const auto first = static_cast<unsigned char>(text[at]);
    return width == 2 ? first << 8 | static_cast<unsigned char>(text[at + 1]) : first;
}

// The double-byte letters of one code page in their other case, by
// lead * 256 + trail (0 = no letter of two cases). Found once per code page
// by converting every double-byte character to Unicode and back, so the
// pairs are the converter's and no table of code points is kept here.
struct TLetterCase {
    int codePage;
    std::vector<uint16_t> upper;
    std::vector<uint16_t> lower;
};

std::mutex LetterCaseLock;
// Every code page met in this run; entries live until the program ends.
std::vector<std::unique_ptr<TLetterCase>> LetterCases;

// Simple case pairs of the letter blocks that double-byte code pages hold:
// full-width Latin, Greek and Cyrillic.
char32_t UnicodeUpper(char32_t c) {
    if ((c >= 0xFF41 && c <= 0xFF5A) || (c >= 0x03B1 && c <= 0x03C9 && c != 0x03C2) || (c >= 0x0430 && c <= 0x044F))
        return c - 0x20;
    if (c == 0x03C2) return 0x03A3;  // final sigma
    if (c >= 0x0450 && c <= 0x045F) return c - 0x50;
    return c;
}

char32_t UnicodeLower(char32_t c) {
    if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) || (c >= 0x0410 && c <= 0x042F))
        return c + 0x20;
    if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
    return c;
}

// The one code point of a UTF-8 text of two or three bytes, else 0.
char32_t DecodeOneCodePoint(std::string_view utf8) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(utf8[k]); };
    if (utf8.size() == 2 && (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    if (utf8.size() == 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80)
        return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    return 0;
}

void AppendUtf8(std::string* out, char32_t c) {
    if (c < 0x800) {
        *out += static_cast<char>(0xC0 | c >> 6);
    } else {
        *out += static_cast<char>(0xE0 | c >> 12);
        *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    }
    *out += static_cast<char>(0x80 | (c & 0x3F));
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// One character converted alone. A blank goes behind it so that the
// converter never stops at the very end of its input (glibc's CP949 takes
// 0xA2E8 and only then reports the error, with nothing left to step over);
// a result that lost the blank is no character.
std::string ConvertOneCharacter(std::string_view text, int fromCodePage, int toCodePage) {
    std::string padded(text);
    padded += ' ';
    std::string out = ConvertCodePage(padded, fromCodePage, toCodePage);
    if (out.empty() || out.back() != ' ') return std::string();
    out.pop_back();
    return out;
}

// Fills one direction of the table: every double-byte character whose
// Unicode letter has another case that converts back to one double-byte
// character.
void FindLetterPairs(int codePage, const std::vector<uint16_t>& codes, const std::vector<std::string_view>& letters,
                     char32_t (*fold)(char32_t), std::vector<uint16_t>* table) {
    std::vector<uint16_t> from;
    std::vector<std::string> others;
    std::string batch;
    for (size_t k = 0; k < codes.size(); ++k) {
        const char32_t c = DecodeOneCodePoint(letters[k]);
        const char32_t other = c ? fold(c) : c;
        if (other == c) continue;
        std::string utf8;
        AppendUtf8(&utf8, other);
        batch += utf8;
        batch += '\n';
        others.push_back(std::move(utf8));
        from.push_back(codes[k]);
    }
    if (from.empty()) return;
    const std::string back = ConvertCodePage(batch, 65001, codePage);
    std::vector<std::string> pieces;
    for (std::string_view piece : SplitLines(back)) pieces.emplace_back(piece);
    if (pieces.size() != from.size() + 1 || !pieces.back().empty()) {
        pieces.clear();
        for (const std::string& other : others) pieces.push_back(ConvertOneCharacter(other, 65001, codePage));
    }
    for (size_t k = 0; k < from.size(); ++k) {
        if (pieces[k].size() != 2 || CharWidthAt(pieces[k], 0) != 2) continue;
        (*table)[from[k]] = static_cast<uint16_t>(CharacterValueAt(pieces[k], 0, 2));
    }
}

// The Unicode text of each double-byte character, each line ended by a
// newline (the converter never stops at its input's end). A row of one lead
// byte is converted in one call; a row whose lines the converter does
// not keep apart (some converters swallow the byte behind a character they
// cannot map) is converted a character at a time.
std::vector<std::string> DecodeDoubleBytes(int codePage, const std::vector<uint16_t>& codes) {
    std::vector<std::string> letters;
    letters.reserve(codes.size());
    for (size_t first = 0; first < codes.size();) {
        size_t last = first;
        while (last < codes.size() && codes[last] >> 8 == codes[first] >> 8) ++last;
        std::string row;
        for (size_t k = first; k < last; ++k) {
            row += static_cast<char>(codes[k] >> 8);
            row += static_cast<char>(codes[k] & 0xFF);
            row += '\n';
        }
        const std::string utf8 = ConvertCodePage(row, codePage, 65001);
        const std::vector<std::string_view> pieces = SplitLines(utf8);
        if (pieces.size() == last - first + 1 && pieces.back().empty()) {
            for (size_t k = 0; k + 1 < pieces.size(); ++k) letters.emplace_back(pieces[k]);
        } else {
            for (size_t k = first; k < last; ++k) {
                const char one[2] = {static_cast<char>(codes[k] >> 8), static_cast<char>(codes[k] & 0xFF)};
                letters.push_back(ConvertOneCharacter(std::string_view(one, 2), codePage, 65001));
            }
        }
        first = last;
    }
    return letters;
}

std::unique_ptr<TLetterCase> BuildLetterCase(int codePage) {
    auto table = std::make_unique<TLetterCase>();
    table->codePage = codePage;
    table->upper.assign(0x10000, 0);
    table->lower.assign(0x10000, 0);
    std::vector<uint16_t> codes;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            if (IsTrailByte(static_cast<unsigned char>(trail))) codes.push_back(static_cast<uint16_t>(lead << 8 | trail));
    }
    const std::vector<std::string> decoded = DecodeDoubleBytes(codePage, codes);
    const std::vector<std::string_view> letters(decoded.begin(), decoded.end());
    FindLetterPairs(codePage, codes, letters, UnicodeUpper, &table->upper);
    FindLetterPairs(codePage, codes, letters, UnicodeLower, &table->lower);
    return table;
}

const TLetterCase* GetLetterCase() {
    const int codePage = GetActiveCodePage();
    std::lock_guard<std::mutex> hold(LetterCaseLock);
    for (const auto& table : LetterCases)
        if (table->codePage == codePage) return table.get();
    LetterCases.push_back(BuildLetterCase(codePage));
    return LetterCases.back().get();
}

void FoldLetters(char* text, size_t length, bool upper) {
    const TLetterCase* table = GetLetterCase();
    const std::vector<uint16_t>& pairs = upper ? table->upper : table->lower;
    const std::string_view view(text, length);
    for (size_t i = 0; i < length;) {
        const size_t width = CharWidthAt(view, i);
        if (width == 1) {
            text[i] = upper ? FoldUpper(text[i]) : FoldLower(text[i]);
        } else if (const uint16_t other = pairs[CharacterValueAt(view, i, 2)]) {
            text[i] = static_cast<char>(other >> 8);
            text[i + 1] = static_cast<char>(other & 0xFF);
        }
        i += width;
    }
}

int CompareFolded(std::string_view a, std::string_view b, const TLetterCase* table) {
    size_t i = 0, j = 0;
    for (;;) {
        const size_t wa = CharWidthAt(a, i), wb = CharWidthAt(b, j);
        uint32_t ca = wa ? CharacterValueAt(a, i, wa) : 0;
        uint32_t cb = wb ? CharacterValueAt(b, j, wb) : 0;
        if (table != nullptr) {
            if (wa == 1) ca = static_cast<unsigned char>(FoldLower(static_cast<char>(ca)));
            else if (wa == 2 && table->upper[ca]) ca = table->upper[ca];
            if (wb == 1) cb = static_cast<unsigned char>(FoldLower(static_cast<char>(cb)));
            else if (wb == 2 && table->upper[cb]) cb = table->upper[cb];
        }
        if (ca != cb) return ca < cb ? -1 : 1;
        if (wa == 0) return 0;
        i += wa;
        j += wb;
    }
}

}  // namespace

int CompareCharacters(std::string_view a, std::string_view b) { return CompareFolded(a, b, nullptr); }

int CompareCharactersNoCase(std::string_view a, std::string_view b) { return CompareFolded(a, b, GetLetterCase()); }

void UpperLettersInPlace(char* text, size_t length) {
    if (text != nullptr) FoldLetters(text, length, true);
}

void LowerLettersInPlace(char* text, size_t length) {
    if (text != nullptr) FoldLetters(text, length, false);
}

}  // namespace platform
