// Built-ins that cross object boundaries or raise events: call, call_sub,
// call_sub_str, load_library, exec, exec_func, event_hook, event_hook_first,
// event_release, do_event, do_event_single.
#include <string>
#include <vector>

#include "engine/control_opcodes.h"
#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/events.h"
#include "engine/hash.h"
#include "engine/inline_builtins.h"
#include "engine/interpreter.h"
#include "engine/objects.h"
#include "engine/threads.h"
#include "engine/values.h"

namespace {

// Pops the top argument as text (an int or array gives "").
std::string PopText() {
    std::string text = ValueText(TopValue());
    PopValue();
    return text;
}

// Pops the top argument as an int (a float gives its bits, as scripts pass
// hashes as ints).
int32_t PopArgumentInt() {
    const int32_t value = TopValue()->i;
    PopValue();
    return value;
}

// Enters a new frame that owns the remaining `argumentCount` arguments and
// their count, as a call opcode does; the caller's discard flag gets the
// keep/drop choice of the built-in.
void EnterBuiltinCallee(int argumentCount, int discard, uint8_t* target) {
    if (EnterCallee(argumentCount, discard)) StartCallee(target);
}

// No code to run: the remaining arguments are dropped and int 0 is the
// result, as for a plain built-in.
void FinishWithoutCall(int argumentCount, int discard) {
    const int base = CurrentFrame->stackPointer - argumentCount;
    PushInt(0);
    CleanUpBuiltinStack(base, discard);
}

// A call record with fewer arguments than the built-in names: nothing is
// taken from below the arguments; the call gives 0.
bool TooFewArguments(int argumentCount, int required, int discard) {
    if (argumentCount >= required) return false;
    FinishWithoutCall(argumentCount < 0 ? 0 : argumentCount, discard);
    return true;
}

// call and load_library: object name, any arguments.
void CallObjectEntry(int argumentCount, int discard) {
    if (TooFewArguments(argumentCount, 1, discard)) return;
    const std::string name = PopText();
    const int remaining = argumentCount - 1;
    TScriptObject* object = LoadScriptObject(name.c_str());
    uint8_t* entry = GetObjectEntry(object);
    if (entry == nullptr) {
        // An object without an entry has nothing to run.
        ReportScriptError("[%s]実行関数が設定されていません。", name.c_str());
        FinishWithoutCall(remaining, discard);
        return;
    }
    EnterBuiltinCallee(remaining, discard, entry);
}

// call_sub and call_sub_str: object name, function, any arguments. The new
// frame runs in the named object, so that object is searched first, then
// the list in order (not the caller's object).
void CallObjectFunction(int argumentCount, int discard, bool byName) {
    if (TooFewArguments(argumentCount, 2, discard)) return;
    const std::string name = PopText();
    uint32_t hash = 0;
    if (byName) hash = Crc32String(PopText().c_str());
    else hash = static_cast<uint32_t>(PopArgumentInt());
    const int remaining = argumentCount - 2;
    TScriptObject* object = LoadScriptObject(name.c_str());
    uint8_t* target = FindFunctionFrom(object, hash);
    EnterBuiltinCallee(remaining, discard, target);
}

void CallBuiltinHandler(int argumentCount, int discard) { CallObjectEntry(argumentCount, discard); }
void LoadLibraryBuiltin(int argumentCount, int discard) { CallObjectEntry(argumentCount, discard); }
void CallSubBuiltin(int argumentCount, int discard) { CallObjectFunction(argumentCount, discard, false); }
void CallSubStrBuiltin(int argumentCount, int discard) { CallObjectFunction(argumentCount, discard, true); }

// Frame 0 of the reset thread gets the arguments back and their count.
void StartResetThread(const std::vector<TScriptValue>& arguments) {
    for (const TScriptValue& value : arguments) PushValue(&value);
    PushInt(static_cast<int32_t>(arguments.size()));
    CurrentFrame->localsBase = CurrentFrame->stackPointer;
    SetVmState(kVmYield);
}

// exec: object name, any arguments.
void ExecBuiltin(int argumentCount, int discard) {
    if (TooFewArguments(argumentCount, 1, discard)) return;
    const std::string name = PopText();
    std::vector<TScriptValue> arguments = TakeArguments(argumentCount - 1, 0);
    RunObjectEntry(name.c_str());
    StartResetThread(arguments);
}

// exec_func: function hash, any arguments.
void ExecFuncBuiltin(int argumentCount, int discard) {
    if (TooFewArguments(argumentCount, 1, discard)) return;
    const uint32_t hash = static_cast<uint32_t>(PopArgumentInt());
    std::vector<TScriptValue> arguments = TakeArguments(argumentCount - 1, 0);
    ResetThread(CurrentThread);
    // The reset thread has no current object: the search is in list order.
    CurrentFrame->code = FindFunction(hash);
    CurrentFrame->codeBegin = nullptr;
    CurrentFrame->codeEnd = nullptr;
    StartResetThread(arguments);
}

// do_event: event name, any arguments.
void DoEventBuiltin(int argumentCount, int discard) {
    if (TooFewArguments(argumentCount, 1, discard)) return;
    const std::string name = PopText();
    RaiseEvent(Crc32String(name.c_str()), argumentCount - 1, discard ? 0 : 1);
}

// do_event_single: thread id (-1 = current), event name, any arguments.
void DoEventSingleBuiltin(int argumentCount, int discard) {
    if (TooFewArguments(argumentCount, 2, discard)) return;
    int id = PopArgumentInt();
    const std::string name = PopText();
    if (id == -1) id = CurrentThread->id;
    RaiseEventOnThread(Crc32String(name.c_str()), id, argumentCount - 2, discard ? 0 : 1);
}

// event_hook, event_hook_first, event_release: event name, function hash.
// A call record with fewer than both arguments names no handler: nothing
// is read from below the arguments and the list is left alone.
enum THandlerAction { kHookAtTail, kHookAtHead, kReleaseHandler };

template <THandlerAction Action>
int EventHandlerBuiltin(int argumentCount) {
    if (argumentCount >= 2) {
        const uint32_t key = Crc32String(ValueText(TopValue()));
        uint8_t* handler = FindFunction(static_cast<uint32_t>((TopValue() - 1)->i));
        if (Action == kReleaseHandler) RemoveEventHandler(key, handler, CurrentThread->id);
        else AddEventHandler(key, handler, CurrentThread->id, Action == kHookAtHead);
    }
    PushInt(0);
    return 0;
}

const TBuiltinEntry kCrossCallBuiltins[] = {
    FrameBuiltin("call", CallBuiltinHandler),
    FrameBuiltin("load_library", LoadLibraryBuiltin),
    FrameBuiltin("call_sub", CallSubBuiltin),
    FrameBuiltin("call_sub_str", CallSubStrBuiltin),
    FrameBuiltin("exec", ExecBuiltin),
    FrameBuiltin("exec_func", ExecFuncBuiltin),
    FrameBuiltin("do_event", DoEventBuiltin),
    FrameBuiltin("do_event_single", DoEventSingleBuiltin),
    PlainBuiltin("event_hook", EventHandlerBuiltin<kHookAtTail>),
    PlainBuiltin("event_hook_first", EventHandlerBuiltin<kHookAtHead>),
    PlainBuiltin("event_release", EventHandlerBuiltin<kReleaseHandler>),
};

}  // namespace

void RegisterCrossCallBuiltins() { RegisterBuiltins(kCrossCallBuiltins); }
