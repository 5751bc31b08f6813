// RCT and RC8 writer (see rct_writer.h).
#include "tools/rct_writer.h"

#include <algorithm>
#include <cstring>


namespace {

// Packs pixels into a stream of literal runs and copies of earlier pixels, then wraps the stream
// in a file header. Pack holds the one greedy loop for both formats; a TPackScheme gives it the
// pixel size, the copy offsets and the function that encodes a copy. The output of PackRc8 goes to
// MakeRc8File and that of PackRct to MakeRctFile. Counts and offsets are in pixels, not bytes, and
// a stats pointer may be null.
constexpr int kMaxLiteral = 65535 + 128;
// The long forms store the count less its smallest long value in 16 bits, so each limit is 65535
// plus that value: 10 for RC8 copies, 4 for RCT copies and 128 for literals.
constexpr int kMaxRc8Copy = 65535 + 10;
constexpr int kMaxRctCopy = 65535 + 4;

void AppendLe16(std::vector<uint8_t>* out, int value) {
    out->push_back(static_cast<uint8_t>(value & 0xFF));
    out->push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void AppendLe32(std::string* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// "六丁" in code page 932, then the kind.
std::string Magic(const char* kind) { return std::string("\x98\x5A\x92\x9A", 4) + kind; }

// A control byte below 0x80 starts a literal. 0x00 to 0x7E mean 1 to 127 pixels; 0x7F says that a
// 16-bit count less 128 follows. So 127 pixels give 7E, and 300 give 7F AC 00. The count must be
// from 1 to kMaxLiteral.
void AppendLiteral(std::vector<uint8_t>* out, const uint8_t* bytes, int count, int pixelBytes, TRcPackStats* stats) {
    if (count <= 127) {
        out->push_back(static_cast<uint8_t>(count - 1));
        if (stats != nullptr) ++stats->shortLiterals;
    } else {
        out->push_back(0x7F);
        AppendLe16(out, count - 128);
        if (stats != nullptr) ++stats->longLiterals;
    }
    out->insert(out->end(), bytes, bytes + static_cast<size_t>(count) * pixelBytes);
}

// Greedy packing over unpadded pixels of `pixelBytes` bytes.
struct TPackScheme {
    int pixelBytes;
    int indexCount;
    // Must not be below the smallest count appendCopy can encode, and must be at least 1, so that
    // a search without a match is never taken for a copy.
    int minCopy;
    int maxCopy;
    // Distance from the current pixel to the copy source; negative values point back.
    int64_t (*offset)(int index, int width);
    void (*appendCopy)(std::vector<uint8_t>* out, int index, int count, TRcPackStats* stats);
};

std::vector<uint8_t> Pack(const TPackScheme& scheme, const uint8_t* pixels, int width, int height, TRcPackStats* stats) {
    std::vector<uint8_t> out;
    const int64_t total = static_cast<int64_t>(width) * height;
    if (total <= 0) return out;
    const size_t px = static_cast<size_t>(scheme.pixelBytes);
    auto same = [&](int64_t a, int64_t b) { return std::memcmp(pixels + a * px, pixels + b * px, px) == 0; };
    // The first pixel is stored bare, without a control byte, as nothing before it could be
    // copied. A reader has to take it before the first control byte.
    out.insert(out.end(), pixels, pixels + px);
    int64_t literalStart = 1;
    int64_t at = 1;
    // Writes the pixels from literalStart up to `at`, split into runs of at most kMaxLiteral. It
    // does nothing when none are pending.
    auto flushLiteral = [&] {
        while (literalStart < at) {
            const int count = static_cast<int>(std::min<int64_t>(at - literalStart, kMaxLiteral));
            AppendLiteral(&out, pixels + literalStart * px, count, scheme.pixelBytes, stats);
            literalStart += count;
        }
    };
    while (at < total) {
        int bestIndex = -1;
        int64_t bestLength = 0;
        for (int index = 0; index < scheme.indexCount; ++index) {
            const int64_t from = at + scheme.offset(index, width);
            // Near the top the source can lie before the image, and in narrow images it can fall
            // on or after the current pixel: RC8 index 4 with width 3 gives offset 0.
            if (from < 0 || from >= at) continue;
            // The source may run into the pixels being copied. With offset -1, a row of 100 equal
            // pixels is the bare first one plus one copy of 99, so a reader must copy forward
            // pixel by pixel.
            int64_t length = 0;
            while (at + length < total && length < scheme.maxCopy && same(from + length, at + length)) ++length;
            // Strictly greater, so on a tie the lowest index wins.
            if (length > bestLength) {
                bestLength = length;
                bestIndex = index;
            }
        }
        if (bestLength >= scheme.minCopy) {
            // The pending literal must go out before the copy, and before `at` moves, or the
            // stream would be out of order.
            flushLiteral();
            scheme.appendCopy(&out, bestIndex, static_cast<int>(bestLength), stats);
            at += bestLength;
            literalStart = at;
        } else {
            // The pixel joins the pending literal, which is written at the next copy or after the
            // loop.
            ++at;
        }
    }
    flushLiteral();
    return out;
}

}  // namespace

// Indices 0 to 3 point 1 to 4 pixels left, 4 to 10 to the row above from 3 right to 3 left, and 11
// to 15 two rows up from 2 right to 2 left. With width 100, index 4 gives -97.
int64_t Rc8Offset(int index, int width) {
    const int64_t w = width;
    const int64_t table[16] = {-1,     -2,     -3,     -4,        3 - w,     2 - w,  1 - w,      -w,
                               -1 - w, -2 - w, -3 - w, 2 - 2 * w, 1 - 2 * w, -2 * w, -1 - 2 * w, -2 - 2 * w};
    return table[index & 15];
}

// Indices 0 to 5 point 1 to 6 pixels left, 6 to 26 cover three rows above with seven columns each,
// and 27 to 31 the fourth row up with five. For index 15 and width 100, dy is -2 and dx is 1,
// which gives -199.
int64_t RctOffset(int index, int width) {
    index &= 31;
    if (index < 6) return -1 - index;
    if (index < 27) {
        const int dy = -1 - (index - 6) / 7;
        const int dx = 3 - (index - 6) % 7;
        return static_cast<int64_t>(dy) * width + dx;
    }
    return -4 * static_cast<int64_t>(width) + (2 - (index - 27));
}

void AppendRc8Literal(std::vector<uint8_t>* out, const uint8_t* bytes, int count, TRcPackStats* stats) {
    AppendLiteral(out, bytes, count, 1, stats);
}

// Bit 7 marks a copy, bits 3 to 6 hold the index and the low three bits hold count - 3, with 7
// kept for the long form. Index 2 with 5 pixels gives 92; with 20 pixels it gives 97 0A 00. A
// count below 3 cannot be encoded.
void AppendRc8Copy(std::vector<uint8_t>* out, int index, int count, TRcPackStats* stats) {
    const uint8_t code = static_cast<uint8_t>(0x80 | (index & 15) << 3);
    if (count <= 9) {
        out->push_back(static_cast<uint8_t>(code | (count - 3)));
        if (stats != nullptr) ++stats->shortCopies;
    } else {
        out->push_back(code | 7);
        AppendLe16(out, count - 10);
        if (stats != nullptr) ++stats->longCopies;
    }
    if (stats != nullptr) ++stats->indexUses[index & 15];
}

void AppendRctLiteral(std::vector<uint8_t>* out, const uint8_t* bgr, int pixels, TRcPackStats* stats) {
    AppendLiteral(out, bgr, pixels, 3, stats);
}

// The index takes five bits here, which leaves two for the count: 0 to 2 mean 1 to 3 pixels and 3
// marks the long form. Index 5 with 2 pixels gives 95; with 10 pixels it gives 97 06 00.
void AppendRctCopy(std::vector<uint8_t>* out, int index, int pixels, TRcPackStats* stats) {
    const uint8_t code = static_cast<uint8_t>(0x80 | (index & 31) << 2);
    if (pixels <= 3) {
        out->push_back(static_cast<uint8_t>(code | (pixels - 1)));
        if (stats != nullptr) ++stats->shortCopies;
    } else {
        out->push_back(code | 3);
        AppendLe16(out, pixels - 4);
        if (stats != nullptr) ++stats->longCopies;
    }
    if (stats != nullptr) ++stats->indexUses[index & 31];
}

std::vector<uint8_t> PackRc8(const uint8_t* indices, int width, int height, TRcPackStats* stats) {
    // Copies start at 3 pixels because the short form has no code for fewer.
    const TPackScheme scheme{.pixelBytes = 1, .indexCount = 16, .minCopy = 3, .maxCopy = kMaxRc8Copy,
                             .offset = Rc8Offset, .appendCopy = AppendRc8Copy};
    return Pack(scheme, indices, width, height, stats);
}

std::vector<uint8_t> PackRct(const uint8_t* bgr, int width, int height, TRcPackStats* stats) {
    // Even a one-pixel copy pays off: it takes one byte where the pixel itself takes three.
    const TPackScheme scheme{.pixelBytes = 3, .indexCount = 32, .minCopy = 1, .maxCopy = kMaxRctCopy,
                             .offset = RctOffset, .appendCopy = AppendRctCopy};
    return Pack(scheme, bgr, width, height, stats);
}

// Layout: 8 bytes of magic, width, height and packed size, a 768-byte palette, then the stream. A
// given magic must have at least 8 readable bytes and a given palette 768; a null palette is
// written as zeros.
std::string MakeRc8File(const TRcFileSpec& spec, const uint8_t* palette, const std::vector<uint8_t>& packed) {
    std::string out = spec.magic != nullptr ? std::string(spec.magic, 8) : Magic("8_00");
    AppendLe32(&out, static_cast<uint32_t>(spec.width));
    AppendLe32(&out, static_cast<uint32_t>(spec.height));
    // A packedSizeField of 0 or more replaces the real size, so the header can be made to disagree
    // with the data.
    AppendLe32(&out, static_cast<uint32_t>(spec.packedSizeField >= 0 ? spec.packedSizeField : packed.size()));
    if (palette != nullptr) out.append(reinterpret_cast<const char*>(palette), 768);
    else out.append(768, '\0');
    out.append(packed.begin(), packed.end());
    return out;
}

std::string MakeRctFile(const TRcFileSpec& spec, const std::vector<uint8_t>& packed) {
    std::vector<uint8_t> block = packed;
    if (spec.scrambled) {
        // The trailer is added before the XOR, so it is scrambled with the pixels, and the size
        // field counts it: 100 packed bytes give 102.
        block.push_back(kRctWriterTrailer[0]);
        block.push_back(kRctWriterTrailer[1]);
        if (spec.keyTable != nullptr) {
            // The key repeats every 1024 bytes, starting at the first byte of the block and not of
            // the file.
            for (size_t k = 0; k < block.size(); ++k) block[k] ^= spec.keyTable[k % 1024];
        }
    }
    const char* kind = spec.scrambled ? (spec.withBase ? "TS01" : "TS00") : (spec.withBase ? "TC01" : "TC00");
    std::string out = spec.magic != nullptr ? std::string(spec.magic, 8) : Magic(kind);
    AppendLe32(&out, static_cast<uint32_t>(spec.width));
    AppendLe32(&out, static_cast<uint32_t>(spec.height));
    AppendLe32(&out, static_cast<uint32_t>(spec.packedSizeField >= 0 ? spec.packedSizeField : block.size()));
    if (spec.withBase) {
        // baseLengthField changes only the two length bytes; the name after them is still written
        // whole, with no terminator added.
        const int64_t length = spec.baseLengthField >= 0 ? spec.baseLengthField : static_cast<int64_t>(spec.baseName.size());
        out.push_back(static_cast<char>(length & 0xFF));
        out.push_back(static_cast<char>((length >> 8) & 0xFF));
        out += spec.baseName;
    }
    out.append(block.begin(), block.end());
    return out;
}
