// RCT and RC8 pictures (see rct_reader.h). Every size, offset, run and
// back reference read from a file is checked against the bytes and the
// picture before it is used: a damaged stream gives no picture, never a
// read or write outside the file or the page.
#include "graphics/rct_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "engine/byte_reader.h"
#include "engine/data_files.h"
#include "engine/hash.h"
#include "graphics/pages.h"
#include "graphics/picture_files.h"
#include "platform/code_page_text.h"

namespace {

// "六丁" in code page 932, then the kind.
constexpr uint8_t kMagics[5][kRcMagicSize] = {
    {0x98, 0x5A, 0x92, 0x9A, '8', '_', '0', '0'},
    {0x98, 0x5A, 0x92, 0x9A, 'T', 'C', '0', '0'},
    {0x98, 0x5A, 0x92, 0x9A, 'T', 'C', '0', '1'},
    {0x98, 0x5A, 0x92, 0x9A, 'T', 'S', '0', '0'},
    {0x98, 0x5A, 0x92, 0x9A, 'T', 'S', '0', '1'},
};

// The most output one input byte can stand for: a long copy of three bytes
// gives 65,545 bytes (RC8) or 65,539 pixels (RCT). Sizes a file claims must
// fit what its packed data can give before a page is made for them.
constexpr int64_t kRc8MaxExpansion = 21849;
constexpr int64_t kRctMaxExpansion = 65539;
// No page holds more than this, so a longer file is none of ours: a stream
// of literals is about as long as the pixels, plus its headers.
constexpr int64_t kMaxRcFileBytes = kMaxPageBytes + kMaxPageBytes / 64 + 4096;
// A file read short (still being written, a slow medium) is read again from
// the start this many times in all.
constexpr int kReadAttempts = 3;

// At most 259 bytes, as a path buffer holds.
char DiffBaseName[kRcBaseNameMax + 1] = "";

struct THeaderMemo {
    std::string name;
    uint8_t header[kRcHeaderSize] = {};
};
THeaderMemo HeaderMemo;

uint8_t PictureKeyTable[kPictureKeyTableSize] = {};

bool IsRctKind(TRcKind kind) {
    return kind == kRctPlain || kind == kRctDiff || kind == kRctScrambled || kind == kRctScrambledDiff;
}

// Copies `count` bytes front to back from out + from to out + to (from <
// to): a source closer than the count repeats what was just written.
void CopyForward(uint8_t* out, int64_t from, int64_t to, int64_t count) {
    if (to - from >= count) {
        std::memcpy(out + to, out + from, static_cast<size_t>(count));
        return;
    }
    for (int64_t k = 0; k < count; ++k) out[to + k] = out[from + k];
}

// The shared LZ loop. Sizes and positions count pixels of `pixelBytes`
// bytes; `countBits` is the mask of a copy's count field, whose highest
// value says a uint16 follows (count = it + longCopyBase); `offsets` is the
// back-reference table, indexed by the code's bits above the count field.
struct TLzScheme {
    int pixelBytes;
    int countBits;
    int shortCopyBase;
    int longCopyBase;
    int indexShift;
    int indexMask;
    const int64_t* offsets;
};

bool Unpack(const TLzScheme& scheme, const uint8_t* in, size_t inSize, uint8_t* out, int64_t total) {
    const int64_t px = scheme.pixelBytes;
    if (total <= 0) return true;
    if (inSize < static_cast<size_t>(px)) return false;
    std::memcpy(out, in, static_cast<size_t>(px));
    size_t at = static_cast<size_t>(px);
    int64_t done = 1;
    while (done < total) {
        if (at >= inSize) return false;
        const uint8_t code = in[at++];
        int64_t count = 0;
        if (code >= 0x80) {
            const int field = code & scheme.countBits;
            count = field + scheme.shortCopyBase;
            if (field == scheme.countBits) {
                if (inSize - at < 2) return false;
                count = LoadLe16(in + at) + scheme.longCopyBase;
                at += 2;
            }
            const int64_t from = done + scheme.offsets[(code >> scheme.indexShift) & scheme.indexMask];
            // Only pixels already written may be copied: a source before the
            // picture, or at or ahead of the output (the tables reach ahead
            // on pictures only a few pixels wide), is damage.
            if (from < 0 || from >= done) return false;
            count = std::min(count, total - done);
            CopyForward(out, from * px, done * px, count * px);
        } else {
            count = code + 1;
            if (code == 0x7F) {
                if (inSize - at < 2) return false;
                count = LoadLe16(in + at) + 128;
                at += 2;
            }
            // A run past the picture's end ends the picture there.
            count = std::min(count, total - done);
            if (static_cast<int64_t>(inSize - at) < count * px) return false;
            std::memcpy(out + done * px, in + at, static_cast<size_t>(count * px));
            at += static_cast<size_t>(count * px);
        }
        done += count;
    }
    return true;
}

bool UnpackRc8(const uint8_t* in, size_t inSize, uint8_t* out, int64_t w, int64_t total) {
    const int64_t offsets[16] = {-1,     -2,     -3,     -4,         3 - w,      2 - w,  1 - w,      -w,
                                 -1 - w, -2 - w, -3 - w, 2 - 2 * w, 1 - 2 * w, -2 * w, -1 - 2 * w, -2 - 2 * w};
    const TLzScheme scheme{.pixelBytes = 1, .countBits = 7, .shortCopyBase = 3, .longCopyBase = 10,
                           .indexShift = 3, .indexMask = 15, .offsets = offsets};
    return Unpack(scheme, in, inSize, out, total);
}

bool UnpackRct(const uint8_t* in, size_t inSize, uint8_t* out, int64_t w, int64_t total) {
    int64_t offsets[32];
    int k = 0;
    for (int dx = -1; dx >= -6; --dx) offsets[k++] = dx;
    for (int dy = -1; dy >= -3; --dy) {
        for (int dx = 3; dx >= -3; --dx) offsets[k++] = dy * w + dx;
    }
    for (int dx = 2; dx >= -2; --dx) offsets[k++] = -4 * w + dx;
    const TLzScheme scheme{.pixelBytes = 3, .countBits = 3, .shortCopyBase = 1, .longCopyBase = 4,
                           .indexShift = 2, .indexMask = 31, .offsets = offsets};
    return Unpack(scheme, in, inSize, out, total);
}

// Moves rows decoded back to back (`rowBytes` each) to the page's stride,
// last row first so that no row is overwritten before it moves. The padding
// is cleared behind each row, so that no stale stream bytes stay in it (a
// row's padding lies past every source still to move).
void SpreadRows(TPage* page, size_t rowBytes) {
    const size_t stride = static_cast<size_t>(page->stride);
    if (stride == rowBytes) return;
    for (int r = page->height - 1; r >= 0; --r) {
        uint8_t* row = page->bits + static_cast<size_t>(r) * stride;
        if (r > 0) std::memmove(row, page->bits + static_cast<size_t>(r) * rowBytes, rowBytes);
        std::memset(row + rowBytes, 0, stride - rowBytes);
    }
}

// The whole entry's bytes; false when it is too long to be a picture.
// A read that falls short leaves fewer bytes, which the decoder sees.
bool ReadRcFile(const char* name, std::vector<uint8_t>* bytes) {
    int64_t extent = 0;
    FILE* file = Ffopen(name, "rb", &extent);
    bool ok = extent >= 0 && extent <= kMaxRcFileBytes;
    if (ok) {
        try {
            bytes->resize(static_cast<size_t>(extent));
            bytes->resize(std::fread(bytes->data(), 1, bytes->size(), file));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    std::fclose(file);
    return ok;
}

// Reads and decodes a file, again from the start while it reads short.
template <typename TDecode>
TRcDecode ReadAndDecode(const char* name, std::vector<uint8_t>* bytes, TDecode decode) {
    TRcDecode status = kRcRefused;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        bytes->clear();
        if (!ReadRcFile(name, bytes)) return kRcRefused;
        status = decode(*bytes);
        if (status != kRcCutShort) break;
    }
    return status;
}

}  // namespace

TRcKind RcKindOf(const uint8_t* data, size_t size) {
    if (data == nullptr || size < kRcMagicSize) return kRcNotPicture;
    for (int k = 0; k < 5; ++k) {
        if (std::memcmp(data, kMagics[k], kRcMagicSize) == 0) return static_cast<TRcKind>(k + 1);
    }
    return kRcNotPicture;
}

const uint8_t* RcMagicOf(TRcKind kind) {
    return kind >= kRc8Picture && kind <= kRctScrambledDiff ? kMagics[kind - 1] : nullptr;
}

void ReadRcHeader(const char* name) {
    const std::string text = name != nullptr ? name : "";
    if (text == HeaderMemo.name) return;
    HeaderMemo = THeaderMemo{};
    HeaderMemo.name = text;
    int64_t extent = 0;
    FILE* file = Ffopen(text.c_str(), "rb", &extent);
    const size_t wanted = static_cast<size_t>(std::clamp<int64_t>(extent, 0, kRcHeaderSize));
    const size_t got = std::fread(HeaderMemo.header, 1, wanted, file);
    std::fclose(file);
    if (got < kRcHeaderSize || RcKindOf(HeaderMemo.header, got) == kRcNotPicture) HeaderMemo = THeaderMemo{};
}

int GetRcWidth(const char* name) {
    ReadRcHeader(name);
    return static_cast<int32_t>(LoadLe32(HeaderMemo.header + 8));
}

int GetRcHeight(const char* name) {
    ReadRcHeader(name);
    return static_cast<int32_t>(LoadLe32(HeaderMemo.header + 12));
}

void CacheRcHeader(const char* name, const uint8_t* header) {
    HeaderMemo.name = name != nullptr ? name : "";
    std::memcpy(HeaderMemo.header, header, kRcHeaderSize);
}

void ForgetRcHeaderMemo() { HeaderMemo = THeaderMemo{}; }

TRcDecode DecodeRc8(const uint8_t* data, size_t size, int keep, TPage** page) {
    *page = nullptr;
    if (data == nullptr || size < kRcMagicSize) return kRcCutShort;
    if (RcKindOf(data, size) != kRc8Picture) return kRcRefused;
    if (size < kRc8HeaderSize) return kRcCutShort;
    const int64_t width = static_cast<int32_t>(LoadLe32(data + 8));
    const int64_t height = static_cast<int32_t>(LoadLe32(data + 12));
    const uint32_t packedSize = LoadLe32(data + 16);
    if (packedSize > size - kRc8HeaderSize) return kRcCutShort;
    if (!IsPlausiblePictureSize(width, height, 1, packedSize, kRc8MaxExpansion)) return kRcRefused;
    TPage* out = NewPage8Uncleared(static_cast<int>(width), static_cast<int>(height), keep);
    if (out == nullptr) return kRcRefused;
    const uint8_t* palette = data + kRc8PaletteOffset;
    for (int i = 0; i < 256; ++i) {
        out->palette[i * 4 + 0] = palette[i * 3 + 0];
        out->palette[i * 4 + 1] = palette[i * 3 + 1];
        out->palette[i * 4 + 2] = palette[i * 3 + 2];
        out->palette[i * 4 + 3] = 0;
    }
    if (!UnpackRc8(data + kRc8HeaderSize, packedSize, out->bits, width, width * height)) {
        FreePage(out, 1);
        return kRcRefused;
    }
    SpreadRows(out, static_cast<size_t>(width));
    *page = out;
    return kRcDecoded;
}

TRcDecode DecodeRct(const uint8_t* data, size_t size, int keep, TPage** page, std::string* baseName) {
    *page = nullptr;
    if (baseName != nullptr) baseName->clear();
    if (data == nullptr || size < kRcMagicSize) return kRcCutShort;
    const TRcKind kind = RcKindOf(data, size);
    if (!IsRctKind(kind)) return kRcRefused;
    if (size < kRcHeaderSize) return kRcCutShort;
    const int64_t width = static_cast<int32_t>(LoadLe32(data + 8));
    const int64_t height = static_cast<int32_t>(LoadLe32(data + 12));
    const uint32_t packedSize = LoadLe32(data + 16);
    size_t packedAt = kRcHeaderSize;
    if (kind == kRctDiff || kind == kRctScrambledDiff) {
        if (size < kRcHeaderSize + 2) return kRcCutShort;
        const size_t length = LoadLe16(data + kRcHeaderSize);
        if (length > kRcBaseNameMax) return kRcRefused;
        if (size - (kRcHeaderSize + 2) < length) return kRcCutShort;
        if (baseName != nullptr) baseName->assign(reinterpret_cast<const char*>(data + kRcHeaderSize + 2), length);
        packedAt = kRcHeaderSize + 2 + length;
    }
    if (packedSize > size - packedAt) return kRcCutShort;
    if (!IsPlausiblePictureSize(width, height, 3, packedSize, kRctMaxExpansion)) return kRcRefused;
    TPage* out = NewPageUncleared(static_cast<int>(width), static_cast<int>(height), keep);
    if (out == nullptr) return kRcRefused;
    const uint8_t* stream = data + packedAt;
    size_t streamSize = packedSize;
    std::vector<uint8_t> block;
    if (kind == kRctScrambled || kind == kRctScrambledDiff) {
        try {
            block.assign(stream, stream + packedSize);
        } catch (const std::bad_alloc&) {
            FreePage(out, 1);
            return kRcRefused;
        }
        UnscramblePicture(block.data(), block.size());
        if (block.size() < 2 || block[block.size() - 2] != kRctScrambleTrailer[0] ||
            block[block.size() - 1] != kRctScrambleTrailer[1]) {
            // The wrong key (or none): a picture of the right size, not
            // decoded; black rather than whatever the memory held.
            std::memset(out->bits, 0, static_cast<size_t>(out->stride) * static_cast<size_t>(out->height));
            *page = out;
            return kRcDecoded;
        }
        stream = block.data();
        streamSize = block.size() - 2;
    }
    if (!UnpackRct(stream, streamSize, out->bits, width, width * height)) {
        FreePage(out, 1);
        return kRcRefused;
    }
    SpreadRows(out, static_cast<size_t>(width) * 3);
    *page = out;
    return kRcDecoded;
}

TPage* LoadRc8(const char* name) {
    DiffBaseName[0] = '\0';
    std::vector<uint8_t> bytes;
    TPage* page = nullptr;
    const TRcDecode status = ReadAndDecode(name, &bytes, [&](const std::vector<uint8_t>& b) {
        return DecodeRc8(b.data(), b.size(), 0, &page);
    });
    if (RcKindOf(bytes.data(), bytes.size()) == kRc8Picture && bytes.size() >= kRcHeaderSize)
        CacheRcHeader(name, bytes.data());
    return status == kRcDecoded ? page : nullptr;
}

TPage* LoadRct(const char* name) {
    DiffBaseName[0] = '\0';
    std::vector<uint8_t> bytes;
    std::string base;
    TPage* page = nullptr;
    const TRcDecode status = ReadAndDecode(name, &bytes, [&](const std::vector<uint8_t>& b) {
        return DecodeRct(b.data(), b.size(), 0, &page, &base);
    });
    if (IsRctKind(RcKindOf(bytes.data(), bytes.size())) && bytes.size() >= kRcHeaderSize) {
        CacheRcHeader(name, bytes.data());
        SetDiffBaseName(base.c_str());
    }
    return status == kRcDecoded ? page : nullptr;
}

void SetDiffBaseName(const char* name) { platform::CopyTextBounded(DiffBaseName, sizeof DiffBaseName, name); }

const char* GetDiffBaseName() { return DiffBaseName; }

void MakePictureKeyTable(const char* text, uint8_t* table) {
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    // The classic multiply-add recurrence seeded by the text's CRC-32, mixed
    // with the text's own bytes, so that every byte of the key matters.
    uint32_t state = length != 0 ? Crc32String(text) : 0;
    for (size_t k = 0; k < kPictureKeyTableSize; ++k) {
        state = state * 214013u + 2531011u;
        const uint8_t mix = length != 0 ? static_cast<uint8_t>(text[k % length]) : 0;
        table[k] = static_cast<uint8_t>((state >> 16) & 0xFF) ^ mix;
    }
}

void SetPictureKey(const char* text) {
    if (text == nullptr || text[0] == '\0') return;
    MakePictureKeyTable(text, PictureKeyTable);
}

void ForgetPictureKey() { std::memset(PictureKeyTable, 0, sizeof PictureKeyTable); }

void UnscramblePicture(uint8_t* block, size_t size) {
    for (size_t k = 0; k < size; ++k) block[k] ^= PictureKeyTable[k % kPictureKeyTableSize];
}
