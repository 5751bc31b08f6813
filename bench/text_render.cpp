// Speed of drawing text: glyphs per second of RenderText (size 20, drawn at
// four times the size and reduced) for lines of kanji never drawn before
// with a font just made (cold), for the same line again with the font kept,
// and for the line copied from a glyph cache that holds it; and the glyphs
// per second of filling a cache from the start-up character list; beside
// FreeType's own FT_Load_Char + FT_Render_Glyph loop (mono, at the 4x size)
// over the same characters in the same run.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "graphics/fonts.h"
#include "graphics/glyph_cache.h"
#include "graphics/glyph_cache_builder.h"
#include "graphics/pages.h"
#include "graphics/text_renderer.h"
#include "platform/font_faces.h"
#include "platform/glyph_raster.h"
#include "platform/text_codec.h"

namespace {

constexpr int kLineLength = 32;  // 32 full-width characters fill 640 pixels

// Lines of level-1 kanji of Shift-JIS (lead bytes 0x88 to 0x97), each
// character once.
const std::vector<std::string>& KanjiLines() {
    static std::vector<std::string> Lines;
    if (!Lines.empty()) return Lines;
    std::string line;
    int count = 0;
    for (int lead = 0x88; lead <= 0x97; ++lead)
        for (int trail = lead == 0x88 ? 0x9F : 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            line += static_cast<char>(lead);
            line += static_cast<char>(trail);
            if (++count == kLineLength) {
                Lines.push_back(line);
                line.clear();
                count = 0;
            }
        }
    return Lines;
}

struct TBench {
    TPage* page;
    TFontState state;
};

TBench& Bench() {
    static TBench B = [] {
        TBench b{NewPage(640, 40, 1), MakeDefaultFontState()};
        b.state.targetPage = PageHandle(b.page);
        b.state.edge = -1;
        return b;
    }();
    return B;
}

void BM_RenderTextCold(benchmark::State& state) {
    TBench& b = Bench();
    const auto& lines = KanjiLines();
    size_t next = 0;
    int64_t glyphs = 0;
    for (auto _ : state) {
        // A font made afresh and a line of characters not drawn since.
        FreeTextRendererState();
        TRect rect{};
        benchmark::DoNotOptimize(RenderText(&b.state, b.page, lines[next].c_str(), &rect));
        next = (next + 1) % lines.size();
        glyphs += kLineLength;
    }
    state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderTextCold);

void BM_RenderTextAgain(benchmark::State& state) {
    TBench& b = Bench();
    const std::string& line = KanjiLines()[0];
    TRect rect{};
    RenderText(&b.state, b.page, line.c_str(), &rect);
    int64_t glyphs = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RenderText(&b.state, b.page, line.c_str(), &rect));
        glyphs += kLineLength;
    }
    state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderTextAgain);

void BM_RenderTextFromCache(benchmark::State& state) {
    TBench& b = Bench();
    const std::string& line = KanjiLines()[0];
    // An empty cache for the default face (no file is read under an empty
    // data set), filled by the first drawing and closed unwritten.
    OpenGlyphCache(b.state.face, b.state.size, b.state.width);
    TFontState cached = b.state;
    cached.cacheMatch = MatchGlyphCache(&cached);
    TRect rect{};
    RenderText(&cached, b.page, line.c_str(), &rect);
    int64_t glyphs = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RenderText(&cached, b.page, line.c_str(), &rect));
        glyphs += kLineLength;
    }
    if (cached.cacheMatch == 0 || GlyphCacheHolds(GlyphCodeOf(line.substr(0, 2))) == 0)
        state.SkipWithError("the cache did not take the line");
    CloseGlyphCache();
    state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderTextFromCache);

void BM_FillGlyphCacheFromList(benchmark::State& state) {
    auto* cache = new TGlyphCache{};
    int64_t glyphs = 0;
    for (auto _ : state) {
        FillGlyphCache(cache, MakeDefaultFontState().face, 10, 20);
        glyphs += static_cast<int64_t>(kCacheCharCount);
    }
    FreeGlyphCacheData(cache);
    delete cache;
    state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillGlyphCacheFromList)->Unit(benchmark::kMillisecond);

// The reference: FreeType alone on the face the default state draws with.
void BM_FreeTypeLoadRender(benchmark::State& state) {
    const platform::TFontFace found =
        platform::FindFontFace(platform::ToUtf8(MakeDefaultFontState().face), platform::kPitchDefault);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, found.file.c_str(), found.index, &face) != 0) {
        state.SkipWithError("the default face could not be opened");
        return;
    }
    FT_Set_Pixel_Sizes(face, 80, 80);
    std::vector<uint32_t> points;
    for (const std::string& line : KanjiLines())
        for (size_t at = 0; at < line.size(); at += 2) points.push_back(platform::CharCodePoint(line.substr(at, 2)));
    size_t next = 0;
    int64_t glyphs = 0;
    for (auto _ : state) {
        for (int k = 0; k < kLineLength; ++k) {
            FT_Load_Char(face, points[next], FT_LOAD_NO_HINTING | FT_LOAD_TARGET_MONO);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
            next = (next + 1) % points.size();
        }
        glyphs += kLineLength;
    }
    state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeLoadRender);

}  // namespace
