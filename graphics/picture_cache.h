// The picture cache's memory budget.
#pragma once
#include <cstdint>

inline constexpr int64_t kMinImageCacheBudget = 16777216;
inline constexpr int64_t kMaxImageCacheBudget = 268435456;

// Sets the budget in bytes; 0 turns the cache off.
void SetImageCacheBudget(int64_t bytes);
int64_t GetImageCacheBudget();
// Half of the free physical memory, kept between the minimum and maximum.
int64_t ImageCacheBudgetFor(uint64_t freePhysicalMemory);
