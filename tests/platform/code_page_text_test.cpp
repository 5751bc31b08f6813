// The code page's byte-string rules: character widths, file-name starts,
// case folding and cuts, over Shift-JIS texts whose trail bytes look like
// separators or letters.
#include "platform/code_page_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// "表" is 0x95 0x5C: its trail byte is a backslash. "ア" is 0x83 0x41: its
// trail byte is an 'A'.
const std::string kHyou = "\x95\x5C";
// Tests below join kA and kHyou with plain letters, so code that works byte by byte would change
// or split them.
const std::string kA = "\x83\x41";

TEST(CodePageText, CharacterWidths) {
    struct Case {
        std::string text;
        size_t at;
        size_t width;
        const char* shows;
    } cases[] = {
        {"ab", 0, 1, "a single-byte character"},
        {kHyou + "x", 0, 2, "a lead byte with a trail byte"},
        {kHyou + "x", 1, 1, "a trail byte read on its own is one byte"},
        {"\x81/", 0, 1, "a lead byte before '/' is a character of its own"},
        {"\x81.", 0, 1, "a lead byte before '.' is a character of its own"},
        {"\x81", 0, 1, "a lead byte at the end"},
        {"a", 1, 0, "the end"},
    };
    // Both overloads must agree on each row. The pointer form has no length and relies on the
    // terminating zero: after the lone 0x81 it reads 0, which cannot be a trail byte, so the width
    // is 1, and for {"a", 1} it starts on the zero itself and gives 0.
    for (const Case& c : cases) {
        EXPECT_EQ(platform::CharWidthAt(c.text, c.at), c.width) << c.shows;
        EXPECT_EQ(platform::CharWidthAt(c.text.c_str() + c.at), c.width) << c.shows;
    }
    EXPECT_TRUE(platform::IsInsideDoubleByte(kHyou, 1));
    EXPECT_FALSE(platform::IsInsideDoubleByte(kHyou, 0));
    EXPECT_FALSE(platform::IsInsideDoubleByte("\x81/", 1));
}

TEST(CodePageText, FileNameStartsBehindARealSeparator) {
    struct Case {
        std::string path;
        bool colon;
        size_t start;
        const char* shows;
    } cases[] = {
        {"a\\b\\c.lmo", false, 4, "backslashes"},
        {"a/b", false, 2, "a slash"},
        {"dir\\" + kHyou + ".png", false, 4, "a trail byte 0x5C is no separator"},
        {"\x81/x", false, 2, "a '/' after a lead byte separates"},
        {"c:x", false, 0, "a colon only when asked"},
        {"c:x", true, 2, "a colon when asked"},
        {"plain", false, 0, "no separator"},
    };
    // The start lies just behind the last real separator, or is 0 without one. In "dir\" + kHyou +
    // ".png" the separator is at 3 and the trail byte 0x5C at 5, so a plain byte search for the
    // last backslash would answer 6 instead of 4.
    for (const Case& c : cases) EXPECT_EQ(platform::FileNameStart(c.path, c.colon), c.start) << c.shows;
    EXPECT_FALSE(platform::HasFolderSeparator(kHyou));
    EXPECT_TRUE(platform::HasFolderSeparator("\x81/"));
}

TEST(CodePageText, CaseFoldingKeepsDoubleByteCharacters) {
    // Folded byte by byte, the 0x41 in kA would become 0x61 and turn 0x8341 into the different
    // character 0x8361.
    EXPECT_EQ(platform::ToLowerText("ABC" + kA + "D"), "abc" + kA + "d");
    EXPECT_EQ(platform::ToUpperText("abc" + kA + "d"), "ABC" + kA + "D");
    std::string text = "X" + kA;
    platform::LowerTextInPlace(text.data());
    EXPECT_EQ(text, "x" + kA);
    EXPECT_EQ(platform::CompareTextNoCase("Start.LMO", "start.lmo"), 0);
    EXPECT_NE(platform::CompareTextNoCase(kA, "\x83\x61"), 0) << "trail bytes are not folded";
    EXPECT_LT(platform::CompareTextNoCase("a", "B"), 0);
    EXPECT_LT(platform::CompareTextNoCase("ab", "abc"), 0);
}

