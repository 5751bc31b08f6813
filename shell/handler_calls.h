// Script handlers that a frame-managing built-in calls on its own thread
// after it has taken its arguments off the stack (the click-area poll and
// the gesture step). Each call stacks a frame over the one before, so the
// handler called last runs first, as soon as the built-in returns.
#pragma once
#include <cstdint>
#include <initializer_list>

// One built-in's run of handler calls. The built-in's own result (int 0)
// is kept or dropped by `discard` as for any built-in; when the script keeps
// it and a handler runs, the first handler's return value stands in that
// place, so the stack holds one value per call either way and never gathers
// handler results.
struct THandlerCalls {
    int discard = 0;
    bool called = false;  // a handler frame has been entered
};

// Releases the built-in's `argumentCount` arguments.
THandlerCalls BeginHandlerCalls(int argumentCount, int discard);
// CallHandlerInts: nothing for hash 0; otherwise the integers are pushed so
// that the first is on top and the function is called with them.
void CallHandlerInts(THandlerCalls* calls, uint32_t hash, std::initializer_list<int32_t> values);
// The same without the hash-0 test (the click areas' own handlers, which
// must name existing functions).
void CallNamedHandler(THandlerCalls* calls, uint32_t hash, std::initializer_list<int32_t> values);
// Pushes the built-in's int 0 when it is kept and no handler took its place.
void EndHandlerCalls(const THandlerCalls& calls);
