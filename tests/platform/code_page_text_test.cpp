// The code page's byte-string rules: character widths, file-name starts,
// case folding and cuts, over Shift-JIS texts whose trail bytes look like
// separators or letters.
#include "platform/code_page_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "表" is 0x95 0x5C: its trail byte is a backslash. "ア" is 0x83 0x41: its
// trail byte is an 'A'.
const std::string kHyou = "\x95\x5C";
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
    for (const Case& c : cases) EXPECT_EQ(platform::FileNameStart(c.path, c.colon), c.start) << c.shows;
    EXPECT_FALSE(platform::HasFolderSeparator(kHyou));
    EXPECT_TRUE(platform::HasFolderSeparator("\x81/"));
}

TEST(CodePageText, CaseFoldingKeepsDoubleByteCharacters) {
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
    EXPECT_EQ(platform::CutLength(text, 2), 1u) << "the lead byte alone is not kept";
    EXPECT_EQ(platform::CutLength(text, 3), 3u);
    EXPECT_EQ(platform::CutText(text, 99), text);
    char buffer[3];
    EXPECT_EQ(platform::CopyTextBounded(buffer, sizeof buffer, text.c_str()), 1u);
    EXPECT_STREQ(buffer, "a");
    EXPECT_EQ(platform::CopyTextBounded(buffer, sizeof buffer, nullptr), 0u);
    EXPECT_STREQ(buffer, "");
}

}  // namespace
