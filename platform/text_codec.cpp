// Code-page conversion with iconv; engine strings stay bytes in the active code page.
#include "platform/text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace platform {
namespace {

int activeCodePage = 932;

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

int GetActiveCodePage() { return activeCodePage; }
void SetActiveCodePage(int codePage) { activeCodePage = codePage; }

std::string ConvertCodePage(std::string_view text, int fromCodePage, int toCodePage) {
    if (fromCodePage == toCodePage || text.empty()) return std::string(text);
    iconv_t cd = iconv_open(IconvName(toCodePage), IconvName(fromCodePage));
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
    std::string out;
    out.resize(text.size() * 4 + 16);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            size_t used = static_cast<size_t>(outPtr - out.data());
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // An invalid or truncated sequence: emit '?' for one byte and go on.
        if (outLeft == 0) {
            size_t used = static_cast<size_t>(outPtr - out.data());
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
        }
        *outPtr++ = '?';
        outLeft--;
        in++;
        inLeft--;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(static_cast<size_t>(outPtr - out.data()));
    iconv_close(cd);
    return out;
}

std::string ToUtf8(std::string_view engineText) { return ConvertCodePage(engineText, activeCodePage, 65001); }
std::string FromUtf8(std::string_view utf8) { return ConvertCodePage(utf8, 65001, activeCodePage); }

bool IsLeadByte(unsigned char byte) {
    switch (activeCodePage) {
    case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 949:
    case 936:
    case 950: return byte >= 0x81 && byte <= 0xFE;
    default: return false;
    }
}

}  // namespace platform
