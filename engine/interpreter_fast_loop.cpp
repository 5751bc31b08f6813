// The translated run of a code block: its records dispatched by computed
// goto with the frame's code and stack pointers and the locals base in
// registers. Each record does exactly what its instruction does through
// the general routines, or hands the instruction to them; a fused run is
// its parts back to back without a dispatch between them, and it hands the
// first part that cannot run fast to the general routines where that part
// stands.
#include <algorithm>
#include <array>

#include "engine/byte_reader.h"
#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/interpreter.h"
#include "engine/interpreter_translation.h"
#include "engine/objects.h"
#include "engine/opcodes.h"
#include "engine/operators.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "engine/variables.h"

// The checks that send a record to the general routines fail rarely.
#define LUMETO_UNLIKELY(condition) __builtin_expect(!!(condition), 0)

namespace {

// What a line mark does besides noting the line; it changes only where the
// run leaves its records (a built-in, a general routine, a hook).
enum TLineMode : int {
    kLineQuiet,      // not thread 0, or a deeper frame of an object without read marks
    kLineClearRead,  // thread 0, frame 0, no read marks: the already-read flag is cleared
    kLineMarked,     // thread 0 with the object's read marks
    kLineLookUp,     // thread 0, the frame's read marks not looked up yet
};

struct TLineState {
    int mode;
    int knownRead;    // the already-read flag as this run last set it; -1 unknown
    bool alwaysRead;  // the object is on the always-read list
    bool debugger;    // a line hook is installed
    bool quiet;       // a mark only notes the line
    // kLineMarked: the record's bits when its owner lets marks set them in
    // place (TPassHooks::readMarkBits), and the lines they hold.
    uint8_t* markBits;
    uint32_t markLines;
};

bool IsQuietLine(const TLineState& line) {
    if (line.debugger || line.mode == kLineMarked || line.mode == kLineLookUp) return false;
    if (line.alwaysRead) return line.knownRead == 1;
    return line.mode == kLineQuiet || line.knownRead == 0;
}

TLineState LineStateFor(const TCallFrame* f, const TScriptThread* t, const uint8_t* code) {
    TLineState line{};
    if (t->id != 0)
        line.mode = kLineQuiet;
    else if (f->readMark == kReadMarkUnknown)
        line.mode = kLineLookUp;
    else if (f->readMark != kReadMarkNone)
        line.mode = kLineMarked;
    else
        line.mode = t->frameIndex == 0 ? kLineClearRead : kLineQuiet;
    line.knownRead = -1;
    if (GetAlwaysReadList()[0]) {
        const TScriptObject* object = FindObjectByCode(code);
        line.alwaysRead = object && IsInAlwaysReadList(object->name);
    }
    line.debugger = IsLineHookInstalled();
    line.quiet = IsQuietLine(line);
    if (line.mode == kLineMarked) line.markBits = GetPassHooks().readMarkBits(f->readMark, &line.markLines);
    return line;
}

// Tests and sets a line's bit in place; false when the line lies outside
// the bits (the record's owner decides then).
inline bool MarkLineInPlace(TLineState& line, int lineNumber) {
    const uint32_t at = static_cast<uint16_t>(lineNumber);
    if (line.markBits == nullptr || at >= line.markLines) return false;
    uint8_t& byte = line.markBits[at >> 3];
    const uint8_t bit = static_cast<uint8_t>(1u << (at & 7));
    const int old = (byte & bit) != 0 ? 1 : 0;
    byte = static_cast<uint8_t>(byte | bit);
    // The mark leaves the flag at the bit's old value, or at 1 for an object
    // on the always-read list.
    const int read = line.alwaysRead ? 1 : old;
    if (read != line.knownRead) {
        SetAlreadyRead(read);
        line.knownRead = read;
    }
    return true;
}

// The increment/decrement code and then the unary operator of a read.
inline int32_t ReadIntCell(int32_t* cell, int flags) {
    const int32_t old = *cell;
    int32_t result = old;
    switch (flags & 7) {
        case 1:
            result = *cell = WrapAdd(old, 1);
            break;
        case 2:
            result = *cell = WrapSub(old, 1);
            break;
        case 3:
            *cell = WrapAdd(old, 1);
            break;
        case 4:
            *cell = WrapSub(old, 1);
            break;
        default:
            break;
    }
    switch (flags & 0x18) {
        case 8:
            return WrapNeg(result);
        case 16:
            return result == 0 ? 1 : 0;
        case 24:
            return ~result;
        default:
            return result;
    }
}

// Floats know only negate.
inline float ReadFloatCell(float* cell, int flags) {
    const float old = *cell;
    float result = old;
    switch (flags & 7) {
        case 1:
            result = *cell = old + 1.0f;
            break;
        case 2:
            result = *cell = old - 1.0f;
            break;
        case 3:
            *cell = old + 1.0f;
            break;
        case 4:
            *cell = old - 1.0f;
            break;
        default:
            break;
    }
    return (flags & 0x18) == 8 ? -result : result;
}

inline int32_t CombineInt(int assignOperator, int32_t a, int32_t b) {
    switch (assignOperator) {
        case kAssignMul:
            return WrapMul(a, b);
        case kAssignDiv:
            return ScriptDivInt(a, b);
        case kAssignMod:
            return ScriptModInt(a, b);
        case kAssignAdd:
            return WrapAdd(a, b);
        case kAssignSub:
            return WrapSub(a, b);
        case kAssignShl:
            return ScriptShl(a, b);
        case kAssignShr:
            return ScriptShr(a, b);
        case kAssignAnd:
            return a & b;
        case kAssignXor:
            return a ^ b;
        case kAssignOr:
            return a | b;
        default:
            return b;
    }
}

inline float CombineFloat(int assignOperator, float a, float b) {
    switch (assignOperator) {
        case kAssignMul:
            return a * b;
        case kAssignDiv:
            return ScriptDivFloat(a, b);
        case kAssignAdd:
            return a + b;
        case kAssignSub:
            return a - b;
        default:
            return b;
    }
}

// A whole int value: written in one store, it is read back without a stall.
inline TScriptValue IntValue(uint32_t hash, int scope, int32_t n) {
    TScriptValue v;
    v.hash = hash;
    v.type = kTypeInt;
    v.scope = static_cast<int16_t>(scope);
    v.raw = static_cast<uint32_t>(n);
    return v;
}

// What a push leaves in a slot that a fused run ends above the stack
// pointer: of such a slot only the name-hash word can be seen again (every
// push writes a slot's type, scope and payload, and a constant's push or a
// string's leaves the hash word as it was), so only that word is written.
inline void LeaveScratch(TScriptValue* slot, const TFastOp& push) {
    if (push.opcode != kOpPushInt) slot->hash = push.word;
}

// The slot an int push leaves: a variable's push writes the whole value, a
// constant's leaves the slot's name-hash word as it was.
inline void WritePushedInt(TScriptValue* slot, const TFastOp& push, int32_t n) {
    if (push.opcode == kOpPushInt) {
        slot->type = kTypeInt;
        slot->scope = kScopeLocal;
        slot->raw = static_cast<uint32_t>(n);
    } else {
        *slot = IntValue(push.word, kScopeLocal, n);
    }
}

// The record `delta` bytes from `op` (TFastOp::next).
inline TFastOp* FastOpAt(TFastOp* op, int32_t delta) {
    return reinterpret_cast<TFastOp*>(reinterpret_cast<char*>(op) + delta);
}

inline int32_t WrapIndex(int32_t index, int32_t extent) {
    const int32_t r = index % extent;
    return r < 0 ? r + extent : r;
}

// A run's label table: one handler label a record kind, then one a line
// mark followed by that kind.
using TFastLabels = std::array<void*, 2 * kFastKindCount>;

// The kinds' own handlers with every line mark sent to `lineLabel`.
TFastLabels EveryLineMarkTo(void* const (&handlers)[2 * kFastKindCount], void* lineLabel) {
    TFastLabels labels{};
    std::copy(handlers, handlers + kFastKindCount, labels.begin());
    std::fill(labels.begin() + kFastKindCount, labels.end(), lineLabel);
    return labels;
}

}  // namespace

