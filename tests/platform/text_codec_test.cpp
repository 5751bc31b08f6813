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
}

TEST(TextCodec, LeadBytesOfShiftJis) {
    EXPECT_TRUE(platform::IsLeadByte(0x82));
    EXPECT_TRUE(platform::IsLeadByte(0xE0));
    EXPECT_FALSE(platform::IsLeadByte('A'));
    EXPECT_FALSE(platform::IsLeadByte(0xA0));  // half-width katakana is one byte
}

}  // namespace
