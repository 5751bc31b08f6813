// The built-in dispatcher: opcodes 0x0834 (keep the result) and 0x0835 (drop
// it) name a built-in by a 32-bit selector; CallBuiltin finds its handler,
// runs it on the current thread's value stack and leaves exactly the result
// (or nothing). Every subsystem registers its own handlers with one
// Register<Subsystem>Builtins() function that passes a table to
// RegisterBuiltins.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/threads.h"
#include "engine/values.h"

// How the dispatcher treats a handler.
enum TBuiltinKind : int32_t {
    // Takes its arguments through TopValue, pushes exactly one result; its
    // return value is ignored.
    kBuiltinPlain = 0,
    // As plain, but a non-zero return means "not finished": it has pushed
    // nothing and the same call runs again on the next pass with the same
    // arguments (the wait state lives in the frame's wake-up tick and second
    // wait word).
    kBuiltinWaiting = 1,
    // Cleans the stack and places (or drops) its result itself, usually
    // because it starts a script function whose frame must sit on the
    // cleaned stack.
    kBuiltinFrame = 2,
};

// Plain and waiting handlers: the argument count in, the retry flag out.
using TBuiltinHandler = int (*)(int argumentCount);
// Frame-managing handlers: the argument count and the discard flag
// (1 for opcode 0x0835).
using TFrameBuiltinHandler = void (*)(int argumentCount, int discard);

// One row of a subsystem's table: the script name (type mark included, e.g.
// "itoa$"), the handler and its kind. Frame-managing rows set
// `frameHandler` instead of `handler` (see FrameBuiltin).
struct TBuiltinEntry {
    const char* name;
    TBuiltinHandler handler;
    TBuiltinKind kind;
    TFrameBuiltinHandler frameHandler = nullptr;
};

constexpr TBuiltinEntry PlainBuiltin(const char* name, TBuiltinHandler handler) {
    return TBuiltinEntry{name, handler, kBuiltinPlain, nullptr};
}
constexpr TBuiltinEntry WaitingBuiltin(const char* name, TBuiltinHandler handler) {
    return TBuiltinEntry{name, handler, kBuiltinWaiting, nullptr};
}
constexpr TBuiltinEntry FrameBuiltin(const char* name, TFrameBuiltinHandler handler) {
    return TBuiltinEntry{name, nullptr, kBuiltinFrame, handler};
}

// Adds the rows to the registry under the selectors of their names (the
// name table of engine/builtin_names.h; a name with two selectors answers
// to both). A name that the table does not know is registered under the
// CRC-32 rule and logged. A later row for a selector replaces the earlier.
// Registration sorts; CallBuiltin itself never allocates.
void RegisterBuiltins(const TBuiltinEntry* table, size_t count);
template <size_t N>
void RegisterBuiltins(const TBuiltinEntry (&table)[N]) {
    RegisterBuiltins(table, N);
}

// Runs the built-in whose call record (u32 selector, i16 argument count)
// stands at the current frame's code pointer, just behind the opcode word.
// discard: 0 for 0x0834, 1 for 0x0835. Afterwards the code pointer stands
// behind the record, or back on the opcode when the call is to be retried
// (VmState 1). A selector no built-in has is reported
// ("組み込み関数[%08X]は定義されていません") and yields int 0.
void CallBuiltin(int discard);

// The same dispatch with the record given directly (benchmarks, tests);
// `retry` receives whether the call asked to run again.
void DispatchBuiltin(uint32_t selector, int argumentCount, int discard, bool* retry);

// The stack clean-up after a handler: the slots from base up are the
// arguments and, on top, the result. Inline for the common case of a
// handler that left its result above the base; the rest (a handler that
// pushed nothing or popped below the base) is CleanUpShortBuiltinStack.
void CleanUpShortBuiltinStack(int base, int discard);
inline void CleanUpBuiltinStack(int base, int discard) {
    TCallFrame* const frame = CurrentFrame;
    if (base < 1) base = 1;  // slot 0 belongs to the thread
    const int top = frame->stackPointer - 1;
    if (top < base) return CleanUpShortBuiltinStack(base, discard);
    TScriptValue* const stack = CurrentThread->stack;
    // Ints and floats hold no reference: only strings and arrays need releasing.
    for (int k = base; k < top; ++k)
        if (stack[k].type >= kTypeString) ReleaseValue(&stack[k]);
    if (discard) {
        if (stack[top].type >= kTypeString) ReleaseValue(&stack[top]);
        frame->stackPointer = base;
        return;
    }
    if (top != base) stack[base] = stack[top];  // the reference moves with the value
    frame->stackPointer = base + 1;
}

// Registry queries.
struct TRegisteredBuiltin {
    uint32_t selector;
    TBuiltinKind kind;
    TBuiltinHandler handler;
    TFrameBuiltinHandler frameHandler;
    const char* name;
};
const TRegisteredBuiltin* FindBuiltin(uint32_t selector);
size_t GetRegisteredBuiltinCount();
// Every registered row, by selector.
const TRegisteredBuiltin* GetRegisteredBuiltin(size_t index);
// Empties the registry (tests).
void ClearBuiltins();
// Changes at every registration and clear, never 0: call sites that keep a
// handler look it up again when it moves.
extern uint32_t BuiltinRegistryGeneration;
inline uint32_t GetBuiltinRegistryGeneration() { return BuiltinRegistryGeneration; }

// The engine's own built-ins: cross-object calls and events, threads,
// waits, skip, read and choice state.
void RegisterEngineCoreBuiltins();