void RunTranslatedCode(TCodeTranslation* translation, int32_t index) {
    // Handlers by record kind, then the line-mark variants of each kind. While
    // line marks do nothing but note the line, they run from QuietLabels:
    // the mark is noted on the way into the next record's handler. While
    // they set read-mark bits that lie in place, MarkedLabels sends them to
    // `line_marked`. Otherwise LoudLabels sends every mark to `line_slow`.
    // clang-format off
    static void* const QuietLabels[2 * kFastKindCount] = {
#define X(name) &&k_##name,
        LUMETO_FAST_SINGLE_KINDS(X)
#undef X
#define X(name, value, expression) &&k_##name,
        LUMETO_FAST_INT_OPERATORS(X)
#undef X
#define X(name, value, expression) &&k_Store##name,
        LUMETO_FAST_INT_OPERATORS(X)
#undef X
#define X(name, value, expression) &&k_Test##name,
        LUMETO_FAST_INT_OPERATORS(X)
#undef X
#define X(name, value, expression) &&k_StoreLL##name,
        LUMETO_FAST_INT_OPERATORS(X)
#undef X
#define X(name, value, expression) &&k_StoreLC##name,
        LUMETO_FAST_INT_OPERATORS(X)
#undef X
#define X(name, value, expression) &&k_TestLL##name,
        LUMETO_FAST_INT_OPERATORS(X)
#undef X
#define X(name, value, expression) &&k_TestLC##name,
        LUMETO_FAST_INT_OPERATORS(X)
#undef X
#define X(name, expression) &&k_Step##name,
        LUMETO_FAST_COMPARISONS(X)
#undef X
#define X(name) &&l_##name,
        LUMETO_FAST_SINGLE_KINDS(X)
#undef X
#define X(name, value, expression) &&l_##name,
        LUMETO_FAST_INT_OPERATORS(X)
#undef X
#define X(name, value, expression) &&l_Store##name,
        LUMETO_FAST_INT_OPERATORS(X)
#undef X
#define X(name, value, expression) &&l_Test##name,
        LUMETO_FAST_INT_OPERATORS(X)
#undef X
#define X(name, value, expression) &&l_StoreLL##name,
        LUMETO_FAST_INT_OPERATORS(X)
#undef X
#define X(name, value, expression) &&l_StoreLC##name,
        LUMETO_FAST_INT_OPERATORS(X)
#undef X
#define X(name, value, expression) &&l_TestLL##name,
        LUMETO_FAST_INT_OPERATORS(X)
#undef X
#define X(name, value, expression) &&l_TestLC##name,
        LUMETO_FAST_INT_OPERATORS(X)
#undef X
#define X(name, expression) &&l_Step##name,
        LUMETO_FAST_COMPARISONS(X)
#undef X
    };
    // clang-format on
    // The same handlers with every line mark sent to one place.
    static const TFastLabels LoudLabels = EveryLineMarkTo(QuietLabels, &&line_slow);
    static const TFastLabels MarkedLabels = EveryLineMarkTo(QuietLabels, &&line_marked);

    TCallFrame* const f = CurrentFrame;
    TScriptThread* const t = CurrentThread;
    uint8_t* const code = const_cast<uint8_t*>(translation->begin);
    const uint32_t generation = GetCodeTranslationGeneration();
    TFastOp* ip = translation->ops.data() + index;

    // The registers of the run; the variable tables are read where they are
    // used (no fast record changes them).
    TScriptValue* stack;
    int sp, base, growAt;
    void* const* labels;  // QuietLabels, MarkedLabels or LoudLabels
    // The last line mark noted since the frame's current line was written:
    // the line is written only where something can look at it.
    const TFastOp* lastLine = nullptr;
    // What a line mark does is looked up again at the first mark after
    // anything that may have changed it (`line_slow` until then).
    TLineState line{};
    bool lineStale;

// The label table for what line marks do now.
#define LUMETO_LINE_LABELS()                                                                 \
    (line.quiet                                                               ? QuietLabels         \
     : line.mode == kLineMarked && line.markBits != nullptr && !line.debugger ? MarkedLabels.data() \
                                                                              : LoudLabels.data())

// Everything another routine may have changed, read again.
#define LUMETO_RELOAD()                             \
    do {                                            \
        stack = t->stack;                           \
        sp = f->stackPointer;                       \
        base = f->localsBase;                       \
        growAt = t->stackCapacity - kTableHeadroom; \
        lineStale = true;                           \
        labels = LoudLabels.data();                 \
    } while (0)

// The frame's code and stack pointers, and its current line, as the
// instructions run so far leave them.
#define LUMETO_WRITE_BACK(codePointer)        \
    do {                                      \
        if (lastLine != nullptr) {            \
            f->currentLine = lastLine->small; \
            lastLine = nullptr;               \
        }                                     \
        f->code = (codePointer);              \
        f->stackPointer = sp;                 \
    } while (0)

// After a general routine, a built-in or a hook: go on only when the same
// frame of the same thread stands where the instruction leaves it and no
// translation was dropped; otherwise the caller finds the place again.
#define LUMETO_RESUME(expected)                                                                      \
    do {                                                                                             \
        if (VmState != kVmRun || CurrentFrame != f || CurrentThread != t || f->code != (expected) || \
            GetCodeTranslationGeneration() != generation)                                            \
            return;                                                                                  \
        LUMETO_RELOAD();                                                                             \
    } while (0)

#define LUMETO_DISPATCH() goto* labels[ip->kind]

// Goes on at `taken` when `condition` holds, else at `other`, by a branch:
// a conditional move would make the next record wait for the condition's
// operands, chaining every turn of a loop to the arithmetic of the last;
// the empty asm keeps the compiler from making one.
#define LUMETO_BRANCH(condition, taken, other) \
    do {                                       \
        if (condition) {                       \
            ip = (taken);                      \
            asm volatile("");                  \
            LUMETO_DISPATCH();                 \
        }                                      \
        ip = (other);                          \
        LUMETO_DISPATCH();                     \
    } while (0)

// The variable an operand names when it is found at once: a local slot below
// `limit`, a persistent or global variable at its hinted position, a thread
// variable by the table search. Anything else (a hint that misses, a
// variable to create, a slot outside the stack) goes to `fail`.
#define LUMETO_FIND(op, limit, out, fail)                                                                 \
    do {                                                                                                  \
        const int scope_ = VarScope((op).flags);                                                          \
        if (scope_ == kScopeLocal) {                                                                      \
            const int slot_ = base + (op).small;                                                          \
            if (LUMETO_UNLIKELY(static_cast<unsigned>(slot_) >= static_cast<unsigned>(limit))) goto fail; \
            out = &stack[slot_];                                                                          \
        } else if (scope_ == kScopeGlobal || scope_ == kScopePersistent) {                                \
            const TVariableTable& table_ = scope_ == kScopeGlobal ? GlobalVars : EternalVars;             \
            const int hint_ = static_cast<int16_t>(LoadLe16(code + (op).offset + 8));                     \
            if (hint_ < 0 || hint_ >= table_.count || table_.values[hint_].hash != (op).word) goto fail;  \
            out = &table_.values[hint_];                                                                  \
        } else if (scope_ == kScopeThread) {                                                              \
            TScriptValue* const vars_ = t->vars;                                                          \
            const int count_ = t->varCount;                                                               \
            int k_ = 0;                                                                                   \
            while (k_ < count_ && vars_[k_].hash != (op).word) ++k_;                                      \
            if (LUMETO_UNLIKELY(k_ == count_)) goto fail;                                                 \
            out = &vars_[k_];                                                                             \
        } else {                                                                                          \
            goto fail;                                                                                    \
        }                                                                                                 \
    } while (0)

// The int an int push gives (a constant, or an int variable with its
// increment/decrement and unary codes applied), without writing the stack;
// `limit` bounds a local.
#define LUMETO_FETCH_INT(op, limit, out, fail)                                       \
    do {                                                                             \
        if ((op).opcode == kOpPushInt) {                                             \
            out = static_cast<int32_t>((op).word);                                   \
        } else {                                                                     \
            TScriptValue* var_;                                                      \
            LUMETO_FIND(op, limit, var_, fail);                                      \
            if (LUMETO_UNLIKELY(var_->type != kTypeInt)) goto fail;                  \
            out = ((op).flags & 0x1F) ? ReadIntCell(&var_->i, (op).flags) : var_->i; \
        }                                                                            \
    } while (0)

// The element an array access names: the array variable found at once,
// holding an array of the access's kind with every dimension set, and int
// or float indexes in the `count_` slots on top.
#define LUMETO_FIND_ELEMENT(op, operands, elementType, out, fail)                                           \
    do {                                                                                                    \
        const int count_ = ElementIndexCount((op).flags);                                                   \
        TScriptValue* var_;                                                                                 \
        LUMETO_FIND(op, sp - (operands), var_, fail);                                                       \
        if (var_->type < kTypeIntArray || var_->type > kTypeStringArray || var_->arr == nullptr) goto fail; \
        TScriptArray* array_ = var_->arr;                                                                   \
        if (LUMETO_UNLIKELY((array_->elementType == kTypeString) != ((elementType) == kTypeString)))        \
            goto fail;                                                                                      \
        if (LUMETO_UNLIKELY(array_->dimA <= 0 || array_->dimB <= 0 || array_->dimC <= 0)) goto fail;        \
        for (int k_ = 1; k_ <= count_; ++k_)                                                                \
            if (LUMETO_UNLIKELY(stack[sp - k_].type >= kTypeString)) goto fail;                             \
        int64_t at_ = WrapIndex(stack[sp - 1].i, array_->dimC);                                             \
        if (count_ >= 2)                                                                                    \
            at_ += static_cast<int64_t>(WrapIndex(stack[sp - 2].i, array_->dimB)) * array_->dimC;           \
        if (count_ >= 3)                                                                                    \
            at_ += static_cast<int64_t>(WrapIndex(stack[sp - 3].i, array_->dimA)) * array_->dimB *          \
                   array_->dimC;                                                                            \
        out = &ArrayElements(array_)[at_];                                                                  \
    } while (0)

// The pop form of an int assignment of `right` (the value a fused run keeps
// in a register) to the variable of `op`, the value standing in slot `at`,
// which the pop leaves above the stack pointer. The set form writes the
// variable whole and names the slot after it; a compound form combines into
// the variable and leaves the slot as the push `pushed` did. A set target
// that holds a record, or a compound target that is not an int, goes to
// `fail`.
#define LUMETO_STORE_INT(op, pushed, at, right, fail)                  \
    do {                                                               \
        TScriptValue* var_;                                            \
        LUMETO_FIND(op, at, var_, fail);                               \
        const int assignment_ = (op).target & 0xFF;                    \
        if (assignment_ == kAssignSet) {                               \
            if (LUMETO_UNLIKELY(var_->type >= kTypeString)) goto fail; \
            *var_ = IntValue((op).word, VarScope((op).flags), right);  \
            stack[at].hash = (op).word;                                \
        } else {                                                       \
            if (LUMETO_UNLIKELY(var_->type != kTypeInt)) goto fail;    \
            if (assignment_ != kAssignMod || (right) != 0)             \
                var_->i = CombineInt(assignment_, var_->i, right);     \
            LeaveScratch(&stack[at], pushed);                          \
        }                                                              \
    } while (0)

    LUMETO_RELOAD();
    LUMETO_DISPATCH();

// Line marks while they only note the line (QuietLabels); the fused
// forms' marks run straight into their handlers below.
#define LUMETO_LINE_INTO(label)  \
    l_##label : lastLine = ip++; \
    goto k_##label;
#define X(name) LUMETO_LINE_INTO(name)
    LUMETO_FAST_SINGLE_KINDS(X)
#undef X
#define X(name, value, expression) LUMETO_LINE_INTO(name)
    LUMETO_FAST_INT_OPERATORS(X)
#undef X
#undef LUMETO_LINE_INTO

// A mark followed by another mark.
k_Line:
    if (labels != QuietLabels) goto line_slow;
    lastLine = ip++;
    LUMETO_DISPATCH();

line_slow : {
    // The whole line opcode: the current line, the read marks, the
    // always-read list and the debugger's hook, with the code pointer behind
    // the mark.
    const int lineNumber = ip->small;
    uint8_t* const behind = code + ip->offset + 4;
    LUMETO_WRITE_BACK(behind);
    f->currentLine = lineNumber;
    TPassHooks& hooks = GetPassHooks();
    if (lineStale) {
        line = LineStateFor(f, t, code);
        lineStale = false;
    }
    if (line.mode == kLineLookUp) {
        f->readMark = hooks.findReadMark(code + ip->offset + 2);
        if (f->readMark == kReadMarkUnknown) f->readMark = kReadMarkNone;
        line.mode = f->readMark != kReadMarkNone ? kLineMarked
                    : t->frameIndex == 0         ? kLineClearRead
                                                 : kLineQuiet;
        if (line.mode == kLineMarked) line.markBits = hooks.readMarkBits(f->readMark, &line.markLines);
    }
    if (line.mode == kLineMarked) {
        if (!MarkLineInPlace(line, lineNumber)) {
            // The mark's bit index is the operand's 16 bits unsigned.
            const int old = hooks.testAndSetReadMark(f->readMark, lineNumber & 0xFFFF);
            SetAlreadyRead(old);
            line.knownRead = old != 0 ? 1 : 0;
        }
    } else if (line.mode == kLineClearRead && !line.alwaysRead && line.knownRead != 0) {
        SetAlreadyRead(0);
        line.knownRead = 0;
    }
    if (line.alwaysRead && line.knownRead != 1) {
        SetAlreadyRead(1);
        line.knownRead = 1;
    }
    line.quiet = IsQuietLine(line);
    labels = LUMETO_LINE_LABELS();
    if (line.debugger) {
        hooks.lineHook(lineNumber);
        LUMETO_RESUME(behind);
    }
    ++ip;
    LUMETO_DISPATCH();
}

line_marked:
    // A mark on thread 0 whose bit lies in place: nothing to write back.
    if (LUMETO_UNLIKELY(!MarkLineInPlace(line, ip->small))) goto line_slow;
    lastLine = ip++;
    LUMETO_DISPATCH();

k_Leave:
    LUMETO_WRITE_BACK(code + ip->offset);
    return;

k_General:
general : {
    uint8_t* const operand = code + ip->offset + 2;
    LUMETO_WRITE_BACK(operand + kOpcodeOperandSizes[ip->opcode]);
    ExecuteOpcode(ip->opcode, operand);
    LUMETO_RESUME(code + ip[1].offset);
    ++ip;
    LUMETO_DISPATCH();
}

k_Unknown:
    LUMETO_WRITE_BACK(code + ip->offset + 2);
    ReportScriptError("コード[%04X]は定義されていません", ip->opcode);
    LUMETO_RESUME(code + ip->offset + 2);
    ++ip;
    LUMETO_DISPATCH();

k_PushInt:
    if (LUMETO_UNLIKELY(sp + 1 >= growAt)) goto general;
    WritePushedInt(&stack[sp], *ip, static_cast<int32_t>(ip->word));
    ++sp;
    ++ip;
    LUMETO_DISPATCH();

k_PushFloat:
    if (LUMETO_UNLIKELY(sp + 1 >= growAt)) goto general;
    {
        TScriptValue& slot = stack[sp];
        slot.raw = ip->word;  // the float's bits
        slot.type = kTypeFloat;
        slot.scope = kScopeLocal;
        ++sp;
    }
    ++ip;
    LUMETO_DISPATCH();

k_PushVar : {
    if (LUMETO_UNLIKELY(sp + 1 >= growAt)) goto general;
    TScriptValue* v;
    LUMETO_FIND(*ip, sp, v, general);
    const int type = VarType(ip->flags);
    if (LUMETO_UNLIKELY(v->type != type)) goto general;
    TScriptValue pushed;
    pushed.hash = ip->word;
    pushed.type = static_cast<int16_t>(type);
    pushed.scope = kScopeLocal;
    if (type == kTypeInt) {
        pushed.raw = static_cast<uint32_t>((ip->flags & 0x1F) ? ReadIntCell(&v->i, ip->flags) : v->i);
    } else if (type == kTypeFloat) {
        const float value = ReadFloatCell(&v->f, ip->flags);
        pushed.raw = 0;
        pushed.f = value;
    } else {
        // The result shares the variable's string record.
        pushed.raw = v->raw;
        if (v->str) ++v->str->refs;
    }
    stack[sp++] = pushed;
    ++ip;
    LUMETO_DISPATCH();
}

k_PushElement : {
    const int count = ElementIndexCount(ip->flags);
    const int elementType = ElementType(ip->flags);
    if (LUMETO_UNLIKELY(sp < count)) goto general;
    TArrayElement* e;
    LUMETO_FIND_ELEMENT(*ip, count, elementType, e, general);
    sp -= count;
    TScriptValue& slot = stack[sp];
    if (elementType == kTypeInt) {
        slot.raw = static_cast<uint32_t>(ReadIntCell(&e->i, ip->flags));
    } else {
        const float value = ReadFloatCell(&e->f, ip->flags);
        slot.raw = 0;
        slot.f = value;
    }
    slot.hash = ip->word;
    slot.type = static_cast<int16_t>(elementType);
    slot.scope = kScopeLocal;
    ++sp;
    ++ip;
    LUMETO_DISPATCH();
}

k_Assign : {
    if (LUMETO_UNLIKELY(sp < 1 || stack[sp - 1].type != kTypeInt)) goto general;
    TScriptValue* v;
    LUMETO_FIND(*ip, sp - 1, v, general);
    TScriptValue& top = stack[sp - 1];
    const int assignOperator = ip->target & 0xFF;
    if (assignOperator == kAssignSet) {
        if (LUMETO_UNLIKELY(v->type >= kTypeString)) goto general;
        // The variable takes the value whole, payload word included.
        TScriptValue value;
        value.hash = ip->word;
        value.type = kTypeInt;
        value.scope = static_cast<int16_t>(VarScope(ip->flags));
        value.raw = top.raw;
        top = value;
        *v = value;
    } else {
        if (LUMETO_UNLIKELY(v->type != kTypeInt)) goto general;
        if (assignOperator == kAssignMod && top.i == 0) {
            top.i = 0;
        } else {
            v->i = CombineInt(assignOperator, v->i, top.i);
            top.i = v->i;
        }
    }
    if (ip->target & 0x100) --sp;
    ++ip;
    LUMETO_DISPATCH();
}

k_AssignElement : {
    const int count = ElementIndexCount(ip->flags);
    const int elementType = ip->target >> 12 & 7;
    const int assignOperator = ip->target & 0xFF;
    if (LUMETO_UNLIKELY(sp < count + 1)) goto general;
    TArrayElement* e;
    LUMETO_FIND_ELEMENT(*ip, count + 1, elementType, e, general);
    TScriptValue& top = stack[sp - count - 1];
    // A string or array on the right goes to the general routine (its
    // reports, its payload rule).
    if (LUMETO_UNLIKELY(top.type >= kTypeString)) goto general;
    if (assignOperator == kAssignSet) {
        const int32_t word = static_cast<int32_t>(top.raw & 0xFFFFFFFFu);
        e->raw = 0;
        e->i = word;
    } else if (elementType == kTypeInt) {
        e->i = assignOperator == kAssignMod && top.i == 0 ? 0 : CombineInt(assignOperator, e->i, top.i);
        if (assignOperator == kAssignMul) top.i = e->i;
    } else {
        const float right = OperandAsFloat(&top);
        if (assignOperator == kAssignDiv && right == 0.0f)
            e->f = e->f * 10000.0f;
        else
            e->f = CombineFloat(assignOperator, e->f, right);
    }
    sp -= count;
    if (ip->target & 0x100) --sp;
    ++ip;
    LUMETO_DISPATCH();
}

k_Jump:
    if (LUMETO_UNLIKELY(ip->target < 0)) goto general;
    ip = FastOpAt(ip, ip->next);
    LUMETO_DISPATCH();

k_JumpIfTrue:
    if (LUMETO_UNLIKELY(sp < 1 || stack[sp - 1].type != kTypeInt || ip->target < 0)) goto general;
    --sp;
    LUMETO_BRANCH(stack[sp].i != 0, FastOpAt(ip, ip->next), ip + 1);

k_JumpIfFalse:
    if (LUMETO_UNLIKELY(sp < 1 || stack[sp - 1].type != kTypeInt || ip->target < 0)) goto general;
    --sp;
    LUMETO_BRANCH(stack[sp].i == 0, FastOpAt(ip, ip->next), ip + 1);

k_Pop:
    if (LUMETO_UNLIKELY(sp < 1 || stack[sp - 1].type >= kTypeString)) goto general;
    --sp;
    ++ip;
    LUMETO_DISPATCH();

k_Builtin : {
    // A plain built-in called as the dispatcher calls it, its handler looked
    // up once per registry change instead of at every call.
    const int argumentCount = ip->small;
    if (LUMETO_UNLIKELY(argumentCount < 0 || sp - argumentCount < 1)) goto general;
    TBuiltinSite& site = translation->builtinSites[static_cast<size_t>(ip->target)];
    const uint32_t builtinGeneration = GetBuiltinRegistryGeneration();
    if (site.generation != builtinGeneration) {
        const TRegisteredBuiltin* row = FindBuiltin(ip->word);
        site.kind = row ? row->kind : -1;
        site.handler = row ? row->handler : nullptr;
        site.generation = builtinGeneration;
    }
    if (LUMETO_UNLIKELY(site.kind != kBuiltinPlain)) goto general;
    uint8_t* const behind = code + ip->offset + 8;
    const int callBase = sp - argumentCount;
    LUMETO_WRITE_BACK(behind);
    site.handler(argumentCount);
    CleanUpBuiltinStack(callBase, ip->opcode == kOpCallBuiltinDrop ? 1 : 0);
    LUMETO_RESUME(behind);
    ++ip;
    LUMETO_DISPATCH();
}

// push an int, assign it (x = 5, i += 1, x = y)
k_PushStore : {
    const int sp0 = sp;
    if (LUMETO_UNLIKELY(sp0 + 1 >= growAt)) goto general;
    int32_t a;
    LUMETO_FETCH_INT(ip[0], sp0, a, general);
    LUMETO_STORE_INT(ip[1], ip[0], sp0, a, push_store_pushed);
    ip = FastOpAt(ip, ip->next);
    LUMETO_DISPATCH();
push_store_pushed:
    WritePushedInt(&stack[sp0], ip[0], a);
    sp = sp0 + 1;
    ip += 1;
    goto general;
}

// The operator alone, on two ints: the left slot's payload word is
// written whole (its upper half kept), so a whole read of it does not stall.
#define X(name, value, expression)                                                                       \
    k_##name : if (LUMETO_UNLIKELY(sp < 2 ||                                                             \
                                   (stack[sp - 2].type | stack[sp - 1].type) != kTypeInt)) goto general; \
    {                                                                                                    \
        const uint64_t left_ = stack[sp - 2].raw;                                                        \
        const int32_t a = static_cast<int32_t>(left_), b = stack[sp - 1].i;                              \
        stack[sp - 2].raw = (left_ & 0xFFFFFFFF00000000u) | static_cast<uint32_t>(expression);           \
        --sp;                                                                                            \
    }                                                                                                    \
    ++ip;                                                                                                \
    LUMETO_DISPATCH();
    LUMETO_FAST_INT_OPERATORS(X)