TEST(CodePageText, CutsNeverSplitACharacter) {
    const std::string text = "a" + kHyou + "b";
    EXPECT_EQ(platform::CutLength(text, 0), 0u);
    EXPECT_EQ(platform::CutLength(text, 1), 1u);
    // The bytes are 61 95 5C 62. A limit of 2 falls between 95 and 5C, so the cut moves back to 1,
    // while a limit of 3 takes the pair whole.
    EXPECT_EQ(platform::CutLength(text, 2), 1u) << "the lead byte alone is not kept";
    EXPECT_EQ(platform::CutLength(text, 3), 3u);
    EXPECT_EQ(platform::CutText(text, 99), text);
    char buffer[3];
    // Three bytes hold two and the terminator, and two would split the pair, so one byte is
    // copied. The result does not count the terminator.
    EXPECT_EQ(platform::CopyTextBounded(buffer, sizeof buffer, text.c_str()), 1u);
    EXPECT_STREQ(buffer, "a");
    // A null source is taken as empty text. The buffer still holds "a" from the call above, so the
    // next check shows that the terminator is written.
    EXPECT_EQ(platform::CopyTextBounded(buffer, sizeof buffer, nullptr), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST(CodePageText, CharacterCountsAndOffsets) {
    struct Case {
        std::string text;
        size_t count;         // characters
        size_t offsetOfTwo;   // bytes behind the first two characters
        const char* shows;
    } cases[] = {
        {"", 0, 0, "the empty text"},
        {"abc", 3, 2, "single bytes"},
        {kHyou + kA + "x", 3, 4, "double-byte characters whose trail bytes look like '\\' and 'A'"},
        {"\x81/x", 3, 2, "a lead byte before '/' is one character"},
        {"a\x81", 2, 2, "a lead byte at the end"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::CountCharacters(c.text), c.count) << c.shows;
        EXPECT_EQ(platform::CharacterOffset(c.text, 2), c.offsetOfTwo) << c.shows;
        EXPECT_EQ(platform::CharacterOffset(c.text, SIZE_MAX), c.text.size()) << c.shows;
    }
}

// The block-wise counts agree with stepping CharWidthAt one character at a
// time, over texts of the bytes that make the rule hard: lead bytes before
// and after trail bytes, bytes that are both, bytes that are neither.
TEST(CodePageText, CountsAgreeWithStepping) {
    // In Shift-JIS 0x81, 0x9F, 0xE0 and 0xFC can be lead or trail bytes, 0x40, 0x41, 0x5C, 0x80
    // and 0xA1 can be trail but not lead bytes, and 0x7F, 0x20 and 0xFD are neither. What a byte
    // means therefore depends on the bytes before it.
    const unsigned char alphabet[] = {0x81, 0x9F, 0xE0, 0xFC, 0x41, 0x5C, 0x40, 0x7F, 0x80, 0xA1, 0x20, 0xFD};
    // The fixed seed repeats the same texts in each run, so the round number in a failure is
    // enough to reproduce it.
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    for (int round = 0; round < 400; ++round) {
        std::string text(next() % 300, '\0');
        for (char& c : text) c = static_cast<char>(alphabet[next() % sizeof alphabet]);
        std::vector<size_t> boundaries{0};
        // boundaries[k] becomes the byte offset of character k, with the text's size as the last
        // entry: 81 41 20 gives 0, 2, 3 and so two characters.
        for (size_t i = 0; i < text.size();) boundaries.push_back(i += platform::CharWidthAt(text, i));
        const size_t count = boundaries.size() - 1;
        ASSERT_EQ(platform::CountCharacters(text), count) << round;
        for (size_t k : {size_t{0}, size_t{1}, count / 3, count / 2, count - count / 5, count, count + 1}) {
            const size_t expected = k < boundaries.size() ? boundaries[k] : text.size();
            ASSERT_EQ(platform::CharacterOffset(text, k), expected) << round << " k " << k;
        }
    }
}

// The search agrees with searching an upper-cased copy at each boundary.
TEST(CodePageText, SearchAgreesWithAnUpperCasedCopy) {
    // 0x6C and 0x4C are 'l' and 'L' used as trail bytes, and 0x828C and 0x826B are the full-width
    // pair. The lone 0x81 joins with a following piece that starts with a possible trail byte,
    // which shifts the boundaries behind it.
    const char* pieces[] = {"l", "L", "a", "\x83\x6C", "\x83\x4C", "\x82\x8C", "\x82\x6B", "\x81", "\x95\x5C", " "};
    uint32_t state = 777;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    for (int round = 0; round < 600; ++round) {
        std::string text, sub;
        for (size_t n = next() % 90; n > 0; --n) text += pieces[next() % 10];
        for (size_t n = 1 + next() % 3; n > 0; --n) sub += pieces[next() % 10];
        std::string upperText = text, upperSub = sub;
        platform::UpperLettersInPlace(upperText.data(), upperText.size());
        platform::UpperLettersInPlace(upperSub.data(), upperSub.size());
        size_t expectedAt = std::string::npos, expectedIndex = 0;
        // Upper-casing keeps the length, so an offset in upperText is the same place in text. i
        // counts bytes and index counts characters.
        for (size_t i = 0, index = 0; i + upperSub.size() <= upperText.size(); ++index) {
            // Equal bytes are not enough, as the match must also end on a character boundary.
            // Searching 81 in 81 6C matches at offset 0, but offset 1 is inside the pair, so it is
            // no hit.
            if (upperText.compare(i, upperSub.size(), upperSub) == 0 &&
                (i + upperSub.size() == text.size() || !platform::IsInsideDoubleByte(text, i + upperSub.size()))) {
                expectedAt = i;
                expectedIndex = index;
                break;
            }
            i += platform::CharWidthAt(text, i);
        }
        size_t index = 0;
        ASSERT_EQ(platform::FindUpperCasedText(text, upperSub, &index), expectedAt) << round;
        if (expectedAt != std::string::npos) {
            ASSERT_EQ(index, expectedIndex) << round;
        }
    }
}

TEST(CodePageText, CharacterComparisons) {
    const std::string kSmallA = "\x82\x81", kBigA = "\x82\x60";  // full-width a and A
    struct Case {
        std::string a, b;
        int plain, noCase;
        const char* shows;
    } cases[] = {
        {"a", "b", -1, -1, "single bytes"},
        {"abc", "abc", 0, 0, "equal"},
        {"ab", "abc", -1, -1, "a prefix sorts first"},
        {"\xB1", "\x82\xA0", -1, -1, "a double-byte character is one value above every single byte"},
        {"ABC", "abc", -1, 0, "ASCII letters fold"},
        {kSmallA, kBigA, 1, 0, "full-width letters fold"},
        {"_", "A", 1, -1, "single-byte letters fold to lower case ('a' > '_')"},
        {kA, "\x83\x61", -1, -1, "trail bytes never fold"},
    };
    // Whole characters are compared: B1 sorts before 82 A0 because 0xB1 is below 0x82A0, although
    // it is above the first byte 0x82. For "_" (0x5F) the sign turns without case because 'A'
    // (0x41) becomes 'a' (0x61).
    for (const Case& c : cases) {
        EXPECT_EQ(platform::CompareCharacters(c.a, c.b), c.plain) << c.shows;
        EXPECT_EQ(platform::CompareCharactersNoCase(c.a, c.b), c.noCase) << c.shows;
    }
}

TEST(CodePageText, LettersOfTheWholeCodePageFold) {
    struct Case {
        std::string lower, upper;
        const char* shows;
    } cases[] = {
        {"az", "AZ", "ASCII"},
        {"\x82\x81\x82\x9A", "\x82\x60\x82\x79", "full-width a, z"},
        {"\x83\xBF\x83\xD6", "\x83\x9F\x83\xB6", "Greek alpha, omega"},
        {"\x84\x70\x84\x76\x84\x7E", "\x84\x40\x84\x46\x84\x4E", "Cyrillic a, yo, en"},
        {"\x84\x80\x84\x91", "\x84\x4F\x84\x60", "Cyrillic o, ya: behind the gap at 0x847F"},
        {kA + kHyou, kA + kHyou, "no letters: trail bytes 'A' and '\\' kept"},
        {"\x83\x61", "\x83\x61", "a trail byte 'a' is no letter"},
    };
    // Each row is checked in both directions. Cyrillic small letters lie 0x30 above their capitals
    // up to 0x847E and 0x31 above them from 0x8480 on: 0x8480 - 0x31 is 0x844F.
    for (const Case& c : cases) {
        std::string up = c.lower, down = c.upper;
        platform::UpperLettersInPlace(up.data(), up.size());
        platform::LowerLettersInPlace(down.data(), down.size());
        EXPECT_EQ(up, c.upper) << c.shows;
        EXPECT_EQ(down, c.lower) << c.shows;
    }
    // Over every double-byte character: 26 + 24 + 33 letters have a capital,
    // and lower-casing the capital gives the letter back.
    int pairs = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string c{static_cast<char>(lead), static_cast<char>(trail)};
            if (platform::CharWidthAt(c, 0) != 2) continue;
            std::string up = c;
            platform::UpperLettersInPlace(up.data(), up.size());
            // Unchanged means a capital or no letter at all, so what remains are the small
            // letters.
            if (up == c) continue;
            ++pairs;
            platform::LowerLettersInPlace(up.data(), up.size());
            EXPECT_EQ(up, c) << std::hex << lead << trail;
        }
    }
    // The exact total also catches a character that folds and returns correctly although it is no
    // letter.
    EXPECT_EQ(pairs, 83);
}

}  // namespace
