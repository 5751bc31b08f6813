// Registration of the text built-ins (strlen, strleft$, strright$, strmid$,
// strcmp, stricmp, strlwr$, strupr$, strstr, num_strsplit, strsplit$,
// strmatch) and the wildcard rule of strmatch.
#pragma once
#include <cstddef>
#include <string_view>

struct TBuiltinEntry;

void RegisterStringBuiltins();
// The table RegisterStringBuiltins registers (tests).
const TBuiltinEntry* GetStringBuiltins(size_t* count);

// Byte-wise match in which '?' (any one byte) and '*' are wildcards in
// either text. A star takes the run of bytes of the other text that leaves
// both with as many bytes behind it, so the rest must match byte for byte;
// a star followed by more bytes than the other text has left does not match.
bool MatchWildcards(std::string_view a, std::string_view b);
