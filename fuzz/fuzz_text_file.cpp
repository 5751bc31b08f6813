// Fuzz target for the text-file reader: any bytes read as comma fields and
// lines stay within the file's extent, never give a field longer than a line
// piece or one that still holds a comment or untrimmed ends, and end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/text_file_builtins.h"

namespace {

bool IsTrimmed(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 1 && byte <= 32;
}

void CheckText(const std::string& text) {
    if (text.size() > kTextLinePieceMax) std::abort();
    if (!text.empty() && (IsTrimmed(text.front()) || IsTrimmed(text.back()))) std::abort();
    if (text.find(';') != std::string::npos || text.find("//") != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first byte chooses how many bytes at the end lie past the file's
    // extent (as the next archive entry would), and the order of the calls.
    const size_t outside = data[0] % 16 < size - 1 ? data[0] % 16 : 0;
    const uint8_t pattern = data[0];
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    // Bytes past the extent that a reader running on would take.
    std::fputs(",after\n", file);
    std::rewind(file);
    const long extent = static_cast<long>(size - 1 - outside);
    const uint32_t handle = AdoptTextFileForReading(file, extent);
    if (handle == kNoTextFile) std::abort();
    std::string text;
    for (int step = 0;; ++step) {
        if (step > static_cast<int>(size) * 2 + 8) std::abort();  // every call moves on
        const bool line = (pattern >> (step % 8)) & 1;
        const bool more = line ? ReadTextFileLine(handle, &text) : ReadTextFileField(handle, &text);
        if (!more) break;
        CheckText(text);
        if (std::ftell(file) > extent) std::abort();
    }
    if (!CloseTextFile(handle)) std::abort();
    return 0;
}
