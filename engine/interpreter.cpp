// The interpreter pass, the loop that runs a thread's frames (each block in
// its translated form, engine/interpreter_translation.h, and in place where
// the translation does not reach) and the general routine of every opcode.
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
#include "engine/interpreter_translation.h"
#include "platform/text_codec.h"
#include "platform/time.h"

// Runs the script threads in passes, which RunInterpreter repeats until one returns non-zero. A
// pass sets the tick, gives the listed threads a turn each, does the frame, message and system
// work, and last moves frames to their input targets. Within a turn RunCurrentThread follows the
// current frame's code pointer, through the block's translation where it has an entry there and
// otherwise by StepInPlace and ExecuteOpcode. These globals are the shared controls: a VmState
// other than kVmRun ends the turn, and a set ClockPause holds the tick and leaves out frame work
// and sleep.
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
uint8_t* NoReadMarkBits(TReadMark*, uint32_t*) { return nullptr; }

// Every slot has a function, so the pass calls them without null checks. With these defaults no
// frame is ever due and FrameCounter stands still.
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
    .readMarkBits = NoReadMarkBits,
};
TPassHooks PassHooks = kNoOpHooks;

// -1 means the setting has not been read yet; GetAggSkipValue fills it on first use.
int AggSkipValue = -1;

// Fires the decide, cancel and middle-button targets of every frame.
void FireEventTargets(TScriptThread* t, uint32_t a, uint32_t b, uint32_t c, bool skipping) {
    // A stamp of 0 leaves the flag from an earlier press in place.
    if (a) t->eventFlagA = a;
    if (b) t->eventFlagB = b;
    if (c) t->eventFlagC = c;
    if (!(a || b || c || skipping)) return;
    // Outer frames are moved too, so a caller goes on at its own target once the inner calls have
    // returned.
    for (int k = 0; k <= t->frameIndex; ++k) {
        TCallFrame& f = t->frames[k];
        uint8_t* target = nullptr;
        // A target counts only while it lies ahead of the code pointer, so an event never sends a
        // frame backwards. Skipping acts like a decide press but does not fire the other two
        // targets.
        if (f.eventTargetA && (a || skipping) && f.eventTargetA > f.code) target = f.eventTargetA;
        else if (f.eventTargetB && b && f.eventTargetB > f.code) target = f.eventTargetB;
        else if (f.eventTargetC && c && f.eventTargetC > f.code) target = f.eventTargetC;
        if (!target) continue;
        f.code = target;
        // One event uses up all three targets of the frame, and the cleared wakeTick drops the
        // wait it was in, so the code at the target can start a new one.
        f.eventTargetA = f.eventTargetB = f.eventTargetC = nullptr;
        f.wakeTick = 0;
        // The flags are cleared only when the innermost frame took the event; otherwise they stay
        // set for the code that is running.
        if (k == t->frameIndex) t->eventFlagA = t->eventFlagB = t->eventFlagC = 0;
    }
}

}  // namespace

TPassHooks& GetPassHooks() { return PassHooks; }
void ResetPassHooks() { PassHooks = kNoOpHooks; }

// Gives the interval at which frames are drawn while skipping. Settings 1, 2 and 3 give 2, 3 and
// 4, larger ones also 4, and 0 or less gives 0, which draws each frame. The setting is read once
// and kept until ResetInterpreterState.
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
    // The room left is compared with the size, rather than address + size with the end, so a large
    // size cannot overflow the pointer.
    return address >= f->codeBegin && address <= f->codeEnd && static_cast<size_t>(f->codeEnd - address) >= size;
}

// Ends the current thread after broken code. With null code pointers the frames have nothing left
// to execute, and without return hooks nothing more runs as they are left. The state moves one
// stage on according to where the thread stood, and the turn ends.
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

// The 0 returned after an abort is no word from the code; the abort shows in VmState.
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
    // On failure the frame keeps its old bounds.
    if (!FindCodeBlock(f->code, &begin, &end)) return false;
    f->codeBegin = begin;
    f->codeEnd = end;
    return true;
}

// One opcode through the general routines, which read and write the frame's
// code and stack pointers; the code pointer already stands behind the fixed
// operand.
void ExecuteOpcode(uint16_t op, uint8_t* operand) {
    switch (op) {
    case kOpPushInt: PushInt(static_cast<int32_t>(LoadLe32(operand))); break;
    case kOpPushFloat: {
        uint32_t bits = LoadLe32(operand);
        float value;
        // Copies the bit pattern, since a cast would convert the integer's value instead.
        std::memcpy(&value, &bits, 4);
        PushFloat(value);
        break;
    }
    case kOpPushVariable: PushVariable(DecodeVarOperand(operand)); break;
    case kOpPushArrayElement: PushArrayElement(DecodeVarOperand(operand)); break;
    case kOpJump: JumpTo(operand, 4); break;
    case kOpJumpIfTrue:
        // The condition is popped whether or not the jump is taken, so both paths go on with the
        // same stack depth.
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
        // The choice rests on the numeric order of the opcodes: operators below kOpAssignVarKeep,
        // then assignments up to kOpPushInt, and control opcodes for what the cases above leave
        // over.
        if (op < kOpAssignVarKeep) ExecuteOperator(op);
        else if (op < kOpPushInt) ExecuteAssignment(op, operand);
        else ExecuteControlOpcode(op, operand);
        break;
    }
}

