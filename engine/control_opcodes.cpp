// Control opcodes: calls through the call-site cache, returns with the
// thread end states, jumps, case tests, switch, line marks, event targets,
// unwind and return hooks, locals and argument checks.
#include "engine/control_opcodes.h"

#include <vector>

#include "engine/byte_reader.h"
#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/interpreter.h"
#include "engine/objects.h"
#include "engine/opcodes.h"
#include "engine/operators.h"
#include "engine/skip_modes.h"
#include "engine/variables.h"

namespace {

// A call site's resolved function with the code block that holds it. The
// site is kept so that a cache word naming another site's entry (left from
// before a reload, or read from the object file) is a miss: two objects may
// each have a function of the same name.
struct TResolvedTarget {
    const uint8_t* site;
    uint32_t hash;
    uint8_t* code;
    const uint8_t* begin;
    const uint8_t* end;
};
std::vector<TResolvedTarget> ResolvedTargets;
// Code generation of the object list when the table was filled: a reload
// retires old code, so every target resolved before it is dropped.
uint32_t ResolvedGeneration = 0;

TTextOpcodeHandler TextOpcodeHandler = nullptr;

// A target computed from code must lie in the current block.
uint8_t* CheckedTarget(uint8_t* endOfOperand, int32_t offset) {
    TCallFrame* f = CurrentFrame;
    intptr_t base = reinterpret_cast<intptr_t>(endOfOperand);
    intptr_t target = base + offset;
    if (!f->codeBegin || target < reinterpret_cast<intptr_t>(f->codeBegin) ||
        target >= reinterpret_cast<intptr_t>(f->codeEnd)) {
        AbortCurrentCode("ジャンプ先がコードの範囲外です");
        return nullptr;
    }
    return reinterpret_cast<uint8_t*>(target);
}

uint8_t* OffsetTarget(uint8_t* operand) {
    return CheckedTarget(operand + 4, static_cast<int32_t>(LoadLe32(operand)));
}

// A function address from the cache word at `cache`, resolved on a miss,
// with the code block that holds it. Entries are valid while the code
// generation stands: a reload and a free of every object both change it.
uint8_t* ResolveCall(uint32_t hash, uint8_t* cache, const uint8_t** begin, const uint8_t** end) {
    if (GetObjectCodeGeneration() != ResolvedGeneration) {
        ResolvedTargets.clear();
        ResolvedGeneration = GetObjectCodeGeneration();
    }
    uint32_t slot = LoadLe32(cache);
    if (slot != 0 && slot <= ResolvedTargets.size()) {
        const TResolvedTarget& entry = ResolvedTargets[slot - 1];
        if (entry.site == cache && entry.hash == hash) {
            *begin = entry.begin;
            *end = entry.end;
            return entry.code;
        }
    }
    uint8_t* code = FindFunction(hash);
    if (!code || !FindCodeBlock(code, begin, end)) return nullptr;
    ResolvedTargets.push_back({cache, hash, code, *begin, *end});
    StoreLe32(cache, static_cast<uint32_t>(ResolvedTargets.size()));
    return code;
}

}  // namespace

bool EnterCallee(int argumentCount, int discard) {
    TScriptThread* t = CurrentThread;
    TCallFrame* caller = CurrentFrame;
    if (argumentCount < 0 || caller->stackPointer - argumentCount < 1) {
        AbortCurrentCode("関数呼び出しの引数がスタックにありません");
        return false;
    }
    PushInt(argumentCount);
    caller = CurrentFrame;
    caller->discardResult = discard;
    PushFrame(t);
    caller->stackPointer -= argumentCount + 1;
    return true;
}

void StartCallee(uint8_t* target, const uint8_t* begin, const uint8_t* end) {
    TCallFrame* f = CurrentFrame;
    f->code = target;
    f->codeBegin = begin;
    f->codeEnd = end;
}

