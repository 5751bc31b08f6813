// Interpreter passes: threads round-robin with calls and waits on the
// engine clock, the clock itself, the frozen pass tick, frame thinning
// while skipping, the event targets a press moves frames to and the pass
// results.
#include <gtest/gtest.h>

#include "engine/dispatcher.h"
#include "tests/support/vm_fixture.h"

namespace {

// The workers count with %n, a thread variable, so the same name gives each its own counter: 3,
// then 2, 1 and 0 after the decrements, three letters per worker. append reads its argument at
// slot -2 because the argument count lies at slot -1.
constexpr const char* kRoundRobinWorkers = R"(
.func append            ; append(text): @log += text
    CheckArguments string
    PushVariable global string @log@GLOBAL
    PushVariable local string _t slot=-2
    AddString
    AssignStringPop global string @log@GLOBAL
    PushIntConst 0
    ReturnFromFunction
.func worker_a          ; three times: append "a", wait 10 ms
    PushIntConst 3
    AssignIntPop thread int %n@GLOBAL
loop_a:
    PushStringConst "a"
    CallScriptFunctionDrop append 1
    PushIntConst 10
    CallBuiltinDrop wait 1
    PushVariable thread int %n@GLOBAL inc=predec
    JumpIfTrue loop_a
    ReturnFromFunction
.func worker_b
    PushIntConst 3
    AssignIntPop thread int %n@GLOBAL
loop_b:
    PushStringConst "b"
    CallScriptFunctionDrop append 1
    PushIntConst 10
    CallBuiltinDrop wait 1
    PushVariable thread int %n@GLOBAL inc=predec
    JumpIfTrue loop_b
    ReturnFromFunction
.func main
    PushStringConst "0"
    CallScriptFunctionDrop append 1
    PushIntConst 100
    CallBuiltinDrop wait 1
    PushStringConst "!"
    CallScriptFunctionDrop append 1
    ReturnFromFunction
.func idle              ; waits 1 ms forever
idle_loop:
    PushIntConst 1
    CallBuiltinDrop wait 1
    Jump idle_loop
)";

// The hook lambdas capture nothing, so what they count or hand out lives at namespace scope, and
// SetUp must zero it for each test.
int frames_drawn = 0;
// Stamps of pending presses, indexed like Case::trigger: decide, cancel, middle. 0 means no press.
uint32_t trigger_stamp[3] = {0, 0, 0};
int requests = 0;

}  // namespace

class InterpreterTest : public VmFixture {
protected:
    void SetUp() override {
        VmFixture::SetUp();
        ClearBuiltins();
        RegisterEngineCoreBuiltins();
        frames_drawn = 0;
        requests = 0;
        trigger_stamp[0] = trigger_stamp[1] = trigger_stamp[2] = 0;
        object = Load("rr", std::string(kRoundRobinWorkers) + kEventTargetsScript);
    }
    void TearDown() override {
        VmFixture::TearDown();
        ClearBuiltins();
    }
    TScriptObject* object = nullptr;
};

TEST_F(InterpreterTest, ThreadsRunRoundRobinWithCallsAndClockWaits) {
    ASSERT_NE(object, nullptr);
    main_thread->frames[0].code = Function(object, "main");
    // worker_b is created last and so runs first: the log starts "b", "a", "0". The workers add
    // "ba" again at about 10 and 20 ms and end after their third wait; thread 0 adds "!" at 100
    // ms.
    NewThread(-1)->frames[0].code = Function(object, "worker_a");
    NewThread(-1)->frames[0].code = Function(object, "worker_b");
    uint32_t start = platform::GetTickMs();
    int result = RunPasses(1000);
    EXPECT_EQ(result, kVmRestart) << "thread 0 ended";
    ASSERT_NE(Global("@log@GLOBAL"), nullptr);
    // Newest first in every pass; the workers wake together every 10 ms and
    // thread 0 only after 100 ms.
    EXPECT_STREQ(ValueText(Global("@log@GLOBAL")), "ba0baba!");
    uint32_t elapsed = platform::GetTickMs() - start;
    EXPECT_GE(elapsed, 100u);
    EXPECT_LE(elapsed, 110u) << "the pass sleeps at most 1 ms";
    EXPECT_EQ(BoxCount(), 0);
}

