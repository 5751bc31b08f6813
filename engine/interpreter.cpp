// The interpreter pass and the dispatch loop over the opcode word.
#include "engine/interpreter.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/byte_reader.h"
#include "engine/control_opcodes.h"
#include "engine/dev_tools.h"
#include "engine/engine_clock.h"
#include "engine/errors.h"
#include "engine/objects.h"
#include "engine/opcodes.h"
#include "engine/operators.h"
#include "engine/skip_modes.h"
#include "engine/variables.h"
#include "engine/host_hooks.h"
#include "platform/text_codec.h"
#include "platform/time.h"

int32_t VmState = kVmRun;
int32_t ClockPause = 0;
int32_t FrameCounter = 0;
int32_t ForceNextFrame = 0;

namespace {

// The no-op steps of a pass until their owners install the real ones.
bool NoFrameDue(int) { return false; }
void NoFrameUpdate() {}
void NoMenuBarTracking() {}
bool NotFullScreen() { return false; }
void NoJoystickPoll() {}
bool RedrawNotLocked() { return false; }
void NoSystemRequestInterrupt() {}
int NoSystemRequest() { return 0; }
void NoInputSnapshot() {}
void NoDebuggerAttached(int) {}
TReadMark* NoReadMarksLoaded(const uint8_t*) { return kReadMarkNone; }
int NoReadMarkBit(TReadMark*, int) { return 0; }

constexpr TPassHooks kNoOpHooks = {
    .isFrameDue = NoFrameDue,
    .updateFrame = NoFrameUpdate,
    .trackMenuBar = NoMenuBarTracking,
    .isFullScreen = NotFullScreen,
    .pollJoystick = NoJoystickPoll,
    .isRedrawLocked = RedrawNotLocked,
    .interruptSystemRequest = NoSystemRequestInterrupt,
    .processSystemRequest = NoSystemRequest,
    .snapshotInput = NoInputSnapshot,
    .lineHook = NoDebuggerAttached,
    .findReadMark = NoReadMarksLoaded,
    .testAndSetReadMark = NoReadMarkBit,
};
TPassHooks PassHooks = kNoOpHooks;

int AggSkipValue = -1;

// Fires the decide, cancel and middle-button targets of every frame.
void FireEventTargets(TScriptThread* t, uint32_t a, uint32_t b, uint32_t c, bool skipping) {
    if (a) t->eventFlagA = a;
    if (b) t->eventFlagB = b;
    if (c) t->eventFlagC = c;
    if (!(a || b || c || skipping)) return;
    for (int k = 0; k <= t->frameIndex; ++k) {
        TCallFrame& f = t->frames[k];
        uint8_t* target = nullptr;
        if (f.eventTargetA && (a || skipping) && f.eventTargetA > f.code) target = f.eventTargetA;
        else if (f.eventTargetB && b && f.eventTargetB > f.code) target = f.eventTargetB;
        else if (f.eventTargetC && c && f.eventTargetC > f.code) target = f.eventTargetC;
        if (!target) continue;
        f.code = target;
        f.eventTargetA = f.eventTargetB = f.eventTargetC = nullptr;
        f.wakeTick = 0;
        if (k == t->frameIndex) t->eventFlagA = t->eventFlagB = t->eventFlagC = 0;
    }
}

}  // namespace

TPassHooks& GetPassHooks() { return PassHooks; }
void ResetPassHooks() { PassHooks = kNoOpHooks; }

int GetAggSkipValue() {
    if (AggSkipValue < 0) {
        int key = GetHostHooks().getEnvInt("AGGSKIP", 0);
        AggSkipValue = key <= 0 ? 0 : (key < 3 ? key : 3) + 1;
    }
    return AggSkipValue;
}

void ResetInterpreterState() {
    VmState = kVmRun;
    ClockPause = 0;
    FrameCounter = 0;
    ForceNextFrame = 0;
    AggSkipValue = -1;
    ClearResolvedCallTargets();
}

