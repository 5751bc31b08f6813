// The interpreter beside an embedded Lua 5.4 on the same counted loop,
// `while (i < n) { s = s + i; i = i + 1; }`, written as the bytecode a
// compiler emits: on locals, on globals, on thread variables, on locals with
// a line mark before each statement, and with a built-in call in the body
// (x = max(i, 3), Lua's math.max); the line marks once more with read marks. Each benchmark iteration runs
// the script loop and then the Lua loop, each timed on its own in the thread's processor time; a repetition
// compares the fastest run of each. After the repetitions one line per case gives the median of the
// repetitions' ratios, as "locals: ... 0.93x Lua".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <lua.hpp>
#include <map>
#include <string>
#include <vector>

#include "engine/dispatcher.h"
#include "engine/hash.h"
#include "engine/interpreter.h"
#include "engine/number_builtins.h"
#include "engine/object_loader.h"
#include "engine/objects.h"
#include "engine/threads.h"
#include "engine/variables.h"
#include "tools/object_writer.h"

namespace {

constexpr int kTurns = 10000;
constexpr int kRepetitions = 15;
// s after the loop: 0 + 1 + ... + (kTurns - 1).
constexpr int32_t kSum = kTurns * (kTurns - 1) / 2;

// The loop body of each case as assembly; {S} and {I} name the two
// variables, {T} is the turn count. The result goes to @result@GLOBAL.
const char* const kLoopTemplate = R"(
    PushIntConst 0
    AssignIntPop {S}
    PushIntConst 0
    AssignIntPop {I}
{N}_loop:
{L1}    PushVariable {I}
    PushIntConst {T}
    LessInt
    JumpIfFalse {N}_done
{L2}    PushVariable {S}
    PushVariable {I}
    AddInt
    AssignIntPop {S}
{L3}    PushVariable {I}
    PushIntConst 1
    AddInt
    AssignIntPop {I}
    Jump {N}_loop
{N}_done:
    PushVariable {S}
    AssignIntPop global int @result@GLOBAL
    ReturnFromFunction
)";

const char* const kBuiltinLoop = R"(
    PushIntConst 0
    AssignIntPop local int _i slot=0
loop:
    PushVariable local int _i slot=0
    PushIntConst {T}
    LessInt
    JumpIfFalse done
    PushIntConst 3
    PushVariable local int _i slot=0
    CallBuiltin max 2
    AssignIntPop local int _x slot=1
    PushVariable local int _i slot=0
    PushIntConst 1
    AddInt
    AssignIntPop local int _i slot=0
    Jump loop
done:
    PushVariable local int _x slot=1
    AssignIntPop global int @result@GLOBAL
    ReturnFromFunction
)";

std::string Replace(std::string text, const std::string& key, const std::string& value) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

std::string LoopFunction(const char* name, const char* s, const char* i, bool lines) {
    std::string body = kLoopTemplate;
    body = Replace(body, "{S}", s);
    body = Replace(body, "{I}", i);
    body = Replace(body, "{T}", std::to_string(kTurns));
    body = Replace(body, "{N}", name);
    body = Replace(body, "{L1}", lines ? "    SetLineNumber 10\n" : "");
    body = Replace(body, "{L2}", lines ? "    SetLineNumber 11\n" : "");
    body = Replace(body, "{L3}", lines ? "    SetLineNumber 12\n" : "");
    std::string locals = std::string(s).find("local") != std::string::npos ? "    AllocLocals int int\n" : "";
    return std::string(".func ") + name + "\n" + locals + body;
}

std::string Program() {
    return LoopFunction("locals", "local int _s slot=0", "local int _i slot=1", false) +
           LoopFunction("globals", "global int @s@GLOBAL", "global int @i@GLOBAL", false) +
           LoopFunction("threads", "thread int %s@GLOBAL", "thread int %i@GLOBAL", false) +
           LoopFunction("lines", "local int _s slot=0", "local int _i slot=1", true) +
           LoopFunction("marks", "local int _s slot=0", "local int _i slot=1", true) +
           ".func builtin\n    AllocLocals int int\n" + Replace(kBuiltinLoop, "{T}", std::to_string(kTurns));
}