TEST_F(InterpreterTest, EngineClockFollowsBaseOffsetAndSpeed) {
    platform::SetVirtualClock(10000);
    // With base 0 the speed is left out: 10000 + 50 = 10050 even at speed 3. Otherwise the time
    // since the base is scaled and cut to whole ms: 8000 + 2000 * 2 + 5 = 12005, and 2000 * 0.0007
    // = 1.4 becomes 1, so 8000 + 1 - 5 = 7996.
    struct Case {
        uint32_t base;
        int32_t offset;
        double speed;
        uint32_t expected;
    } cases[] = {
        {0, 0, 1.0, 10000}, {0, 50, 3.0, 10050}, {8000, 5, 2.0, 12005}, {8000, 5, 0.5, 9005}, {8000, -5, 0.0007, 7996},
    };
    for (const Case& c : cases) {
        SetClockBase(c.base);
        SetClockOffset(c.offset);
        SetClockSpeed(c.speed);
        EXPECT_EQ(ComputeVirtualClock(), c.expected) << c.base << " " << c.offset << " " << c.speed;
    }
    ResetEngineClock();
    EXPECT_EQ(ComputeVirtualClock(), 10000u);
}

TEST_F(InterpreterTest, ClockPauseFreezesThePassTickUntil500MsPass) {
    ASSERT_NE(object, nullptr);
    main_thread->frames[0].code = Function(object, "idle");
    RunPasses(1);
    uint32_t frozen = GetTick();
    ClockPause = 1;
    platform::AdvanceVirtualClock(300);
    RunPasses(1);
    EXPECT_EQ(GetTick(), frozen);
    EXPECT_EQ(ClockPause, 1);
    // 300 + 201 = 501 ms since the pause was set, just past the limit, so this pass lifts the
    // pause itself and takes a new tick.
    platform::AdvanceVirtualClock(201);
    RunPasses(1);
    EXPECT_EQ(ClockPause, 0);
    EXPECT_NE(GetTick(), frozen);
}

TEST_F(InterpreterTest, AggSkipThinsTheFramesDrawnWhileSkipping) {
    ASSERT_NE(object, nullptr);
    // Each frame is reported as due, so a frame that is not drawn was left out by the skip mode.
    GetPassHooks().isFrameDue = [](int) { return true; };
    GetPassHooks().updateFrame = [] { ++frames_drawn; };
    struct Case {
        int aggSkip;
        int mode;
        int expected;
        const char* shows;
    } cases[] = {
        {5, kSkipModeOff, 8, "not skipping: every due frame"},
        {5, kSkipModeForce, 2, "AGGSKIP 5 gives 4: every fourth frame"},
        {1, kSkipModeForce, 4, "AGGSKIP 1 gives 2"},
        {0, kSkipModeForce, 8, "AGGSKIP 0: every due frame"},
        {5, kSkipModeNextChoice, 0, "fast-forward draws none"},
    };
    for (const Case& c : cases) {
        // Static so that the lambda can read it without a capture. The assignment stands apart
        // because a static's initializer would run once, not once per case.
        static int aggSkip;
        aggSkip = c.aggSkip;
        GetHostHooks().getEnvInt = [](const char* key, int defaultValue) {
            return std::strcmp(key, "AGGSKIP") == 0 ? aggSkip : defaultValue;
        };
        // FrameCounter must start from 0 in each case: 8 passes then draw 8 / 4 = 2 frames at
        // AGGSKIP 5 and 8 / 2 = 4 at AGGSKIP 1. The counter itself reaches 8 even when no frame is
        // drawn.
        ResetInterpreterState();
        SetSkipMode(c.mode);
        frames_drawn = 0;
        TScriptThread* t = NewThread(-1);
        t->frames[0].code = Function(object, "idle");
        main_thread->frames[0].code = Function(object, "idle");
        RunPasses(8);
        EXPECT_EQ(frames_drawn, c.expected) << c.shows;
        EXPECT_EQ(FrameCounter, 8) << c.shows;
        FreeThread(t);
    }
}

