// The text built-ins called on the stack: tables of (built-in, arguments)
// -> result over Shift-JIS texts whose trail bytes look like letters,
// backslashes and the like, empty texts, negative and huge counts, and the
// 2047-byte working copies.
#include "engine/string_builtins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "builtin_call_fixture.h"

namespace {

class StringBuiltinsTest : public BuiltinCallFixture {};

// "ア" is 0x83 0x41: its trail byte is an 'A'. "表" is 0x95 0x5C.
const std::string kNihongo = Sj("日本語");
// Used as a trap throughout: changing case byte by byte would turn 0x83 0x41 into 0x83 0x61, a
// different character, and a byte search for 'A' would hit its second half.
const std::string kA = Sj("ア");

// Builds texts longer than 64 bytes. A single "a" in front of forty pairs shifts them to odd
// offsets, so one pair takes bytes 63 and 64, counted from 0, and lies across the boundary.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int k = 0; k < times; ++k) out += text;
    return out;
}

// One call and the text it must return. The comparison is on Shift-JIS bytes, so a character cut
// in half shows up as a difference.
struct TTextCase {
    const char* name;
    std::vector<TArg> args;
    std::string expected;
    const char* shows;
};

// Positions and counts are in characters, starting at 0, and a negative one acts as a huge
// unsigned number: as a count it takes everything, as a start it lies past the end and gives the
// empty text. In the forty-pair row, character k (from 1 on) starts at byte 2k - 1, so character
// 32 starts at byte 63 and character 33 ends at byte 66. For strsplit$, trimming comes before the
// removal of one pair of quotes, so blanks inside the quotes survive.
TEST_F(StringBuiltinsTest, TextResults) {
    const TTextCase cases[] = {
        {"strleft$", {Text(kNihongo), Int(2)}, Sj("日本"), "two double-byte characters"},
        {"strleft$", {Text(kNihongo), Int(0)}, "", "none"},
        {"strleft$", {Text(kNihongo), Int(-1)}, kNihongo, "-1 is a huge count: the whole text"},
        {"strleft$", {Text(""), Int(5)}, "", "the empty text"},
        {"strleft$", {Text(kA + "b"), Int(1)}, kA, "the trail byte 'A' is no character of its own"},
        {"strright$", {Text(kNihongo + "abc"), Int(4)}, Sj("語abc"), "mixed widths from the end"},
        {"strright$", {Text("x" + kA), Int(1)}, kA, "the last character is the double-byte one"},
        {"strright$", {Text(kNihongo), Int(0)}, "", "none"},
        {"strright$", {Text(kNihongo), Int(INT_MIN)}, kNihongo, "a negative count is huge"},
        {"strmid$", {Text(kNihongo), Int(1), Int(1)}, Sj("本"), "one character from the second"},
        {"strmid$", {Text(kNihongo), Int(1), Int(99)}, Sj("本語"), "count past the end: the rest"},
        {"strmid$", {Text(kNihongo), Int(3), Int(1)}, "", "start = length: empty"},
        {"strmid$", {Text(kNihongo), Int(-1), Int(1)}, "", "a negative start is huge: empty"},
        {"strmid$", {Text(kNihongo), Int(2), Int(-1)}, Sj("語"), "a negative count is huge: the rest"},
        {"strmid$", {Text(""), Int(0), Int(1)}, "", "the empty text"},
        {"strmid$", {Text("a" + Repeat(kA, 40)), Int(32), Int(2)}, kA + kA, "characters 32 and 33 hold bytes 63 to 66"},
        {"strupr$", {Text("abc" + kA + "d")}, "ABC" + kA + "D", "ASCII letters; the trail byte 'A' stays"},
        {"strupr$", {Text(Sj("ａｂｚ"))}, Sj("ＡＢＺ"), "full-width Latin letters"},
        {"strupr$", {Text(Sj("αω"))}, Sj("ΑΩ"), "Greek letters"},
        {"strupr$", {Text(Sj("аноёя"))}, Sj("АНОЁЯ"), "Cyrillic letters on both sides of the gap at 0x847F"},
        {"strupr$", {Text(Sj("日本ー"))}, Sj("日本ー"), "no letters"},
        {"strupr$", {Text("")}, "", "the empty text"},
        {"strlwr$", {Text("ABC" + kNihongo)}, "abc" + kNihongo, "ASCII letters"},
        {"strlwr$", {Text(Sj("ＡΣЖ"))}, Sj("ａσж"), "double-byte capitals"},
        {"strlwr$", {Text(Sj("表A"))}, Sj("表a"), "the backslash trail byte of 表 is kept"},
        {"strsplit$", {Text(" x, \"y z\" ,w"), Int(1)}, "y z", "trimmed, then the quotes removed"},
        {"strsplit$", {Text(" x, \"y z\" ,w"), Int(0)}, "x", "the first field, trimmed"},
        {"strsplit$", {Text(" x, \"y z\" ,w"), Int(2)}, "w", "the last field"},
        {"strsplit$", {Text(" x, \"y z\" ,w"), Int(3)}, "", "no fourth field"},
        {"strsplit$", {Text("a,b"), Int(-1)}, "", "a negative field"},
        {"strsplit$", {Text("a,\"\",c"), Int(1)}, "", "two quotes alone"},
        {"strsplit$", {Text("a,\",c"), Int(1)}, "\"", "one quote is kept"},
        {"strsplit$", {Text("\"\"x\"\""), Int(0)}, "\"x\"", "quotes are removed once"},
        {"strsplit$", {Text("\x01\t a \r\x1F,b"), Int(0)}, "a", "bytes 1 to 32 trimmed at both ends"},
        {"strsplit$", {Text(Sj("日本,\"語\"")), Int(1)}, Sj("語"), "double-byte fields"},
        {"strsplit$", {Text(""), Int(0)}, "", "the empty text has one empty field"},
    };
    for (const TTextCase& c : cases) EXPECT_EQ(CallText(c.name, c.args), c.expected) << c.name << ": " << c.shows;
}