#undef X

// push, push, operator, assign: x = a op b. The values stay in registers;
// the two slots the pushes used are written once as the four instructions
// leave them. A part that cannot run fast gets the slots the parts before
// it leave, and the general routines from there.
#define X(name, value, expression)                                                  \
    l_Store##name : lastLine = ip++; /* the mark, then the run (QuietLabels) */     \
    k_Store##name : {                                                               \
        const int sp0 = sp;                                                         \
        if (LUMETO_UNLIKELY(sp0 + 1 >= growAt)) goto general;                       \
        int32_t a, b;                                                               \
        LUMETO_FETCH_INT(ip[0], sp0, a, general);                                   \
        /* a local in the slot just pushed is read by the general routine */        \
        if (LUMETO_UNLIKELY(sp0 + 2 >= growAt)) goto store_pushed_one_##name;       \
        LUMETO_FETCH_INT(ip[1], sp0, b, store_pushed_one_##name);                   \
        {                                                                           \
            const int32_t result = (expression);                                    \
            LUMETO_STORE_INT(ip[3], ip[0], sp0, result, store_pushed_two_##name);   \
            LeaveScratch(&stack[sp0 + 1], ip[1]);                                   \
            ip = FastOpAt(ip, ip->next);                                            \
            LUMETO_DISPATCH();                                                      \
        }                                                                           \
        store_pushed_one_##name : WritePushedInt(&stack[sp0], ip[0], a);            \
        sp = sp0 + 1;                                                               \
        ip += 1;                                                                    \
        goto general;                                                               \
        store_pushed_two_##name : WritePushedInt(&stack[sp0], ip[0], (expression)); \
        WritePushedInt(&stack[sp0 + 1], ip[1], b);                                  \
        sp = sp0 + 1;                                                               \
        ip += 3;                                                                    \
        goto general;                                                               \
    }
    LUMETO_FAST_INT_OPERATORS(X)
#undef X

// push, push, operator, conditional jump: while (a op b).
#define X(name, value, expression)                                                                        \
    l_Test##name : lastLine = ip++; /* the mark, then the run (QuietLabels) */                            \
    k_Test##name : {                                                                                      \
        const int sp0 = sp;                                                                               \
        if (LUMETO_UNLIKELY(sp0 + 1 >= growAt)) goto general;                                             \
        int32_t a, b;                                                                                     \
        LUMETO_FETCH_INT(ip[0], sp0, a, general);                                                         \
        if (LUMETO_UNLIKELY(sp0 + 2 >= growAt)) goto test_pushed_one_##name;                              \
        LUMETO_FETCH_INT(ip[1], sp0, b, test_pushed_one_##name);                                          \
        {                                                                                                 \
            const int32_t result = (expression);                                                          \
            if (ip[3].target < 0) {                                                                       \
                WritePushedInt(&stack[sp0], ip[0], result);                                               \
                WritePushedInt(&stack[sp0 + 1], ip[1], b);                                                \
                sp = sp0 + 1;                                                                             \
                ip += 3;                                                                                  \
                goto general;                                                                             \
            }                                                                                             \
            LeaveScratch(&stack[sp0], ip[0]);                                                             \
            LeaveScratch(&stack[sp0 + 1], ip[1]);                                                         \
            LUMETO_BRANCH((result != 0) == (ip[3].opcode == kOpJumpIfTrue), FastOpAt(ip + 3, ip[3].next), \
                          FastOpAt(ip, ip->next));                                                        \
        }                                                                                                 \
        test_pushed_one_##name : WritePushedInt(&stack[sp0], ip[0], a);                                   \
        sp = sp0 + 1;                                                                                     \
        ip += 1;                                                                                          \
        goto general;                                                                                     \
    }
    LUMETO_FAST_INT_OPERATORS(X)
#undef X

// The same runs on plain int locals found by their slots (and a constant
// second operand). Nothing is written before every check has passed, so a
// check that fails hands the whole run to the general form above, which
// sorts out which part cannot run fast.
#define X(name, value, expression)                                                                           \
    l_StoreLL##name : lastLine = ip++; /* the mark, then the run (QuietLabels) */                            \
    k_StoreLL##name : {                                                                                      \
        const int sp0 = sp;                                                                                  \
        const unsigned slotA = static_cast<unsigned>(base + ip[0].small);                                    \
        const unsigned slotB = static_cast<unsigned>(base + ip[1].small);                                    \
        const unsigned slotX = static_cast<unsigned>(base + ip[3].small);                                    \
        if (sp0 + 2 >= growAt || slotA >= static_cast<unsigned>(sp0) ||                                      \
            slotB >= static_cast<unsigned>(sp0) || slotX >= static_cast<unsigned>(sp0))                      \
            goto k_Store##name;                                                                              \
        if (stack[slotA].type != kTypeInt || stack[slotB].type != kTypeInt ||                                \
            stack[slotX].type >= kTypeString)                                                                \
            goto k_Store##name;                                                                              \
        const int32_t a = stack[slotA].i, b = stack[slotB].i;                                                \
        stack[slotX] = IntValue(ip[3].word, kScopeLocal, (expression));                                      \
        stack[sp0].hash = ip[3].word;                                                                        \
        stack[sp0 + 1].hash = ip[1].word;                                                                    \
        ip = FastOpAt(ip, ip->next);                                                                         \
        LUMETO_DISPATCH();                                                                                   \
    }                                                                                                        \
    l_StoreLC##name : lastLine = ip++; /* the mark, then the run (QuietLabels) */                            \
    k_StoreLC##name : {                                                                                      \
        const int sp0 = sp;                                                                                  \
        const unsigned slotA = static_cast<unsigned>(base + ip[0].small);                                    \
        const unsigned slotX = static_cast<unsigned>(base + ip[3].small);                                    \
        if (sp0 + 2 >= growAt || slotA >= static_cast<unsigned>(sp0) || slotX >= static_cast<unsigned>(sp0)) \
            goto k_Store##name;                                                                              \
        if (stack[slotA].type != kTypeInt || stack[slotX].type >= kTypeString) goto k_Store##name;           \
        const int32_t a = stack[slotA].i, b = static_cast<int32_t>(ip[1].word);                              \
        stack[slotX] = IntValue(ip[3].word, kScopeLocal, (expression));                                      \
        stack[sp0].hash = ip[3].word;                                                                        \
        ip = FastOpAt(ip, ip->next);                                                                         \
        LUMETO_DISPATCH();                                                                                   \
    }                                                                                                        \
    l_TestLL##name : lastLine = ip++; /* the mark, then the run (QuietLabels) */                             \
    k_TestLL##name : {                                                                                       \
        const int sp0 = sp;                                                                                  \
        const unsigned slotA = static_cast<unsigned>(base + ip[0].small);                                    \
        const unsigned slotB = static_cast<unsigned>(base + ip[1].small);                                    \
        if (sp0 + 2 >= growAt || slotA >= static_cast<unsigned>(sp0) ||                                      \
            slotB >= static_cast<unsigned>(sp0) || ip[3].target < 0)                                         \
            goto k_Test##name;                                                                               \
        if (stack[slotA].type != kTypeInt || stack[slotB].type != kTypeInt) goto k_Test##name;               \
        const int32_t a = stack[slotA].i, b = stack[slotB].i;                                                \
        const int32_t result = (expression);                                                                 \
        stack[sp0].hash = ip[0].word;                                                                        \
        stack[sp0 + 1].hash = ip[1].word;                                                                    \
        LUMETO_BRANCH((result != 0) == (ip[3].opcode == kOpJumpIfTrue), FastOpAt(ip + 3, ip[3].next),        \
                      FastOpAt(ip, ip->next));                                                               \
    }                                                                                                        \
    l_TestLC##name : lastLine = ip++; /* the mark, then the run (QuietLabels) */                             \
    k_TestLC##name : {                                                                                       \
        const int sp0 = sp;                                                                                  \
        const unsigned slotA = static_cast<unsigned>(base + ip[0].small);                                    \
        if (sp0 + 2 >= growAt || slotA >= static_cast<unsigned>(sp0) || ip[3].target < 0) goto k_Test##name; \
        if (LUMETO_UNLIKELY(stack[slotA].type != kTypeInt)) goto k_Test##name;                               \
        const int32_t a = stack[slotA].i, b = static_cast<int32_t>(ip[1].word);                              \
        const int32_t result = (expression);                                                                 \
        stack[sp0].hash = ip[0].word;                                                                        \
        LUMETO_BRANCH((result != 0) == (ip[3].opcode == kOpJumpIfTrue), FastOpAt(ip + 3, ip[3].next),        \
                      FastOpAt(ip, ip->next));                                                               \
    }
    LUMETO_FAST_INT_OPERATORS(X)