bool IsLineHookInstalled() { return PassHooks.lineHook != kNoOpHooks.lineHook; }

namespace {

// One instruction at the frame's code pointer, decoded in place: code the
// translation does not reach (translations off, an offset inside another
// instruction, a block that ends inside an instruction).
void StepInPlace(TCallFrame* f) {
    uint8_t* const pc = f->code;
    const uintptr_t left = reinterpret_cast<uintptr_t>(f->codeEnd) - reinterpret_cast<uintptr_t>(pc);
    if (left < 2) {
        AbortCurrentCode("コードが途中で終わっています");
        return;
    }
    const uint16_t op = LoadLe16(pc);
    uint8_t* const operand = pc + 2;
    const int size = OpcodeOperandSize(op);
    if (size < 0) {
        // An unknown opcode does not abort: only its two bytes are passed over, and the next step
        // reads the word behind them.
        f->code = operand;
        ReportScriptError("コード[%04X]は定義されていません", op);
        return;
    }
    // With 5 bytes left, 3 remain behind the opcode, so a 4-byte operand aborts before any of it
    // is read.
    if (left - 2 < static_cast<uintptr_t>(size)) {
        AbortCurrentCode("コードが途中で終わっています");
        return;
    }
    // The code pointer moves on before the opcode runs, so that a jump can replace it and a call
    // finds the place to return to.
    f->code = operand + size;
    ExecuteOpcode(op, operand);
}

// The translation of the frame's block, the last one kept at hand: a turn,
// a call or a return mostly stays in one block.
TCodeTranslation* TranslationOf(const TCallFrame* f) {
    static const uint8_t* LastBegin = nullptr;
    static TCodeTranslation* Last = nullptr;
    static uint32_t LastGeneration = 0;
    if (!IsCodeTranslationEnabled()) return nullptr;
    // The same start address is not enough: the generation and the size must match too, or the
    // kept pointer could belong to a block since replaced. A null result is not reused, but looked
    // up again.
    if (f->codeBegin == LastBegin && Last != nullptr && GetCodeTranslationGeneration() == LastGeneration &&
        Last->size == static_cast<uint32_t>(f->codeEnd - f->codeBegin))
        return Last;
    Last = GetCodeTranslation(f->codeBegin, f->codeEnd);
    LastBegin = f->codeBegin;
    LastGeneration = GetCodeTranslationGeneration();
    return Last;
}

}  // namespace

// Reads CurrentFrame anew on each round, because calls and returns change it. A null code pointer
// stands for the end of a function and is handled as a return.
void RunCurrentThread() {
    while (VmState == kVmRun) {
        TCallFrame* f = CurrentFrame;
        uint8_t* pc = f->code;
        if (!pc) {
            ReturnFromFunction(false);
            continue;
        }
        if (pc < f->codeBegin || pc >= f->codeEnd) {
            // The code pointer may have moved to another block, so the bounds are looked up again
            // before this counts as an error.
            if (!EnterCodeBlock(f)) {
                AbortCurrentCode("コードの範囲外を実行しようとしました");
                break;
            }
        }
        if (TCodeTranslation* translation = TranslationOf(f)) {
            const int32_t index = FindFastOp(*translation, static_cast<uint32_t>(pc - f->codeBegin));
            // A negative index means that the translation has no entry at this offset; one
            // instruction is then run in place and the translation tried again behind it.
            if (index >= 0) {
                RunTranslatedCode(translation, index);
                continue;
            }
        }
        StepInPlace(f);
    }
}

int RunInterpreterPass() {
    TPassHooks& hooks = PassHooks;
    THostHooks& host = GetHostHooks();
    uint32_t tick = GetTick();
    if (ClockPause) {
        uint32_t now = platform::GetTickMs();
        int32_t apart = static_cast<int32_t>(now - tick);
        // A pause does not outlive a gap of more than 500 ms in either direction between the
        // system clock and the held tick.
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
        // The destructor lowers the depth on each of the many returns below.
        ~TDepth() { --PassDepth; }
    } depth;
    order.clear();
    for (TScriptThread** p = snapshot; *p; ++p) order.push_back(*p);
    for (TScriptThread* t : order) {
        // An earlier thread's turn may have freed this one since the list was copied.
        if (!IsThreadValid(t)) continue;
        SwitchThread(t);
        VmState = kVmRun;
        RunCurrentThread();
        if (IsThreadValid(t) && t->state == kThreadToFree) {
            // Noted before FreeThread, after which t must not be read. The end of thread 0 ends
            // the whole pass with a restart.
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
                // The counter goes up even when drawing is left out, so draw_wait still ends
                // during skipping. With an interval of 2 only even counts are drawn; a set skip
                // lock draws them all.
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

    // The turns may have started or freed threads, so the list is taken again before the events go
    // out.
    snapshot = SnapshotThreads();
    if (!snapshot) return kVmRestart;
    hooks.snapshotInput();
    // Taking a trigger consumes it, so each is taken once here and the same stamps go to every
    // thread.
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
    // A request left from before would otherwise end the first unpaused pass with a restart.
    ClearBackToTitleFlag();
    for (;;) {
        int result = RunInterpreterPass();
        if (result) return result;
    }
}
