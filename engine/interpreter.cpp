// The interpreter pass and the dispatch loop over the opcode word.
#include "engine/interpreter.h"

#include <cstdlib>
#include <cstring>

#include "engine/byte_reader.h"
#include "engine/control_opcodes.h"
#include "engine/engine_clock.h"
#include "engine/errors.h"
#include "engine/objects.h"
#include "engine/opcodes.h"
#include "engine/operators.h"
#include "engine/skip_modes.h"
#include "engine/variables.h"
#include "platform/text_codec.h"
#include "platform/time.h"
#include "shell/env_file.h"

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
void NoMessagePump() {}
bool RedrawNotLocked() { return false; }
void NoSystemRequestInterrupt() {}
int NoSystemRequest() { return 0; }
void NoInputSnapshot() {}
uint32_t NoInputPressed(int) { return 0; }
void NoWatchList() {}
void NoDebuggerAttached(int) {}
TReadMark* NoReadMarksLoaded(const uint8_t*) { return kReadMarkNone; }
int NoReadMarkBit(TReadMark*, int) { return 0; }

constexpr TPassHooks kNoOpHooks = {
    NoFrameDue,        NoFrameUpdate,   NoMenuBarTracking, NotFullScreen,
    NoJoystickPoll,    NoMessagePump,   RedrawNotLocked,   NoSystemRequestInterrupt,
    NoSystemRequest,   NoInputSnapshot, NoInputPressed,    NoWatchList,
    NoDebuggerAttached, NoReadMarksLoaded, NoReadMarkBit,
};
TPassHooks pass_hooks = kNoOpHooks;

int agg_skip_value = -1;

// Fires the decide, cancel and middle-button targets of every frame.
void FireEventTargets(TScriptThread* t, uint32_t a, uint32_t b, uint32_t c, bool skipping) {
    if (a) t->event_flag_a = a;
    if (b) t->event_flag_b = b;
    if (c) t->event_flag_c = c;
    if (!(a || b || c || skipping)) return;
    for (int k = 0; k <= t->frame_index; ++k) {
        TCallFrame& f = t->frames[k];
        uint8_t* target = nullptr;
        if (f.event_target_a && (a || skipping) && f.event_target_a > f.code) target = f.event_target_a;
        else if (f.event_target_b && b && f.event_target_b > f.code) target = f.event_target_b;
        else if (f.event_target_c && c && f.event_target_c > f.code) target = f.event_target_c;
        if (!target) continue;
        f.code = target;
        f.event_target_a = f.event_target_b = f.event_target_c = nullptr;
        f.wake_tick = 0;
        if (k == t->frame_index) t->event_flag_a = t->event_flag_b = t->event_flag_c = 0;
    }
}

// --- Fast paths of the dispatch loop ----------------------------------------
// The common int cases of pushes, assignments and jumps are done here in
// place; everything else (and every unusual operand) takes the general
// routine, which has the same effect.

inline void PushIntFast(TScriptThread* t, TCallFrame* f, int32_t n, uint32_t hash) {
    TScriptValue* slot = &t->stack[f->stack_pointer];
    slot->hash = hash;
    slot->type = kTypeInt;
    slot->scope = kScopeLocal;
    slot->raw = 0;
    slot->i = n;
    if (++f->stack_pointer >= t->stack_capacity - kTableHeadroom) GrowValueStack(t);
}

// The int variable a plain operand (int type, no step, unary or indexes)
// names when it is found at once: a local slot below `limit`, or a global at
// its hinted position. Null sends the caller to the general routine.
inline TScriptValue* QuickIntVariable(const uint8_t* operand, TCallFrame* f, TScriptThread* t, int limit) {
    uint16_t flags = LoadLe16(operand);
    if (flags & ~0x00E0u) return nullptr;
    int16_t slot = static_cast<int16_t>(LoadLe16(operand + 6));
    TScriptValue* v;
    if (flags == kScopeLocal << 5) {
        int index = f->locals_base + slot;
        if (index < 0 || index >= limit) return nullptr;
        v = &t->stack[index];
    } else if (flags == kScopeGlobal << 5) {
        if (slot < 0 || slot >= GlobalVars.count) return nullptr;
        v = &GlobalVars.values[slot];
        if (v->hash != LoadLe32(operand + 2)) return nullptr;
    } else {
        return nullptr;
    }
    return v->type == kTypeInt ? v : nullptr;
}

