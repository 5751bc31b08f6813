// The text renderer (see text_renderer.h): the current font, the 4x glyph
// bitmap and its reduction, the string's mask page and the paints.
#include "graphics/text_renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/debug_log.h"
#include "engine/skip_modes.h"
#include "graphics/blitters.h"
#include "graphics/dirty_tiles.h"
#include "graphics/fonts.h"
#include "graphics/glyph_bits.h"
#include "graphics/glyph_cache.h"
#include "graphics/text_edges.h"
#include "platform/code_page_text.h"
#include "platform/font_faces.h"
#include "platform/glyph_raster.h"
#include "platform/text_codec.h"
#include "shell/services/config_getters.h"

namespace {

int AntiAliasMode = 1;

// The font the glyph bitmap is drawn with, and what it was made for.
struct TCurrentFont {
    bool made;
    char face[kFontFaceSize];
    int height;  // the drawing height H
    int width;   // the drawing width W
    uint32_t fontSetGeneration;
    platform::TGlyphFont* font;
};
TCurrentFont CurrentFont{};

// The grey bitmap a glyph is drawn into: 4 x W wide, H high, 0 ink, 255
// background.
TGlyphBits GlyphBits;

// The string's coverage mask: CLIENT_WIDTH x size, 0 ink, 255 background.
TPage* GlyphMaskPage = nullptr;
uint32_t GlyphMaskPageId = 0;

int CharWidthList[kCharWidthListMax];
int CharWidthCount = 0;
int ForcedLineWidth = 0;

// A bitmap larger than this is not made: no glyph of such a font is drawn.
constexpr size_t kMaxGlyphBitsBytes = size_t{64} << 20;

void SayOnce(bool* said, const char* notice) {
    if (*said) return;
    *said = true;
    std::fprintf(stderr, "%s\n", notice);
    DebugLog(notice);
}

// Whether a face was registered by the scripts as one whose pitch is to be
// asked for. The registered-face list comes with the font settings, which
// are not built yet; until then every face is asked for at the default
// pitch.
int IsFaceRegistered(const char*) {
    static bool Said = false;
    SayOnce(&Said, "lumeto: the registered font list is not built yet; faces are asked for at the default pitch");
    return 0;
}

const TFontState& DefaultState() {
    static TFontState State = MakeDefaultFontState();
    return State;
}

bool IsMaskPageLive() {
    return GlyphMaskPage != nullptr && FindPage(GlyphMaskPageId) == GlyphMaskPage;
}

// The face's lookup, with one debug-log line per face name that is not
// found.
platform::TFontFace LookUpFace(const char* face, int pitch) {
    static std::set<std::string> Reported;
    const platform::TFontFace found = platform::FindFontFace(platform::ToUtf8(face), pitch);
    if ((found.fellBack != 0 || found.file.empty()) && Reported.insert(face).second) {
        std::string line = std::string("lumeto: font face [") + face + "] not found; ";
        line += found.file.empty() ? "no font is installed, text is not drawn" : "drawn with " + found.family;
        DebugLog(line.c_str());
    }
    return found;
}

void CloseCurrentFont() {
    platform::CloseGlyphFont(CurrentFont.font);
    CurrentFont = TCurrentFont{};
    FreeGlyphBits(&GlyphBits);
}

// Mask bytes (x .. x + n - 1, rows 0 .. rows - 1) from the 4x bitmap: the
// 4 x 4 blocks start at column 2a.
void ReduceGlyph(int a, int x, int n, int rows) {
    ReduceGlyphBits(GlyphBits, 2 * a, n, rows, PagePixel(GlyphMaskPage, x, 0), GlyphMaskPage->stride);
}

// Mask bytes copied 1:1 from the bitmap, from column a / 2.
void CopyGlyph(int a, int x, int n, int rows) {
    for (int r = 0; r < rows; ++r) {
        uint8_t* out = PagePixel(GlyphMaskPage, x, r);
        for (int c = 0; c < n; ++c) out[c] = static_cast<uint8_t>(GlyphBitAt(GlyphBits, r, a / 2 + c));
    }
}

// Whether the open glyph cache serves a font at factor f: its cells are 4 x
// the font's width and size and only factor 4 draws such glyphs (a cache
// holds reduced 4x glyphs of cellHeight / 4 rows).
bool CacheServes(const TFontState& state, int factor) {
    return factor == 4 && IsGlyphCacheFor(state.face, GlyphCellSize(state.width), GlyphCellSize(state.size)) != 0;
}

// The mask page at CLIENT_WIDTH x size, made again when either changed;
// false when it cannot be had.
bool PrepareMaskPage(int size) {
    const int width = GetEnvClientWidth();
    if (IsMaskPageLive() && GlyphMaskPage->width == width && GlyphMaskPage->height == size) return true;
    FreeGlyphMaskPage();
    // No font is drawn taller than the rasteriser's largest size, so no
    // mask page beyond it is made either.
    if (width <= 0 || size <= 0 || size > platform::kMaxGlyphFontSize) return false;
    // Kept: the renderer's own page outlives the script pages of a reset.
    GlyphMaskPage = NewPage8(width, size, 1);
    GlyphMaskPageId = PageHandle(GlyphMaskPage);
    return GlyphMaskPage != nullptr;
}

// One paint of the mask {0, 0, w, size} at the cursor plus (dx, dy).
void PaintMask(const TFontState& state, TPage* target, int w, int dx, int dy, int colour) {
    TRect src{0, 0, std::min(w, GlyphMaskPage->width), std::min(state.size, GlyphMaskPage->height)};
    TRect dst{state.cursorX + dx, state.cursorY + dy, 0, 0};
    if (ClipRectPair(GlyphMaskPage, &src, target, &dst) != 0) return;
    PaintThroughMask(GlyphMaskPage, src, target, dst, colour & 0xFFFFFF);
}

}  // namespace