namespace {

void CallScriptFunction(uint8_t* operand, int discard) {
    uint32_t hash = LoadLe32(operand);
    int argumentCount = static_cast<int16_t>(LoadLe16(operand + 8));
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    uint8_t* target = ResolveCall(hash, operand + 4, &begin, &end);
    if (!target) {
        AbortCurrentCode("呼び出す関数が見つかりません");
        return;
    }
    if (EnterCallee(argumentCount, discard)) StartCallee(target, begin, end);
}

// Reads a count word and checks that `count * unit` bytes follow it.
bool VariableOperand(uint8_t* operand, int unit, int* count) {
    int n = static_cast<int16_t>(LoadLe16(operand));
    int64_t bytes = n > 0 ? static_cast<int64_t>(n) * unit : 0;
    if (!IsInCurrentCode(operand + 2, static_cast<uint32_t>(bytes))) {
        AbortCurrentCode("コードが途中で終わっています");
        return false;
    }
    *count = n;
    CurrentFrame->code = operand + 2 + bytes;
    return true;
}

void PushDefaultOfType(int type) {
    TScriptValue v{};
    v.type = static_cast<int16_t>(type >= kTypeInt && type <= kTypeStringArray ? type : kTypeInt);
    v.scope = kScopeLocal;
    InitValue(&v);
    PushValue(&v);
}

void AllocLocals(uint8_t* operand) {
    int n;
    if (!VariableOperand(operand, 1, &n)) return;
    for (int k = 0; k < n; ++k) PushDefaultOfType(operand[2 + k]);
}

void CheckArguments(uint8_t* operand) {
    int n;
    if (!VariableOperand(operand, 1, &n)) return;
    TCallFrame* f = CurrentFrame;
    TScriptValue* stack = CurrentThread->stack;
    int base = f->localsBase;
    int passed = base >= 1 ? stack[base - 1].i : 0;
    if (n > passed) {
        ReportScriptError("関数のパラメータが不足しています。");
        for (int k = n - 1; k >= 0; --k) PushDefaultOfType(operand[2 + k]);
        PushInt(n);
        CurrentFrame->localsBase = CurrentFrame->stackPointer;
        return;
    }
    for (int k = 0; k < n; ++k) {
        int at = base - 2 - k;
        if (at < 0) break;
        if (stack[at].type != operand[2 + k])
            ReportScriptError("関数のパラメータが(%d個中、%d番目)間違っています。", n, k + 1);
    }
}

void PushStringConst(uint8_t* operand) {
    int n;
    if (!VariableOperand(operand, 1, &n)) return;
    // The bytes include the terminating zero; the record's length is n.
    PushStringBytes(reinterpret_cast<const char*>(operand + 2), n > 0 ? static_cast<size_t>(n - 1) : 0);
}

// Case tests: the relation between the top (kept) and the subject.
int CompareWithSubject(uint16_t opcode, const TScriptValue* top, const TScriptValue* subject) {
    switch (top->type) {
    case kTypeInt: return top->i < subject->i ? -1 : top->i > subject->i ? 1 : 0;
    case kTypeFloat: {
        float a = top->f, b = subject->type == kTypeInt ? static_cast<float>(subject->i) : subject->f;
        if (a == b) return 0;
        if (a < b) return -1;
        if (a > b) return 1;
        return 2;  // unordered: no relation holds
    }
    case kTypeString: return CompareScriptTextNoCase(ValueText(top), ValueText(subject));
    default: return top->ptr == subject->ptr ? 0 : 2;
    }
}

void CaseTest(uint16_t opcode, uint8_t* operand) {
    if (CurrentFrame->stackPointer < 1) return ReportStackUnderflow();
    const TScriptValue* subject = FindVariable(kCaseSubjectHash, kScopeThread, nullptr);
    bool holds = false;
    if (subject) {
        int c = CompareWithSubject(opcode, TopValue(), subject);
        switch (opcode) {
        case kOpCaseEqual: holds = c == 0; break;
        case kOpCaseGreater: holds = c == 1; break;
        case kOpCaseLess: holds = c == -1; break;
        case kOpCaseLessEqual: holds = c == -1 || c == 0; break;
        case kOpCaseGreaterEqual: holds = c == 1 || c == 0; break;
        default: break;
        }
    } else {
        ReportScriptError("case の比較対象がありません");
    }
    if (!holds) JumpTo(operand, 4);
}

void StoreCaseSubject(uint8_t* operand) {
    if (CurrentFrame->stackPointer < 1) return ReportStackUnderflow();
    TScriptValue subject = *TakeTopValue();
    subject.hash = kCaseSubjectHash;
    subject.scope = kScopeThread;
    StoreVariable(&subject, nullptr);
    JumpTo(operand, 4);
}

void SwitchJump(uint8_t* operand) {
    int n;
    if (!VariableOperand(operand, 4, &n)) return;
    if (n <= 0) {
        AbortCurrentCode("switch の表が空です");
        return;
    }
    if (CurrentFrame->stackPointer < 1) return ReportStackUnderflow();
    TScriptValue* selector = TakeTopValue();
    int32_t index = selector->type <= kTypeFloat ? selector->i : 0;
    ReleaseValue(selector);
    if (index < 0 || index >= n) index = n - 1;
    uint8_t* entry = operand + 2 + static_cast<size_t>(index) * 4;
    if (uint8_t* target = OffsetTarget(entry)) CurrentFrame->code = target;
}

void SetLineNumber(uint8_t* operand) {
    int line = static_cast<int16_t>(LoadLe16(operand));
    TCallFrame* f = CurrentFrame;
    TScriptThread* t = CurrentThread;
    f->currentLine = line;
    TPassHooks& hooks = GetPassHooks();
    if (t->id == 0) {
        if (f->readMark == kReadMarkUnknown) {
            f->readMark = hooks.findReadMark(operand);
            if (!f->readMark) f->readMark = kReadMarkNone;
        }
        if (f->readMark != kReadMarkNone) {
            // The mark's bit index is the operand's 16 bits unsigned: a line
            // past 32767 must not index before the record.
            SetAlreadyRead(hooks.testAndSetReadMark(f->readMark, line & 0xFFFF));
        } else if (t->frameIndex == 0) {
            SetAlreadyRead(0);
        }
    }
    if (GetAlwaysReadList()[0]) {
        const TScriptObject* object = FindObjectByCode(operand);
        if (object && IsInAlwaysReadList(object->name)) SetAlreadyRead(1);
    }
    hooks.lineHook(line);
}

// 0x083E and 0x083F trust their opcode, as the operators do: the payload is
// read as a float (or an int) whatever the type word says, converted, and
// the type word set to match. A record on top is released first: its
// pointer is no number, so it converts from 0.
void ConvertTopValue(bool toInt) {
    TScriptValue* top = TopValue();
    if (top->type >= kTypeString && top->type <= kTypeStringArray) {
        ReleaseValue(top);
        top->raw = 0;
    }
    if (toInt) {
        const int32_t n = FloatToIntTruncate(top->f);
        top->raw = 0;
        top->i = n;
        top->type = kTypeInt;
    } else {
        const float v = static_cast<float>(top->i);
        top->raw = 0;
        top->f = v;
        top->type = kTypeFloat;
    }
}

// Stores an event target; a flag already raised makes the jump at once.
void SetEventTarget(uint8_t* TCallFrame::*slot, uint32_t TScriptThread::*flag, uint8_t* target) {
    TCallFrame* f = CurrentFrame;
    TScriptThread* t = CurrentThread;
    f->*slot = target;
    if (t->*flag) {
        f->code = target;
        f->*slot = nullptr;
        f->wakeTick = 0;
        f->waitWord = 0;
        t->*flag = 0;
    }
}

void UnwindToTarget() {
    TScriptThread* t = CurrentThread;
    for (int k = t->frameIndex; k >= 0; --k) {
        TCallFrame& f = t->frames[k];
        if (f.unwindTarget && f.unwindTarget > f.code) {
            f.code = f.unwindTarget;
            f.unwindTarget = nullptr;
            f.wakeTick = 0;
            f.waitWord = 0;
            return;
        }
    }
}

// The three text opcodes belong to the message window.
void TextOpcode(uint16_t opcode, uint8_t* operand) {
    int n = 0;
    if (opcode != kOpMessage && !VariableOperand(operand, 1, &n)) return;
    if (TextOpcodeHandler) {
        uint8_t* next = CurrentFrame->code;
        uint32_t size = opcode == kOpMessage ? 0 : static_cast<uint32_t>(n > 0 ? n : 0) + 2;
        if (TextOpcodeHandler(opcode, operand, size)) {
            if (CurrentFrame->code == next) CurrentFrame->code = operand - 2;  // repeat the opcode
            SetVmState(kVmYield);
        }
        return;
    }
    ReportScriptError("コード[%04X] : メッセージウィンドウがありません", opcode);
}

}  // namespace

