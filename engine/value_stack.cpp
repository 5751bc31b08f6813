// The current thread's value stack: push and pop primitives with the growth
// rule, and the element index of array accesses.
#include <cstring>

#include "engine/errors.h"
#include "engine/memory.h"
#include "engine/threads.h"
#include "engine/values.h"

namespace {

// After a push: grow by 256 slots once the pointer reaches capacity less 8.
inline void AfterPush(TScriptThread* thread, TCallFrame* frame) {
    // At a capacity of 1024, the push that brings the pointer to 1016 grows the stack to 1280.
    // Pushes write before this check, so the spare slots must already be there.
    if (++frame->stackPointer >= thread->stackCapacity - kTableHeadroom) GrowValueStack(thread);
}

inline TScriptValue* FreeSlot() { return &CurrentThread->stack[CurrentFrame->stackPointer]; }

// Wraps an index into [0, extent).
inline int32_t WrapIndex(int32_t index, int32_t extent) {
    // The remainder takes the sign of the index: for extent 5, index -1 gives -1 and then 4, while
    // 7 gives 2. The extent must be positive.
    int32_t r = index % extent;
    return r < 0 ? r + extent : r;
}

}  // namespace

// The stack may move, so slot pointers taken earlier are stale afterwards.
void GrowValueStack(TScriptThread* thread) {
    int capacity = thread->stackCapacity + kTableGrowth;
    thread->stack = static_cast<TScriptValue*>(
        MemRealloc(thread->stack, static_cast<size_t>(capacity) * sizeof(TScriptValue)));
    thread->stackCapacity = capacity;
}

// Only raises the pointer: from 5 to base 8 it fills slots 5, 6 and 7 with int 0, and at or above
// the base it does nothing. The base must lie within the capacity, as nothing grows here.
void RestoreStackTo(int base) {
    TScriptValue* stack = CurrentThread->stack;
    for (int k = CurrentFrame->stackPointer; k < base; ++k) {
        stack[k].hash = 0;
        stack[k].raw = 0;
        stack[k].type = kTypeInt;
        stack[k].scope = kScopeLocal;
    }
    if (CurrentFrame->stackPointer < base) CurrentFrame->stackPointer = base;
}

// A plain struct copy: the stack takes over any record the value refers to.
void PushValue(const TScriptValue* value) {
    *FreeSlot() = *value;
    AfterPush(CurrentThread, CurrentFrame);
}

void PushInt(int32_t n) {
    TScriptValue* slot = FreeSlot();
    slot->raw = 0;
    slot->i = n;
    slot->type = kTypeInt;
    slot->scope = kScopeLocal;
    AfterPush(CurrentThread, CurrentFrame);
}

void PushFloat(float f) {
    TScriptValue* slot = FreeSlot();
    slot->raw = 0;
    slot->f = f;
    slot->type = kTypeFloat;
    slot->scope = kScopeLocal;
    AfterPush(CurrentThread, CurrentFrame);
}

void PushStringBytes(const char* text, size_t length) {
    TScriptValue* slot = FreeSlot();
    slot->str = NewScriptString(text, length, kStringSpare);
    slot->type = kTypeString;
    slot->scope = kScopeLocal;
    AfterPush(CurrentThread, CurrentFrame);
}

void PushString(const char* text) {
    if (!text) text = "";
    PushStringBytes(text, std::strlen(text));
}

void PopValue() {
    --CurrentFrame->stackPointer;
    ReleaseValue(FreeSlot());
}

// The value is not released, so the caller takes it over, and must use it before the next push
// overwrites the slot.
TScriptValue* TakeTopValue() {
    --CurrentFrame->stackPointer;
    return FreeSlot();
}

int32_t PopInt() {
    --CurrentFrame->stackPointer;
    TScriptValue* slot = FreeSlot();
    // Only bad code puts a string or an array where an int belongs: release
    // the record rather than leak it, and count it as 0.
    if (slot->type >= kTypeString) {
        ReleaseValue(slot);
        return 0;
    }
    return slot->i;
}

TScriptValue* TopValue() { return &CurrentThread->stack[CurrentFrame->stackPointer - 1]; }

int StackDepth() { return CurrentFrame->stackPointer - CurrentFrame->localsBase; }

int64_t ComputeArrayIndex(const TScriptValue* arrayValue, int indexCount) {
    const TScriptArray* a = arrayValue->type >= kTypeIntArray ? arrayValue->arr : nullptr;
    if (indexCount < 1) indexCount = 1;
    if (indexCount > 3) indexCount = 3;
    // The last index pushed is the innermost one. All of them are popped before the array is
    // checked, so the stack stays balanced on an error too.
    int32_t x = PopInt();
    int32_t y = indexCount >= 2 ? PopInt() : 0;
    int32_t z = indexCount >= 3 ? PopInt() : 0;
    if (!a || a->dimA <= 0 || a->dimB <= 0 || a->dimC <= 0) {
        ReportScriptError("配列が初期化されていません。");
        // After the error, 0 still names an element if the array has any; -1 means there is none.
        return ArrayElementCount(a) > 0 ? 0 : -1;
    }
    switch (indexCount) {
    case 1: return WrapIndex(x, a->dimC);
    case 2: return static_cast<int64_t>(WrapIndex(y, a->dimB)) * a->dimC + WrapIndex(x, a->dimC);
    default:
        // For dimensions 2, 3, 4 and indexes z 1, y 2, x -1, x wraps to 3 and the result is (1 * 3
        // + 2) * 4 + 3 = 23, the last element.
        return (static_cast<int64_t>(WrapIndex(z, a->dimA)) * a->dimB + WrapIndex(y, a->dimB)) * a->dimC +
               WrapIndex(x, a->dimC);
    }
}