void SetAntiAliasMode(int mode) { AntiAliasMode = mode; }

int GetAntiAliasMode() { return AntiAliasMode; }

int GetDrawingFactor() {
    if (AntiAliasMode == 0) return 1;
    if (AntiAliasMode == 2 && IsSkipping()) return 1;
    return 4;
}

int MatchGlyphCache(const TFontState* state) {
    if (state == nullptr) state = &DefaultState();
    return CacheServes(*state, GetDrawingFactor()) ? 1 : 0;
}

int SelectTextFont(const TFontState* state, int factor) {
    if (state == nullptr) state = &DefaultState();
    const int height = factor * state->size;
    const int width = factor * state->width + ((state->size & 1) != 0 ? factor / 2 : 0);
    const uint32_t generation = platform::GetFontSetGeneration();
    // The flag as set with the font, and only while the open cache still
    // serves it: a cache opened since for another font, or a factor changed
    // since (skipping at mode 2), must neither give nor take its glyphs.
    const int match = state->cacheMatch != 0 && CacheServes(*state, factor) ? 1 : 0;
    if (CurrentFont.made && std::strcmp(CurrentFont.face, state->face) == 0 && CurrentFont.height == height &&
        CurrentFont.width == width && CurrentFont.fontSetGeneration == generation)
        return match;
    CloseCurrentFont();
    CurrentFont.made = true;
    std::memcpy(CurrentFont.face, state->face, sizeof CurrentFont.face);
    CurrentFont.face[kFontFaceSize - 1] = '\0';
    CurrentFont.height = height;
    CurrentFont.width = width;
    CurrentFont.fontSetGeneration = generation;
    int pitch = platform::kPitchDefault;
    if (IsFaceRegistered(state->face) != 0)
        pitch = state->proportional != 0 ? platform::kPitchVariable : platform::kPitchFixed;
    if (height > 0) {
        const platform::TFontFace face = LookUpFace(CurrentFont.face, pitch);
        // A width of 0 or less keeps the face's own proportions.
        CurrentFont.font = platform::OpenGlyphFont(face, height, std::max(0, width));
    }
    if (CurrentFont.font != nullptr) {
        const int bitsWidth = 4 * (width > 0 ? width : height);
        if (static_cast<size_t>(bitsWidth) * static_cast<size_t>(height) <= kMaxGlyphBitsBytes)
            MakeGlyphBits(&GlyphBits, bitsWidth, height);
    }
    return match;
}

int MeasureCharExtent(std::string_view character) {
    if (CurrentFont.font == nullptr || character.empty()) return 0;
    return platform::GetGlyphAdvance(CurrentFont.font, platform::CharCodePoint(character));
}

void MeasureText(const TFontState* state, const char* text, int fillList, int* width, int* height) {
    if (state == nullptr) state = &DefaultState();
    const int factor = GetDrawingFactor();
    const int match = SelectTextFont(state, factor);
    const std::string_view view(text != nullptr ? text : "");
    int total = 0;
    int count = 0;
    for (size_t at = 0; at < view.size() && count < kCharWidthListMax;) {
        const size_t length = platform::CharWidthAt(view, at);
        const std::string_view character = view.substr(at, length);
        // A cached glyph's advance is the cache's; the font is not asked.
        int advance = match != 0 ? GetCachedAdvance(GlyphCodeOf(character)) : 0;
        if (advance == 0) {
            const int cx = MeasureCharExtent(character);
            advance = cx;
            if (factor == 4) advance = (cx + 3) / 4 - (length == 1 ? 1 : 0);
            // A character without extent takes no room (never a negative one).
            advance = std::max(0, advance);
        }
        if (fillList != 0) CharWidthList[count] = advance;
        total += advance;
        ++count;
        at += length;
    }
    if (fillList != 0) CharWidthCount = count;
    if (width != nullptr) *width = total;
    if (height != nullptr) *height = state->size;
}

