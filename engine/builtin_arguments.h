// Reading a plain built-in's arguments in place on the value stack: the
// first argument is the top slot, the k-th lies k slots below it.
#pragma once
#include <cstring>
#include <string_view>

#include "engine/threads.h"
#include "engine/values.h"

// Argument k (0 = the first) of a call with `argumentCount` arguments, or
// null beyond the count, so a short call never reads its caller's values.
inline const TScriptValue* ArgumentValue(int argumentCount, int k) {
    if (k < 0 || k >= argumentCount || CurrentFrame->stackPointer - 1 - k < 0) return nullptr;
    return TopValue() - k;
}

// Argument k's text, read in place up to its terminating zero; empty for a
// value that holds no string (or beyond the count).
inline std::string_view ArgumentText(int argumentCount, int k) {
    const TScriptValue* v = ArgumentValue(argumentCount, k);
    if (v == nullptr || v->type != kTypeString || v->str == nullptr) return {};
    return std::string_view(StringText(v->str));
}
