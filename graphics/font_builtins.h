// Registration of the free-text built-ins (fontout and its companions,
// load_font, set_anti_use).
#pragma once
#include <cstddef>

struct TBuiltinEntry;

void RegisterFontBuiltins();
// The table RegisterFontBuiltins registers (tests).
const TBuiltinEntry* GetFontBuiltins(size_t* count);
