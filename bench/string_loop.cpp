// A string-heavy script loop over Japanese text (Shift-JIS bytes): each turn
// concatenates two texts, searches the result without regard to case
// (strstr), cuts a piece out of it by characters (strmid$) and adds up the
// piece's length (strlen). The same loop in Lua 5.4 (concatenation,
// string.upper + string.find, string.sub, #) runs beside it in the same run.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/dispatcher.h"
#include "engine/hash.h"
#include "engine/interpreter.h"
#include "engine/object_loader.h"
#include "engine/objects.h"
#include "engine/string_builtins.h"
#include "engine/threads.h"
#include "engine/variables.h"
#include "platform/text_codec.h"
#include "tools/object_writer.h"

namespace {

constexpr int kTurns = 1000;
constexpr int kPieceLength = 6;  // characters of "Lumeto"

// A public-domain opening (1905), about 70 double-byte characters; the
// benchmark's argument repeats it to make the text longer.
constexpr const char* kBaseUtf8 = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"
                        "何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。";
constexpr const char* kPieceUtf8 = "第一章 Lumeto 終";
constexpr const char* kNeedle = "lumeto";

// The base text in engine bytes, repeated `copies` times.
std::string BaseText(int copies) {
    const std::string once = platform::FromUtf8(kBaseUtf8);
    std::string text;
    for (int k = 0; k < copies; ++k) text += once;
    return text;
}

// An assembler string operand holding any bytes.
std::string Quoted(const std::string& bytes) {
    std::string out = "\"";
    char hex[8];
    for (unsigned char c : bytes) {
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
    }
    return out + "\"";
}

// Locals: 0 i, 1 n, 2 t, 3 k, 4 u, 5 base, 6 piece, 7 needle.
std::string ScriptText(const std::string& base) {
    return ".func string_loop\n"
           "    AllocLocals int int string int string string string string\n"
           "    PushStringConst " + Quoted(base) + "\n"
           "    AssignStringPop local string _base slot=5\n"
           "    PushStringConst " + Quoted(platform::FromUtf8(kPieceUtf8)) + "\n"
           "    AssignStringPop local string _piece slot=6\n"
           "    PushStringConst " + Quoted(kNeedle) + "\n"
           "    AssignStringPop local string _needle slot=7\n"
           "loop:\n"
           // t = base + piece
           "    PushVariable local string _base slot=5\n"
           "    PushVariable local string _piece slot=6\n"
           "    AddString\n"
           "    AssignStringPop local string _t slot=2\n"
           // k = strstr(t, needle)
           "    PushVariable local string _needle slot=7\n"
           "    PushVariable local string _t slot=2\n"
           "    CallBuiltin strstr 2\n"
           "    AssignIntPop local int _k slot=3\n"
           // u = strmid$(t, k, 6)
           "    PushIntConst 6\n"
           "    PushVariable local int _k slot=3\n"
           "    PushVariable local string _t slot=2\n"
           "    CallBuiltin strmid$ 3\n"
           "    AssignStringPop local string _u slot=4\n"
           // n += strlen(u)
           "    PushVariable local string _u slot=4\n"
           "    CallBuiltin strlen 1\n"
           "    AddAssignIntPop local int _n slot=1\n"
           "    PushIntConst 1\n"
           "    AddAssignIntPop local int _i slot=0\n"
           "    PushVariable local int _i slot=0\n"
           "    PushIntConst " + std::to_string(kTurns) + "\n"
           "    LessInt\n"
           "    JumpIfTrue loop\n"
           "    PushVariable local int _n slot=1\n"
           "    AssignIntPop global int @n@GLOBAL\n"
           "    ReturnFromFunction\n";
}

constexpr const char* kLuaLoop = R"(
return function(base, piece, needle, count)
  local upper, find, sub = string.upper, string.find, string.sub
  local n = 0
  for i = 1, count do
    local t = base .. piece
    local k = find(upper(t), upper(needle), 1, true)
    local u = sub(t, k, k + 5)
    n = n + #u
  end
  return n
end
)";

