// The form the interpreter runs a code block in: one decoded record per
// instruction of the block's linear decode, the sequences a compiler emits
// marked on their first record as fused runs, and the map from code offsets
// to records. The code block stays the program: frames, event targets,
// call caches, slot hints, errors and the debugger keep their addresses in
// it, and any offset the decode does not reach runs in place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/dispatcher.h"

// The int operators the records run themselves: name, opcode word and the
// result of a (left) and b (right). The results are the operators' own
// (engine/operators.cpp); the equivalence tests hold the two together.
#define LUMETO_FAST_INT_OPERATORS(X)                  \
    X(Mul, 0x0100, WrapMul(a, b))                     \
    X(Div, 0x0108, ScriptDivInt(a, b))                \
    X(Mod, 0x0110, ScriptModInt(a, b))                \
    X(Add, 0x0118, WrapAdd(a, b))                     \
    X(Sub, 0x0120, WrapSub(a, b))                     \
    X(Shr, 0x0128, ScriptShr(a, b))                   \
    X(Shl, 0x0130, ScriptShl(a, b))                   \
    X(LessEqual, 0x0138, a <= b ? 1 : 0)              \
    X(Less, 0x0140, a < b ? 1 : 0)                    \
    X(GreaterEqual, 0x0148, a >= b ? -1 : 0)          \
    X(Greater, 0x0150, a > b ? 1 : 0)                 \
    X(Equal, 0x0158, a == b ? 1 : 0)                  \
    X(NotEqual, 0x0160, a != b ? 1 : 0)               \
    X(Xor, 0x0168, a ^ b)                             \
    X(LogicalAnd, 0x0170, (a != 0 && b != 0) ? 1 : 0) \
    X(LogicalOr, 0x0178, (a != 0 || b != 0) ? 1 : 0)  \
    X(And, 0x0180, a& b)                              \
    X(Or, 0x0188, a | b)

// The comparisons among them, for the loop-step runs (the same results).
#define LUMETO_FAST_COMPARISONS(X)   \
    X(LessEqual, a <= b ? 1 : 0)     \
    X(Less, a < b ? 1 : 0)           \
    X(GreaterEqual, a >= b ? -1 : 0) \
    X(Greater, a > b ? 1 : 0)        \
    X(Equal, a == b ? 1 : 0)         \
    X(NotEqual, a != b ? 1 : 0)

// Record kinds that stand for one instruction.
#define LUMETO_FAST_SINGLE_KINDS(X)                                                \
    X(Leave)   /* end of the decode: the rest runs in place */                     \
    X(General) /* the opcode through the general routines */                       \
    X(Unknown) /* a word that is no opcode: reported, the next word follows */     \
    X(Line)    /* line mark (followed by another line mark) */                     \
    X(PushInt)                                                                     \
    X(PushFloat)                                                                   \
    X(PushVar)       /* 0x0802 of an int, float or string */                       \
    X(PushElement)   /* 0x0837 of an int or float element */                       \
    X(Assign)        /* int assignment to a variable, any operator, keep or pop */ \
    X(AssignElement) /* int or float assignment to an array element */             \
    X(Jump)                                                                        \
    X(JumpIfTrue)                                                                  \
    X(JumpIfFalse)                                                                 \
    X(Pop)                                                                         \
    X(Builtin)   /* 0x0834 and 0x0835 of a plain built-in */                       \
    X(PushStore) /* fused: push an int, assign it (x = 5, i += 1, x = y) */

// clang-format off
enum TFastKind : uint16_t {
#define X(name) kFast##name,
    LUMETO_FAST_SINGLE_KINDS(X)
#undef X
#define X(name, opcode, expression) kFast##name,
    LUMETO_FAST_INT_OPERATORS(X)  // the operator alone
#undef X
#define X(name, opcode, expression) kFuseStore##name,
    LUMETO_FAST_INT_OPERATORS(X)  // push, push, operator, assign to a variable
#undef X
#define X(name, opcode, expression) kFuseTest##name,
    LUMETO_FAST_INT_OPERATORS(X)  // push, push, operator, conditional jump
#undef X
    // The same runs when every variable is a plain int local (L) and the
    // second push may be a constant (C): the operands are found by their
    // slots without a scope test.
#define X(name, opcode, expression) kFuseStoreLL##name,
    LUMETO_FAST_INT_OPERATORS(X)
#undef X
#define X(name, opcode, expression) kFuseStoreLC##name,
    LUMETO_FAST_INT_OPERATORS(X)
#undef X
#define X(name, opcode, expression) kFuseTestLL##name,
    LUMETO_FAST_INT_OPERATORS(X)
#undef X
#define X(name, opcode, expression) kFuseTestLC##name,
    LUMETO_FAST_INT_OPERATORS(X)
#undef X
    // A loop's step and test: i = i + c or i = i - c on one plain int local
    // (an LC store), then, through the jump back and a line mark, the loop's
    // test of that local (an LC or LL test) by comparison `name`.
#define X(name, expression) kFuseStep##name,
    LUMETO_FAST_COMPARISONS(X)
#undef X
    kFastKindCount,
    // A line mark whose next record runs as kind k has kind kFastLineThen + k:
    // the mark is done on the way into k's handler.
    kFastLineThen = kFastKindCount,
};
// clang-format on

