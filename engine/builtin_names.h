// The one table of every built-in's script name and selector. A selector
// is Crc32String("$" + name + "@LUMETO_INTER") unless the table writes it
// out (builtin_nop answers to two). A subsystem that adds its built-ins
// finds their names and selectors here already, as compiled scripts use
// them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/dispatcher.h"

struct TBuiltinName {
    const char* name;   // script name with its type mark
    const char* area;   // the subsystem that implements it
    TBuiltinKind kind;  // how the dispatcher calls it
    int explicitCount;  // 0: the CRC-32 rule; 1 or 2 selectors written out
    uint32_t explicitSelectors[2];
};

const TBuiltinName* GetBuiltinNames(size_t* count);
// The row of a name (exact, case sensitive), or null.
const TBuiltinName* FindBuiltinName(const char* name);
// The CRC-32 rule for a name.
uint32_t ComputeBuiltinSelector(const char* name);
// The selectors a name answers to (1 or 2), written to `selectors`; names
// outside the table follow the CRC-32 rule.
int GetBuiltinSelectors(const char* name, uint32_t selectors[2]);
