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
std::vector<uint8_t> GlyphBits;
int GlyphBitsWidth = 0;
int GlyphBitsHeight = 0;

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
    GlyphBits.clear();
    GlyphBitsWidth = 0;
    GlyphBitsHeight = 0;
}

// Draws the glyph's ink (as 0) into the bitmap, its advance centred on
// column `centreX` and the top of its cell at row `topY`.
void StampGlyph(const platform::TGlyphBitmap& glyph, int centreX, int topY) {
    const int x0 = centreX - glyph.advance / 2 + glyph.left;
    const int y0 = topY + glyph.top;
    const int firstRow = std::max(0, -y0);
    const int endRow = std::min(glyph.height, GlyphBitsHeight - y0);
    const int firstColumn = std::max(0, -x0);
    const int endColumn = std::min(glyph.width, GlyphBitsWidth - x0);
    for (int r = firstRow; r < endRow; ++r) {
        const uint8_t* from = glyph.coverage + static_cast<ptrdiff_t>(r) * glyph.pitch;
        uint8_t* into = GlyphBits.data() + static_cast<ptrdiff_t>(y0 + r) * GlyphBitsWidth + x0;
        // Coverage is 255 or 0: ink clears the byte, background keeps it.
        for (int c = firstColumn; c < endColumn; ++c) into[c] &= static_cast<uint8_t>(~from[c]);
    }
}

// A bitmap byte, background outside the bitmap.
inline int BitAt(int row, int column) {
    if (row < 0 || row >= GlyphBitsHeight || column < 0 || column >= GlyphBitsWidth) return 255;
    return GlyphBits[static_cast<size_t>(row) * static_cast<size_t>(GlyphBitsWidth) + static_cast<size_t>(column)];
}

// Mask bytes (x .. x + n - 1, rows 0 .. rows - 1) from the 4x bitmap: the
// weighted mean of each 4 x 4 block starting at column 2a, inner four
// pixels twice, outer twelve once, over 20.
void ReduceGlyph(int a, int x, int n, int rows) {
    for (int r = 0; r < rows; ++r) {
        uint8_t* out = PagePixel(GlyphMaskPage, x, r);
        const int top = 4 * r;
        for (int c = 0; c < n; ++c) {
            const int left = 2 * a + 4 * c;
            int sum = 0;
            if (left + 3 < GlyphBitsWidth && top + 3 < GlyphBitsHeight) {
                const uint8_t* p = GlyphBits.data() + static_cast<size_t>(top) * GlyphBitsWidth + left;
                const uint8_t* q = p + GlyphBitsWidth;
                const uint8_t* s = q + GlyphBitsWidth;
                const uint8_t* t = s + GlyphBitsWidth;
                sum = p[0] + p[1] + p[2] + p[3] + q[0] + 2 * (q[1] + q[2]) + q[3] + s[0] + 2 * (s[1] + s[2]) + s[3] +
                      t[0] + t[1] + t[2] + t[3];
            } else {
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j)
                        sum += BitAt(top + i, left + j) * ((i == 1 || i == 2) && (j == 1 || j == 2) ? 2 : 1);
            }
            out[c] = static_cast<uint8_t>(sum / 20);
        }
    }
}

// Mask bytes copied 1:1 from the bitmap, from column a / 2.
void CopyGlyph(int a, int x, int n, int rows) {
    for (int r = 0; r < rows; ++r) {
        uint8_t* out = PagePixel(GlyphMaskPage, x, r);
        for (int c = 0; c < n; ++c) out[c] = static_cast<uint8_t>(BitAt(r, a / 2 + c));
    }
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

int MatchGlyphCache(const TFontState*) {
    // A state matches the open glyph cache when the cache was made for its
    // face at f x size by f x width. The cache and set_font_cache are not
    // built yet, so no cache is ever open and nothing matches.
    static bool Said = false;
    SayOnce(&Said, "lumeto: the glyph cache is not built yet; every glyph is drawn");
    return 0;
}

int SelectTextFont(const TFontState* state, int factor) {
    if (state == nullptr) state = &DefaultState();
    const int height = factor * state->size;
    const int width = factor * state->width + ((state->size & 1) != 0 ? factor / 2 : 0);
    const uint32_t generation = platform::GetFontSetGeneration();
    if (CurrentFont.made && std::strcmp(CurrentFont.face, state->face) == 0 && CurrentFont.height == height &&
        CurrentFont.width == width && CurrentFont.fontSetGeneration == generation)
        return state->cacheMatch;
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
        if (static_cast<size_t>(bitsWidth) * static_cast<size_t>(height) <= kMaxGlyphBitsBytes) {
            GlyphBitsWidth = bitsWidth;
            GlyphBitsHeight = height;
            GlyphBits.assign(static_cast<size_t>(bitsWidth) * static_cast<size_t>(height), 255);
        }
    }
    return state->cacheMatch;
}

int MeasureCharExtent(std::string_view character) {
    if (CurrentFont.font == nullptr || character.empty()) return 0;
    return platform::GetGlyphAdvance(CurrentFont.font, platform::CharCodePoint(character));
}

void MeasureText(const TFontState* state, const char* text, int fillList, int* width, int* height) {
    if (state == nullptr) state = &DefaultState();
    const int factor = GetDrawingFactor();
    SelectTextFont(state, factor);
    // With a glyph cache open and matching, a cached glyph's advance is
    // taken from the cache here.
    const std::string_view view(text != nullptr ? text : "");
    int total = 0;
    int count = 0;
    for (size_t at = 0; at < view.size() && count < kCharWidthListMax;) {
        const size_t length = platform::CharWidthAt(view, at);
        const int cx = MeasureCharExtent(view.substr(at, length));
        int advance = cx;
        if (factor == 4) advance = (cx + 3) / 4 - (length == 1 ? 1 : 0);
        // A character without extent takes no room (never a negative one).
        advance = std::max(0, advance);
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
    SelectTextFont(state, factor);
    const bool strikeTwice = state->mincho != 0 && GetEnvFontCacheSmart() == 0;
    const bool canDraw = haveMask && CurrentFont.font != nullptr && !GlyphBits.empty();
    const std::string_view view(text);
    int x = 0;
    int index = 0;
    for (size_t at = 0; canDraw && at < view.size() && index < CharWidthCount;) {
        const size_t length = platform::CharWidthAt(view, at);
        const int a = CharWidthList[index];
        // With a glyph cache open and matching, a cached glyph is copied
        // into the mask here instead of being drawn, and a drawn one that
        // fits the mask is stored into the cache after the reduction.
        platform::TGlyphBitmap glyph{};
        const bool drawn = platform::RasterGlyph(CurrentFont.font, platform::CharCodePoint(view.substr(at, length)), &glyph);
        const int n = std::min(a, GlyphMaskPage->width - x);
        const int rows = std::min(state->size, GlyphMaskPage->height);
        std::fill(GlyphBits.begin(), GlyphBits.end(), uint8_t{255});
        if (factor == 4) {
            if (drawn) {
                StampGlyph(glyph, 4 * a + 1, 1);
                if (strikeTwice) {
                    StampGlyph(glyph, 4 * a - 1, 1);
                    StampGlyph(glyph, 4 * a + 1, -1);
                    StampGlyph(glyph, 4 * a - 1, -1);
                }
            }
            if (n > 0) ReduceGlyph(a, x, n, rows);
        } else {
            if (drawn) {
                StampGlyph(glyph, a, 0);
                if (strikeTwice) StampGlyph(glyph, a + 1, 0);
            }
            if (n > 0) CopyGlyph(a, x, n, rows);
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