// Lua: locals in registers, globals in _ENV, the thread variables as the
// fields of a table (the nearest thing Lua has to a per-thread table), and
// math.max, a C function.
const char* const kLuaLoops[] = {
    "local n = ... local s, i = 0, 0 while i < n do s = s + i i = i + 1 end return s",
    "local n = ... S, I = 0, 0 while I < n do S = S + I I = I + 1 end return S",
    "local n = ... local t = {s = 0, i = 0} while t.i < n do t.s = t.s + t.i t.i = t.i + 1 end return t.s",
    "local n = ... local s, i = 0, 0 while i < n do s = s + i i = i + 1 end return s",
    "local n = ... local s, i = 0, 0 while i < n do s = s + i i = i + 1 end return s",
    "local n = ... local max, i, x = math.max, 0, 0 while i < n do x = max(i, 3) i = i + 1 end return x",
};
// "marks" is "lines" with the object's read marks, as the main script of a
// game runs (each mark tests and sets its line's bit).
const char* const kCaseNames[] = {"locals", "globals", "threads", "lines", "marks", "builtin"};
constexpr int kCaseCount = 6;
constexpr int kLinesCase = 3;
constexpr int kMarksCase = 4;
const int32_t kExpected[] = {kSum, kSum, kSum, kSum, kSum, kTurns - 1};

// The read marks of the "marks" case: one record, as the save files keep it.
uint8_t MarkBits[64];
TReadMark* FindBenchReadMark(const uint8_t*) {
    return reinterpret_cast<TReadMark*>(MarkBits);
}
int TestAndSetBenchMark(TReadMark* record, int line) {
    uint8_t* bits = reinterpret_cast<uint8_t*>(record);
    const int at = line & 511;
    const int old = bits[at >> 3] >> (at & 7) & 1;
    bits[at >> 3] = static_cast<uint8_t>(bits[at >> 3] | 1 << (at & 7));
    return old;
}
uint8_t* BenchReadMarkBits(TReadMark* record, uint32_t* lineCount) {
    *lineCount = 512;
    return reinterpret_cast<uint8_t*>(record);
}

struct TScriptMachine {
    TScriptThread* thread = nullptr;
    uint8_t* entries[kCaseCount] = {};
    std::string error;

    TScriptMachine() {
        FreeAllThreads();
        FreeAllObjects();
        ClearBuiltins();
        RegisterNumberBuiltins();
        ReserveVariableTable(GetGlobalVars(), 1024);
        std::vector<uint8_t> bytes;
        if (!AssembleObject(Program(), TObjectWriteOptions{}, &bytes, &error)) return;
        TScriptObject* object = LoadScriptObjectFromBytes("luabench", bytes.data(), bytes.size());
        // Thread 0 in its frame 0, as a game's main script runs.
        thread = NewThread(0);
        SwitchThread(thread);
        for (int c = 0; c < kCaseCount; ++c) {
            entries[c] = FindFunctionInObject(object, Crc32String(kCaseNames[c]));
            if (Run(c) != kExpected[c])
                error = std::string("the script loop gave a wrong result: ") + kCaseNames[c];
        }
    }
    ~TScriptMachine() {
        FreeAllThreads();
        FreeAllObjects();
        FreeVariableTable(GetGlobalVars());
        ClearBuiltins();
    }
    int32_t Run(int c) {
        ResetPassHooks();
        if (c == kMarksCase) {
            GetPassHooks().findReadMark = FindBenchReadMark;
            GetPassHooks().testAndSetReadMark = TestAndSetBenchMark;
            GetPassHooks().readMarkBits = BenchReadMarkBits;
        }
        ResetThread(thread);
        thread->frames[0].code = entries[c];
        SetVmState(kVmRun);
        RunCurrentThread();
        const TScriptValue* result = FindVariable(Crc32String("@result@GLOBAL"), kScopeGlobal, nullptr);
        return result ? result->i : -1;
    }
};