void ReportPerTurn(benchmark::State& state) {
    state.counters["ns_per_turn"] = benchmark::Counter(static_cast<double>(state.iterations()) * kTurns * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The script loop assembled, loaded and ready to run on thread 0.
struct TScriptLoop {
    TScriptThread* thread = nullptr;
    uint8_t* entry = nullptr;
    std::string error;

    explicit TScriptLoop(int copies) {
        FreeAllThreads();
        FreeAllObjects();
        ClearBuiltins();
        RegisterStringBuiltins();
        ReserveVariableTable(GetGlobalVars(), 1024);
        std::vector<uint8_t> bytes;
        if (!AssembleObject(ScriptText(BaseText(copies)), TObjectWriteOptions{}, &bytes, &error)) return;
        TScriptObject* object = LoadScriptObjectFromBytes("strbench", bytes.data(), bytes.size());
        thread = NewThread(0);
        SwitchThread(thread);
        entry = FindFunctionInObject(object, Crc32String("string_loop"));
        Run();
        const TScriptValue* n = FindVariable(Crc32String("@n@GLOBAL"), kScopeGlobal, nullptr);
        if (entry == nullptr || n == nullptr || n->i != kTurns * kPieceLength)
            error = "the script loop computed a wrong length";
    }
    ~TScriptLoop() {
        FreeAllThreads();
        FreeAllObjects();
        FreeVariableTable(GetGlobalVars());
        ClearBuiltins();
    }
    void Run() {
        ResetThread(thread);
        thread->frames[0].code = entry;
        SetVmState(kVmRun);
        RunCurrentThread();
    }
};

// The same loop as a Lua function, called with the same texts.
struct TLuaLoop {
    lua_State* lua = luaL_newstate();
    int function = LUA_NOREF;
    std::string base, piece, error;

    explicit TLuaLoop(int copies) : base(BaseText(copies)), piece(platform::FromUtf8(kPieceUtf8)) {
        luaL_openlibs(lua);
        if (luaL_dostring(lua, kLuaLoop) != LUA_OK) {
            error = lua_tostring(lua, -1);
            return;
        }
        function = luaL_ref(lua, LUA_REGISTRYINDEX);
        if (Run() != kTurns * kPieceLength) error = "the Lua loop computed a wrong length";
    }
    ~TLuaLoop() { lua_close(lua); }
    lua_Integer Run() {
        lua_rawgeti(lua, LUA_REGISTRYINDEX, function);
        lua_pushlstring(lua, base.data(), base.size());
        lua_pushlstring(lua, piece.data(), piece.size());
        lua_pushstring(lua, kNeedle);
        lua_pushinteger(lua, kTurns);
        lua_call(lua, 4, 1);
        const lua_Integer n = lua_tointeger(lua, -1);
        lua_pop(lua, 1);
        return n;
    }
};

void BM_ScriptStringLoop(benchmark::State& state) {
    TScriptLoop loop(static_cast<int>(state.range(0)));
    if (!loop.error.empty()) {
        state.SkipWithError(loop.error.c_str());
        return;
    }
    for (auto _ : state) loop.Run();
    ReportPerTurn(state);
}

void BM_LuaStringLoop(benchmark::State& state) {
    TLuaLoop loop(static_cast<int>(state.range(0)));
    if (!loop.error.empty()) {
        state.SkipWithError(loop.error.c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(loop.Run());
    ReportPerTurn(state);
}

// Both loops in every iteration, each timed on its own, so a busy machine
// slows both alike: script_vs_lua below 1 means the script loop is faster.
void BM_ScriptBesideLua(benchmark::State& state) {
    TScriptLoop script(static_cast<int>(state.range(0)));
    TLuaLoop lua(static_cast<int>(state.range(0)));
    if (!script.error.empty() || !lua.error.empty()) {
        state.SkipWithError("a loop did not start");
        return;
    }
    using TClock = std::chrono::steady_clock;
    TClock::duration scriptTime{}, luaTime{};
    for (auto _ : state) {
        const TClock::time_point t0 = TClock::now();
        script.Run();
        const TClock::time_point t1 = TClock::now();
        benchmark::DoNotOptimize(lua.Run());
        const TClock::time_point t2 = TClock::now();
        scriptTime += t1 - t0;
        luaTime += t2 - t1;
    }
    const double turns = static_cast<double>(state.iterations()) * kTurns;
    const double scriptNs = std::chrono::duration<double, std::nano>(scriptTime).count() / turns;
    const double luaNs = std::chrono::duration<double, std::nano>(luaTime).count() / turns;
    state.counters["script_ns_per_turn"] = scriptNs;
    state.counters["lua_ns_per_turn"] = luaNs;
    state.counters["script_vs_lua"] = scriptNs / luaNs;
}

}  // namespace

// Argument: copies of the base text (1: about 150 bytes; 8: about 1,100).
BENCHMARK(BM_ScriptStringLoop)->Arg(1)->Arg(8);
BENCHMARK(BM_LuaStringLoop)->Arg(1)->Arg(8);
BENCHMARK(BM_ScriptBesideLua)->Arg(1)->Arg(8);
