// Name hashes against zlib's CRC-32 and an independent bitwise 64-bit CRC.
#include "engine/hash.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

namespace {

// Decorated names as the engine hashes them: built-ins, functions, variables,
// events, objects and file names, plus bytes above 0x7F (Shift-JIS).
const char* const kNames[] = {
    "",
    "a",
    "abc",
    "$page_create@LUMETO_INTER",
    "$sound_get_fn$@LUMETO_INTER",
    "$dim_copy$#@LUMETO_INTER",
    "$init@GLOBAL",
    "@M_turn@GLOBAL",
    "#kuitan@CONFIG",
    "start",
    "bg01.png",
    "BG01.PNG",
    "\x94\x77\x8c\x69.png",  // 背景.png in Shift-JIS
    "\x95\x5c.txt",          // 表.txt: trail byte 0x5C
    "\xff\x80\x01",
};

// The 64-bit CRC computed bit by bit from its definition, no table.
uint64_t BitwiseCrc64(const std::string& text) {
    uint64_t crc = ~0ull;
    for (unsigned char byte : text) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc ^ 0x85E1C3D753D46D27ull) >> 1 : crc >> 1;
    }
    return ~crc;
}

TEST(HashTest, Crc32EqualsZlibOnDecoratedNames) {
    for (const char* name : kNames) {
        uLong expected =
            crc32(0L, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(std::strlen(name)));
        EXPECT_EQ(Crc32String(name), static_cast<uint32_t>(expected)) << '"' << name << '"';
    }
}

TEST(HashTest, CheckValues) {
    EXPECT_EQ(Crc32String(""), 0u);
    EXPECT_EQ(Crc32String("abc"), 0x352441C2u);
    EXPECT_EQ(Crc64String(""), 0ull);
    EXPECT_EQ(Crc64String("abc"), 0xE11E20057089DB01ull);
}

TEST(HashTest, Crc64EqualsBitwiseDefinition) {
    for (const char* name : kNames) EXPECT_EQ(Crc64String(name), BitwiseCrc64(name)) << '"' << name << '"';
}

TEST(HashTest, HashesAreCaseSensitiveAndStopAtTheZero) {
    EXPECT_NE(Crc32String("bg01.png"), Crc32String("BG01.PNG"));
    EXPECT_NE(Crc64String("bg01.png"), Crc64String("BG01.PNG"));
    const char withZero[] = "abc\0def";
    EXPECT_EQ(Crc32String(withZero), Crc32String("abc"));
    EXPECT_EQ(Crc64String(withZero), Crc64String("abc"));
    EXPECT_EQ(Crc64Bytes(withZero, 7), BitwiseCrc64(std::string(withZero, 7)));
}

}  // namespace
