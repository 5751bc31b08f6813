// Registration of the page built-ins (page_create ... rgba).
#pragma once
#include <cstddef>

struct TBuiltinEntry;

void RegisterPageBuiltins();
// The table RegisterPageBuiltins registers (tests).
const TBuiltinEntry* GetPageBuiltins(size_t* count);