// Jump by the offset operand at `operand`; the slow path reports a target
// outside the block.
inline void JumpFast(TCallFrame* f, uint8_t* operand) {
    uintptr_t target = reinterpret_cast<uintptr_t>(operand) + 4 +
                       static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<int32_t>(LoadLe32(operand))));
    if (target >= reinterpret_cast<uintptr_t>(f->code_begin) && target < reinterpret_cast<uintptr_t>(f->code_end))
        f->code = reinterpret_cast<uint8_t*>(target);
    else
        JumpTo(operand, 4);
}

// Pop-and-branch on an int top; other types take PopTruth.
inline void BranchFast(TScriptThread* t, TCallFrame* f, uint8_t* operand, bool onTrue) {
    int sp = f->stack_pointer;
    bool truth;
    if (sp >= 1 && t->stack[sp - 1].type == kTypeInt) {
        truth = t->stack[sp - 1].i != 0;
        f->stack_pointer = sp - 1;
    } else {
        truth = PopTruth();
    }
    if (truth == onTrue) JumpFast(f, operand);
}

// `v op= top` for the int assignment pop forms.
template <typename Op>
inline bool AssignIntPopFast(TScriptThread* t, TCallFrame* f, uint8_t* operand, Op op) {
    int sp = f->stack_pointer;
    if (sp < 1 || t->stack[sp - 1].type != kTypeInt) return false;
    TScriptValue* v = QuickIntVariable(operand, f, t, sp - 1);
    if (!v) return false;
    v->i = op(v->i, t->stack[sp - 1].i);
    f->stack_pointer = sp - 1;
    return true;
}

}  // namespace

TPassHooks& GetPassHooks() { return pass_hooks; }
void ResetPassHooks() { pass_hooks = kNoOpHooks; }

int GetAggSkipValue() {
    if (agg_skip_value < 0) {
        int key = GetEnvInt("AGGSKIP", 0);
        agg_skip_value = key <= 0 ? 0 : (key < 3 ? key : 3) + 1;
    }
    return agg_skip_value;
}

void ResetInterpreterState() {
    VmState = kVmRun;
    ClockPause = 0;
    FrameCounter = 0;
    ForceNextFrame = 0;
    agg_skip_value = -1;
    ClearResolvedCallTargets();
}

bool IsInCurrentCode(const uint8_t* address, uint32_t size) {
    const TCallFrame* f = CurrentFrame;
    if (!f || !f->code_begin || !address) return false;
    return address >= f->code_begin && address <= f->code_end && static_cast<size_t>(f->code_end - address) >= size;
}

