// Dispatch speed of the interpreter loop: counted loops of integer adds, a
// compare and a conditional jump on a local and on a global variable, and
// a loop through the other int operators; each reports nanoseconds per
// opcode beside a native C++ loop doing the same work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/interpreter.h"
#include "engine/object_loader.h"
#include "engine/objects.h"
#include "engine/hash.h"
#include "engine/threads.h"
#include "engine/variables.h"
#include "tools/object_writer.h"

namespace {

// Measures what the interpreter spends on an opcode by running small assembled loops many times.
// TBenchMachine assembles and loads the script and owns the thread it runs on; RunLoop finds one
// function in it, runs it once untimed and then once per iteration, and turns the total time into
// nanoseconds per opcode. A native loop with the same turn count gives the scale.
constexpr int kLoopCount = 10000;

// Opcodes per loop turn of each function below.
constexpr int kAddLoopOpcodes = 8;
constexpr int kOperatorLoopOpcodes = 23;

// The 10000 in each loop test must equal kLoopCount, which the timing divides by. Globals outlive
// a run, so the global functions first set @i to 0; otherwise a second run would go from 10000 to
// 10001 and stop after one turn. The operator chain keeps x small: from 0 it gives 0 ^ 5 = 5,
// shifted to 20 and back to 10, and the next turn gives 36.
const char* kProgram = R"(
.func local_add
    AllocLocals int
local_add_loop:
    PushVariable local int _i slot=0
    PushIntConst 1
    AddInt
    AssignIntPop local int _i slot=0
    PushVariable local int _i slot=0
    PushIntConst 10000
    LessInt
    JumpIfTrue local_add_loop
    ReturnFromFunction
.func global_add
    PushIntConst 0
    AssignIntPop global int @i@GLOBAL
global_add_loop:
    PushVariable global int @i@GLOBAL
    PushIntConst 1
    AddInt
    AssignIntPop global int @i@GLOBAL
    PushVariable global int @i@GLOBAL
    PushIntConst 10000
    LessInt
    JumpIfTrue global_add_loop
    ReturnFromFunction
.func local_ops
    AllocLocals int int
local_ops_loop:
    PushVariable local int _x slot=1
    PushIntConst 7
    MulInt
    PushIntConst 3
    DivInt
    PushIntConst 1000
    ModInt
    PushIntConst 5
    XorInt
    PushIntConst 2
    ShlInt
    PushIntConst 1
    ShrInt
    AssignIntPop local int _x slot=1
    PushIntConst 1
    AddAssignIntPop local int _i slot=0
    PushVariable local int _i slot=0
    PushIntConst 10000
    LessInt
    JumpIfTrue local_ops_loop
    ReturnFromFunction
.func global_ops
    PushIntConst 0
    AssignIntPop global int @i@GLOBAL
global_ops_loop:
    PushVariable global int @x@GLOBAL
    PushIntConst 7
    MulInt
    PushIntConst 3
    DivInt
    PushIntConst 1000
    ModInt
    PushIntConst 5
    XorInt
    PushIntConst 2
    ShlInt
    PushIntConst 1
    ShrInt
    AssignIntPop global int @x@GLOBAL
    PushIntConst 1
    AddAssignIntPop global int @i@GLOBAL
    PushVariable global int @i@GLOBAL
    PushIntConst 10000
    LessInt
    JumpIfTrue global_ops_loop
    ReturnFromFunction
)";

struct TBenchMachine {
    TScriptObject* object = nullptr;
    TScriptThread* thread = nullptr;

    TBenchMachine() {
        FreeAllThreads();
        FreeAllObjects();
        ReserveVariableTable(GetGlobalVars(), 1024);
        std::vector<uint8_t> bytes;
        std::string error;
        if (!AssembleObject(kProgram, TObjectWriteOptions{}, &bytes, &error)) {
            std::fprintf(stderr, "dispatch bench: %s\n", error.c_str());
            // Leaves object and thread null, which RunLoop checks before it runs anything.
            return;
        }
        object = LoadScriptObjectFromBytes("bench", bytes.data(), bytes.size());
        thread = NewThread(0);
        SwitchThread(thread);
    }
    ~TBenchMachine() {
        // Threads go first because their frames point into the objects' code.
        FreeAllThreads();
        FreeAllObjects();
        FreeVariableTable(GetGlobalVars());
    }

    // Runs the function once to its end on thread 0.
    void Run(uint8_t* entry) {
        // Reset comes before the entry is set, so that frame 0 starts at the function. Setting the
        // state each time keeps a run independent of how the last one ended.
        ResetThread(thread);
        thread->frames[0].code = entry;
        SetVmState(kVmRun);
        RunCurrentThread();
    }
};

void RunLoop(benchmark::State& state, const char* function, int opcodesPerTurn) {
    TBenchMachine machine;
    if (!machine.object) {
        state.SkipWithError("no object");
        return;
    }
    uint8_t* entry = FindFunctionInObject(machine.object, Crc32String(function));
    machine.Run(entry);  // warm the caches and slot hints
    for (auto _ : state) machine.Run(entry);
    double opcodes = static_cast<double>(state.iterations()) * kLoopCount * opcodesPerTurn;
    // The rate flag divides by the measured time and the invert flag turns the result over. For
    // 100 iterations of local_add, 100 * 10000 * 8 opcodes give 0.008; over 0.04 s that is 0.2,
    // inverted 5 ns.
    state.counters["ns_per_opcode"] = benchmark::Counter(opcodes * 1e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DispatchAddLoopLocal(benchmark::State& state) { RunLoop(state, "local_add", kAddLoopOpcodes); }
void BM_DispatchAddLoopGlobal(benchmark::State& state) { RunLoop(state, "global_add", kAddLoopOpcodes); }
void BM_DispatchOperatorsLocal(benchmark::State& state) { RunLoop(state, "local_ops", kOperatorLoopOpcodes); }
void BM_DispatchOperatorsGlobal(benchmark::State& state) { RunLoop(state, "global_ops", kOperatorLoopOpcodes); }

// Baseline: the same counted loop as native code on a memory cell.
void BM_NativeAddLoopBaseline(benchmark::State& state) {
    for (auto _ : state) {
        // volatile forces a real load and store each turn; without it the compiler could replace
        // the loop with its result.
        volatile int32_t i = 0;
        while (i < kLoopCount) i = i + 1;
        benchmark::DoNotOptimize(i);
    }
    // This counts turns, not opcodes: multiply an add loop's ns_per_opcode by 8 to compare the
    // two.
    double turns = static_cast<double>(state.iterations()) * kLoopCount;
    state.counters["ns_per_turn"] = benchmark::Counter(turns * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_NativeAddLoopBaseline);
BENCHMARK(BM_DispatchAddLoopLocal);
BENCHMARK(BM_DispatchAddLoopGlobal);
BENCHMARK(BM_DispatchOperatorsLocal);
BENCHMARK(BM_DispatchOperatorsGlobal);
