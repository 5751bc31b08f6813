// Operator opcodes (0x0100-0x01A9) on the current thread's value stack, and
// the arithmetic they share with the assignments. Integer arithmetic wraps
// as 32-bit two's complement and never traps.
#pragma once
#include <climits>
#include <cstdint>

#include "engine/threads.h"
#include "engine/values.h"

inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t WrapNeg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
// Division by zero gives the dividend x 10000; INT_MIN / -1 gives INT_MIN.
inline int32_t ScriptDivInt(int32_t a, int32_t b) {
    if (b == 0) return WrapMul(a, 10000);
    if (b == -1) return WrapNeg(a);
    return a / b;
}
// Remainder by zero (and by -1) gives 0; the sign follows the dividend.
inline int32_t ScriptModInt(int32_t a, int32_t b) {
    if (b == 0 || b == -1) return 0;
    return a % b;
}
inline int32_t ScriptShl(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31));
}
inline int32_t ScriptShr(int32_t a, int32_t b) { return a >> (b & 31); }
// Float division by zero divides by 0.00001.
inline float ScriptDivFloat(float a, float b) {
    if (b == 0.0f) return static_cast<float>(static_cast<double>(a) / 0.00001);
    return a / b;
}
// Truncation toward zero; NaN and values outside the int range give INT_MIN
// (what the 32-bit processor's conversion gave).
inline int32_t FloatToIntTruncate(float f) {
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT_MIN;
    return static_cast<int32_t>(f);
}
// An int payload read as a float operand (an int value is converted).
inline float OperandAsFloat(const TScriptValue* v) { return v->type == kTypeInt ? static_cast<float>(v->i) : v->f; }

// Case-insensitive comparison of two texts that steps over double-byte
// characters (only single-byte letters fold): <0, 0, >0.
int CompareScriptTextNoCase(const char* a, const char* b);

// Operands of a string operator or assignment that hold no string are
// reported once (their text is then taken as empty, never dereferenced).
// `second` may be null.
void CheckTextOperands(const TScriptValue* first, const TScriptValue* second);

// Executes one operator opcode; false when the word is not an operator.
bool ExecuteOperator(uint16_t opcode);
// Executes one assignment opcode with its variable operand (8 bytes at
// `operand`, already bounds-checked); false when the word is not one.
bool ExecuteAssignment(uint16_t opcode, uint8_t* operand);

// Stack underflow of an operator: reported; the operator does nothing.
void ReportStackUnderflow();
// Operands of an int or float operator that hold a string or array: the
// record is released and the operand becomes an int of the pointer's low
// word, so the operator never keeps a half-overwritten record.
void ScalarizeOperands(TScriptValue* left, TScriptValue* right);

// --- Inline fast paths for the dispatch loop ------------------------------

// Runs `apply(left, right)` on the two top values, record operands made
// scalar first, and drops the top: the result stays in the left slot.
template <typename Apply>
inline void OnScalarOperands(Apply apply) {
    TCallFrame* f = CurrentFrame;
    int sp = f->stackPointer;
    if (sp < 2) return ReportStackUnderflow();
    TScriptValue* right = &CurrentThread->stack[sp - 1];
    TScriptValue* left = right - 1;
    if ((left->type | right->type) & ~1) ScalarizeOperands(left, right);
    apply(left, right);
    f->stackPointer = sp - 1;
}

// Binary int operator: left (below the top) op right (top), result in left.
template <typename Op>
inline void BinaryIntOperator(Op op) {
    OnScalarOperands([op](TScriptValue* left, TScriptValue* right) { left->i = op(left->i, right->i); });
}

// Binary float operator with a float result (int operands converted).
template <typename Op>
inline void BinaryFloatOperator(Op op) {
    OnScalarOperands([op](TScriptValue* left, TScriptValue* right) {
        left->f = op(OperandAsFloat(left), OperandAsFloat(right));
        left->type = kTypeFloat;
    });
}

// Float comparison with an int result.
template <typename Op>
inline void CompareFloatOperator(Op op) {
    OnScalarOperands([op](TScriptValue* left, TScriptValue* right) {
        int32_t result = op(OperandAsFloat(left), OperandAsFloat(right));
        left->raw = 0;
        left->i = result;
        left->type = kTypeInt;
    });
}
