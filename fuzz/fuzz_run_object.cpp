// Fuzz target: a script object read from arbitrary bytes and, when it loads,
// its entry run for a few interpreter passes on a fresh machine. Whatever
// the code does, every jump, call, operand and table it names either lies
// inside its block or is reported and stops the thread; the sanitizers see
// any read or write outside.
//
// Every error box is answered Retry (go on); once an input has shown
// kErrorBudget of them, each further error also ends the thread's turn, so
// a loop of failing calls cannot use up the answers (an unanswered
// Retry/Cancel box would end the process).
//
// The fatal ends of a script (too deep a call nesting, the end-program
// built-in) are legal and would otherwise stop the fuzzer: this target's own
// platform::ExitProgram ends only the running input, and the machine is torn
// down and set up afresh. Both happen after their box has been shown, with
// no lock held. A loop without a waiting built-in never gives the pass back;
// that is legal too and left to the fuzzer's time-out (a watchdog cannot
// break in safely at an arbitrary point).
//
// The engine runs in development mode, so every reported error goes to the
// debug log: it is written in a scratch folder of this run's own (below
// $TMPDIR, named on stderr at the start), removed when the run ends
// normally and kept after a crash.
#include <setjmp.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/dispatcher.h"
#include "engine/engine_clock.h"
#include "engine/errors.h"
#include "engine/host_hooks.h"
#include "engine/message_boxes.h"
#include "engine/interpreter.h"
#include "engine/objects.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "engine/user_data_path.h"
#include "engine/variables.h"
#include "engine/vm_reset.h"
#include "platform/exit.h"
#include "platform/headless/headless_control.h"
#include "platform/time.h"

namespace {

constexpr int kPasses = 20;
// Enough for a run of kPasses within the error budget; a missing function
// retried for ever ends the input when they run out.
constexpr int kBoxAnswers = 300;
constexpr int kErrorBudget = 200;
int errorsShown = 0;

// The box presenter: counts the error, then shows the box as without a host
// (the headless queue answers it).
int (*PlainPresenter)(TBoxKind, const char*, bool) = nullptr;
int CountError(TBoxKind kind, const char* text, bool isUtf8) {
    if (++errorsShown > kErrorBudget) SetVmState(kVmEndTurn);
    return PlainPresenter(kind, text, isUtf8);
}
// This run's scratch folder for the debug log.
std::string ScratchFolder;

void RemoveScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(ScratchFolder, error);
}

void UseScratchFolder() {
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp != nullptr && temp[0] != '\0' ? temp : "/tmp") + "/lumeto-fuzz-run-object.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "fuzz_run_object: no scratch folder in %s\n", pattern.c_str());
        std::abort();
    }
    ScratchFolder = pattern;
    SetUserDataDir(ScratchFolder.c_str());
    std::atexit(RemoveScratchFolder);
    std::fprintf(stderr, "fuzz_run_object: debug log in %s\n", ScratchFolder.c_str());
}

sigjmp_buf escape;
volatile sig_atomic_t escapeArmed = 0;

void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    UseScratchFolder();
    platform::UseVirtualClock(true);
    platform::SetVirtualClock(100000);
    SetReleaseMode(0);
    ClearBuiltins();
    RegisterEngineCoreBuiltins();
    PlainPresenter = GetHostHooks().showBox;
    GetHostHooks().showBox = CountError;
}

void ResetMachine() {
    errorsShown = 0;
    platform::HeadlessClearShownBoxes();
    platform::HeadlessClearBoxAnswers();
    ResetPassHooks();
    ResetInterpreterState();
    ResetEngineClock();
    ResetSkipModeState();
    FreeAllThreads();
    FreeAllObjects();
    ClearVariableTable(GetEternalVars());
    InitExec();
}

void TearDownMachine() {
    FreeAllThreads();
    FreeAllObjects();
    FreeThreadSnapshot();
    FreeVariableTable(GetGlobalVars());
    FreeVariableTable(GetEternalVars());
    platform::HeadlessClearBoxAnswers();
    platform::HeadlessClearShownBoxes();
}

}  // namespace

// The process end of a script (fatal nesting, end-program built-in) ends the
// running input instead of the fuzzer.
namespace platform {
[[noreturn]] void ExitProgram(int code) {
    if (escapeArmed) {
        escapeArmed = 0;
        siglongjmp(escape, 1);
    }
    std::fflush(nullptr);
    std::exit(code);
}
}  // namespace platform

// A missing function is looked up again after every Retry; once the answers
// run out the box's Cancel ends the input from inside the error report,
// whose message strings are then never destroyed. Those are the harness's
// doing, not the engine's; so is the turn order of a pass that an ending
// input left (held by a local vector).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:ReportScriptErrorV\nleak:RunInterpreterPass\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    ResetMachine();
    for (int k = 0; k < kBoxAnswers; ++k) platform::HeadlessPushBoxAnswer(kBoxRetry);

    if (sigsetjmp(escape, 1) == 0) {
        escapeArmed = 1;
        TScriptObject* object = LoadScriptObjectFromBytes("fuzz", data, size);
        if (object != nullptr) {
            if (uint8_t* entry = GetObjectEntry(object)) {
                CurrentThread->frames[0].code = entry;
                for (int pass = 0; pass < kPasses; ++pass)
                    if (RunInterpreterPass() != 0) break;
            }
        }
    }
    escapeArmed = 0;
    TearDownMachine();
    return 0;
}
