// Allocation wrappers for the engine's records: every block carries 32
// bytes of slack beyond the size asked for; release blocks with free().
#pragma once
#include <cstddef>

inline constexpr size_t kMemorySlack = 32;

// A block of at least size + 32 bytes. On failure (also when size + 32 does
// not fit in a size_t) shows the box "malloc" "メモリ容量が不足しています。
// 処理を中断します。" and ends the program with exit code -1: callers store
// the result in records without checking it.
void* MemAlloc(size_t size);

// Resizes `block` to size + 32 bytes; on failure the same box captioned
// "realloc", then the program ends with exit code -1.
void* MemRealloc(void* block, size_t size);

// For callers that size a block from outside data and handle failure
// themselves: null on failure (or overflow), no box.
void* MemTryAlloc(size_t size);
