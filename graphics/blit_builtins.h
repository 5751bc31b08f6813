// Registration of the blitter built-ins (grp_boxfill ... make_alfa_table).
#pragma once
#include <cstddef>

struct TBuiltinEntry;

void RegisterBlitBuiltins();
// The table RegisterBlitBuiltins registers (tests).
const TBuiltinEntry* GetBlitBuiltins(size_t* count);