void SetTextOpcodeHandler(TTextOpcodeHandler handler) { TextOpcodeHandler = handler; }

void ClearResolvedCallTargets() { ResolvedTargets.clear(); }
int GetResolvedCallTargetCount() { return static_cast<int>(ResolvedTargets.size()); }

void JumpTo(uint8_t* operand, int size) {
    uint8_t* target = CheckedTarget(operand + size, static_cast<int32_t>(LoadLe32(operand)));
    if (target) CurrentFrame->code = target;
}

bool PopTruth() {
    if (CurrentFrame->stackPointer < 1) {
        ReportStackUnderflow();
        return false;
    }
    TScriptValue* v = TakeTopValue();
    bool truth;
    switch (v->type) {
    case kTypeFloat: truth = v->f != 0.0f; break;
    case kTypeString: truth = v->str && v->str->length > 1; break;
    case kTypeInt: truth = v->i != 0; break;
    default: truth = v->ptr != nullptr; break;
    }
    ReleaseValue(v);
    return truth;
}

void UnwindStack(int base, int top, int discard) {
    TScriptValue* stack = CurrentThread->stack;
    if (discard || top <= base) {
        for (int k = top - 1; k >= base; --k) ReleaseValue(&stack[k]);
        // A callee that popped below its base released caller slots.
        if (top < base) {
            CurrentFrame->stackPointer = top;
            RestoreStackTo(base);
        }
        CurrentFrame->stackPointer = base;
        if (!discard) PushInt(0);
        return;
    }
    for (int k = top - 2; k >= base; --k) ReleaseValue(&stack[k]);
    stack[base] = stack[top - 1];
    CurrentFrame->stackPointer = base + 1;
}