#undef X

// A loop's step and test in one record: the LC store i = i + c (or - c), as
// its own form does, then the loop's test of i with i still in a register.
// Whatever the test cannot take (a line mark that does more than note the
// line, a second operand that is not a plain int local) runs from the
// test's own records.
#define X(name, expression)                                                                              \
    l_Step##name : lastLine = ip++; /* the mark, then the run (QuietLabels) */                           \
    k_Step##name : {                                                                                     \
        const int sp0 = sp;                                                                              \
        const unsigned slot = static_cast<unsigned>(base + ip[0].small);                                 \
        if (LUMETO_UNLIKELY(sp0 + 2 >= growAt || slot >= static_cast<unsigned>(sp0) ||                   \
                            stack[slot].type != kTypeInt)) {                                             \
            if (ip[2].opcode == kOpAdd) goto k_StoreLCAdd;                                               \
            goto k_StoreLCSub;                                                                           \
        }                                                                                                \
        const int32_t a = WrapAdd(stack[slot].i, ip[3].next);                                            \
        stack[slot] = IntValue(ip[3].word, kScopeLocal, a);                                              \
        const TFastOp& facts = ip[2];                                                                    \
        if (LUMETO_UNLIKELY(ip->next != ip->target)) {                                                   \
            /* a line mark between the jump back and the test */                                         \
            if (labels != QuietLabels) goto step_stored_##name;                                          \
            lastLine = FastOpAt(ip, ip->next);                                                           \
        }                                                                                                \
        int32_t b;                                                                                       \
        if (facts.flags & kStepConstant) {                                                               \
            b = facts.target;                                                                            \
        } else {                                                                                         \
            const unsigned slotB = static_cast<unsigned>(base + facts.small);                            \
            if (LUMETO_UNLIKELY(slotB >= static_cast<unsigned>(sp0) || stack[slotB].type != kTypeInt)) { \
                goto step_stored_##name;                                                                 \
            }                                                                                            \
            b = stack[slotB].i;                                                                          \
            stack[sp0 + 1].hash = static_cast<uint32_t>(facts.target);                                   \
        }                                                                                                \
        stack[sp0].hash = facts.word;                                                                    \
        LUMETO_BRANCH(((expression) != 0) == ((facts.flags & kStepJumpIfTrue) != 0),                     \
                      FastOpAt(ip, ip[1].target), FastOpAt(ip, ip[1].next));                             \
        step_stored_##name : /* the step is done: the slot it used, then what follows it */              \
                             stack[sp0]                                                                  \
                                 .hash = ip[3].word;                                                     \
        ip = FastOpAt(ip, ip->next);                                                                     \
        LUMETO_DISPATCH();                                                                               \
    }
    LUMETO_FAST_COMPARISONS(X)
#undef X

#undef LUMETO_FIND_ELEMENT
#undef LUMETO_STORE_INT
#undef LUMETO_FETCH_INT
#undef LUMETO_FIND
#undef LUMETO_BRANCH
#undef LUMETO_DISPATCH
#undef LUMETO_RESUME
#undef LUMETO_WRITE_BACK
#undef LUMETO_RELOAD
#undef LUMETO_LINE_LABELS
}
