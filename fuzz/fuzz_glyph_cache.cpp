// Fuzz target for the glyph-cache file reader. A file is 320 KiB of tables,
// so the input is a list of changes to a whole file of three glyphs: its
// first two bytes cut the file (a little-endian count of bytes dropped from
// its end, modulo its size + 1), then each 7 bytes set the 32-bit word at a
// position (3 bytes, little-endian, modulo the file size) to a value (4
// bytes, little-endian). The reader either refuses the file or gives tables
// whose every glyph lies inside the data: each is copied out of a buffer
// exactly `used` bytes long (the sanitizer sees a read outside it).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/byte_reader.h"
#include "graphics/glyph_cache.h"
#include "graphics/glyph_cache_file.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

const std::string& BaseFile() {
    static const std::string Bytes = [] {
        auto cache = std::make_unique<TGlyphCache>();
        SetUpGlyphCache(cache.get(), "Fuzz", 40, 80);
        std::vector<uint8_t> rows(20 * 20, 9);
        StoreGlyph(cache.get(), 'A', 9, rows.data(), 20);
        StoreGlyph(cache.get(), 0x889F, 20, rows.data(), 20);
        StoreGlyph(cache.get(), 0xFFFF, 1, rows.data(), 20);
        std::string bytes = SerializeGlyphCache(*cache);
        FreeGlyphCacheData(cache.get());
        return bytes;
    }();
    return Bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string file = BaseFile();
    size_t at = 0;
    if (size >= 2) {
        const size_t cut = LoadLe16(data) % (file.size() + 1);
        file.resize(file.size() - cut);
        at = 2;
    }
    for (; at + 7 <= size && !file.empty(); at += 7) {
        const uint32_t where = static_cast<uint32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16);
        const uint32_t value = LoadLe32(data + at + 3);
        const size_t position = where % file.size();
        for (size_t k = 0; k < 4 && position + k < file.size(); ++k) file[position + k] = static_cast<char>(value >> (8 * k));
    }

    auto cache = std::make_unique<TGlyphCache>();
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    const size_t headerLength = file.size() < kGlyphCacheHeaderSize ? file.size() : kGlyphCacheHeaderSize;
    const uint64_t available = file.size() - headerLength;
    if (!ParseGlyphCacheHeader(bytes, headerLength, available, cache.get())) return 0;
    Check(file.size() >= kGlyphCacheHeaderSize && cache->used >= kGlyphDataStart && cache->used <= available);
    Check(std::memchr(cache->face, 0, kGlyphCacheFaceSize) != nullptr && cache->face[0] != 0);
    // The data exactly as long as used, so a glyph outside it is caught.
    std::vector<uint8_t> glyphData(bytes + kGlyphCacheHeaderSize, bytes + kGlyphCacheHeaderSize + cache->used);
    const int rows = GlyphCacheRows(*cache);
    Check(rows >= 1);
    std::vector<uint8_t> out(255);
    unsigned sum = 0;
    for (int code = 0; code < kGlyphCodeCount; ++code) {
        if (!GlyphCacheHoldsCode(*cache, code)) continue;
        const uint8_t* from = glyphData.data() + cache->offset[code];
        for (int r = 0; r < rows; ++r) {
            std::memcpy(out.data(), from + static_cast<size_t>(r) * cache->advance[code], cache->advance[code]);
            sum += out[0];
        }
    }
    return static_cast<int>(sum & 0);
}