struct TLuaMachine {
    lua_State* lua = luaL_newstate();
    int functions[kCaseCount] = {};
    std::string error;

    TLuaMachine() {
        luaL_openlibs(lua);
        for (int c = 0; c < kCaseCount; ++c) {
            if (luaL_loadstring(lua, kLuaLoops[c]) != LUA_OK) {
                error = lua_tostring(lua, -1);
                return;
            }
            functions[c] = luaL_ref(lua, LUA_REGISTRYINDEX);
            if (Run(c) != kExpected[c])
                error = std::string("the Lua loop gave a wrong result: ") + kCaseNames[c];
        }
    }
    ~TLuaMachine() { lua_close(lua); }
    lua_Integer Run(int c) {
        lua_rawgeti(lua, LUA_REGISTRYINDEX, functions[c]);
        lua_pushinteger(lua, kTurns);
        lua_call(lua, 1, 1);
        const lua_Integer n = lua_tointeger(lua, -1);
        lua_pop(lua, 1);
        return n;
    }
};

// Per case, one entry per repetition.
struct TSamples {
    std::vector<double> scriptNs, luaNs, ratios;
};
TSamples Samples[kCaseCount];

// The thread's processor time: time the thread was not running (a busy
// machine) counts for neither loop.
int64_t ThreadNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Made by main, around the benchmark run.
TScriptMachine* Script = nullptr;
TLuaMachine* Lua = nullptr;

void BM_ScriptBesideLua(benchmark::State& state) {
    const int c = static_cast<int>(state.range(0));
    if (!Script->error.empty() || !Lua->error.empty()) {
        state.SkipWithError((Script->error + Lua->error).c_str());
        return;
    }
    // The fastest run of each loop in this repetition: on a shared machine a
    // run can lose its processor's core to another program's thread for a
    // while, and the fastest runs are the ones that did not.
    int64_t scriptBest = INT64_MAX, luaBest = INT64_MAX;
    for (auto _ : state) {
        const int64_t t0 = ThreadNs();
        benchmark::DoNotOptimize(Script->Run(c));
        const int64_t t1 = ThreadNs();
        benchmark::DoNotOptimize(Lua->Run(c));
        const int64_t t2 = ThreadNs();
        scriptBest = std::min(scriptBest, t1 - t0);
        luaBest = std::min(luaBest, t2 - t1);
    }
    const double scriptNs = static_cast<double>(scriptBest) / kTurns;
    const double luaNs = static_cast<double>(luaBest) / kTurns;
    state.counters["script_ns_per_turn"] = scriptNs;
    state.counters["lua_ns_per_turn"] = luaNs;
    state.counters["script_vs_lua"] = scriptNs / luaNs;
    Samples[c].scriptNs.push_back(scriptNs);
    Samples[c].luaNs.push_back(luaNs);
    Samples[c].ratios.push_back(scriptNs / luaNs);
}
BENCHMARK(BM_ScriptBesideLua)
    ->ArgName("case")
    ->DenseRange(0, kCaseCount - 1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintSummary() {
    std::printf("\nMedians of %d repetitions of the fastest run, %d turns a run (ns per turn):\n",
                kRepetitions, kTurns);
    const double locals = Median(Samples[0].scriptNs);
    for (int c = 0; c < kCaseCount; ++c) {
        if (Samples[c].ratios.empty()) continue;
        const double scriptNs = Median(Samples[c].scriptNs);
        std::string extra;
        if ((c == kLinesCase || c == kMarksCase) && locals > 0) {
            char text[64];
            std::snprintf(text, sizeof text, ", %+.0f%% over locals", (scriptNs / locals - 1) * 100);
            extra = text;
        }
        std::printf("%s: script %.2f, Lua %.2f%s: %.2fx Lua\n", kCaseNames[c], scriptNs,
                    Median(Samples[c].luaNs), extra.c_str(), Median(Samples[c].ratios));
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Script = new TScriptMachine;
    Lua = new TLuaMachine;
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary();
    delete Lua;
    delete Script;
    benchmark::Shutdown();
    return 0;
}
