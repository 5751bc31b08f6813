// Registration of the number built-ins (rand, rand_float%, timer,
// timer_progress, max, min, abs, sin%, cos%, tan%, atoi, itoa$) and the
// decimal conversion atoi uses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

struct TBuiltinEntry;

void RegisterNumberBuiltins();
// The table RegisterNumberBuiltins registers (tests).
const TBuiltinEntry* GetNumberBuiltins(size_t* count);

// Leading blanks (space, tab, newline, vertical tab, form feed, carriage
// return) skipped, an optional sign, then the digits up to the first other
// byte; 0 without digits. A value beyond the int range gives INT32_MAX or
// INT32_MIN.
int32_t ParseDecimalInt(std::string_view text);