// Same shape as the text rows, but with an int result.
struct TIntCase {
    const char* name;
    std::vector<TArg> args;
    // The meaning depends on the built-in: a count, a sign, a character position with -1 for not
    // found, or -1 for true and 0 for false in strmatch.
    int32_t expected;
    const char* shows;
};

// The signs of strcmp and stricmp are the reverse of C's: 1 means that the second text sorts after
// the first. strstr returns a character position, not a byte offset: "ll" in the text of two
// double-byte characters and "Hello" is at 2 + 2 = 4, although it starts at byte 6. In the long
// rows the counts are 1 + 40 + 1 = 42 characters for strlen and 1 + 40 = 41 characters before the
// match for strstr.
TEST_F(StringBuiltinsTest, IntResults) {
    const TIntCase cases[] = {
        {"strlen", {Text("")}, 0, "the empty text"},
        {"strlen", {Text("abc")}, 3, "single-byte characters"},
        {"strlen", {Text(kNihongo)}, 3, "double-byte characters"},
        {"strlen", {Text("a" + kA)}, 2, "a trail byte 'A' is not counted"},
        {"strlen", {Text("\x81")}, 1, "a lone lead byte at the end"},
        {"strlen", {Text("\x81/")}, 2, "a lead byte before '/' is a character of its own"},
        {"strlen", {Text("a" + Repeat(kA, 40) + "b")}, 42, "past 64 bytes, a pair across the 64th byte"},
        {"strcmp", {Text("a"), Text("b")}, 1, "b sorts after a"},
        {"strcmp", {Text("b"), Text("a")}, -1, "swapped"},
        {"strcmp", {Text(kNihongo), Text(kNihongo)}, 0, "equal"},
        {"strcmp", {Text("ab"), Text("abc")}, 1, "a longer second text"},
        {"strcmp", {Text("\xB1"), Text(Sj("あ"))}, 1, "a double-byte character sorts after half-width ｱ (0xB1)"},
        {"stricmp", {Text("ABC"), Text("abc")}, 0, "ASCII letters fold"},
        {"stricmp", {Text(Sj("ａＢ")), Text(Sj("Ａｂ"))}, 0, "full-width letters fold"},
        {"stricmp", {Text("_"), Text("A")}, 1, "single-byte letters fold to lower case, after '_'"},
        {"stricmp", {Text(kA), Text("\x83\x61")}, 1, "trail bytes do not fold: ア and ャ differ"},
        {"strstr", {Text("Hello"), Text("LL")}, 2, "both sides upper-cased"},
        {"strstr", {Text(Sj("日本Hello")), Text("ll")}, 4, "a double-byte character is one position"},
        {"strstr", {Text("abc"), Text("")}, 0, "the empty text is found at the start"},
        {"strstr", {Text(""), Text("a")}, -1, "nothing in the empty text"},
        {"strstr", {Text("abc"), Text("abcd")}, -1, "longer than the text"},
        {"strstr", {Text(kA + "A"), Text("a")}, 1, "the trail byte 'A' of ア is not a match"},
        {"strstr", {Text(kA), Text("A")}, -1, "only a trail byte would match"},
        {"strstr", {Text(Sj("あ")), Text("\x82")}, -1, "a match may not end inside a character"},
        {"strstr", {Text(Sj("ａｂｃ")), Text(Sj("Ｃ"))}, 2, "full-width letters fold too"},
        {"strstr", {Text(Sj("あ") + "\x82"), Text("\x82")}, 1, "a lead byte alone at the end, behind a pair it begins"},
        {"strstr", {Text(Sj("ネ") + "l"), Text("L")}, 1, "the trail byte 'l' of ネ (0x836C) is passed over"},
        {"strstr", {Text("a" + Repeat(Sj("ネ"), 40) + "l"), Text("L")}, 41,
         "forty such trail bytes first, one pair across the 64th byte"},
        {"num_strsplit", {Text("")}, 1, "the empty text has one field"},
        {"num_strsplit", {Text("abc")}, 1, "no comma"},
        {"num_strsplit", {Text(" x, \"y z\" ,w")}, 3, "three fields"},
        {"num_strsplit", {Text(",,")}, 3, "empty fields count"},
        {"strmatch", {Text("a*c"), Text("abbc")}, -1, "a star takes a run"},
        {"strmatch", {Text("a*c"), Text("ac")}, -1, "a star takes nothing"},
        {"strmatch", {Text("*"), Text("anything")}, -1, "a lone star matches any text"},
        {"strmatch", {Text("*"), Text("")}, -1, "a lone star matches the empty text"},
        {"strmatch", {Text("a*"), Text("")}, 0, "a star after a does not"},
        {"strmatch", {Text("a?c"), Text("abc")}, -1, "a question mark takes one byte"},
        {"strmatch", {Text("a?c"), Text("abbc")}, 0, "and only one"},
        {"strmatch", {Text("abbc"), Text("a*c")}, -1, "wildcards count in the second text too"},
        {"strmatch", {Text("abc"), Text("abc")}, -1, "equal texts"},
        {"strmatch", {Text("abc"), Text("ab")}, 0, "a shorter second text"},
        {"strmatch", {Text(""), Text("")}, -1, "two empty texts"},
        {"strmatch", {Text("*abc"), Text("x")}, 0, "more behind the star than the other text has"},
        {"strmatch", {Text("ab*"), Text("ab")}, -1, "a trailing star when the other text is used up"},
    };
    for (const TIntCase& c : cases) EXPECT_EQ(CallInt(c.name, c.args), c.expected) << c.name << ": " << c.shows;
}

