// Registration of the array built-ins (dim_create#, dim_create%#,
// dim_create$#, dim_release#, dim_release%#, dim_release$#, dim_copy#,
// dim_copy%#, dim_copy$#).
#pragma once
#include <cstddef>
#include <cstdint>

struct TBuiltinEntry;

// The largest element count a script may ask for: the elements' stored size
// (4 bytes each in saves) must fit a signed 32-bit byte count.
inline constexpr int64_t kMaxArrayElements = INT32_MAX / 4;

void RegisterArrayBuiltins();
// The table RegisterArrayBuiltins registers (tests).
const TBuiltinEntry* GetArrayBuiltins(size_t* count);