bool IsInCurrentCode(const uint8_t* address, uint32_t size) {
    const TCallFrame* f = CurrentFrame;
    if (!f || !f->codeBegin || !address) return false;
    return address >= f->codeBegin && address <= f->codeEnd && static_cast<size_t>(f->codeEnd - address) >= size;
}

void AbortCurrentCode(const char* what) {
    // `what` is source text; the reporter takes engine text as arguments.
    ReportScriptError("%s", platform::FromUtf8(what).c_str());
    TScriptThread* t = CurrentThread;
    if (!t) return;
    for (int k = 0; k <= t->frameIndex; ++k) {
        t->frames[k].code = nullptr;
        t->frames[k].returnHook = nullptr;
    }
    switch (t->state) {
    case kThreadRunning: t->state = kThreadEnding; break;
    case kThreadRunningHooks: t->state = kThreadEnded; break;
    case kThreadRestarted: t->state = kThreadToFree; break;
    default: break;
    }
    VmState = kVmEndTurn;
}

uint16_t FetchCodeWord() {
    TCallFrame* f = CurrentFrame;
    if (!IsInCurrentCode(f->code, 2)) {
        AbortCurrentCode("コードの範囲外を実行しようとしました");
        return 0;
    }
    uint16_t word = LoadLe16(f->code);
    f->code += 2;
    return word;
}

// Finds the code block that holds the frame's code pointer.
static bool EnterCodeBlock(TCallFrame* f) {
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    if (!FindCodeBlock(f->code, &begin, &end)) return false;
    f->codeBegin = begin;
    f->codeEnd = end;
    return true;
}

// One opcode through the general routines, which read and write the frame's
// code and stack pointers; the code pointer already stands behind the fixed
// operand.
static void ExecuteOpcode(uint16_t op, uint8_t* operand) {
    switch (op) {
    case kOpPushInt: PushInt(static_cast<int32_t>(LoadLe32(operand))); break;
    case kOpPushFloat: {
        uint32_t bits = LoadLe32(operand);
        float value;
        std::memcpy(&value, &bits, 4);
        PushFloat(value);
        break;
    }
    case kOpPushVariable: PushVariable(DecodeVarOperand(operand)); break;
    case kOpPushArrayElement: PushArrayElement(DecodeVarOperand(operand)); break;
    case kOpJump: JumpTo(operand, 4); break;
    case kOpJumpIfTrue:
        if (PopTruth()) JumpTo(operand, 4);
        break;
    case kOpJumpIfFalse:
        if (!PopTruth()) JumpTo(operand, 4);
        break;
    case kOpPop:
        if (CurrentFrame->stackPointer < 1) ReportStackUnderflow();
        else PopValue();
        break;
    default:
        if (op < kOpAssignVarKeep) ExecuteOperator(op);
        else if (op < kOpPushInt) ExecuteAssignment(op, operand);
        else ExecuteControlOpcode(op, operand);
        break;
    }
}

// The int variable named by a plain operand (int type, no step, unary or
// indexes) when it is found at once: a local slot below `limit` or a global
// at its hinted position in `globals` (the table as the fast run began; no
// in-place opcode adds or moves globals). Null sends the opcode to the
// general routine.
static inline TScriptValue* QuickIntVariable(const uint8_t* operand, int localsBase, int limit,
                                             TScriptValue* stack, TScriptValue* globals, int globalCount) {
    uint16_t flags = LoadLe16(operand);
    int16_t slot = static_cast<int16_t>(LoadLe16(operand + 6));
    TScriptValue* v;
    if (flags == kScopeLocal << 5) {
        int index = localsBase + slot;
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(limit)) return nullptr;  // also index < 0
        v = &stack[index];
    } else if (flags == kScopeGlobal << 5) {
        if (slot < 0 || slot >= globalCount) return nullptr;
        v = &globals[slot];
        if (v->hash != LoadLe32(operand + 2)) return nullptr;
    } else {
        return nullptr;
    }
    return v->type == kTypeInt ? v : nullptr;
}