// When a cut would return the whole text, the result is the argument's own record and not a copy.
// The three-character text shows the limit: a count of 3 shares the record, a count of 2 needs a
// new one.
TEST_F(StringBuiltinsTest, WholeTextResultsAreTheArgumentItself) {
    const struct {
        const char* name;
        std::vector<TArg> args;
        // True when the result must be the very record passed as the first argument.
        bool same;
    } cases[] = {
        {"strleft$", {Text(kNihongo), Int(-1)}, true},
        {"strleft$", {Text(kNihongo), Int(3)}, true},
        {"strleft$", {Text(kNihongo), Int(2)}, false},
        {"strright$", {Text(kNihongo), Int(3)}, true},
        {"strright$", {Text(kNihongo), Int(1)}, false},
        {"strmid$", {Text(kNihongo), Int(0), Int(-1)}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(Call(c.name, c.args).sharesFirstArgument, c.same) << c.name;
}

// Calls on one record in a row, as a script cuts one variable again and
// again: the place remembered from one call must never be used for a place
// before it, nor for another text.
TEST_F(StringBuiltinsTest, RepeatedCutsOfOneTextGiveTheSameResultsAsSingleCuts) {
    // By character, this text has a and b at 0 and 1, the three double-byte characters at 2 to 4,
    // "Lumeto" at 5 to 10 and the three again at 11 to 13, 14 characters in all. The temporary
    // std::string is gone after this statement, so the record must hold its own copy of the bytes.
    TScriptString* s = NewScriptStringZ(("ab" + kNihongo + "Lumeto" + kNihongo).c_str());
    TScriptString* other = NewScriptStringZ(("x" + kNihongo + kNihongo + "yz").c_str());
    // The order of the rows is the test itself. Starts move forward (3, 5), then back (1), so a
    // place remembered from 5 must be dropped. The rows on the other text come in between, where a
    // place kept for the first would give wrong characters. "meto" is found at 5 + 2 = 7, and the
    // cut right after it starts at the same place. Starts 13 and 14 probe the last character and
    // the end of the text.
    const struct {
        const char* name;
        std::vector<TArg> args;
        std::string text;  // for text results
        int32_t number;    // for int results
    } calls[] = {
        {"strmid$", {TextRecord(s), Int(3), Int(2)}, Sj("本語"), 0},
        {"strmid$", {TextRecord(s), Int(5), Int(1)}, "L", 0},
        {"strmid$", {TextRecord(s), Int(1), Int(2)}, "b" + Sj("日"), 0},
        {"strleft$", {TextRecord(s), Int(4)}, "ab" + Sj("日本"), 0},
        {"strleft$", {TextRecord(s), Int(2)}, "ab", 0},
        {"strmid$", {TextRecord(other), Int(4), Int(2)}, Sj("日本"), 0},
        {"strstr", {TextRecord(s), Text("meto")}, "", 7},
        {"strmid$", {TextRecord(s), Int(7), Int(4)}, "meto", 0},
        {"strmid$", {TextRecord(s), Int(0), Int(3)}, "ab" + Sj("日"), 0},
        {"strmid$", {TextRecord(s), Int(12), Int(9)}, Sj("本語"), 0},
        {"strmid$", {TextRecord(s), Int(13), Int(1)}, Sj("語"), 0},
        {"strmid$", {TextRecord(s), Int(14), Int(1)}, "", 0},
        {"strmid$", {TextRecord(other), Int(0), Int(2)}, "x" + Sj("日"), 0},
    };
    // Names the failing call in the messages, since the same built-in appears in many rows.
    int row = 0;
    for (const auto& c : calls) {
        TResult r = Call(c.name, c.args);
        // The type of the result picks the field to compare; the other one is only a filler in its
        // row.
        if (r.type == kTypeString) {
            EXPECT_EQ(r.text, c.text) << "call " << row << ": " << c.name;
        } else {
            EXPECT_EQ(r.i, c.number) << "call " << row << ": " << c.name;
        }
        ++row;
    }
    // The test keeps its own references until here, so both records stay alive, each at its own
    // address, through all the calls.
    ReleaseString(s);
    ReleaseString(other);
}

// Built-ins that work in a copy see at most 2047 bytes; the others see the full text. Each case
// puts the interesting byte just before or just after that limit.
TEST_F(StringBuiltinsTest, WorkingCopiesAreCutAt2047BytesOnACharacterBoundary) {
    const std::string longText(3000, 'a');
    EXPECT_EQ(CallText("strupr$", {Text(longText)}), std::string(2047, 'A'));
    // 2046 letters leave room for one byte, but the next character needs two, so the copy ends at
    // 2046 instead of keeping half a character.
    EXPECT_EQ(CallText("strlwr$", {Text(std::string(2046, 'B') + kNihongo)}), std::string(2046, 'b'))
        << "a double-byte character across byte 2047 is left out whole";
    // The match takes bytes 2040 to 2042 and lies wholly inside the copy, so it is found.
    EXPECT_EQ(CallInt("strstr", {Text(std::string(2040, 'x') + "abc"), Text("abc")}), 2040);
    EXPECT_EQ(CallInt("strstr", {Text(std::string(2047, 'x') + "abc"), Text("abc")}), -1)
        << "the part past the cut is not searched";
    // 2045 letters and the comma fill 2046 bytes, so only the "y" of the second field still fits.
    EXPECT_EQ(CallText("strsplit$", {Text(std::string(2045, 'x') + ",yz"), Int(1)}), "y");
    // strlen, the cuts and num_strsplit see the whole text.
    EXPECT_EQ(CallInt("strlen", {Text(longText)}), 3000);
    // The comma sits behind 2100 bytes, past the limit, and must still be counted.
    EXPECT_EQ(CallInt("num_strsplit", {Text(std::string(2100, 'x') + ",y")}), 2);
}

TEST_F(StringBuiltinsTest, FoldingFollowsTheActiveCodePage) {
    // Korean code page: full-width letters sit elsewhere (0xA3C1 / 0xA3E1).
    platform::SetActiveCodePage(949);
    const std::string lower = platform::FromUtf8("ａｂ한");
    // The Hangul syllable has no case and must come through unchanged between the two letter
    // tables.
    const std::string upper = platform::FromUtf8("ＡＢ한");
    const std::string up = CallText("strupr$", {Text(lower)});
    // Taken while the Korean page is active, because the page also decides which bytes begin a
    // pair. Three characters of two bytes each must count as 3, not 6.
    const int32_t chars = CallInt("strlen", {Text(lower)});
    // Restored before the checks, so that no failing check can leave the Korean page set for later
    // tests, whose texts are Shift-JIS.
    platform::SetActiveCodePage(932);
    EXPECT_EQ(up, upper);
    EXPECT_EQ(chars, 3);
}

// Every name the registry files under these built-ins has a plain handler,
// and the three tables register nothing else.
TEST(StringBuiltinsRegistry, TheTablesCoverTheRegistryRowsExactly) {
    // Needs no engine state, only the static tables, so it does without the fixture.
    size_t nameCount = 0;
    const TBuiltinName* names = GetBuiltinNames(&nameCount);
    // One list holds the names the registry files under this area, the other the names the three
    // tables really register.
    std::vector<std::string> expected, registered;
    for (size_t k = 0; k < nameCount; ++k)
        if (std::string(names[k].area) == "numbers, arrays and strings") expected.push_back(names[k].name);
    using TGetter = const TBuiltinEntry* (*)(size_t*);
    // The explicit casts give all the elements one function pointer type, which the braced list
    // needs to be iterated.
    for (TGetter get : {TGetter(GetNumberBuiltins), TGetter(GetArrayBuiltins), TGetter(GetStringBuiltins)}) {
        size_t count = 0;
        const TBuiltinEntry* rows = get(&count);
        for (size_t k = 0; k < count; ++k) {
            // Checked row by row, so a failure names the built-in concerned.
            EXPECT_EQ(rows[k].kind, kBuiltinPlain) << rows[k].name;
            EXPECT_NE(rows[k].handler, nullptr) << rows[k].name;
            registered.push_back(rows[k].name);
        }
    }
    // Both lists are sorted because the order of rows is free. Comparing whole vectors then
    // catches a missing name, an extra one and also a name registered twice, which a comparison of
    // sets would let pass.
    std::sort(expected.begin(), expected.end());
    std::sort(registered.begin(), registered.end());
    EXPECT_EQ(registered, expected);
}

}  // namespace
