// Allocation wrappers: the 32 bytes of slack, and the box and exit on failure.
#include "engine/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

TEST(MemoryTest, BlocksCarryThirtyTwoBytesOfSlack) {
    // Under the address sanitizer a write past size + 32 would be reported,
    // so writing the whole slack shows it is really there.
    for (size_t size : {size_t{0}, size_t{1}, size_t{100}}) {
        auto* block = static_cast<unsigned char*>(MemAlloc(size));
        ASSERT_NE(block, nullptr);
        std::memset(block, 0xAB, size + kMemorySlack);
        block = static_cast<unsigned char*>(MemRealloc(block, size * 3 + 1));
        ASSERT_NE(block, nullptr);
        for (size_t i = 0; i < size; ++i) ASSERT_EQ(block[i], 0xAB) << i;
        std::memset(block, 0xCD, size * 3 + 1 + kMemorySlack);
        std::free(block);
    }
}

TEST(MemoryTest, TryAllocRefusesSizesThatOverflowWithoutABox) {
    EXPECT_EQ(MemTryAlloc(SIZE_MAX), nullptr);
    EXPECT_EQ(MemTryAlloc(SIZE_MAX - kMemorySlack + 1), nullptr);
    void* block = MemTryAlloc(16);
    EXPECT_NE(block, nullptr);
    std::free(block);
}

using MemoryDeathTest = ::testing::Test;

// The size + 32 would wrap around to a tiny block; it must fail like an
// allocation the heap refuses, with the box, and then end the program.
TEST(MemoryDeathTest, OverflowingAllocationShowsTheBoxAndEnds) {
    EXPECT_EXIT(MemAlloc(SIZE_MAX - 8), ::testing::ExitedWithCode(255),
                "malloc.*メモリ容量が不足しています。処理を中断します。");
    EXPECT_EXIT(
        {
            void* block = MemAlloc(8);
            MemRealloc(block, SIZE_MAX - 8);
        },
        ::testing::ExitedWithCode(255), "realloc.*メモリ容量が不足しています。処理を中断します。");
}

}  // namespace
