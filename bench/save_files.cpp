// A save and a load of a machine with 10,000 global variables (ints,
// floats, strings, shared arrays) and a full backlog, beside writing and
// reading the same number of bytes with plain stdio (and with stdio plus
// the flush to disk the save makes) in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/hash.h"
#include "engine/object_loader.h"
#include "engine/objects.h"
#include "engine/threads.h"
#include "engine/user_data_path.h"
#include "engine/variables.h"
#include "graphics/backlog.h"
#include "shell/program_hooks.h"
#include "shell/save_files.h"
#include "shell/save_point.h"
#include "tests/support/scratch.h"
#include "tools/assembler.h"
#include "tools/object_writer.h"

namespace {

// The i % 4 switch in BuildMachine shares these out evenly: 2,500 ints, 2,500 floats, 2,500
// strings and 2,500 references to one array.
constexpr int kGlobals = 10000;

struct TBenchSave {
    std::string folder;
    std::string path;  // the save's disk path
    size_t fileSize = 0;
    TScriptObject* object = nullptr;
};

// Fills the engine's global state in place; only the loaded script object is kept in bench. The
// save and load benchmarks then work on that state, so this must run once, before the first
// capture.
void BuildMachine(TBenchSave& bench) {
    TAssembly assembly;
    Assemble(".entry\nresume:\n CallBuiltinDrop save_point 0\n PushIntConst -1\n CallBuiltinDrop wait 1\n", &assembly);
    std::vector<uint8_t> bytes;
    std::string error;
    WriteObjectBytes(assembly, TObjectWriteOptions{}, &bytes, &error);
    bench.object = LoadScriptObjectFromBytes("bench", bytes.data(), bytes.size());
    // Room for all the variables appended below, with 1,024 entries to spare.
    ReserveVariableTable(GetGlobalVars(), kGlobals + 1024);
    TScriptArray* shared = NewScriptArray(kTypeInt, 1, 1, 64);
    for (int i = 0; i < kGlobals; ++i) {
        // The table is keyed by the CRC-32 of the decorated name, so i = 7 is stored under the
        // hash of "@v7@GLOBAL".
        const std::string name = "@v" + std::to_string(i) + "@GLOBAL";
        TScriptValue* value = AppendVariable(GetGlobalVars(), Crc32String(name.c_str()));
        value->scope = kScopeGlobal;
        switch (i % 4) {
            case 0: value->type = kTypeInt, value->i = i; break;
            // Halves this small are exact in a float: i = 5 gives 2.5.
            case 1: value->type = kTypeFloat, value->f = static_cast<float>(i) * 0.5f; break;
            case 2: value->type = kTypeString, value->str = NewScriptStringZ("a line of the story kept here"); break;
            default:
                value->type = kTypeIntArray;
                value->arr = shared;
                // Each variable that points at the array holds its own reference.
                RetainArray(shared);
                break;
        }
    }
    // Drops the reference held since NewScriptArray, leaving the array to the variables.
    ReleaseArray(shared);
    TScriptThread* thread = NewThread(0);
    SwitchThread(thread);
    // The 8 is tied to the script text above: if its first instruction changes size, this offset
    // must change too.
    thread->frames[0].code = bench.object->code + 8;  // behind the save_point call
    std::memset(GetBacklogBuffer(), 'b', kBacklogBufferSize);
    SetSaveMenuEnabled(true);
    SetSavePointEnabled(true);
}

// The static's initializer runs on the first call only, so whichever benchmark runs first pays for
// the setup, outside its timed loop, and the others share the result.
const TBenchSave& Bench() {
    static TBenchSave bench = [] {
        TBenchSave b;
        b.folder = MakeScratchFolder(ScratchRoot(), "lumeto-bench-save");
        // Comes before the write below, whose relative savedata path lands under this folder.
        SetUserDataDir(b.folder.c_str());
        InstallProgramHooks();
        BuildMachine(b);
        CaptureSavePoint();
        // Writing one save here gives BM_Load a file even when BM_Save is filtered out, and gives
        // the stdio benchmarks their byte count.
        WriteSaveFile("savedata\\lumeto_0001.sav");
        b.path = b.folder + "/savedata/lumeto_0001.sav";
        b.fileSize = ReadWholeFileText(b.path).size();
        return b;
    }();
    return bench;
}

// Times the capture and the write together; each pass reuses the same file name.
void BM_Save(benchmark::State& state) {
    const TBenchSave& bench = Bench();
    for (auto _ : state) {
        CaptureSavePoint();
        WriteSaveFile("savedata\\lumeto_0001.sav");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bench.fileSize));
}

void BM_Load(benchmark::State& state) {
    const TBenchSave& bench = Bench();
    for (auto _ : state) {
        bool missing = false;
        PrepareLoad("savedata\\lumeto_0001.sav", &missing);
        ApplyLoad();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bench.fileSize));
}

// Opening and closing are part of the timed work in BM_StdioWrite.
void WriteWithStdio(const TBenchSave& bench, const std::string& bytes, bool flushToDisk) {
    const std::string path = bench.folder + "/stdio.bin";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    if (flushToDisk) {
        // fflush must come first: fsync only sees bytes that have already left stdio's buffer for
        // the kernel.
        std::fflush(file);
        fsync(fileno(file));
    }
    std::fclose(file);
}

void BM_StdioWrite(benchmark::State& state) {
    const TBenchSave& bench = Bench();
    const std::string bytes(bench.fileSize, 'x');
    for (auto _ : state) WriteWithStdio(bench, bytes, state.range(0) != 0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bench.fileSize));
}

void BM_StdioRead(benchmark::State& state) {
    const TBenchSave& bench = Bench();
    // Writes its own input, so it doesn't depend on BM_StdioWrite having run.
    WriteWithStdio(bench, std::string(bench.fileSize, 'x'), false);
    std::vector<char> buffer(bench.fileSize);
    for (auto _ : state) {
        std::FILE* file = std::fopen((bench.folder + "/stdio.bin").c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), file));
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bench.fileSize));
}

BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);
// Arg(0) times the plain write, Arg(1) the write with fsync.
BENCHMARK(BM_StdioWrite)->Arg(0)->Arg(1)->ArgName("flushToDisk")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdioRead)->Unit(benchmark::kMicrosecond);

}  // namespace