void AbortCurrentCode(const char* what) {
    // `what` is source text; the reporter takes engine text as arguments.
    ReportScriptError("%s", platform::FromUtf8(what).c_str());
    TScriptThread* t = CurrentThread;
    if (!t) return;
    for (int k = 0; k <= t->frame_index; ++k) {
        t->frames[k].code = nullptr;
        t->frames[k].return_hook = nullptr;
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
    f->code_begin = begin;
    f->code_end = end;
    return true;
}

void RunCurrentThread() {
    while (VmState == kVmRun) {
        TCallFrame* f = CurrentFrame;
        uint8_t* pc = f->code;
        if (!pc) {
            ReturnFromFunction(false);
            continue;
        }
        if (pc < f->code_begin || pc >= f->code_end) {
            if (!EnterCodeBlock(f)) {
                AbortCurrentCode("コードの範囲外を実行しようとしました");
                break;
            }
        }
        if (f->code_end - pc < 2) {
            AbortCurrentCode("コードが途中で終わっています");
            break;
        }
        uint16_t op = LoadLe16(pc);
        uint8_t* operand = pc + 2;
        int size = OpcodeOperandSize(op);
        if (size < 0) {
            ReportScriptError("コード[%04X]は定義されていません", op);
            f->code = operand;
            continue;
        }
        if (f->code_end - operand < size) {
            AbortCurrentCode("コードが途中で終わっています");
            break;
        }
        f->code = operand + size;
        TScriptThread* t = CurrentThread;
        switch (op) {
        // The hot integer operators, inlined here.
        case kOpAdd: BinaryIntOperator(WrapAdd); break;
        case kOpSub: BinaryIntOperator(WrapSub); break;
        case kOpMul: BinaryIntOperator(WrapMul); break;
        case kOpLess: BinaryIntOperator([](int32_t a, int32_t b) { return a < b ? 1 : 0; }); break;
        case kOpGreater: BinaryIntOperator([](int32_t a, int32_t b) { return a > b ? 1 : 0; }); break;
        case kOpEqual: BinaryIntOperator([](int32_t a, int32_t b) { return a == b ? 1 : 0; }); break;
        case kOpPushInt: PushIntFast(t, f, static_cast<int32_t>(LoadLe32(operand)), 0); break;
        case kOpPushFloat: {
            uint32_t bits = LoadLe32(operand);
            float value;
            std::memcpy(&value, &bits, 4);
            PushFloat(value);
            break;
        }
        case kOpPushVariable:
            if (TScriptValue* v = QuickIntVariable(operand, f, t, f->stack_pointer))
                PushIntFast(t, f, v->i, LoadLe32(operand + 2));
            else
                PushVariable(DecodeVarOperand(operand));
            break;
        case kOpAssignVarPop | kAssignSet:
            if (!AssignIntPopFast(t, f, operand, [](int32_t, int32_t b) { return b; })) ExecuteAssignment(op, operand);
            break;
        case kOpAssignVarPop | kAssignAdd:
            if (!AssignIntPopFast(t, f, operand, WrapAdd)) ExecuteAssignment(op, operand);
            break;
        case kOpPushArrayElement: PushArrayElement(DecodeVarOperand(operand)); break;
        case kOpJump: JumpFast(f, operand); break;
        case kOpJumpIfTrue: BranchFast(t, f, operand, true); break;
        case kOpJumpIfFalse: BranchFast(t, f, operand, false); break;
        case kOpPop:
            if (f->stack_pointer < 1) ReportStackUnderflow();
            else PopValue();
            break;
        default:
            if (op < kOpAssignVarKeep) {
                ExecuteOperator(op);
            } else if (op < kOpPushInt) {
                ExecuteAssignment(op, operand);
            } else {
                ExecuteControlOpcode(op, operand);
            }
            break;
        }
    }
}

int RunInterpreterPass() {
    TPassHooks& hooks = pass_hooks;
    uint32_t tick = GetTick();
    if (ClockPause) {
        uint32_t now = platform::GetTickMs();
        int32_t apart = static_cast<int32_t>(now - tick);
        if (apart > 500 || apart < -500) ClockPause = 0;
    }
    if (!ClockPause) SetPassTick(ComputeVirtualClock());

    TScriptThread** snapshot = SnapshotThreads();
    if (!snapshot) return kVmRestart;
    // The list may be snapshot again during the turns; keep our own copy.
    int count = 0;
    while (snapshot[count]) ++count;
    TScriptThread** order = static_cast<TScriptThread**>(std::malloc(sizeof(TScriptThread*) * (count + 1)));
    std::memcpy(order, snapshot, sizeof(TScriptThread*) * (count + 1));
    for (int k = 0; k < count; ++k) {
        TScriptThread* t = order[k];
        if (!IsThreadValid(t)) continue;
        SwitchThread(t);
        VmState = kVmRun;
        RunCurrentThread();
        if (IsThreadValid(t) && t->state == kThreadToFree) {
            bool main = t->id == 0;
            FreeThread(t);
            if (main) VmState = kVmRestart;
        }
        if (VmState == kVmLoadSave || VmState == kVmRestart) {
            std::free(order);
            return VmState;
        }
    }
    std::free(order);

    if (EndOrphanThreads() && !ProcessEndedThreads()) return kVmRestart;

    if (!ClockPause) {
        if (hooks.is_frame_due(ForceNextFrame)) {
            if (!IsFastForward()) {
                int agg = GetAggSkipValue();
                if (agg == 0 || GetSkipLock() || !IsSkipping() || FrameCounter % agg == 0) hooks.update_frame();
            }
            ++FrameCounter;
            ForceNextFrame = 0;
            if (hooks.is_full_screen()) hooks.track_menu_bar();
        }
        hooks.poll_joystick();
        hooks.pump_messages();
        if (!hooks.is_redraw_locked()) {
            hooks.interrupt_system_request();
            if (hooks.process_system_request()) {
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
    hooks.snapshot_input();
    uint32_t a = hooks.take_input_trigger(130);
    uint32_t b = hooks.take_input_trigger(131);
    uint32_t c = hooks.take_input_trigger(136);
    bool skipping = !GetSkipLock() && IsSkipping();
    for (TScriptThread** p = snapshot; *p; ++p) FireEventTargets(*p, a, b, c, skipping);

    if (!ClockPause) {
        hooks.update_watch_list();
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
