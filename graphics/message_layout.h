// Line breaking for the message window: one line at a time off the front of
// a text, with the Japanese rules (characters that may not begin a line,
// characters that may not end one, and the kinsoku type's early break), the
// hanging indent of quotations and the bracket marks of the name pop-up.
// Character advances come through a small backend record, so layouts can
// be checked with fixed advances.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

struct TFontState;
struct TPage;
struct TRect;

// Brackets as the scripts' texts hold them: the byte pairs stay these bytes
// whatever the active code page, and match as its characters.
inline constexpr std::string_view kOpenQuote = "\xA1\xB8";          // 「
inline constexpr std::string_view kCloseQuote = "\xA1\xB9";         // 」
inline constexpr std::string_view kOpenDoubleQuote = "\xA1\xBA";    // 『
inline constexpr std::string_view kCloseDoubleQuote = "\xA1\xBB";   // 』
inline constexpr std::string_view kOpenParenthesis = "\xA3\xA8";    // （
inline constexpr std::string_view kCloseParenthesis = "\xA3\xA9";   // ）
inline constexpr std::string_view kFullWidthSpace = "\x81\x40";
// Drawn as a full-width space.
inline constexpr std::string_view kSpaceMark = "\x81\xF1";

// How the window measures and draws its text. The program's uses the text
// renderer; tests put in fixed advances.
struct TMessageTextBackend {
    // Advance in output pixels of one character (one or two bytes) in the
    // state's font.
    int (*advance)(const TFontState& state, std::string_view character);
    // Draws a line at the state's cursor into the page (null: nowhere),
    // reports the drawn rectangle and returns the drawn width, as
    // RenderText does.
    int (*draw)(const TFontState& state, TPage* target, const char* line, TRect* rect);
};
// The text renderer's backend.
const TMessageTextBackend& GetRendererTextBackend();

// The characters that may not begin a line (GYOUTOUKINSOKU) and those that
// may not end one (GYOUMATUKINSOKU), read from the environment on first use.
struct TKinsokuSets {
    std::string lineStart;
    std::string lineEnd;
};
inline constexpr size_t kKinsokuSetSize = 256;
const TKinsokuSets& GetKinsokuSets();
// The next GetKinsokuSets reads the environment again (tests).
void ForgetKinsokuSets();

// Where `sub` first occurs in `text` starting and ending on character
// boundaries of the active code page; npos when nowhere.
size_t FindCharacters(std::string_view text, std::string_view sub);
inline bool HoldsCharacters(std::string_view text, std::string_view sub) {
    return FindCharacters(text, sub) != std::string_view::npos;
}

// What the name pop-up's bracket marks told: an opening mark, a closing
// mark, and paired brackets (whose inner brackets then indent).
struct TBracketMarks {
    int opening;
    int closing;
    int paired;
};
// Removes the marks, each at its first occurrence: the first bracket of 「（
// and 「『, the second of ）」 and 』」, and the doubled 「「 and 」」 whole.
TBracketMarks RemoveBracketMarks(std::string* text);

// Every "|" becomes a blank and every space mark a full-width space.
void ReplaceLineMarks(std::string* line);

struct TLineRules {
    int kinsokuType;    // KINSOKU_TYPE
    int spaceIndent;    // SPACEINDENT
    int indentOffset;   // INDENTOFFSET
    int pairedBrackets; // （ and 『 indent like 「, ） and 』 end it like 」
};

struct TBrokenLine {
    std::string line;
    int width;        // the sum of the advances on the line
    int indent;       // the window's indent after the line
    int forcedWidth;  // non-zero: a proportional line broken early reaches this width
};

// Takes one line off the front of `text` for the window state (cursor, text
// area, indent and half-width), by the rules. The characters that leave a
// line again stay in the text. At a line start a line never ends empty: the
// first character is taken even when it does not fit, so that every text
// ends however narrow the area.
TBrokenLine BreakLine(std::string* text, const TFontState& state, const TLineRules& rules, const TKinsokuSets& sets,
                      const TMessageTextBackend& backend);