int RenderText(const TFontState* state, TPage* target, const char* text, TRect* outRect) {
    if (state == nullptr) state = &DefaultState();
    if (outRect != nullptr) *outRect = TRect{state->cursorX, state->cursorY, 0, 0};
    if (text == nullptr || text[0] == '\0') return 0;
    const bool haveMask = PrepareMaskPage(state->size);
    if (haveMask) std::memset(GlyphMaskPage->bits, 255, static_cast<size_t>(GlyphMaskPage->stride) * GlyphMaskPage->height);

    int w = 0;
    MeasureText(state, text, 1, &w, nullptr);
    TRect rect{state->cursorX, state->cursorY, w, state->size};
    if (ForcedLineWidth != 0) {
        w = ForcedLineWidth + 1;
        rect.w = w;
        ForcedLineWidth = 0;
    }

    const int factor = GetDrawingFactor();
    const int match = SelectTextFont(state, factor);
    const bool strikeTwice = state->mincho != 0 && GetEnvFontCacheSmart() == 0;
    const bool canDraw = CurrentFont.font != nullptr && !GlyphBits.bits.empty();
    const std::string_view view(text);
    int x = 0;
    int index = 0;
    for (size_t at = 0; haveMask && at < view.size() && index < CharWidthCount;) {
        const size_t length = platform::CharWidthAt(view, at);
        const std::string_view character = view.substr(at, length);
        const int a = CharWidthList[index];
        const int code = GlyphCodeOf(character);
        // Whether the whole glyph fits the mask, as the cache needs it.
        const bool fits = GlyphMaskPage->height >= state->size && x + a <= GlyphMaskPage->width;
        const bool cached = match != 0 && GlyphCacheHolds(code) != 0;
        if (cached && fits) {
            GetGlyph(code, PagePixel(GlyphMaskPage, x, 0), GlyphMaskPage->stride);
        } else if (canDraw) {
            platform::TGlyphBitmap glyph{};
            const bool drawn = platform::RasterGlyph(CurrentFont.font, platform::CharCodePoint(character), &glyph);
            const int n = std::min(a, GlyphMaskPage->width - x);
            const int rows = std::min(state->size, GlyphMaskPage->height);
            ClearGlyphBits(&GlyphBits);
            if (factor == 4) {
                if (drawn) {
                    StampGlyphBits(&GlyphBits, glyph, 4 * a + 1, 1);
                    if (strikeTwice) {
                        StampGlyphBits(&GlyphBits, glyph, 4 * a - 1, 1);
                        StampGlyphBits(&GlyphBits, glyph, 4 * a + 1, -1);
                        StampGlyphBits(&GlyphBits, glyph, 4 * a - 1, -1);
                    }
                }
                if (n > 0) ReduceGlyph(a, x, n, rows);
            } else {
                if (drawn) {
                    StampGlyphBits(&GlyphBits, glyph, a, 0);
                    if (strikeTwice) StampGlyphBits(&GlyphBits, glyph, a + 1, 0);
                }
                if (n > 0) CopyGlyph(a, x, n, rows);
            }
            if (match != 0 && !cached && fits) PutGlyph(code, a, PagePixel(GlyphMaskPage, x, 0), GlyphMaskPage->stride);
        }
        x += a;
        ++index;
        at += length;
    }

    // The paints: the edge or shadow paints of the style, then the text.
    const bool paint = haveMask && target != nullptr;
    const int style = EdgeStyleOf(state->edge);
    const TEdgeSettings settings =
        paint && EdgeStyleUsesSettings(style) ? ReadEdgeSettings() : TEdgeSettings{0, 1, 1};
    const TEdgePlan plan = PlanTextEdges(state->edge, state->size, state->colour, settings);
    if (paint) {
        for (int k = 0; k < plan.count; ++k)
            PaintMask(*state, target, w, plan.paints[k].dx, plan.paints[k].dy, plan.paints[k].colour);
        PaintMask(*state, target, w, 0, 0, state->colour);
    }
    rect.w += plan.growWidth;
    rect.h += plan.growHeight;
    if (outRect != nullptr) *outRect = rect;
    if (target != nullptr) MarkPageRect(target, rect);
    return w;
}

int* GetCharWidthList() { return CharWidthList; }

int GetCharWidthCount() { return CharWidthCount; }

void SetForcedLineWidth(int width) { ForcedLineWidth = width; }

int GetForcedLineWidth() { return ForcedLineWidth; }

int IsSjisLeadByte(unsigned char byte) { return platform::IsLeadByte(byte) ? 1 : 0; }

const TPage* GetGlyphMaskPage() { return IsMaskPageLive() ? GlyphMaskPage : nullptr; }

void FreeGlyphMaskPage() {
    if (IsMaskPageLive()) FreePage(GlyphMaskPage, 1);
    GlyphMaskPage = nullptr;
    GlyphMaskPageId = 0;
}

void FreeTextRendererState() {
    FreeGlyphMaskPage();
    CloseCurrentFont();
    CharWidthCount = 0;
    ForcedLineWidth = 0;
}