void ReturnFromFunction(bool fromOpcode) {
    for (;;) {
        TScriptThread* t = CurrentThread;
        TCallFrame* f = CurrentFrame;
        if (f->returnHook) {
            f->code = f->returnHook;
            f->returnHook = nullptr;
            return;
        }
        if (t->frameIndex == 0) {
            switch (t->state) {
            case kThreadRunning: t->state = kThreadEnding; break;
            case kThreadRunningHooks: t->state = kThreadEnded; break;
            case kThreadRestarted: t->state = kThreadToFree; break;
            case kThreadEnding:
            case kThreadEnded:
                if (fromOpcode && f->code) f->code -= 2;  // stay parked on the return
                break;
            default: break;
            }
            SetVmState(kVmEndTurn);
            return;
        }
        int calleeTop = f->stackPointer;
        t->frameIndex -= 1;
        CurrentFrame = &t->frames[t->frameIndex];
        TCallFrame* caller = CurrentFrame;
        UnwindStack(caller->stackPointer, calleeTop, caller->discardResult);
        if (caller->code) return;
        fromOpcode = false;
    }
}

void CallFunctionByHash(uint32_t hash, int argumentCount) {
    CurrentFrame->discardResult = 0;
    uint8_t* target = FindFunction(hash);
    if (!target) return;
    if (EnterCallee(argumentCount, 0)) StartCallee(target);
}

void ExecuteControlOpcode(uint16_t opcode, uint8_t* operand) {
    TCallFrame* f = CurrentFrame;
    switch (opcode) {
    case kOpPushString: PushStringConst(operand); break;
    case kOpCall: CallScriptFunction(operand, 0); break;
    case kOpCallDrop: CallScriptFunction(operand, 1); break;
    case kOpAllocLocals: AllocLocals(operand); break;
    case kOpReturn: ReturnFromFunction(true); break;
    case kOpStoreCaseSubject: StoreCaseSubject(operand); break;
    case kOpCaseEqual:
    case kOpCaseGreater:
    case kOpCaseLess:
    case kOpCaseLessEqual:
    case kOpCaseGreaterEqual: CaseTest(opcode, operand); break;
    case kOpCallBuiltin:
    case kOpCallBuiltinDrop:
        f->code = operand;  // the dispatcher reads the call record itself
        CallBuiltin(opcode == kOpCallBuiltinDrop ? 1 : 0);
        break;
    case kOpCheckArguments: CheckArguments(operand); break;
    case kOpLine: SetLineNumber(operand); break;
    case kOpEventTargetA:
        if (uint8_t* target = OffsetTarget(operand))
            SetEventTarget(&TCallFrame::eventTargetA, &TScriptThread::eventFlagA, target);
        break;
    case kOpEventTargetB:
        if (uint8_t* target = OffsetTarget(operand))
            SetEventTarget(&TCallFrame::eventTargetB, &TScriptThread::eventFlagB, target);
        break;
    case kOpEventTargetC:
        if (uint8_t* target = OffsetTarget(operand))
            SetEventTarget(&TCallFrame::eventTargetC, &TScriptThread::eventFlagC, target);
        break;
    case kOpEventTargets:
        if (uint8_t* target = OffsetTarget(operand)) {
            f->eventTargetA = f->eventTargetB = f->eventTargetC = target;
            SetEventTarget(&TCallFrame::eventTargetA, &TScriptThread::eventFlagA, target);
            SetEventTarget(&TCallFrame::eventTargetC, &TScriptThread::eventFlagC, target);
            SetEventTarget(&TCallFrame::eventTargetB, &TScriptThread::eventFlagB, target);
        }
        break;
    case kOpClearEventTargets: f->eventTargetA = f->eventTargetB = f->eventTargetC = nullptr; break;
    case kOpSetUnwind:
        if (uint8_t* target = OffsetTarget(operand)) f->unwindTarget = target;
        break;
    case kOpUnwind: UnwindToTarget(); break;
    case kOpSetReturnHook:
        if (uint8_t* target = OffsetTarget(operand)) {
            f->returnHook = target;
            f->wakeTick = 0;
            f->waitWord = 0;
        }
        break;
    case kOpFloatToInt:
    case kOpIntToFloat:
        if (f->stackPointer < 1) ReportStackUnderflow();
        else ConvertTopValue(opcode == kOpFloatToInt);
        break;
    case kOpAddPendingText:
    case kOpMessage:
    case kOpMessageCode: TextOpcode(opcode, operand); break;
    case kOpSwitch: SwitchJump(operand); break;
    default: ReportScriptError("コード[%04X]は定義されていません", opcode); break;
    }
}
