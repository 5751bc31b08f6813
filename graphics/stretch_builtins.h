// Registration of the stretch, effect-copy and mosaic built-ins
// (grp_modcopy, fuchidori_copy, make_mosaic).
#pragma once
#include <cstddef>

struct TBuiltinEntry;

void RegisterStretchBuiltins();
// The table RegisterStretchBuiltins registers (tests).
const TBuiltinEntry* GetStretchBuiltins(size_t* count);
