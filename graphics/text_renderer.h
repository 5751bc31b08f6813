// The text renderer: draws one string in one font state into a page. Each
// character is measured, drawn without anti-aliasing at four times its size
// (the drawing factor) into a grey bitmap and reduced 4 x 4 to a coverage
// mask (0 ink, 255 background); the string's mask is then painted onto the
// target page in the edge or shadow colour at the offsets of the edge style,
// and last in the text colour.
#pragma once
#include <cstdint>
#include <string_view>

#include "graphics/pages.h"

struct TFontState;

// Room of the advance list: characters beyond it are neither measured nor
// drawn.
inline constexpr int kCharWidthListMax = 1024;

// set_anti_use: 0 draws at factor 1; 2 at factor 1 while skipping; any
// other value at factor 4.
void SetAntiAliasMode(int mode);
int GetAntiAliasMode();
// The drawing factor the mode gives now.
int GetDrawingFactor();

// Makes sure the renderer holds the font of the state at factor f and
// returns the state's glyph-cache match flag, while the open cache still
// serves the state at f (0 once a cache for another font was opened, or at
// factor 1).
int SelectTextFont(const TFontState* state, int factor);
// The text extent (at the drawing size, before reduction) of one character
// in the font last selected; 0 without one.
int MeasureCharExtent(std::string_view character);
// The glyph-cache match flag for the state's face and size at the factor
// that applies now: 1 when the open cache was made for the face at cells of
// 4 x width by 4 x size and the factor is 4.
int MatchGlyphCache(const TFontState* state);

// The width (sum of the advances) and height (the size) of a text; with
// `fillList` the advances go to the advance list. A null state stands for
// the default state.
void MeasureText(const TFontState* state, const char* text, int fillList, int* width, int* height);
// Draws the text with its top-left at the state's cursor (the cursor stays)
// into `target`, marks and reports the drawn rectangle and returns the
// drawn width. A null state stands for the default state; a null target
// draws nothing.
int RenderText(const TFontState* state, TPage* target, const char* text, TRect* outRect);

// The advances of the characters measured last (kCharWidthListMax entries)
// and how many there were.
int* GetCharWidthList();
int GetCharWidthCount();
// Set when a proportional line is broken early: the next RenderText reports
// this width + 1 in place of the measured one, and clears it.
void SetForcedLineWidth(int width);
int GetForcedLineWidth();

// 1 for a lead byte of a double-byte character of the active code page.
int IsSjisLeadByte(unsigned char byte);

// The coverage mask of the text drawn last (null before the first).
const TPage* GetGlyphMaskPage();

// The renderer's pages and font are let go (the message-window reset frees
// the mask page; tests free everything).
void FreeGlyphMaskPage();
void FreeTextRendererState();
