// The translated run of a code block: its records dispatched by computed
// goto with the frame's code and stack pointers, the locals base and the
// variable tables in registers. Each record does exactly what its
// instruction does through the general routines, or hands the instruction
// to them; a fused run is its parts back to back without a dispatch
// between them, and it hands the first part that cannot run fast to the
// general routines where that part stands.
#include <cstring>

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

namespace {

// What a line mark does besides noting the line, fixed for a run.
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
};

bool IsQuietLine(const TLineState& line) {
    if (line.debugger || line.mode == kLineMarked || line.mode == kLineLookUp) return false;
    if (line.alwaysRead) return line.knownRead == 1;
    return line.mode == kLineQuiet || line.knownRead == 0;
}

TLineState LineStateFor(const TCallFrame* f, const TScriptThread* t, const uint8_t* code) {
    TLineState line{};
    if (t->id != 0) line.mode = kLineQuiet;
    else if (f->readMark == kReadMarkUnknown) line.mode = kLineLookUp;
    else if (f->readMark != kReadMarkNone) line.mode = kLineMarked;
    else line.mode = t->frameIndex == 0 ? kLineClearRead : kLineQuiet;
    line.knownRead = -1;
    if (GetAlwaysReadList()[0]) {
        const TScriptObject* object = FindObjectByCode(code);
        line.alwaysRead = object && IsInAlwaysReadList(object->name);
    }
    line.debugger = IsLineHookInstalled();
    line.quiet = IsQuietLine(line);
    return line;
}

// The increment/decrement code and then the unary operator of a read.
inline int32_t ReadIntCell(int32_t* cell, int flags) {
    const int32_t old = *cell;
    int32_t result = old;
    switch (flags & 7) {
    case 1: result = *cell = WrapAdd(old, 1); break;
    case 2: result = *cell = WrapSub(old, 1); break;
    case 3: *cell = WrapAdd(old, 1); break;
    case 4: *cell = WrapSub(old, 1); break;
    default: break;
    }
    switch (flags & 0x18) {
    case 8: return WrapNeg(result);
    case 16: return result == 0 ? 1 : 0;
    case 24: return ~result;
    default: return result;
    }
}

// Floats know only negate.
inline float ReadFloatCell(float* cell, int flags) {
    const float old = *cell;
    float result = old;
    switch (flags & 7) {
    case 1: result = *cell = old + 1.0f; break;
    case 2: result = *cell = old - 1.0f; break;
    case 3: *cell = old + 1.0f; break;
    case 4: *cell = old - 1.0f; break;
    default: break;
    }
    return (flags & 0x18) == 8 ? -result : result;
}

inline int32_t CombineInt(int assignOperator, int32_t a, int32_t b) {
    switch (assignOperator) {
    case kAssignMul: return WrapMul(a, b);
    case kAssignDiv: return ScriptDivInt(a, b);
    case kAssignMod: return ScriptModInt(a, b);
    case kAssignAdd: return WrapAdd(a, b);
    case kAssignSub: return WrapSub(a, b);
    case kAssignShl: return ScriptShl(a, b);
    case kAssignShr: return ScriptShr(a, b);
    case kAssignAnd: return a & b;
    case kAssignXor: return a ^ b;
    case kAssignOr: return a | b;
    default: return b;
    }
}

inline float CombineFloat(int assignOperator, float a, float b) {
    switch (assignOperator) {
    case kAssignMul: return a * b;
    case kAssignDiv: return ScriptDivFloat(a, b);
    case kAssignAdd: return a + b;
    case kAssignSub: return a - b;
    default: return b;
    }
}

inline int32_t WrapIndex(int32_t index, int32_t extent) {
    const int32_t r = index % extent;
    return r < 0 ? r + extent : r;
}

}  // namespace