void RunCurrentThread() {
    // Labels of the in-place opcodes, indexed by the opcode word (computed
    // goto: each handler dispatches the next opcode itself).
    static void* labels[kOpcodeLimit];
    static bool LabelsReady = false;
    if (!LabelsReady) {
        for (void*& label : labels) label = &&general;
        labels[kOpAdd] = &&op_add;
        labels[kOpSub] = &&op_sub;
        labels[kOpMul] = &&op_mul;
        labels[kOpLessEqual] = &&op_less_equal;
        labels[kOpLess] = &&op_less;
        labels[kOpGreaterEqual] = &&op_greater_equal;
        labels[kOpGreater] = &&op_greater;
        labels[kOpEqual] = &&op_equal;
        labels[kOpNotEqual] = &&op_not_equal;
        labels[kOpAnd] = &&op_and;
        labels[kOpOr] = &&op_or;
        labels[kOpXor] = &&op_xor;
        labels[kOpDiv] = &&op_div;
        labels[kOpMod] = &&op_mod;
        labels[kOpShl] = &&op_shl;
        labels[kOpShr] = &&op_shr;
        labels[kOpLogicalAnd] = &&op_logical_and;
        labels[kOpLogicalOr] = &&op_logical_or;
        labels[kOpPushInt] = &&op_push_int;
        labels[kOpPushVariable] = &&op_push_variable;
        labels[kOpAssignIntPop] = &&op_assign_int_pop;
        labels[kOpAddAssignIntPop] = &&op_add_assign_int_pop;
        labels[kOpJump] = &&op_jump;
        labels[kOpJumpIfTrue] = &&op_jump_if_true;
        labels[kOpJumpIfFalse] = &&op_jump_if_false;
        LabelsReady = true;
    }

    while (VmState == kVmRun) {
        TCallFrame* f = CurrentFrame;
        TScriptThread* t = CurrentThread;
        uint8_t* pc = f->code;
        if (!pc) {
            ReturnFromFunction(false);
            continue;
        }
        if (pc < f->codeBegin || pc >= f->codeEnd) {
            if (!EnterCodeBlock(f)) {
                AbortCurrentCode("コードの範囲外を実行しようとしました");
                break;
            }
        }
        // The common int opcodes run in place with the code and stack
        // pointers in registers; any other opcode, or an unusual operand,
        // writes both back and takes the general routine, and the frame is
        // read afresh.
        const uintptr_t begin = reinterpret_cast<uintptr_t>(f->codeBegin);
        const uintptr_t end = reinterpret_cast<uintptr_t>(f->codeEnd);
        // The longest fixed instruction is 12 bytes (a call).
        const uintptr_t safe_end = end - begin >= 12 ? end - 12 : begin;
        const int base = f->localsBase;
        int sp = f->stackPointer;
        TScriptValue* const stack = t->stack;
        const int pushLimit = t->stackCapacity - kTableHeadroom - 1;
        TScriptValue* const globals = GlobalVars.values;
        const int globalCount = GlobalVars.count;
        uint16_t op;
        uint8_t* operand;

// Fetches the opcode at pc and jumps to its handler (an unknown word goes to
// `general`, which reports it). Below `safe_end` every fixed operand fits in
// the block, so one compare stands for the bounds checks; nearer the end
// the word and its operand are checked one by one.
#define LUMETO_DISPATCH()                                                                   \
    do {                                                                                    \
        if (reinterpret_cast<uintptr_t>(pc) >= safe_end) {                                 \
            if (end - reinterpret_cast<uintptr_t>(pc) < 2) goto truncated;                   \
            op = LoadLe16(pc);                                                              \
            operand = pc + 2;                                                               \
            if (op < kOpcodeLimit && static_cast<intptr_t>(end - reinterpret_cast<uintptr_t>(operand)) < \
                                         kOpcodeOperandSizes[op])                           \
                goto truncated;                                                             \
        } else {                                                                            \
            op = LoadLe16(pc);                                                              \
            operand = pc + 2;                                                               \
        }                                                                                   \
        goto* labels[op < kOpcodeLimit ? op : 0];                                           \
    } while (0)

// An int operator on two int operands; other operand types go the general way.
#define LUMETO_INT_BINARY(label, expression)                                       \
    label:                                                                         \
    if (sp >= 2 && (stack[sp - 2].type | stack[sp - 1].type) == kTypeInt) {        \
        const int32_t a = stack[sp - 2].i, b = stack[sp - 1].i;                     \
        stack[sp - 2].i = (expression);                                             \
        --sp;                                                                       \
        pc = operand;                                                               \
        LUMETO_DISPATCH();                                                          \
    }                                                                               \
    goto general;

        LUMETO_DISPATCH();

        LUMETO_INT_BINARY(op_add, WrapAdd(a, b))
        LUMETO_INT_BINARY(op_sub, WrapSub(a, b))
        LUMETO_INT_BINARY(op_mul, WrapMul(a, b))
        LUMETO_INT_BINARY(op_less_equal, a <= b ? 1 : 0)
        LUMETO_INT_BINARY(op_less, a < b ? 1 : 0)
        LUMETO_INT_BINARY(op_greater_equal, a >= b ? -1 : 0)
        LUMETO_INT_BINARY(op_greater, a > b ? 1 : 0)
        LUMETO_INT_BINARY(op_equal, a == b ? 1 : 0)
        LUMETO_INT_BINARY(op_not_equal, a != b ? 1 : 0)
        LUMETO_INT_BINARY(op_and, a & b)
        LUMETO_INT_BINARY(op_or, a | b)
        LUMETO_INT_BINARY(op_xor, a ^ b)
        LUMETO_INT_BINARY(op_div, ScriptDivInt(a, b))
        LUMETO_INT_BINARY(op_mod, ScriptModInt(a, b))
        LUMETO_INT_BINARY(op_shl, ScriptShl(a, b))
        LUMETO_INT_BINARY(op_shr, ScriptShr(a, b))
        LUMETO_INT_BINARY(op_logical_and, (a != 0 && b != 0) ? 1 : 0)
        LUMETO_INT_BINARY(op_logical_or, (a != 0 || b != 0) ? 1 : 0)

    op_push_int:
        if (sp >= pushLimit) goto general;  // the general push grows the stack
        {
            TScriptValue& slot = stack[sp++];
            slot.hash = 0;
            slot.type = kTypeInt;
            slot.scope = kScopeLocal;
            slot.raw = LoadLe32(operand);
        }
        pc = operand + 4;
        LUMETO_DISPATCH();

    op_push_variable:
        if (sp >= pushLimit) goto general;
        {
            const TScriptValue* v = QuickIntVariable(operand, base, sp, stack, globals, globalCount);
            if (!v) goto general;
            TScriptValue& slot = stack[sp++];
            slot.hash = LoadLe32(operand + 2);
            slot.type = kTypeInt;
            slot.scope = kScopeLocal;
            slot.raw = static_cast<uint32_t>(v->i);
        }
        pc = operand + 8;
        LUMETO_DISPATCH();

    op_assign_int_pop:
    op_add_assign_int_pop:
        if (sp < 1 || stack[sp - 1].type != kTypeInt) goto general;
        {
            TScriptValue* v = QuickIntVariable(operand, base, sp - 1, stack, globals, globalCount);
            if (!v) goto general;
            const int32_t right = stack[sp - 1].i;
            v->i = op == kOpAssignIntPop ? right : WrapAdd(v->i, right);
            v->hash = LoadLe32(operand + 2);
            --sp;
        }
        pc = operand + 8;
        LUMETO_DISPATCH();

    op_jump:
    op_jump_if_true:
    op_jump_if_false: {
        uint8_t* const after = operand + 4;
        const uintptr_t target = reinterpret_cast<uintptr_t>(after) +
                                 static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<int32_t>(LoadLe32(operand))));
        if (target < begin || target >= end) goto general;  // reported by the general routine
        if (op == kOpJump) {
            pc = reinterpret_cast<uint8_t*>(target);
            LUMETO_DISPATCH();
        }
        if (sp < 1 || stack[sp - 1].type != kTypeInt) goto general;
        const bool truth = stack[--sp].i != 0;
        pc = truth == (op == kOpJumpIfTrue) ? reinterpret_cast<uint8_t*>(target) : after;
        LUMETO_DISPATCH();
    }

    general: {
        const int size = OpcodeOperandSize(op);
        f->stackPointer = sp;
        if (size < 0) {
            f->code = operand;
            ReportScriptError("コード[%04X]は定義されていません", op);
            continue;
        }
        f->code = operand + size;
        ExecuteOpcode(op, operand);
        continue;
    }

    truncated:
        f->code = pc;
        f->stackPointer = sp;
        AbortCurrentCode("コードが途中で終わっています");
        return;
