// Script values, reference-counted strings and arrays, and the value-stack
// primitives every opcode and built-in uses for its operands and results.
#pragma once
#include <cstddef>
#include <cstdint>

struct TScriptString;
struct TScriptArray;

// Value types.
enum TValueType : int16_t {
    kTypeInt = 0,
    kTypeFloat = 1,
    kTypeString = 2,
    kTypeIntArray = 3,
    kTypeFloatArray = 4,
    kTypeStringArray = 5,
};

// Variable scopes.
enum TValueScope : int16_t {
    kScopePersistent = 0,  // '#'
    kScopeGlobal = 1,      // '@'
    kScopeThread = 2,      // '%'
    kScopeLocal = 3,       // '_' and temporaries
};

// One value: 16 bytes in memory. Stored files use four 32-bit words
// (hash, type, scope, payload); savers convert field by field.
// Int and float share the low 32 bits of the payload, so reading an int's
// bits as a float (and back) is a plain field read.
struct TScriptValue {
    uint32_t hash;
    int16_t type;
    int16_t scope;
    union {
        int32_t i;
        float f;
        TScriptString* str;
        TScriptArray* arr;
        void* ptr;
        uint64_t raw;
    };
};
static_assert(sizeof(TScriptValue) == 16, "a value is 16 bytes");

// A shared text. `length` counts the terminating zero; the text follows the
// header (StringText).
struct TScriptString {
    int32_t refs;
    int32_t saveMarker;  // scratch word of the save writer
    int32_t length;
    int32_t capacity;     // text bytes allocated behind the header
};

// A shared array of dimA x dimB x dimC elements, dimensions right-aligned
// (1-D n is 1, 1, n). Element (z, y, x) is at (z * dimB + y) * dimC + x.
struct TScriptArray {
    int32_t refs;
    int32_t saveMarker;
    int32_t dimA;
    int32_t dimB;
    int32_t dimC;
    int32_t elementType;  // kTypeInt, kTypeFloat or kTypeString
};

// One array element: an int, float bits or a string record (may be null in
// string arrays).
union TArrayElement {
    int32_t i;
    float f;
    TScriptString* str;
    uint64_t raw;
};

inline char* StringText(TScriptString* s) { return reinterpret_cast<char*>(s + 1); }
inline const char* StringText(const TScriptString* s) { return reinterpret_cast<const char*>(s + 1); }
inline TArrayElement* ArrayElements(TScriptArray* a) { return reinterpret_cast<TArrayElement*>(a + 1); }
inline const TArrayElement* ArrayElements(const TScriptArray* a) {
    return reinterpret_cast<const TArrayElement*>(a + 1);
}
// A x B x C (0 when any dimension is 0 or negative).
int64_t ArrayElementCount(const TScriptArray* a);

// --- Records -------------------------------------------------------------

// Spare bytes behind the text of strings made by PushString.
inline constexpr int kStringSpare = 16;

// A new string record (count 1) holding a copy of `length` bytes of `text`
// plus a terminating zero; `spare` extra bytes are allocated behind it.
TScriptString* NewScriptString(const char* text, size_t length, size_t spare = 0);
// The same for a zero-terminated text (null is the empty text).
TScriptString* NewScriptStringZ(const char* text, size_t spare = 0);
// A new string holding a's text followed by b's text.
TScriptString* ConcatScriptStrings(const char* a, const char* b);
// A new array record (count 1) of the given element type with every element
// 0 (string arrays: null elements). Dimensions below 1 are taken as 1.
TScriptArray* NewScriptArray(int elementType, int dimA, int dimB, int dimC);

// Drops one reference to the value's record (strings and arrays); at zero
// the record is freed, and a string array first releases its elements.
// The value's own words are left as they are.
void ReleaseValue(TScriptValue* value);
// Copies all words and adds a reference for strings and arrays.
void CopyValue(TScriptValue* destination, const TScriptValue* source);
// Gives the value the default payload of its type: 0, a new empty string,
// a new 1 x 1 x 1 array (a string array's element is a new empty string).
void InitValue(TScriptValue* value);
// Reference helpers for records held outside values.
void RetainString(TScriptString* s);
void ReleaseString(TScriptString* s);
void RetainArray(TScriptArray* a);
void ReleaseArray(TScriptArray* a);

// Text of a string value ("" when the value holds no string record).
const char* ValueText(const TScriptValue* value);

// --- The current thread's value stack --------------------------------------
// Pushes write the slot at the current frame's stack pointer and advance it;
// when the pointer reaches the capacity less 8 the stack grows by 256 slots.

// Slots and growth rule.
inline constexpr int kInitialStackCapacity = 1024;
inline constexpr int kTableGrowth = 256;
inline constexpr int kTableHeadroom = 8;

// The pushed value takes over the caller's reference.
void PushValue(const TScriptValue* value);
void PushInt(int32_t n);
void PushFloat(float f);
// A new string record with a copy of the zero-terminated text (null = "").
void PushString(const char* text);
// A new string of `length` bytes (a terminating zero is added).
void PushStringBytes(const char* text, size_t length);
// Moves the stack pointer down by one and releases the value there.
void PopValue();
// Moves the stack pointer down by one and returns the slot without
// releasing it: the caller takes over the reference.
TScriptValue* TakeTopValue();
// Pops an int's payload (nothing released).
int32_t PopInt();
// The most recently pushed value (the first argument of a built-in);
// TopValue() - k is the (k+1)-th argument.
TScriptValue* TopValue();
// Number of values above the current frame's locals base.
int StackDepth();
// Raises the current frame's stack pointer back to `base` when code has
// popped below it: the slots in between were already released by those
// pops, so they come back as plain int 0s, never as released records.
void RestoreStackTo(int base);

// Pops one to three indexes (innermost on top) and returns the element index
// into the array held by `arrayValue`, every index wrapped into its extent.
// An array with a zero dimension is reported and gives index 0 (-1 when the
// record holds no element at all: the caller must not touch it).
int64_t ComputeArrayIndex(const TScriptValue* arrayValue, int indexCount);
