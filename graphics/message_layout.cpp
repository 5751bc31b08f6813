// Line breaking for the message window (see message_layout.h).
#include "graphics/message_layout.h"

#include <optional>

#include "graphics/fonts.h"
#include "graphics/glyph_cache.h"
#include "graphics/pages.h"
#include "graphics/text_renderer.h"
#include "platform/code_page_text.h"
#include "platform/text_codec.h"
#include "shell/services/env_file.h"

namespace {

int RendererAdvance(const TFontState& state, std::string_view character) {
    const int factor = GetDrawingFactor();
    // A glyph the matching cache holds has the cache's advance; else the
    // extent rounded up at the drawing factor.
    if (SelectTextFont(&state, factor) != 0) {
        const int cached = GetCachedAdvance(GlyphCodeOf(character));
        if (cached != 0) return cached;
    }
    const int extent = MeasureCharExtent(character);
    return factor == 4 ? (extent + 3) / 4 : extent;
}

int RendererDraw(const TFontState& state, TPage* target, const char* line, TRect* rect) {
    return RenderText(&state, target, line, rect);
}

constexpr TMessageTextBackend kRendererBackend{
    .advance = RendererAdvance,
    .draw = RendererDraw,
};

std::optional<TKinsokuSets> KinsokuSets;

std::string ReadSet(const char* key, const char* defaultUtf8) {
    const std::string fallback = platform::FromUtf8(defaultUtf8);
    char buffer[kKinsokuSetSize];
    GetEnvString(key, buffer, sizeof buffer, fallback.c_str());
    // A value that fills the buffer may end inside a character.
    return platform::CutText(buffer, kKinsokuSetSize - 1);
}

bool InSet(const std::string& set, std::string_view character) {
    return !character.empty() && HoldsCharacters(set, character);
}

// Leading full-width spaces, then blanks, then full-width spaces again.
void StripLineStartBlanks(std::string* text) {
    auto strip = [text](std::string_view blank) {
        size_t at = 0;
        while (text->compare(at, blank.size(), blank) == 0 && platform::CharWidthAt(*text, at) == blank.size())
            at += blank.size();
        text->erase(0, at);
    };
    strip(kFullWidthSpace);
    strip(" ");
    strip(kFullWidthSpace);
}

// A character taken onto the line, and the indent before it was.
struct TPlaced {
    size_t at;
    size_t length;
    int advance;
    int indentBefore;
};

}  // namespace

const TMessageTextBackend& GetRendererTextBackend() { return kRendererBackend; }

const TKinsokuSets& GetKinsokuSets() {
    if (!KinsokuSets) {
        KinsokuSets = TKinsokuSets{
            ReadSet("GYOUTOUKINSOKU",
                    "ー、。，．」』）？！ぁぃぅぇぉっゃゅょゎァィゥェォャュョヮヵヶ゛゜ゝゞヽヾ〟・…：；‐】〕］｝〉》"),
            ReadSet("GYOUMATUKINSOKU", "「『（【‘“〔［｛〈《"),
        };
    }
    return *KinsokuSets;
}

void ForgetKinsokuSets() { KinsokuSets.reset(); }

size_t FindCharacters(std::string_view text, std::string_view sub) {
    if (sub.empty()) return 0;
    for (size_t at = 0; at < text.size(); at += platform::CharWidthAt(text, at)) {
        if (text.compare(at, sub.size(), sub) != 0) continue;
        // The match must end on a character boundary too.
        const size_t end = at + sub.size();
        size_t k = at;
        while (k < end) k += platform::CharWidthAt(text, k);
        if (k == end) return at;
    }
    return std::string_view::npos;
}

TBracketMarks RemoveBracketMarks(std::string* text) {
    TBracketMarks marks{0, 0, 0};
    auto removePair = [text](std::string_view first, std::string_view second, bool keepFirst) {
        std::string pair(first);
        pair += second;
        const size_t at = FindCharacters(*text, pair);
        if (at == std::string::npos) return false;
        if (keepFirst) text->erase(at + first.size(), second.size());
        else text->erase(at, first.size());
        return true;
    };
    auto removeWhole = [text](const std::string& doubled) {
        const size_t at = FindCharacters(*text, doubled);
        if (at == std::string::npos) return false;
        text->erase(at, doubled.size());
        return true;
    };
    if (removePair(kOpenQuote, kOpenParenthesis, false)) marks.opening = marks.paired = 1;
    if (removePair(kOpenQuote, kOpenDoubleQuote, false)) marks.opening = marks.paired = 1;
    if (removePair(kCloseParenthesis, kCloseQuote, true)) marks.closing = marks.paired = 1;
    if (removePair(kCloseDoubleQuote, kCloseQuote, true)) marks.closing = marks.paired = 1;
    if (removeWhole(platform::FromUtf8("「「"))) marks.opening = 1;
    if (removeWhole(platform::FromUtf8("」」"))) marks.closing = 1;
    return marks;
}