// A loop step's test, kept in the records of the step's own run: the
// constant's record holds the bytes from the step to the test's jump target
// (`target`) and to the record behind the test (`next`); the operator's
// record holds the test's first name hash (`word`), its second operand's
// slot (`small`) and name hash or constant (`target`), and these flags; the
// assignment's record holds the step as one wrapping addend (`next`).
inline constexpr int16_t kStepConstant = 1;    // the test compares with a constant
inline constexpr int16_t kStepJumpIfTrue = 2;  // the test jumps when true

// Jump targets that are no record.
inline constexpr int32_t kTargetUnmapped = -1;  // in the block but not at a decoded instruction
inline constexpr int32_t kTargetOutside = -2;   // outside the block (reported by the jump)

// One instruction, decoded once. A fused record's run covers the records
// behind it, each of which still describes (and can run) its own
// instruction, so a jump into the middle of a run finds its own record.
struct TFastOp {
    uint16_t kind;    // how to run from here (TFastKind)
    uint16_t opcode;  // the instruction's opcode word
    int16_t flags;    // variable-operand flags
    int16_t small;    // local slot, line, argument count
    uint32_t word;    // name hash, constant, float bits or selector
    uint32_t offset;  // code offset of the instruction
    // Jump: the target record; assignment: operator | pop << 8 | type << 12;
    // built-in: the call-site index; loop step: bytes to the loop's test.
    int32_t target;
    // Bytes from this record to the record to go on with: for the first
    // record of a fused run, behind the run; for a jump with a target
    // record, that target (both followed through unconditional jumps).
    int32_t next;
};
static_assert(sizeof(TFastOp) == 24, "a record is 24 bytes");

// A built-in call site's handler, looked up again when the registry changes.
struct TBuiltinSite {
    uint32_t generation;  // registry generation of the lookup; 0 = none yet
    int32_t kind;         // TBuiltinKind, -1 when the selector names none
    TBuiltinHandler handler;
};

struct TCodeTranslation {
    const uint8_t* begin;
    uint32_t size;
    std::vector<TFastOp> ops;  // the decode in code order, then one kFastLeave record
    std::vector<TBuiltinSite> builtinSites;
    // Bit o of `starts` is set when a record starts at offset o; `rankBefore`
    // counts the records before each 64-offset word.
    std::vector<uint64_t> starts;
    std::vector<uint32_t> rankBefore;
};

// The record that starts at `offset`, or -1.
inline int32_t FindFastOp(const TCodeTranslation& translation, uint32_t offset) {
    if (offset >= translation.size) return -1;
    const uint64_t bits = translation.starts[offset >> 6];
    const uint32_t bit = offset & 63;
    if (((bits >> bit) & 1) == 0) return -1;
    return static_cast<int32_t>(
        translation.rankBefore[offset >> 6] +
        static_cast<uint32_t>(__builtin_popcountll(bits & ((uint64_t{1} << bit) - 1))));
}

// Decodes the block. The translation reads only bytes the engine never
// rewrites (slot words and call caches are read in the code as they run).
TCodeTranslation* BuildCodeTranslation(const uint8_t* begin, uint32_t size);

// The translation of a loaded block, built on its first run; null when
// translations are switched off. `begin` and `end` bound the block (a
// frame's codeBegin and codeEnd).
TCodeTranslation* GetCodeTranslation(const uint8_t* begin, const uint8_t* end);
// Drops the translation of a block that is about to be freed.
void DropCodeTranslation(const uint8_t* begin);
// Drops every translation.
void DropAllCodeTranslations();
// Changes each time a translation is dropped: a run holding one checks it
// after anything that may have freed code.
extern uint32_t CodeTranslationGeneration;
inline uint32_t GetCodeTranslationGeneration() { return CodeTranslationGeneration; }

// Translated runs on or off (on at start). Off, every instruction runs in
// place through the general routines: tests compare the two.
void SetCodeTranslationEnabled(bool enabled);
bool IsCodeTranslationEnabled();

// Runs the current thread's current frame from record `index` of
// `translation` until the frame leaves the translated form (a call, a
// return, a wait, a jump to an offset the decode does not reach, the end of
// the turn); the frame's code and stack pointers are then written back.
void RunTranslatedCode(TCodeTranslation* translation, int32_t index);

// Whether a debugger's line hook is installed (engine/interpreter.cpp).
bool IsLineHookInstalled();

// One opcode through the general routines, which read and write the
// frame's code and stack pointers; the code pointer already stands behind
// the fixed operand (engine/interpreter.cpp).
void ExecuteOpcode(uint16_t opcode, uint8_t* operand);