#undef LUMETO_INT_BINARY
#undef LUMETO_DISPATCH
    }
}

int RunInterpreterPass() {
    TPassHooks& hooks = PassHooks;
    THostHooks& host = GetHostHooks();
    uint32_t tick = GetTick();
    if (ClockPause) {
        uint32_t now = platform::GetTickMs();
        int32_t apart = static_cast<int32_t>(now - tick);
        if (apart > 500 || apart < -500) ClockPause = 0;
    }
    if (!ClockPause) SetPassTick(ComputeVirtualClock());

    TScriptThread** snapshot = SnapshotThreads();
    if (!snapshot) return kVmRestart;
    // The list may be snapshot again during the turns; keep our own copy
    // (the vector keeps its storage from pass to pass; a pass run from
    // inside a turn gets its own).
    static std::vector<TScriptThread*> PassOrder;
    static int PassDepth = 0;
    std::vector<TScriptThread*> nestedOrder;
    std::vector<TScriptThread*>& order = PassDepth == 0 ? PassOrder : nestedOrder;
    struct TDepth {
        TDepth() { ++PassDepth; }
        ~TDepth() { --PassDepth; }
    } depth;
    order.clear();
    for (TScriptThread** p = snapshot; *p; ++p) order.push_back(*p);
    for (TScriptThread* t : order) {
        if (!IsThreadValid(t)) continue;
        SwitchThread(t);
        VmState = kVmRun;
        RunCurrentThread();
        if (IsThreadValid(t) && t->state == kThreadToFree) {
            bool main = t->id == 0;
            FreeThread(t);
            if (main) VmState = kVmRestart;
        }
        if (VmState == kVmLoadSave || VmState == kVmRestart) return VmState;
    }

    if (EndOrphanThreads() && !ProcessEndedThreads()) return kVmRestart;

    if (!ClockPause) {
        if (hooks.isFrameDue(ForceNextFrame)) {
            if (!IsFastForward()) {
                int agg = GetAggSkipValue();
                if (agg == 0 || GetSkipLock() || !IsSkipping() || FrameCounter % agg == 0) hooks.updateFrame();
            }
            ++FrameCounter;
            ForceNextFrame = 0;
            if (hooks.isFullScreen()) hooks.trackMenuBar();
        }
        hooks.pollJoystick();
        host.pumpMessages();
        if (!hooks.isRedrawLocked()) {
            hooks.interruptSystemRequest();
            if (hooks.processSystemRequest()) {
                VmState = kVmLoadSave;
                return kVmLoadSave;
            }
        }
        if (GetBackToTitleFlag()) {
            VmState = kVmRestart;
            return kVmRestart;
        }
    }

    snapshot = SnapshotThreads();
    if (!snapshot) return kVmRestart;
    hooks.snapshotInput();
    uint32_t a = host.takeInputTrigger(kInputDecide);
    uint32_t b = host.takeInputTrigger(kInputCancel);
    uint32_t c = host.takeInputTrigger(kInputMiddle);
    bool skipping = !GetSkipLock() && IsSkipping();
    for (TScriptThread** p = snapshot; *p; ++p) FireEventTargets(*p, a, b, c, skipping);

    if (!ClockPause) {
        UpdateWatchList();
        int sleep = GetSleepTime();
        if (sleep > 0) platform::SleepMs(static_cast<uint32_t>(sleep));
    }
    return 0;
}

int RunInterpreter() {
    ClearBackToTitleFlag();
    for (;;) {
        int result = RunInterpreterPass();
        if (result) return result;
    }
}
