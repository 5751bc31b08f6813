// The array built-ins: dim_create, dim_release and dim_copy for int, float
// and string arrays.
#include "engine/array_builtins.h"

#include <cstdint>
#include <cstring>

#include "engine/builtin_arguments.h"
#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/inline_builtins.h"
#include "engine/memory.h"
#include "engine/values.h"

namespace {

// The value type that holds arrays of an element type.
constexpr int16_t ArrayValueType(int elementType) { return static_cast<int16_t>(elementType + kTypeIntArray); }

// Pushes a new array record as a temporary; the stack takes its reference.
void PushArray(TScriptArray* array, int elementType) {
    TScriptValue v;
    v.hash = 0;
    v.type = ArrayValueType(elementType);
    v.scope = kScopeLocal;
    v.raw = 0;
    v.arr = array;
    PushValue(&v);
}

// The array a refused or impossible request gives: no element at all, so
// every element access reports the uninitialised array and touches nothing.
TScriptArray* NewEmptyArray(int elementType) {
    auto* a = static_cast<TScriptArray*>(MemAlloc(sizeof(TScriptArray)));
    std::memset(a, 0, sizeof(TScriptArray));
    a->refs = 1;
    a->elementType = elementType;
    return a;
}

// A x B x C (each at least 1), or -1 when the elements' stored size,
// 4 bytes each, would not fit a signed 32-bit size. Multiplied in 64 bits
// and checked at each step, so no product wraps.
int64_t AllowedElementCount(const int32_t dims[3]) {
    const int64_t ab = static_cast<int64_t>(dims[0]) * dims[1];
    if (ab > kMaxArrayElements) return -1;
    const int64_t abc = ab * dims[2];
    return abc > kMaxArrayElements ? -1 : abc;
}

// A new record with every element 0, each string element an empty string
// of its own; null when the memory is not there.
TScriptArray* TryNewArray(int elementType, const int32_t dims[3], int64_t count) {
    const size_t bytes = sizeof(TScriptArray) + static_cast<size_t>(count) * sizeof(TArrayElement);
    auto* a = static_cast<TScriptArray*>(MemTryAlloc(bytes));
    if (a == nullptr) return nullptr;
    std::memset(a, 0, bytes);
    a->refs = 1;
    a->dimA = dims[0];
    a->dimB = dims[1];
    a->dimC = dims[2];
    a->elementType = elementType;
    if (elementType == kTypeString) {
        TArrayElement* e = ArrayElements(a);
        for (int64_t k = 0; k < count; ++k) e[k].str = NewScriptString("", 0);
    }
    return a;
}

// One argument n: 1, 1, n; two: 1, d1, d2; three: d1, d2, d3. Any other
// count sets every dimension to the count (0 then gives an empty array).
void ReadDimensions(int argumentCount, int32_t dims[3]) {
    switch (argumentCount) {
    case 1:
        dims[0] = dims[1] = 1;
        dims[2] = IntArgument(argumentCount, 0);
        break;
    case 2:
        dims[0] = 1;
        dims[1] = IntArgument(argumentCount, 0);
        dims[2] = IntArgument(argumentCount, 1);
        break;
    case 3:
        for (int k = 0; k < 3; ++k) dims[k] = IntArgument(argumentCount, k);
        break;
    default: dims[0] = dims[1] = dims[2] = argumentCount; break;
    }
}

// Only the int array's creator tells the script about a dimension below 1;
// every creator refuses a size past the limit.
template <int ElementType, bool ReportsSmallDimensions>
int BuiltinDimCreate(int argumentCount) {
    int32_t dims[3];
    ReadDimensions(argumentCount, dims);
    TScriptArray* array = nullptr;
    if (dims[0] < 1 || dims[1] < 1 || dims[2] < 1) {
        if (ReportsSmallDimensions) ReportScriptError("配列数は1以上を指定してください。");
    } else {
        const int64_t count = AllowedElementCount(dims);
        if (count >= 0) array = TryNewArray(ElementType, dims, count);
        if (array == nullptr) ReportScriptError("配列が大きすぎます。(%d, %d, %d)", dims[0], dims[1], dims[2]);
    }
    PushArray(array != nullptr ? array : NewEmptyArray(ElementType), ElementType);
    return 0;
}

template <int ElementType>
int BuiltinDimRelease(int) {
    TScriptValue v;
    v.hash = 0;
    v.type = ArrayValueType(ElementType);
    v.scope = kScopeLocal;
    InitValue(&v);
    PushValue(&v);
    return 0;
}

// A deep copy: same dimensions and element words; a string array's
// elements become new records with the same bytes (an element that holds
// no record becomes an empty string). An argument that holds no array of
// the kind gives the default array instead.
template <int ElementType>
int BuiltinDimCopy(int argumentCount) {
    const TScriptValue* v = ArgumentValue(argumentCount, 0);
    const TScriptArray* source = v != nullptr && v->type >= kTypeIntArray ? v->arr : nullptr;
    if (source == nullptr || (source->elementType == kTypeString) != (ElementType == kTypeString))
        return BuiltinDimRelease<ElementType>(0);
    const int64_t count = ArrayElementCount(source);
    const size_t bytes = sizeof(TScriptArray) + static_cast<size_t>(count) * sizeof(TArrayElement);
    auto* copy = static_cast<TScriptArray*>(MemAlloc(bytes));
    std::memset(copy, 0, sizeof(TScriptArray));
    copy->refs = 1;
    if (count > 0) {
        copy->dimA = source->dimA;
        copy->dimB = source->dimB;
        copy->dimC = source->dimC;
    }
    copy->elementType = ElementType;
    const TArrayElement* from = ArrayElements(source);
    TArrayElement* to = ArrayElements(copy);
    if (ElementType != kTypeString) {
        if (count > 0) std::memcpy(to, from, static_cast<size_t>(count) * sizeof(TArrayElement));
    } else {
        for (int64_t k = 0; k < count; ++k) {
            const TScriptString* s = from[k].str;
            to[k].str = s != nullptr ? NewScriptStringZ(StringText(s)) : NewScriptString("", 0);
        }
    }
    PushArray(copy, ElementType);
    return 0;
}

const TBuiltinEntry kArrayBuiltins[] = {
    PlainBuiltin("dim_create#", BuiltinDimCreate<kTypeInt, true>),
    PlainBuiltin("dim_create%#", BuiltinDimCreate<kTypeFloat, false>),
    PlainBuiltin("dim_create$#", BuiltinDimCreate<kTypeString, false>),
    PlainBuiltin("dim_release#", BuiltinDimRelease<kTypeInt>),
    PlainBuiltin("dim_release%#", BuiltinDimRelease<kTypeFloat>),
    PlainBuiltin("dim_release$#", BuiltinDimRelease<kTypeString>),
    PlainBuiltin("dim_copy#", BuiltinDimCopy<kTypeInt>),
    PlainBuiltin("dim_copy%#", BuiltinDimCopy<kTypeFloat>),
    PlainBuiltin("dim_copy$#", BuiltinDimCopy<kTypeString>),
};

}  // namespace

void RegisterArrayBuiltins() { RegisterBuiltins(kArrayBuiltins); }

const TBuiltinEntry* GetArrayBuiltins(size_t* count) {
    *count = sizeof kArrayBuiltins / sizeof kArrayBuiltins[0];
    return kArrayBuiltins;
}
