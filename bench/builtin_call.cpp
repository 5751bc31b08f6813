// Built-in calls per second: a plain built-in with two int arguments
// dispatched through the registry (the interpreter's path for opcodes
// 0x0834 and 0x0835 after the record is read).
#include <benchmark/benchmark.h>

#include "engine/builtin_names.h"
#include "engine/dispatcher.h"
#include "engine/threads.h"
#include "engine/values.h"

namespace {

int AddTwo(int) {
    const int32_t sum = TopValue()->i + (TopValue() - 1)->i;
    PushInt(sum);
    return 0;
}

struct TBenchMachine {
    TBenchMachine() {
        FreeAllThreads();
        ClearBuiltins();
        RegisterEngineCoreBuiltins();
        // A full registry's size, so the search depth is the real one.
        size_t count = 0;
        const TBuiltinName* names = GetBuiltinNames(&count);
        for (size_t i = 0; i < count; ++i) {
            if (FindBuiltin(ComputeBuiltinSelector(names[i].name)) == nullptr) {
                const TBuiltinEntry row = PlainBuiltin(names[i].name, AddTwo);
                RegisterBuiltins(&row, 1);
            }
        }
        SwitchThread(NewThread(0));
    }
    ~TBenchMachine() {
        FreeAllThreads();
        ClearBuiltins();
    }
};

void BM_PlainBuiltinTwoArguments(benchmark::State& state) {
    TBenchMachine machine;
    const uint32_t selector = ComputeBuiltinSelector("max");
    bool retry = false;
    for (auto _ : state) {
        PushInt(3);
        PushInt(4);
        DispatchBuiltin(selector, 2, 1, &retry);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainBuiltinTwoArguments);

void BM_PlainBuiltinTwoArgumentsKept(benchmark::State& state) {
    TBenchMachine machine;
    const uint32_t selector = ComputeBuiltinSelector("min");
    bool retry = false;
    for (auto _ : state) {
        PushInt(3);
        PushInt(4);
        DispatchBuiltin(selector, 2, 0, &retry);
        PopValue();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainBuiltinTwoArgumentsKept);

// The same work without the dispatcher: pushes, the handler and the
// clean-up called directly. The difference to the benchmarks above is the
// dispatch overhead (record lookup and the kind test).
void BM_HandlerWithoutDispatch(benchmark::State& state) {
    TBenchMachine machine;
    for (auto _ : state) {
        const int base = CurrentFrame->stackPointer;
        PushInt(3);
        PushInt(4);
        benchmark::DoNotOptimize(AddTwo(2));
        CleanUpBuiltinStack(base, 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandlerWithoutDispatch);

}  // namespace