TEST_F(InterpreterTest, PressesMoveWaitingFramesToTheirEventTargets) {
    ASSERT_NE(object, nullptr);
    GetHostHooks().takeInputTrigger = [](int code) {
        int k = code == 130 ? 0 : code == 131 ? 1 : code == 136 ? 2 : -1;
        if (k < 0) return 0u;
        // Taking a press empties it, so it is handed out once and the later passes of the case see
        // 0.
        uint32_t stamp = trigger_stamp[k];
        trigger_stamp[k] = 0;
        return stamp;
    };
    struct Case {
        int trigger;  // 0 decide, 1 cancel, 2 middle, -1 none
        int mode;
        int fired;
        const char* shows;
    } cases[] = {
        {0, kSkipModeOff, 1, "decide fires target A"},
        {1, kSkipModeOff, 2, "cancel fires target B"},
        {2, kSkipModeOff, 3, "middle button fires target C"},
        {-1, kSkipModeForce, 1, "while skipping target A fires without a press"},
        {-1, kSkipModeOff, 0, "nothing pressed: the wait goes on"},
    };
    for (const Case& c : cases) {
        // Without this @fired would keep the previous case's number, and the last case, which
        // expects it unset, would fail.
        ClearVariableTable(GetGlobalVars());
        SetSkipMode(c.mode);
        TScriptThread* t = NewThread(-1);
        // The id is kept because the thread goes away once its target's code returns; from then on
        // t must not be used, and the thread is looked up by id.
        int id = t->id;
        t->frames[0].code = Function(object, "targets");
        main_thread->frames[0].code = Function(object, "idle");
        // This pass brings the thread to its wait with the targets set, so that the press below
        // finds a waiting frame.
        RunPasses(1);
        ASSERT_NE(FindThread(id), nullptr);
        if (c.trigger >= 0) trigger_stamp[c.trigger] = 4242;
        RunPasses(3);
        EXPECT_EQ(GlobalInt("@fired@GLOBAL"), c.fired ? c.fired : INT32_MIN) << c.shows;
        if (c.fired) {
            EXPECT_EQ(FindThread(id), nullptr) << c.shows;
        } else {
            ASSERT_NE(FindThread(id), nullptr);
            EXPECT_EQ(FindThread(id)->frames[0].wakeTick, kWaitForever) << c.shows;
            FreeThread(FindThread(id));
        }
        SetSkipMode(kSkipModeOff);
    }
}

// A target that fires ends the frame's wait: its wake-up tick is cleared, so
// a wait the target's code starts is a new one (a kept tick would make it
// the old endless wait).
TEST_F(InterpreterTest, FiredTargetClearsTheWaitSoTheTargetCanWaitAfresh) {
    TScriptObject* wake = Load("wake", R"(
.func main
    SetEventTargetA on_a
    PushIntConst -1
    CallBuiltinDrop wait 1
    ReturnFromFunction
on_a:
    PushIntConst 20
    CallBuiltinDrop wait 1
    PushIntConst 7
    AssignIntPop global int @fired@GLOBAL
    ReturnFromFunction
)");
    ASSERT_NE(wake, nullptr);
    GetHostHooks().takeInputTrigger = [](int code) {
        const uint32_t stamp = code == 130 ? trigger_stamp[0] : 0;
        if (code == 130) trigger_stamp[0] = 0;
        return stamp;
    };
    TScriptThread* t = NewThread(-1);
    const int id = t->id;
    t->frames[0].code = Function(wake, "main");
    main_thread->frames[0].code = Function(object, "idle");
    RunPasses(1);
    ASSERT_EQ(FindThread(id)->frames[0].wakeTick, kWaitForever);
    trigger_stamp[0] = 4242;
    RunPasses(1);  // the press moves the frame to on_a
    // The 0 also shows that on_a has not begun its own wait within the pass that took the press.
    EXPECT_EQ(FindThread(id)->frames[0].wakeTick, 0u);
    RunPasses(2);  // on_a's own wait begins
    EXPECT_EQ(GlobalInt("@fired@GLOBAL"), INT32_MIN) << "the new wait still runs";
    // on_a waits 20 ms, so 25 ms carry it past the end and the next passes reach the assignment of
    // 7.
    platform::AdvanceVirtualClock(25);
    RunPasses(2);
    EXPECT_EQ(GlobalInt("@fired@GLOBAL"), 7);
}

TEST_F(InterpreterTest, PassResults) {
    ASSERT_NE(object, nullptr);
    main_thread->frames[0].code = Function(object, "idle");
    EXPECT_EQ(RunPasses(3), 0);
    // The hook reports a loaded save from its second call on, so the run of up to 5 passes ends in
    // pass 2 with requests at 2.
    GetPassHooks().processSystemRequest = [] { return ++requests >= 2 ? 1 : 0; };
    EXPECT_EQ(RunPasses(5), kVmLoadSave) << "a carried-out request that loads a save";
    EXPECT_EQ(requests, 2);
    // requests is already 2, so the hook would report a save at once if it were called; a result
    // of 0 after three passes shows that the lock keeps it from running.
    GetPassHooks().isRedrawLocked = [] { return true; };
    EXPECT_EQ(RunPasses(3), 0) << "no request is carried out under the redraw lock";
    FreeAllThreads();
    EXPECT_EQ(RunInterpreter(), kVmRestart) << "no thread left";
}
