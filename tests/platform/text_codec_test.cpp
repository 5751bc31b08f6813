// Code-page conversion at the platform edge.
#include "platform/text_codec.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCodec, ShiftJisRoundTripsThroughUtf8) {
    const std::string sjis = "\x83\x65\x83\x58\x83\x67";  // "テスト" in CP932
    EXPECT_EQ(platform::ToUtf8(sjis), "テスト");
    EXPECT_EQ(platform::FromUtf8("テスト"), sjis);
}

TEST(TextCodec, BrokenBytesBecomeQuestionMarks) {
    // A lone lead byte at the end cannot convert.
    EXPECT_EQ(platform::ToUtf8("ab\x83"), "ab?");
    // A character the code page lacks is one '?', whatever its length.
    EXPECT_EQ(platform::FromUtf8("caf\u00e9 \ud55c \U0001F600!"), "caf? ? ?!");
}

TEST(TextCodec, LeadBytesOfShiftJis) {
    EXPECT_TRUE(platform::IsLeadByte(0x82));
    EXPECT_TRUE(platform::IsLeadByte(0xE0));
    EXPECT_FALSE(platform::IsLeadByte('A'));
    EXPECT_FALSE(platform::IsLeadByte(0xA0));  // half-width katakana is one byte
    EXPECT_TRUE(platform::IsTrailByte('\\'));
    EXPECT_TRUE(platform::IsTrailByte(0x80));
    EXPECT_FALSE(platform::IsTrailByte('/'));
    EXPECT_FALSE(platform::IsTrailByte('.'));
    EXPECT_FALSE(platform::IsTrailByte(0x7F));
}

TEST(TextCodec, Utf8Validity) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"plain", true},           {"テスト", true},          {"\xF0\x9F\x98\x80", true},
        {"\x83\x65\x83\x58", false}, {"\xC0\xAF", false},  // overlong '/'
        {"\xE0\x80\xAF", false},  {"\xED\xA0\x80", false},  // surrogate
        {"\xE3\x83", false},       {"\xF4\x90\x80\x80", false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::IsValidUtf8(c.text), c.valid) << c.text;
}

}  // namespace

namespace {

// glibc's CP949 converter fails on 0xA2E8 only after it has taken the last
// byte; the conversion must stop there rather than read past the text.
TEST(TextCodec, AConverterThatFailsAtTheEndStopsThere) {
    const std::string text = "\xA2\xE8";
    const std::string utf8 = platform::ConvertCodePage(text, 949, 65001);
    EXPECT_LE(utf8.size(), 8u);
    EXPECT_EQ(platform::ConvertCodePage("", 949, 65001), "");
}

}  // namespace
