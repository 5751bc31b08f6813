// Script value records: string and array creation, reference counting and
// default values.
#include "engine/values.h"

#include <cstdlib>
#include <cstring>

#include "engine/memory.h"

// Makes and frees the heap records behind script strings and arrays, each a single block whose
// header is followed directly by its text or elements. A new record starts with one reference;
// CopyValue adds one, ReleaseValue drops one, and the release that reaches zero frees the block.
// The value's type word decides which union member is live, so it must be set before a value goes
// through InitValue, CopyValue or ReleaseValue.
int64_t ArrayElementCount(const TScriptArray* a) {
    if (!a || a->dimA <= 0 || a->dimB <= 0 || a->dimC <= 0) return 0;
    return static_cast<int64_t>(a->dimA) * a->dimB * a->dimC;
}

TScriptString* NewScriptString(const char* text, size_t length, size_t spare) {
    // The added 1 is the terminating zero: length 5 with spare 16 gives a capacity of 22, while
    // the stored length is 6.
    size_t capacity = length + 1 + spare;
    auto* s = static_cast<TScriptString*>(MemAlloc(sizeof(TScriptString) + capacity));
    s->refs = 1;
    s->saveMarker = 0;
    s->length = static_cast<int32_t>(length + 1);
    s->capacity = static_cast<int32_t>(capacity);
    char* out = StringText(s);
    if (length) std::memcpy(out, text, length);
    out[length] = 0;
    return s;
}

TScriptString* NewScriptStringZ(const char* text, size_t spare) {
    if (!text) text = "";
    return NewScriptString(text, std::strlen(text), spare);
}

TScriptString* ConcatScriptStrings(const char* a, const char* b) {
    size_t la = std::strlen(a), lb = std::strlen(b);
    // b's length is requested as spare room so both texts fit one block: "ab" and "cde" need 2 + 1
    // + 3 = 6 bytes. The copy of b then starts on a's terminating zero.
    TScriptString* s = NewScriptString(a, la, lb);
    std::memcpy(StringText(s) + la, b, lb);
    StringText(s)[la + lb] = 0;
    s->length = static_cast<int32_t>(la + lb + 1);
    return s;
}

TScriptArray* NewScriptArray(int elementType, int dimA, int dimB, int dimC) {
    if (dimA < 1) dimA = 1;
    if (dimB < 1) dimB = 1;
    if (dimC < 1) dimC = 1;
    size_t count = static_cast<size_t>(dimA) * static_cast<size_t>(dimB) * static_cast<size_t>(dimC);
    size_t bytes = sizeof(TScriptArray) + count * sizeof(TArrayElement);
    auto* a = static_cast<TScriptArray*>(MemAlloc(bytes));
    // Null elements matter in string arrays: ReleaseArray passes each one to ReleaseString, which
    // skips null.
    std::memset(a, 0, bytes);
    a->refs = 1;
    a->dimA = dimA;
    a->dimB = dimB;
    a->dimC = dimC;
    a->elementType = elementType;
    return a;
}

void RetainString(TScriptString* s) {
    if (s) ++s->refs;
}

void ReleaseString(TScriptString* s) {
    if (s && --s->refs <= 0) std::free(s);
}

void RetainArray(TScriptArray* a) {
    if (a) ++a->refs;
}

void ReleaseArray(TScriptArray* a) {
    if (!a || --a->refs > 0) return;
    // A string array owns one reference per element, so these go before the block does; a text
    // also held elsewhere survives.
    if (a->elementType == kTypeString) {
        int64_t n = ArrayElementCount(a);
        TArrayElement* e = ArrayElements(a);
        for (int64_t k = 0; k < n; ++k) ReleaseString(e[k].str);
    }
    std::free(a);
}

void ReleaseValue(TScriptValue* value) {
    switch (value->type) {
    case kTypeString: ReleaseString(value->str); break;
    case kTypeIntArray:
    case kTypeFloatArray:
    case kTypeStringArray: ReleaseArray(value->arr); break;
    default: break;
    }
}

// The destination's former record is not released, so it must hold none that still counts.
void CopyValue(TScriptValue* destination, const TScriptValue* source) {
    *destination = *source;
    switch (source->type) {
    case kTypeString: RetainString(source->str); break;
    case kTypeIntArray:
    case kTypeFloatArray:
    case kTypeStringArray: RetainArray(source->arr); break;
    default: break;
    }
}

void InitValue(TScriptValue* value) {
    // Overwrites the payload without releasing it; the type must already be set.
    value->raw = 0;
    switch (value->type) {
    case kTypeString: value->str = NewScriptString("", 0); break;
    case kTypeIntArray: value->arr = NewScriptArray(kTypeInt, 1, 1, 1); break;
    case kTypeFloatArray: value->arr = NewScriptArray(kTypeFloat, 1, 1, 1); break;
    case kTypeStringArray:
        value->arr = NewScriptArray(kTypeString, 1, 1, 1);
        ArrayElements(value->arr)[0].str = NewScriptString("", 0);
        break;
    default: break;
    }
}

const char* ValueText(const TScriptValue* value) {
    if (value->type != kTypeString || !value->str) return "";
    return StringText(value->str);
}
