// Code-page conversion with iconv; engine strings stay bytes in the active code page.
#include "platform/text_codec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace platform {
namespace {

int ActiveCodePage = 932;

// A number not listed here converts as CP932.
const char* IconvName(int codePage) {
    switch (codePage) {
    case 932: return "CP932";
    case 949: return "CP949";
    case 936: return "CP936";
    case 950: return "CP950";
    case 1252: return "CP1252";
    case 65001: return "UTF-8";
    default: return "CP932";
    }
}

}  // namespace

int GetActiveCodePage() { return ActiveCodePage; }
void SetActiveCodePage(int codePage) { ActiveCodePage = codePage; }

// Returns the input bytes unchanged when both pages are equal, the text is empty or iconv has no
// such conversion; the caller gets no sign of which it was.
std::string ConvertCodePage(std::string_view text, int fromCodePage, int toCodePage) {
    if (fromCodePage == toCodePage || text.empty()) return std::string(text);
    iconv_t cd = iconv_open(IconvName(toCodePage), IconvName(fromCodePage));
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
    std::string out;
    // A first guess of four bytes for each input byte plus 16, so 3 bytes of text get 28. If that
    // is still too short, the loop doubles it.
    out.resize(text.size() * 4 + 16);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        // iconv moves both pointers and both counts past what it has converted even when it fails,
        // so each pass resumes at the character that stopped it.
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            // resize may move the storage, so the write position is kept as an offset and the
            // pointer is rebuilt from it.
            size_t used = static_cast<size_t>(outPtr - out.data());
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // Some converters fail after taking the last byte: nothing is left to
        // step over then.
        if (inLeft == 0) break;
        // A character that is invalid, truncated or missing from the target:
        // one '?' for the whole character, as Windows gives, and go on.
        size_t width = 1;
        const auto first = static_cast<unsigned char>(in[0]);
        // For E3 81 followed by 'A' the width is 2: the broken character becomes one '?' and the
        // 'A' is still converted.
        if (fromCodePage == 65001 && first >= 0xC0) {
            while (width < inLeft && width < 4 && (static_cast<unsigned char>(in[width]) & 0xC0) == 0x80) ++width;
        } else if (fromCodePage == ActiveCodePage && inLeft >= 2 && IsLeadByte(first) &&
                   IsTrailByte(static_cast<unsigned char>(in[1]))) {
            width = 2;
        }
        width = std::min(width, inLeft);
        // The output may be exactly full when iconv stops at a bad character, so room for the '?'
        // is made here.
        if (outLeft == 0) {
            size_t used = static_cast<size_t>(outPtr - out.data());
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
        }
        *outPtr++ = '?';
        outLeft--;
        in += width;
        inLeft -= width;
        // Null buffers return the converter to its initial state, so nothing of the skipped
        // character affects the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(static_cast<size_t>(outPtr - out.data()));
    iconv_close(cd);
    return out;
}

std::string ToUtf8(std::string_view engineText) { return ConvertCodePage(engineText, ActiveCodePage, 65001); }
std::string FromUtf8(std::string_view utf8) { return ConvertCodePage(utf8, 65001, ActiveCodePage); }

// In 932 the gap from 0xA0 to 0xDF is left out because half-width katakana are single bytes there.
// Pages without double-byte characters, and UTF-8, give false.
bool IsLeadByte(unsigned char byte) {
    switch (ActiveCodePage) {
    case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 949:
    case 936:
    case 950: return byte >= 0x81 && byte <= 0xFE;
    default: return false;
    }
}

// These ranges overlap ASCII: in 932 a backslash (0x5C) can be a second byte. The answer means
// something only for a byte that follows a lead byte.
bool IsTrailByte(unsigned char byte) {
    switch (ActiveCodePage) {
    case 932: return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
    case 936: return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
    case 949: return (byte >= 0x41 && byte <= 0x5A) || (byte >= 0x61 && byte <= 0x7A) || (byte >= 0x81 && byte <= 0xFE);
    case 950: return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xFE);
    default: return false;
    }
}

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The leading bits give the sequence length; 0 marks a byte that cannot start a character,
        // such as a stray continuation byte.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // C0 and C1 could encode only values below 0x80, which belong in one byte. The length test
        // also keeps the loop below inside the text.
        if (length == 0 || (length == 2 && c < 0xC2) || i + length > text.size()) return false;
        // The mask keeps the payload bits of the first byte. E3 81 82 starts with 3, then gives
        // 0xC1 and finally 0x3042.
        uint32_t code = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Refuses values written longer than needed (E0 80 AF is only 0x2F), surrogates and
        // anything above 0x10FFFF.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

}  // namespace platform
