// Building the start-up glyph caches (see glyph_cache_builder.h): each
// character of the built-in list is drawn at four times the size and
// reduced exactly as the text renderer draws it, so a glyph from a built
// file is the glyph the renderer would have drawn.
#include "graphics/glyph_cache_builder.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/debug_log.h"
#include "graphics/fonts.h"
#include "graphics/glyph_bits.h"
#include "graphics/glyph_cache.h"
#include "graphics/glyph_cache_file.h"
#include "platform/code_page_text.h"
#include "platform/font_faces.h"
#include "platform/glyph_raster.h"
#include "platform/text_codec.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"

namespace {

// A bitmap larger than this is not made (as the text renderer's).
constexpr size_t kMaxGlyphBitsBytes = size_t{64} << 20;

struct TCacheFont {
    platform::TGlyphFont* font = nullptr;
    TGlyphBits bits;
    bool strikeTwice = false;  // a Mincho face drawn with its extra strikes
};

void LogBuild(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    DebugLog(line.c_str());
}

// The font the renderer would select for this face and size at factor 4
// (an odd height asks for a width 2 larger), and a grey bitmap 4 x its
// width wide and its height high.
bool CreateCacheFont(const char* face, int width, int height, TCacheFont* out) {
    const int gdiHeight = GlyphCellSize(height);
    const int gdiWidth = GlyphCellSize(width) + ((height & 1) != 0 ? 2 : 0);
    const platform::TFontFace found = platform::FindFontFace(platform::ToUtf8(face), platform::kPitchDefault);
    if (found.file.empty() || gdiHeight <= 0 || gdiWidth <= 0) return false;
    out->font = platform::OpenGlyphFont(found, gdiHeight, gdiWidth);
    if (out->font == nullptr) return false;
    const size_t bitsWidth = 4 * static_cast<size_t>(gdiWidth);
    if (bitsWidth * static_cast<size_t>(gdiHeight) > kMaxGlyphBitsBytes) {
        platform::CloseGlyphFont(out->font);
        out->font = nullptr;
        return false;
    }
    MakeGlyphBits(&out->bits, static_cast<int>(bitsWidth), gdiHeight);
    out->strikeTwice = IsMinchoFace(face) != 0 && GetEnvFontCacheSmart() == 0;
    return true;
}

void ReleaseCacheFont(TCacheFont* font) {
    platform::CloseGlyphFont(font->font);
    font->font = nullptr;
    FreeGlyphBits(&font->bits);
}

// One entry of the list: its two bytes drawn as a text centred on the
// bitmap, reduced over advance columns and stored under its code.
void RenderCacheGlyph(TCacheFont* font, const uint8_t* entry, TGlyphCache* cache, std::vector<uint8_t>* rows) {
    const std::string_view text(reinterpret_cast<const char*>(entry), 2);
    struct TPart {
        uint32_t codePoint;
        int advance;
    };
    TPart parts[2];
    int partCount = 0;
    int extent = 0;
    for (size_t at = 0; at < text.size() && partCount < 2;) {
        const size_t length = platform::CharWidthAt(text, at);
        const uint32_t codePoint = platform::CharCodePoint(text.substr(at, length));
        const int advance = platform::GetGlyphAdvance(font->font, codePoint);
        parts[partCount++] = TPart{codePoint, advance};
        extent += advance;
        at += length;
    }
    const int advance = (extent + 3) / 4;
    if (advance <= 0 || advance > 255) return;
    ClearGlyphBits(&font->bits);
    const int centre = font->bits.width / 2;
    struct TStrike {
        int x, y;
    };
    const TStrike strikes[] = {{centre + 1, 1}, {centre - 1, 1}, {centre + 1, -1}, {centre - 1, -1}};
    const int strikeCount = font->strikeTwice ? 4 : 1;
    // The text is centred on the strike's column as a whole; each character
    // stands at its pen position.
    int pen = 0;
    for (int k = 0; k < partCount; ++k) {
        platform::TGlyphBitmap glyph{};
        if (platform::RasterGlyph(font->font, parts[k].codePoint, &glyph)) {
            for (int s = 0; s < strikeCount; ++s) {
                const int left = strikes[s].x - extent / 2 + pen;
                StampGlyphBits(&font->bits, glyph, left + glyph.advance / 2, strikes[s].y);
            }
        }
        pen += parts[k].advance;
    }
    const int rowCount = font->bits.height / 4;
    rows->assign(static_cast<size_t>(advance) * static_cast<size_t>(rowCount), 255);
    ReduceGlyphBits(font->bits, centre - 2 * advance, advance, rowCount, rows->data(), advance);
    StoreGlyph(cache, GlyphCodeOf(text), advance, rows->data(), advance);
}

int BuildFromKeys(const char* nameKey, const char* widthKey, const char* heightKey) {
    if (GetEnvLoadSaveDisable() != 0) return 0;
    char buffer[kGlyphCacheFaceSize];
    GetEnvString(nameKey, buffer, sizeof buffer, "");
    // A value that fills the buffer may end inside a character.
    const std::string face = platform::CutText(buffer, kGlyphCacheFaceSize - 1);
    const int width = GetEnvInt(widthKey, 0);
    const int height = GetEnvInt(heightKey, 0);
    // No size below 1 names a font.
    if (face.empty() || width <= 0 || height <= 0) return 0;
    const int cellWidth = GlyphCellSize(width);
    const int cellHeight = GlyphCellSize(height);
    std::string name;
    if (!MakeGlyphCacheFileName(face.c_str(), cellWidth, cellHeight, &name)) {
        LogBuild(std::string("lumeto: the glyph cache of ") + nameKey + " cannot be built: its face [" + face +
                 "] names no file in savedata");
        return -1;
    }
    // An existing file is never rebuilt.
    if (GlyphCacheFileExists(face.c_str(), cellWidth, cellHeight)) return 0;
    auto cache = std::make_unique<TGlyphCache>();
    if (!FillGlyphCache(cache.get(), face.c_str(), width, height)) {
        FreeGlyphCacheData(cache.get());
        LogBuild(std::string("lumeto: the glyph cache of ") + nameKey + " cannot be built: no font for [" + face + "]");
        return -1;
    }
    const bool written = WriteGlyphCacheFile(*cache);
    FreeGlyphCacheData(cache.get());
    if (!written) {
        // A file that cannot be created is not written; the log keeps why.
        DebugLog(("lumeto: the glyph cache file " + name + " could not be written").c_str());
        return -1;
    }
    return 1;
}

}  // namespace

bool FillGlyphCache(TGlyphCache* cache, const char* face, int width, int height) {
    SetUpGlyphCache(cache, face, GlyphCellSize(width), GlyphCellSize(height));
    TCacheFont font;
    if (!CreateCacheFont(face, width, height, &font)) return false;
    std::vector<uint8_t> rows;
    const uint8_t* list = GetCacheCharList();
    for (size_t k = 0; k < kCacheCharCount && list[2 * k] != 0; ++k) RenderCacheGlyph(&font, list + 2 * k, cache, &rows);
    ReleaseCacheFont(&font);
    return true;
}

int BuildGlyphCache() { return BuildFromKeys("FC_NAME", "FC_WIDTH", "FC_HEIGHT"); }

int BuildGlyphCache2() { return BuildFromKeys("FC_NAME2", "FC_WIDTH2", "FC_HEIGHT2"); }