void ReplaceLineMarks(std::string* line) {
    for (size_t at = 0; at < line->size();) {
        const size_t length = platform::CharWidthAt(*line, at);
        if (length == 1 && (*line)[at] == '|') (*line)[at] = ' ';
        else if (line->compare(at, length, kSpaceMark) == 0) line->replace(at, length, kFullWidthSpace);
        at += length;
    }
}

TBrokenLine BreakLine(std::string* text, const TFontState& state, const TLineRules& rules, const TKinsokuSets& sets,
                      const TMessageTextBackend& backend) {
    TBrokenLine out{{}, 0, state.indent, 0};
    const int avail = state.left + state.areaWidth - state.cursorX;
    const int kinsoku = rules.kinsokuType;
    const int halfWidth = state.width;
    const bool atLineStart = state.cursorX == state.left + state.indent;
    if (rules.spaceIndent != 0 && state.indent != 0 && atLineStart) StripLineStartBlanks(text);

    auto characterAt = [text](const TPlaced& p) { return std::string_view(*text).substr(p.at, p.length); };
    std::optional<TPlaced> previous;
    std::optional<TPlaced> beforePrevious;
    size_t used = 0;  // bytes on the line so far
    int w = 0;
    int indent = state.indent;
    // A character that leaves the line again takes its indent change along.
    auto takeOff = [&](const TPlaced& p) {
        w -= p.advance;
        used = p.at;
        indent = p.indentBefore;
    };
    // An opening bracket indents the following lines to just behind it, a
    // closing one ends the indent.
    auto steerIndent = [&](std::string_view c) {
        const bool paired = rules.pairedBrackets != 0;
        if (c == kOpenQuote || (paired && (c == kOpenParenthesis || c == kOpenDoubleQuote)))
            indent = rules.spaceIndent != 0 ? rules.indentOffset + w : 0;
        if (c == kCloseQuote || (paired && (c == kCloseParenthesis || c == kCloseDoubleQuote))) indent = 0;
    };
    while (used < text->size()) {
        const size_t length = platform::CharWidthAt(*text, used);
        const std::string_view c = std::string_view(*text).substr(used, length);
        const int a = backend.advance(state, c);
        w += a;
        const bool previousEndsNot = previous && InSet(sets.lineEnd, characterAt(*previous));
        if (kinsoku >= 2 && avail - 2 * kinsoku * halfWidth < w) {
            // Within 2K half-widths of the edge: the line ends before c,
            // unless that would leave a line-end character last or begin
            // the next line with a line-start character.
            if (!previousEndsNot && !InSet(sets.lineStart, c)) {
                w -= a;
                break;
            }
        }
        if (w > avail) {
            w -= a;
            if (!previous) break;
            bool moveBack;
            if (kinsoku == 0) moveBack = previousEndsNot || InSet(sets.lineStart, c);
            else moveBack = !(w + 2 * halfWidth <= avail || InSet(sets.lineStart, characterAt(*previous)));
            if (moveBack && beforePrevious) {
                if (!InSet(sets.lineEnd, characterAt(*beforePrevious))) {
                    takeOff(*previous);
                } else if (kinsoku != 0) {
                    takeOff(*previous);
                    takeOff(*beforePrevious);
                }
            }
            break;
        }
        // c fits: it is taken and steers the indent.
        const TPlaced placed{used, length, a, indent};
        steerIndent(c);
        beforePrevious = previous;
        previous = placed;
        used += length;
    }
    if (used == 0 && atLineStart && !text->empty()) {
        // Nothing fits even at a line start (an area narrower than one
        // character): the first character goes on the line regardless.
        const size_t length = platform::CharWidthAt(*text, 0);
        const std::string_view c = std::string_view(*text).substr(0, length);
        w = backend.advance(state, c);
        steerIndent(c);
        used = length;
    }
    out.line = text->substr(0, used);
    text->erase(0, used);
    out.width = w;
    out.indent = indent;
    if (!text->empty() && state.proportional != 0 && avail > 0) out.forcedWidth = avail;
    return out;
}
