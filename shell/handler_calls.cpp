// Script handler calls made by frame-managing built-ins.
#include "shell/handler_calls.h"

#include "engine/control_opcodes.h"
#include "engine/objects.h"
#include "engine/threads.h"
#include "engine/values.h"

THandlerCalls BeginHandlerCalls(int argumentCount, int discard) {
    TCallFrame* frame = CurrentFrame;
    int base = frame->stackPointer - (argumentCount > 0 ? argumentCount : 0);
    // Slot 0 holds the thread's int 0 and is never an argument.
    if (base < 1) base = 1;
    for (int k = frame->stackPointer - 1; k >= base; --k) ReleaseValue(&CurrentThread->stack[k]);
    if (frame->stackPointer > base) frame->stackPointer = base;
    return THandlerCalls{discard, false};
}

void CallNamedHandler(THandlerCalls* calls, uint32_t hash, std::initializer_list<int32_t> values) {
    const int count = static_cast<int>(values.size());
    for (auto value = values.end(); value != values.begin();) PushInt(*--value);
    uint8_t* target = FindFunction(hash);
    if (target == nullptr) {
        for (int k = 0; k < count; ++k) PopValue();
        return;
    }
    // Only the first handler's value may stand for the built-in's result;
    // the ones stacked over it are dropped when they return.
    if (EnterCallee(count, calls->called ? 1 : calls->discard)) {
        StartCallee(target);
        calls->called = true;
    }
}

void CallHandlerInts(THandlerCalls* calls, uint32_t hash, std::initializer_list<int32_t> values) {
    if (hash != 0) CallNamedHandler(calls, hash, values);
}

void EndHandlerCalls(const THandlerCalls& calls) {
    if (!calls.called && calls.discard == 0) PushInt(0);
}