void RunTranslatedCode(TCodeTranslation* translation, int32_t index) {
    // Handlers by record kind, then the line-mark variants of each kind.
    static void* const Labels[2 * kFastKindCount] = {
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
    };

    TCallFrame* const f = CurrentFrame;
    TScriptThread* const t = CurrentThread;
    uint8_t* const code = const_cast<uint8_t*>(translation->begin);
    TFastOp* const ops = translation->ops.data();
    TBuiltinSite* const sites = translation->builtinSites.data();
    const uint32_t generation = GetCodeTranslationGeneration();
    TFastOp* ip = ops + index;

    TScriptValue* stack;
    int sp, base, growAt;
    TScriptValue* globals;
    TScriptValue* eternals;
    TScriptValue* threadVars;
    int globalCount, eternalCount, threadVarCount;
    uint32_t builtinGeneration;
    TLineState line;

// Everything another routine may have changed, read again.
#define LUMETO_RELOAD()                                    \
    do {                                                   \
        stack = t->stack;                                  \
        sp = f->stackPointer;                              \
        base = f->localsBase;                              \
        growAt = t->stackCapacity - kTableHeadroom;        \
        globals = GlobalVars.values;                       \
        globalCount = GlobalVars.count;                    \
        eternals = EternalVars.values;                     \
        eternalCount = EternalVars.count;                  \
        threadVars = t->vars;                              \
        threadVarCount = t->varCount;                      \
        builtinGeneration = GetBuiltinRegistryGeneration(); \
        line = LineStateFor(f, t, code);                   \
    } while (0)

// After a general routine, a built-in or a hook: go on only when the same
// frame of the same thread stands where the instruction leaves it and no
// translation was dropped; otherwise the caller finds the place again.
#define LUMETO_RESUME(expected)                                                              \
    do {                                                                                     \
        if (VmState != kVmRun || CurrentFrame != f || CurrentThread != t || f->code != (expected) || \
            GetCodeTranslationGeneration() != generation)                                    \
            return;                                                                          \
        LUMETO_RELOAD();                                                                     \
    } while (0)

#define LUMETO_DISPATCH() goto* Labels[ip->kind]

// The variable an operand names when it is found at once: a local slot below
// `limit`, a persistent or global variable at its hinted position, a thread
// variable by the table search. Anything else (a hint that misses, a
// variable to create, a slot outside the stack) goes to `fail`.
#define LUMETO_FIND(op, limit, out, fail)                                                       \
    switch (VarScope((op).flags)) {                                                             \
    case kScopeLocal: {                                                                         \
        const int slot_ = base + (op).small;                                                    \
        if (static_cast<unsigned>(slot_) >= static_cast<unsigned>(limit)) goto fail;            \
        out = &stack[slot_];                                                                    \
        break;                                                                                  \
    }                                                                                           \
    case kScopeGlobal: {                                                                        \
        const int hint_ = static_cast<int16_t>(LoadLe16(code + (op).offset + 8));               \
        if (hint_ < 0 || hint_ >= globalCount || globals[hint_].hash != (op).word) goto fail;   \
        out = &globals[hint_];                                                                  \
        break;                                                                                  \
    }                                                                                           \
    case kScopePersistent: {                                                                    \
        const int hint_ = static_cast<int16_t>(LoadLe16(code + (op).offset + 8));               \
        if (hint_ < 0 || hint_ >= eternalCount || eternals[hint_].hash != (op).word) goto fail; \
        out = &eternals[hint_];                                                                 \
        break;                                                                                  \
    }                                                                                           \
    case kScopeThread: {                                                                        \
        out = nullptr;                                                                          \
        for (int k_ = 0; k_ < threadVarCount; ++k_) {                                           \
            if (threadVars[k_].hash == (op).word) {                                             \
                out = &threadVars[k_];                                                          \
                break;                                                                          \
            }                                                                                   \
        }                                                                                       \
        if (out == nullptr) goto fail;                                                          \
        break;                                                                                  \
    }                                                                                           \
    default: goto fail;                                                                         \
    }

// Push an int constant (the slot's name-hash word is left as it is).
#define LUMETO_PUSH_INT(op, fail)                      \
    do {                                               \
        if (sp + 1 >= growAt) goto fail;               \
        TScriptValue& slot_ = stack[sp];               \
        slot_.raw = static_cast<uint32_t>((op).word);  \
        slot_.type = kTypeInt;                         \
        slot_.scope = kScopeLocal;                     \
        ++sp;                                          \
    } while (0)

// Push an int variable with its increment/decrement and unary codes.
#define LUMETO_PUSH_INT_VAR(op, fail)                                                           \
    do {                                                                                        \
        if (sp + 1 >= growAt) goto fail;                                                        \
        TScriptValue* var_;                                                                     \
        LUMETO_FIND(op, sp, var_, fail)                                                         \
        if (var_->type != kTypeInt) goto fail;                                                  \
        const int32_t value_ = ((op).flags & 0x1F) ? ReadIntCell(&var_->i, (op).flags) : var_->i; \
        TScriptValue& slot_ = stack[sp];                                                        \
        slot_.hash = (op).word;                                                                 \
        slot_.type = kTypeInt;                                                                  \
        slot_.scope = kScopeLocal;                                                              \
        slot_.raw = static_cast<uint32_t>(value_);                                              \
        ++sp;                                                                                   \
    } while (0)

#define LUMETO_PUSH_INT_VALUE(op, fail)                                \
    do {                                                               \
        if ((op).opcode == kOpPushInt) LUMETO_PUSH_INT(op, fail);      \
        else LUMETO_PUSH_INT_VAR(op, fail);                            \
    } while (0)

// An int assignment to a variable (any operator; the pop form drops the
// value). A target that holds a record, or a compound target that is not an
// int, is left to the general routine and its reports.
#define LUMETO_ASSIGN_INT(op, fail)                                                      \
    do {                                                                                 \
        if (sp < 1 || stack[sp - 1].type != kTypeInt) goto fail;                         \
        TScriptValue* var_;                                                              \
        LUMETO_FIND(op, sp - 1, var_, fail)                                              \
        TScriptValue& top_ = stack[sp - 1];                                              \
        const int operator_ = (op).target & 0xFF;                                        \
        if (operator_ == kAssignSet) {                                                   \
            if (var_->type >= kTypeString) goto fail;                                    \
            top_.hash = (op).word;                                                       \
            top_.scope = static_cast<int16_t>(VarScope((op).flags));                     \
            *var_ = top_;                                                                \
        } else {                                                                         \
            if (var_->type != kTypeInt) goto fail;                                       \
            if (operator_ == kAssignMod && top_.i == 0) {                                \
                top_.i = 0;                                                              \
            } else {                                                                     \
                var_->i = CombineInt(operator_, var_->i, top_.i);                        \
                top_.i = var_->i;                                                        \
            }                                                                            \
        }                                                                                \
        if ((op).target & 0x100) --sp;                                                   \
    } while (0)

// The element an array access names, its `count_` indexes popped: the
// array variable found at once, holding an array of the access's kind
// with every dimension set, and int or float indexes.
#define LUMETO_FIND_ELEMENT(op, operands, elementType, out, fail)                                \
    do {                                                                                         \
        const int count_ = ElementIndexCount((op).flags);                                        \
        TScriptValue* var_;                                                                      \
        LUMETO_FIND(op, sp - (operands), var_, fail)                                             \
        if (var_->type < kTypeIntArray || var_->type > kTypeStringArray || var_->arr == nullptr) \
            goto fail;                                                                           \
        TScriptArray* array_ = var_->arr;                                                        \
        if ((array_->elementType == kTypeString) != ((elementType) == kTypeString)) goto fail;   \
        if (array_->dimA <= 0 || array_->dimB <= 0 || array_->dimC <= 0) goto fail;              \
        for (int k_ = 1; k_ <= count_; ++k_)                                                     \
            if (stack[sp - k_].type >= kTypeString) goto fail;                                   \
        int64_t at_ = WrapIndex(stack[sp - 1].i, array_->dimC);                                  \
        if (count_ >= 2) at_ += static_cast<int64_t>(WrapIndex(stack[sp - 2].i, array_->dimB)) * array_->dimC; \
        if (count_ >= 3)                                                                         \
            at_ += static_cast<int64_t>(WrapIndex(stack[sp - 3].i, array_->dimA)) * array_->dimB * \
                   array_->dimC;                                                                 \
        out = &ArrayElements(array_)[at_];                                                       \
    } while (0)

    LUMETO_RELOAD();
    LUMETO_DISPATCH();

// Line marks: the line is noted; the rest of a mark is done here only when
// it changes nothing (see TLineState), otherwise at `line_slow`.
#define X(name)                                    \
    l_##name:                                      \
    f->currentLine = ip->small;                    \
    if (!line.quiet) goto line_slow;               \
    ++ip;                                          \
    goto k_##name;
    LUMETO_FAST_SINGLE_KINDS(X)
#undef X
#define X(name, value, expression)                \
    l_##name:                                      \
    f->currentLine = ip->small;                    \
    if (!line.quiet) goto line_slow;               \
    ++ip;                                          \
    goto k_##name;                                 \
    l_Store##name:                                 \
    f->currentLine = ip->small;                    \
    if (!line.quiet) goto line_slow;               \
    ++ip;                                          \
    goto k_Store##name;                            \
    l_Test##name:                                  \
    f->currentLine = ip->small;                    \
    if (!line.quiet) goto line_slow;               \
    ++ip;                                          \
    goto k_Test##name;
    LUMETO_FAST_INT_OPERATORS(X)
#undef X

k_Line:
    f->currentLine = ip->small;
    if (!line.quiet) goto line_slow;
    ++ip;
    LUMETO_DISPATCH();

line_slow: {
    // The current line is set; the read marks, the always-read list and the
    // debugger's hook, as the line opcode does them, with the code pointer
    // behind the mark.
    const int lineNumber = ip->small;
    uint8_t* const behind = code + ip->offset + 4;
    f->code = behind;
    f->stackPointer = sp;
    TPassHooks& hooks = GetPassHooks();
    if (line.mode == kLineLookUp) {
        f->readMark = hooks.findReadMark(code + ip->offset + 2);
        if (f->readMark == kReadMarkUnknown) f->readMark = kReadMarkNone;
        line.mode = f->readMark != kReadMarkNone ? kLineMarked : t->frameIndex == 0 ? kLineClearRead : kLineQuiet;
    }
    if (line.mode == kLineMarked) {
        // The mark's bit index is the operand's 16 bits unsigned.
        const int old = hooks.testAndSetReadMark(f->readMark, lineNumber & 0xFFFF);
        SetAlreadyRead(old);
        line.knownRead = old != 0 ? 1 : 0;
    } else if (line.mode == kLineClearRead && !line.alwaysRead && line.knownRead != 0) {
        SetAlreadyRead(0);
        line.knownRead = 0;
    }
    if (line.alwaysRead && line.knownRead != 1) {
        SetAlreadyRead(1);
        line.knownRead = 1;
    }
    line.quiet = IsQuietLine(line);
    if (line.debugger) {
        hooks.lineHook(lineNumber);
        LUMETO_RESUME(behind);
    }
    ++ip;
    LUMETO_DISPATCH();
}

k_Leave:
    f->code = code + ip->offset;
    f->stackPointer = sp;
    return;

k_General:
general: {
    f->stackPointer = sp;
    uint8_t* const operand = code + ip->offset + 2;
    f->code = operand + kOpcodeOperandSizes[ip->opcode];
    ExecuteOpcode(ip->opcode, operand);
    LUMETO_RESUME(code + ip[1].offset);
    ++ip;
    LUMETO_DISPATCH();
}

k_Unknown:
    f->stackPointer = sp;
    f->code = code + ip->offset + 2;
    ReportScriptError("コード[%04X]は定義されていません", ip->opcode);
    LUMETO_RESUME(code + ip->offset + 2);
    ++ip;
    LUMETO_DISPATCH();

k_PushInt:
    LUMETO_PUSH_INT(*ip, general);
    ++ip;
    LUMETO_DISPATCH();

k_PushFloat:
    if (sp + 1 >= growAt) goto general;
    {
        TScriptValue& slot = stack[sp];
        slot.raw = ip->word;  // the float's bits
        slot.type = kTypeFloat;
        slot.scope = kScopeLocal;
        ++sp;
    }
    ++ip;
    LUMETO_DISPATCH();

k_PushVar: {
    if (sp + 1 >= growAt) goto general;
    TScriptValue* v;
    LUMETO_FIND(*ip, sp, v, general)
    const int type = VarType(ip->flags);
    if (v->type != type) goto general;
    TScriptValue& slot = stack[sp];
    if (type == kTypeInt) {
        slot.raw = static_cast<uint32_t>((ip->flags & 0x1F) ? ReadIntCell(&v->i, ip->flags) : v->i);
    } else if (type == kTypeFloat) {
        const float value = ReadFloatCell(&v->f, ip->flags);
        slot.raw = 0;
        slot.f = value;
    } else {
        // The result shares the variable's string record.
        slot.raw = v->raw;
        if (v->str) ++v->str->refs;
    }
    slot.hash = ip->word;
    slot.type = static_cast<int16_t>(type);
    slot.scope = kScopeLocal;
    ++sp;
    ++ip;
    LUMETO_DISPATCH();
}

k_PushElement: {
    const int count = ElementIndexCount(ip->flags);
    const int elementType = ElementType(ip->flags);
    if (sp < count) goto general;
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

k_Assign:
    LUMETO_ASSIGN_INT(*ip, general);
    ++ip;
    LUMETO_DISPATCH();

k_AssignElement: {
    const int count = ElementIndexCount(ip->flags);
    const int elementType = ip->target >> 12 & 7;
    const int assignOperator = ip->target & 0xFF;
    if (sp < count + 1) goto general;
    TArrayElement* e;
    LUMETO_FIND_ELEMENT(*ip, count + 1, elementType, e, general);
    TScriptValue& top = stack[sp - count - 1];
    // A string or array on the right goes to the general routine (its
    // reports, its payload rule).
    if (top.type >= kTypeString) goto general;
    if (assignOperator == kAssignSet) {
        const int32_t word = static_cast<int32_t>(top.raw & 0xFFFFFFFFu);
        e->raw = 0;
        e->i = word;
    } else if (elementType == kTypeInt) {
        e->i = assignOperator == kAssignMod && top.i == 0 ? 0 : CombineInt(assignOperator, e->i, top.i);
        if (assignOperator == kAssignMul) top.i = e->i;
    } else {
        const float right = OperandAsFloat(&top);
        if (assignOperator == kAssignDiv && right == 0.0f) e->f = e->f * 10000.0f;
        else e->f = CombineFloat(assignOperator, e->f, right);
    }
    sp -= count;
    if (ip->target & 0x100) --sp;
    ++ip;
    LUMETO_DISPATCH();
}

k_Jump:
    if (ip->target < 0) goto general;
    ip = ops + ip->target;
    LUMETO_DISPATCH();

k_JumpIfTrue:
    if (sp < 1 || stack[sp - 1].type != kTypeInt || ip->target < 0) goto general;
    --sp;
    ip = stack[sp].i != 0 ? ops + ip->target : ip + 1;
    LUMETO_DISPATCH();

k_JumpIfFalse:
    if (sp < 1 || stack[sp - 1].type != kTypeInt || ip->target < 0) goto general;
    --sp;
    ip = stack[sp].i == 0 ? ops + ip->target : ip + 1;
    LUMETO_DISPATCH();

k_Pop:
    if (sp < 1 || stack[sp - 1].type >= kTypeString) goto general;
    --sp;
    ++ip;
    LUMETO_DISPATCH();

k_Builtin: {
    // A plain built-in called as the dispatcher calls it, its handler looked
    // up once per registry change instead of at every call.
    const int argumentCount = ip->small;
    if (argumentCount < 0 || sp - argumentCount < 1) goto general;
    TBuiltinSite& site = sites[ip->target];
    if (site.generation != builtinGeneration) {
        const TRegisteredBuiltin* row = FindBuiltin(ip->word);
        site.kind = row ? row->kind : -1;
        site.handler = row ? row->handler : nullptr;
        site.generation = builtinGeneration;
    }
    if (site.kind != kBuiltinPlain) goto general;
    uint8_t* const behind = code + ip->offset + 8;
    const int callBase = sp - argumentCount;
    f->stackPointer = sp;
    f->code = behind;
    site.handler(argumentCount);
    CleanUpBuiltinStack(callBase, ip->opcode == kOpCallBuiltinDrop ? 1 : 0);
    LUMETO_RESUME(behind);
    ++ip;
    LUMETO_DISPATCH();
}

// push int, assign (x = 5, i += 1, x = y)
k_PushStore:
    LUMETO_PUSH_INT_VALUE(ip[0], general);
    LUMETO_ASSIGN_INT(ip[1], push_store_second);
    ip = ops + ip->next;
    LUMETO_DISPATCH();
push_store_second:
    ip += 1;
    goto general;

// The operator alone, on two ints.
#define X(name, value, expression)                                          \
    k_##name:                                                                \
    if (sp < 2 || (stack[sp - 2].type | stack[sp - 1].type) != kTypeInt)     \
        goto general;                                                        \
    {                                                                        \
        const int32_t a = stack[sp - 2].i, b = stack[sp - 1].i;              \
        stack[sp - 2].i = (expression);                                      \
        --sp;                                                                \
    }                                                                        \
    ++ip;                                                                    \
    LUMETO_DISPATCH();
    LUMETO_FAST_INT_OPERATORS(X)
#undef X

// push, push, operator, assign: x = a op b. Both pushed values are ints, so
// the operator needs no check.
#define X(name, value, expression)                                          \
    k_Store##name:                                                           \
    LUMETO_PUSH_INT_VALUE(ip[0], general);                                   \
    LUMETO_PUSH_INT_VALUE(ip[1], store_second_##name);                       \
    {                                                                        \
        const int32_t a = stack[sp - 2].i, b = stack[sp - 1].i;              \
        stack[sp - 2].i = (expression);                                      \
        --sp;                                                                \
    }                                                                        \
    LUMETO_ASSIGN_INT(ip[3], store_fourth_##name);                           \
    ip = ops + ip->next;                                                     \
    LUMETO_DISPATCH();                                                       \
    store_second_##name:                                                     \
    ip += 1;                                                                 \
    goto general;                                                            \
    store_fourth_##name:                                                     \
    ip += 3;                                                                 \
    goto general;
    LUMETO_FAST_INT_OPERATORS(X)
#undef X

// push, push, operator, conditional jump: while (a op b).
#define X(name, value, expression)                                          \
    k_Test##name:                                                            \
    LUMETO_PUSH_INT_VALUE(ip[0], general);                                   \
    LUMETO_PUSH_INT_VALUE(ip[1], test_second_##name);                        \
    {                                                                        \
        const int32_t a = stack[sp - 2].i, b = stack[sp - 1].i;              \
        stack[sp - 2].i = (expression);                                      \
        --sp;                                                                \
    }                                                                        \
    if (ip[3].target < 0) {                                                  \
        ip += 3;                                                             \
        goto general;                                                        \
    }                                                                        \
    --sp;                                                                    \
    ip = (stack[sp].i != 0) == (ip[3].opcode == kOpJumpIfTrue) ? ops + ip[3].target : ops + ip->next; \
    LUMETO_DISPATCH();                                                       \
    test_second_##name:                                                      \
    ip += 1;                                                                 \
    goto general;
    LUMETO_FAST_INT_OPERATORS(X)
#undef X

#undef LUMETO_FIND_ELEMENT
#undef LUMETO_ASSIGN_INT
#undef LUMETO_PUSH_INT_VALUE
#undef LUMETO_PUSH_INT_VAR
#undef LUMETO_PUSH_INT
#undef LUMETO_FIND
#undef LUMETO_DISPATCH
#undef LUMETO_RESUME
#undef LUMETO_RELOAD
}
