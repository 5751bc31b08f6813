// The engine's inline built-ins called through the dispatcher as the
// interpreter calls them, pass after pass: waits on the clock and on input
// with their 12-hour rule, threads and exit, skip, read and choice state.
#include <gtest/gtest.h>

#include "shell/all_builtins.h"
#include "engine/restart_object.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

#include "engine/builtin_names.h"
#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "engine/user_data_path.h"
#include "platform/headless/headless_control.h"
#include "platform/window.h"
#include "shell/services/config_getters.h"
#include "shell/services/input_state.h"
#include "shell/services/main_window.h"
#include "shell/services/main_menu.h"
#include "shell/menu_state.h"
#include "shell/services/mouse_state.h"
#include "sound/sound_reset.h"
#include "tests/support/scratch.h"
#include "tests/support/vm_fixture.h"

namespace {

// Expected times are written relative to this tick. It is well above zero because a zero wake-up
// time or event flag means none, and because some tests go back 200 ms from it.
constexpr uint32_t kTick = 500000;

// Each test starts a built-in with Start and repeats it with Again, moving the pass tick or the
// input in between. The call under test lives in name_, count_ and the arguments on the current
// thread's stack, so these three must stay in step.
class InlineBuiltinsTest : public VmFixture {
protected:
    // The base sets up the VM first. The built-in table is emptied before it is filled, and
    // VmState starts at kVmRun so that a built-in ending the turn shows as a change.
    void SetUp() override {
        VmFixture::SetUp();
        ClearBuiltins();
        RegisterAllBuiltins();
        ClearInputSlots();
        SetPassTick(kTick);
        VmState = kVmRun;
    }
    // Built-ins, mouse, input slots, menu and read-mark hooks are global and would carry over into
    // the next test. The base's own teardown goes last.
    void TearDown() override {
        ClearBuiltins();
        ResetMouseState();
        ClearInputSlots();
        SetMainMenu(TMenuModel{});
        SetReadMarkHooks(TReadMarkHooks{nullptr, nullptr});
        VmFixture::TearDown();
    }

    // First call of a built-in: pushes the arguments (the first ends on top)
    // and dispatches as opcode 0x0834. True when it finished; its result is
    // then popped into `result`.
    bool Start(const char* name, std::initializer_list<int32_t> arguments, int32_t* result = nullptr) {
        // Pushing in reverse puts the first argument on top: for timer_sync with t and 1000, the
        // 1000 goes in first and t lies above it.
        for (auto it = std::rbegin(arguments); it != std::rend(arguments); ++it) PushInt(*it);
        count_ = static_cast<int>(arguments.size());
        name_ = name;
        return Again(result);
    }
    // The same call on a later pass: its arguments are still on the stack.
    bool Again(int32_t* result = nullptr) {
        // The lookup fills two selectors for a name; the dispatcher is given the first.
        uint32_t selectors[2];
        GetBuiltinSelectors(name_, selectors);
        bool retry = false;
        const int depth = CurrentFrame->stackPointer;
        DispatchBuiltin(selectors[0], count_, 0, &retry);
        if (retry) {
            // A built-in that asks for a retry must leave the stack as it was, because the next
            // pass finds its arguments there.
            EXPECT_EQ(CurrentFrame->stackPointer, depth);  // nothing pushed, nothing taken
            return false;
        }
        // A finished call swaps its arguments for one result: with two arguments the depth falls
        // by one, and the pop below brings it back to where it was before Start.
        EXPECT_EQ(CurrentFrame->stackPointer, depth - count_ + 1);
        if (result) *result = TopValue()->i;
        PopValue();
        return true;
    }
    // For calls that must finish in one pass. If one asks for a retry, the check fails with the
    // built-in's name and INT32_MIN comes back, which no expected value here equals.
    int32_t Result(const char* name, std::initializer_list<int32_t> arguments) {
        int32_t result = INT32_MIN;
        EXPECT_TRUE(Start(name, arguments, &result)) << name;
        return result;
    }
    // The press alone changes only the recorded state; built-ins look at the copy made by the
    // snapshot, so both steps are needed.
    void Press(int slot) {
        RecordInputPress(slot);
        SnapshotInput();
    }

    // Start sets these two. Tests that pass a string or float push it themselves, set both by hand
    // and call Again for the first pass too.
    const char* name_ = nullptr;
    int count_ = 0;
};

TEST_F(InlineBuiltinsTest, WaitEndsAtItsWakeUpTime) {
    EXPECT_FALSE(Start("wait", {50}));
    EXPECT_EQ(CurrentFrame->wakeTick, kTick + 50);
    // One millisecond short of the wake-up time still waits; the tick that equals it ends the
    // wait.
    SetPassTick(kTick + 49);
    EXPECT_FALSE(Again());
    SetPassTick(kTick + 50);
    int32_t result = -1;
    EXPECT_TRUE(Again(&result));
    EXPECT_EQ(result, 0);
    // The wake-up time goes back to zero at the end, so the next wait in this frame counts as a
    // first call.
    EXPECT_EQ(CurrentFrame->wakeTick, 0u);

    // wait(0) ends on the next pass; wait(-2) freezes the clock for one.
    EXPECT_FALSE(Start("wait", {0}));
    EXPECT_EQ(ClockPause, 0);
    // The pass tick has not moved since the call, so a zero wait needs another pass but no time.
    EXPECT_TRUE(Again());
    EXPECT_FALSE(Start("wait", {-2}));
    EXPECT_EQ(ClockPause, 1);
    EXPECT_TRUE(Again());
    EXPECT_EQ(ClockPause, 0);
}

TEST_F(InlineBuiltinsTest, ScriptWaitYieldsAndResumesOnTheEngineClock) {
    uint32_t selectors[2];
    GetBuiltinSelectors("wait", selectors);
    char call[64];
    std::snprintf(call, sizeof(call), "CallBuiltin 0x%08X 1", selectors[0]);
    // The script waits 30 ms, stores the result in a global and then waits without a time-out. The
    // global does not exist until the first wait returns, which makes it the marker for how far
    // the script has come.
    TScriptObject* o = Load("w", std::string(".func main\n    PushIntConst 30\n    ") + call +
                                     "\n    AssignIntPop global int @r@GLOBAL\n    PushIntConst -1\n    " + call +
                                     "\n    PopValue\n");
    main_thread->frames[0].code = Function(o, "main");
    // The frame's wake-up time comes from the engine clock here: 200000 + 30 = 200030.
    platform::SetVirtualClock(200000);
    RunPasses(1);
    EXPECT_EQ(Global("@r@GLOBAL"), nullptr);
    EXPECT_EQ(main_thread->frames[0].wakeTick, 200030u);
    // A pass may sleep (and so move the virtual clock): set it for each pass.
    platform::SetVirtualClock(200029);
    RunPasses(1);
    EXPECT_EQ(Global("@r@GLOBAL"), nullptr);
    platform::SetVirtualClock(200030);
    // This one pass ends the first wait, stores its result and runs on into the second wait, as
    // the two checks below show.
    RunPasses(1);
    EXPECT_EQ(GlobalInt("@r@GLOBAL"), 0);
    EXPECT_EQ(main_thread->frames[0].wakeTick, kWaitForever);  // now in the second wait
}

TEST_F(InlineBuiltinsTest, WaitWithoutTimeOutEndsBySkippingOnlyInTheMainThreadOrWhenItsThreadEnds) {
    SetSkipMode(kSkipModeForce);
    ASSERT_TRUE(IsSkipping());
    TScriptThread* other = NewThread(5);
    // Skipping is on, yet a wait in thread 5 goes on: neither the skip mode nor 100 seconds of
    // clock ends it, only the thread's own ending state.
    SwitchThread(other);
    EXPECT_FALSE(Start("wait", {-1}));
    EXPECT_EQ(CurrentFrame->wakeTick, kWaitForever);
    SetPassTick(kTick + 100000);
    EXPECT_FALSE(Again());
    other->state = kThreadEnding;
    EXPECT_TRUE(Again());

    SwitchThread(main_thread);
    // Skipping has to be off while the main thread's wait begins, so that turning it on later is
    // the one thing that can end it. The tick stays the same throughout.
    SetSkipMode(kSkipModeOff);
    EXPECT_FALSE(Start("wait", {-1}));
    EXPECT_FALSE(Again());
    SetSkipMode(kSkipModeForce);
    EXPECT_TRUE(Again());
    SetSkipMode(kSkipModeOff);
}

// A wake-up time more than 12 hours ahead means the clock was set back: the
// wait acts as reached. Exactly 12 hours ahead it still waits.
TEST_F(InlineBuiltinsTest, WakeUpMoreThanTwelveHoursAheadCountsAsReached) {
    // Each row names a wait, its arguments and the step that meets its condition. That way the
    // only thing left to hold it back is the wake-up time the loop sets.
    const struct {
        const char* name;
        std::initializer_list<int32_t> arguments;
        std::function<void()> prepare;  // makes the wait finish once it looks
    } waits[] = {
        {"wait", {1000}, [] {}},
        {"timer_sync", {static_cast<int32_t>(kTick), 1000}, [] {}},
        {"wait_any_trigger", {}, [] { CurrentThread->eventFlagA = kTick; }},
        {"wait_input_release", {}, [] { RecordInputRelease(kInputDecide); SnapshotInput(); }},
    };
    for (const auto& w : waits) {
        for (int32_t ahead : {kWaitWindowMs, kWaitWindowMs + 1}) {
            SCOPED_TRACE(std::string(w.name) + " " + std::to_string(ahead));
            SetPassTick(kTick);
            // The row for wait_any_trigger leaves this flag set in its prepare step; left over, it
            // could end the next wait on its first call.
            CurrentThread->eventFlagA = 0;
            Press(kInputDecide);  // held: wait_input_release waits
            ASSERT_FALSE(Start(w.name, w.arguments));
            w.prepare();
            // Writing the wake-up time directly stands for a clock set back. It is measured from
            // the tick set on the next line, so the distance is exactly 43200000 ms in the first
            // round and one more in the second.
            CurrentFrame->wakeTick = kTick + 20 + static_cast<uint32_t>(ahead);
            SetPassTick(kTick + 20);  // past the 15 ms a press counts as held
            EXPECT_EQ(Again(), ahead > kWaitWindowMs);
            // Leave the stack and frame clean for the next row.
            if (ahead == kWaitWindowMs) {
                // The round at exactly 12 hours never finishes, so its arguments are still on the
                // stack and its wake-up time is set. The other round finished and took both away
                // itself.
                CurrentFrame->wakeTick = 0;
                for (size_t k = 0; k < w.arguments.size(); ++k) PopValue();
            }
            ClearInputSlots();
        }
    }
}

TEST_F(InlineBuiltinsTest, TimerSyncPacesALoopAndALateLoopGoesOnFromTenMillisecondsAgo) {
    // t far in the past: the wait counts from now.
    EXPECT_FALSE(Start("timer_sync", {static_cast<int32_t>(kTick - 200), 16}));
    // The wake-up time is kTick + 16, not kTick - 200 + 16, which would already have passed.
    SetPassTick(kTick + 15);
    EXPECT_FALSE(Again());
    SetPassTick(kTick + 16);
    int32_t result = 0;
    EXPECT_TRUE(Again(&result));
    // The result is the time to pass as t in the next call, which is how a loop keeps its pace.
    EXPECT_EQ(result, static_cast<int32_t>(kTick + 16));

    // On time: the next period follows t; late by more than 10 ms: tick - 10.
    SetPassTick(kTick + 20);
    EXPECT_FALSE(Start("timer_sync", {static_cast<int32_t>(kTick + 16), 16}));
    // The call comes at kTick + 20, but the period runs from t: 16 + 16 = 32. The 4 ms spent in
    // the loop are not added to the wait.
    EXPECT_EQ(CurrentFrame->wakeTick, kTick + 32);
    SetPassTick(kTick + 60);
    EXPECT_TRUE(Again(&result));
    // The wake-up was due at 32 and it is now 60, 28 ms late, so the loop goes on from 60 - 10 =
    // 50 instead of making up all the lost time.
    EXPECT_EQ(result, static_cast<int32_t>(kTick + 50));
}

TEST_F(InlineBuiltinsTest, WaitAnyTriggerReturnsTheMaskAndClearsTheEventFlags) {
    Press(kInputWheelBack);
    EXPECT_EQ(Result("get_any_trigger", {}), 16);  // consumed: gone from the next snapshot
    // The query took the press, so a new snapshot no longer shows it and the mask falls back to 0.
    SnapshotInput();
    EXPECT_EQ(Result("get_any_trigger", {}), 0);

    EXPECT_FALSE(Start("wait_any_trigger", {}));
    SetPassTick(kTick + 1);
    EXPECT_FALSE(Again());
    SetPassTick(kTick + 2);
    Press(kInputWheelForward);
    CurrentThread->eventFlagA = kTick;
    CurrentThread->eventFlagB = 0;
    CurrentThread->eventFlagC = kTick;
    int32_t mask = 0;
    ASSERT_TRUE(Again(&mask));
    // Flags A and C and the forward wheel add up to 13. The 2 that belongs to flag B is missing
    // because that flag was zero.
    EXPECT_EQ(mask, 1 + 4 + 8);
    EXPECT_EQ(CurrentThread->eventFlagA, 0u);
    EXPECT_EQ(CurrentThread->eventFlagC, 0u);

    // get_any_trigger leaves the flags set.
    SnapshotInput();  // the wheel press was taken in the last pass
    CurrentThread->eventFlagB = kTick;
    // Only flag B is set, giving 2. Unlike the waiting form, this query leaves it for a later
    // call.
    EXPECT_EQ(Result("get_any_trigger", {}), 2);
    EXPECT_NE(CurrentThread->eventFlagB, 0u);
}

TEST_F(InlineBuiltinsTest, WaitInputReleaseWaitsWhileAnyDecideCancelMiddleOrEraseInputIsHeld) {
    for (int slot : {kInputDecide, kInputCancel, kInputMiddle, kInputErase}) {
        SCOPED_TRACE(slot);
        ClearInputSlots();
        SetPassTick(kTick);
        Press(slot);
        // The flag plays no part in the release itself; it is set to show that the finished wait
        // clears it.
        CurrentThread->eventFlagB = kTick;
        EXPECT_FALSE(Start("wait_input_release", {}));
        // 30 ms is past the 15 ms after which a press counts as held, so this pass waits because
        // the input is still down.
        SetPassTick(kTick + 30);
        EXPECT_FALSE(Again());  // still held
        RecordInputRelease(slot);
        SnapshotInput();
        EXPECT_FALSE(Again());  // the retry above waits one more millisecond
        SetPassTick(kTick + 31);
        EXPECT_TRUE(Again());
        EXPECT_EQ(CurrentThread->eventFlagB, 0u);
    }
    // Nothing pressed at all: the input layer's initial state.
    ClearInputSlots();
    // With empty slots there is nothing to wait for, so the very first call finishes.
    EXPECT_TRUE(Start("wait_input_release", {}));
}

TEST_F(InlineBuiltinsTest, DrawWaitWaitsForANewFrame) {
    // The call saves the current frame number, 7, in waitWord and asks for a frame. It ends only
    // when the tick is past the wake-up and the counter no longer equals the saved number; the
    // passes below fail first one condition, then the other.
    FrameCounter = 7;
    ForceNextFrame = 0;
    EXPECT_FALSE(Start("draw_wait", {}));
    EXPECT_EQ(ForceNextFrame, 1);
    EXPECT_EQ(CurrentFrame->waitWord, 7);
    SetPassTick(kTick + 1);
    EXPECT_FALSE(Again());  // tick not past the wake-up
    SetPassTick(kTick + 2);
    EXPECT_FALSE(Again());  // no new frame yet
    FrameCounter = 8;
    SetPassTick(kTick + 4);
    EXPECT_TRUE(Again());
    // The saved frame number is cleared at the end, so it cannot be taken for a wait still in
    // progress.
    EXPECT_EQ(CurrentFrame->waitWord, 0);

    // With no_force the next frame is not forced; the redraw lock ends the wait.
    ForceNextFrame = 0;
    EXPECT_FALSE(Start("draw_wait", {0, 1}));
    EXPECT_EQ(ForceNextFrame, 0);
    GetPassHooks().isRedrawLocked = [] { return true; };
    // Neither the tick nor the frame counter has moved since the call, so the lock alone ends this
    // wait.
    EXPECT_TRUE(Again());
}

TEST_F(InlineBuiltinsTest, ThreadsEndAndAreFoundById) {
    TScriptThread* other = NewThread(12);
    EXPECT_EQ(Result("thread_is_exist", {12}), 1);
    EXPECT_EQ(Result("thread_is_exist", {13}), 0);
    EXPECT_EQ(Result("thread_end", {12}), 0);
    // Ending another thread only marks it.
    EXPECT_EQ(other->state, kThreadEnding);
    EXPECT_EQ(VmState, kVmRun);  // another thread: this one goes on
    // An unknown id is passed over quietly: the result is 0 and no message box appears.
    EXPECT_EQ(Result("thread_end", {99}), 0);
    EXPECT_EQ(BoxCount(), 0);

    // Thread 0 cannot be ended this way. It stays running, and a message box tells the script to
    // use system_end.
    EXPECT_EQ(Result("thread_end", {0}), 0);
    EXPECT_EQ(main_thread->state, kThreadRunning);
    EXPECT_EQ(BoxesContaining("thread(0)の終了には$system_end()を使用してください"), 1);

    // The thread was marked as ending above, so a call on itself moves it on to kThreadToFree and
    // ends the VM's turn.
    SwitchThread(other);
    EXPECT_EQ(Result("thread_end", {}), 0);  // itself, already ending: freed
    EXPECT_EQ(other->state, kThreadToFree);
    EXPECT_EQ(VmState, kVmEndTurn);
}

TEST_F(InlineBuiltinsTest, AShortCallTakesNoArgumentFromItsCallersValues) {
    PushInt(-1);  // the caller's own value, just below the call's arguments
    const int depth = CurrentFrame->stackPointer;
    EXPECT_FALSE(Start("wait", {}));
    // Read as an argument, the -1 would mean a wait without a time-out, and this second pass would
    // not end it.
    EXPECT_TRUE(Again()) << "a wait with no time ends at once; -1 was the caller's, not an argument";
    EXPECT_EQ(CurrentFrame->stackPointer, depth);
    EXPECT_EQ(TopValue()->i, -1) << "the caller's value stays";
    PopValue();
}

TEST_F(InlineBuiltinsTest, ChildThreadGetsTheCallerAsParent) {
    // The function jumps to itself for ever, so the thread would not end by returning.
    Load("t", ".func $child@T\npark:\n    Jump park\n");
    int32_t id = 0;
    // The function is named by the CRC-32 of its full name; the 3 after it is handed on to the new
    // thread.
    ASSERT_TRUE(Start("thread_begin_child", {static_cast<int32_t>(Crc32String("$child@T")), 3}, &id));
    TScriptThread* child = FindThread(id);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent, main_thread);
    // The slot just below the locals holds the number of arguments passed on. The function's own
    // id is not counted.
    EXPECT_EQ(child->stack[child->frames[0].localsBase - 1].i, 1);  // one argument passed on
    ASSERT_TRUE(Start("thread_begin", {static_cast<int32_t>(Crc32String("$child@T"))}, &id));
    EXPECT_EQ(FindThread(id)->parent, nullptr);
}

TEST_F(InlineBuiltinsTest, ExitKeepsTheSoundOnRequestAndEndsEveryRunningThread) {
    TScriptThread* other = NewThread(3);
    const struct {
        std::initializer_list<int32_t> arguments;
        bool keepsSound;
        bool endsThreads;
    } cases[] = {{{-1}, true, false}, {{1}, true, true}, {{0}, false, true}, {{}, false, true}};
    for (const auto& c : cases) {
        ResetSound();
        // Earlier rows leave threads ending and the turn ended, so both are put back before each
        // call.
        other->state = main_thread->state = kThreadRunning;
        VmState = kVmRun;
        EXPECT_EQ(Result("exit", c.arguments), 0);
        EXPECT_EQ(IsKeepSoundOnce() != 0, c.keepsSound);
        EXPECT_EQ(other->state, c.endsThreads ? kThreadEnding : kThreadRunning);
        EXPECT_EQ(main_thread->state, c.endsThreads ? kThreadEnding : kThreadRunning);
        EXPECT_EQ(VmState, c.endsThreads ? kVmEndTurn : kVmRun);
    }
}

TEST_F(InlineBuiltinsTest, SkipLockCountsUpAndOneEnableClearsIt) {
    EXPECT_EQ(Result("fast_mode_disable", {}), 1);
    // Only the disable that starts the lock answers 1; the second one adds to the count and
    // answers 0.
    EXPECT_EQ(Result("fast_mode_disable", {}), 0);
    SetSkipMode(kSkipModeForce);
    // The forced skip mode is on, but the lock hides it from the query.
    EXPECT_EQ(Result("is_fast_mode", {}), 0);
    EXPECT_EQ(Result("fast_mode_enable", {}), 0);
    // Two disables came before, and a single enable was enough to let the forced mode show again.
    EXPECT_EQ(Result("is_fast_mode", {}), 1);
    EXPECT_EQ(Result("fast_mode_disable", {}), 1);
    EXPECT_EQ(Result("fast_mode_enable", {}), 0);
    EXPECT_EQ(Result("reset_fast_mode", {}), 0);
    EXPECT_EQ(Result("is_fast_mode", {}), 0);
}

TEST_F(InlineBuiltinsTest, SkipModeSettersAndFastForward) {
    const struct {
        const char* name;
        int skipAll, skipRead, autoFlag;
    } setters[] = {
        {"set_fast_mode_force", 1, 0, 0},
        {"set_auto_mode", 0, 0, 1},
        {"set_fast_mode_ar", 0, 1, 0},
        {"reset_fast_mode", 0, 0, 0},
    };
    // The rows run without a reset in between, so each also shows that its setter turns off what
    // the row before turned on.
    for (const auto& s : setters) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(Result(s.name, {}), 0);
        EXPECT_EQ(IsSkipAll(), s.skipAll);
        EXPECT_EQ(IsSkipRead(), s.skipRead);
        EXPECT_EQ(IsAutoFlag(), s.autoFlag);
    }
    EXPECT_EQ(Result("is_auto_mode", {}), 0);
    // The argument is a set of bits: 4 | 1 = 5 turns on skip-all and the auto flag in one call.
    EXPECT_EQ(Result("set_fast_stat", {4 | 1}), 0);
    EXPECT_EQ(IsSkipAll(), 1);
    EXPECT_EQ(Result("is_auto_mode", {}), 1);
    EXPECT_EQ(Result("get_fast_stat", {}), 0);  // only while Ctrl is held

    // jump_next_choice needs the flag; it then fast-forwards after a middle click.
    EXPECT_EQ(Result("jump_next_choice", {}), 0);
    // Without the flag the call still answers 0, so the result does not tell whether the jump
    // began.
    EXPECT_EQ(IsFastForward(), 0);
    EXPECT_EQ(Result("enable_next_choice", {}), 0);
    EXPECT_EQ(Result("jump_next_choice", {}), 0);
    EXPECT_EQ(IsFastForward(), 1);
    SnapshotInput();
    // The jump leaves a middle-button press that comes in with the next snapshot.
    EXPECT_NE(TakeInputTrigger(kInputMiddle), 0u);
    EXPECT_EQ(Result("is_fast_forward", {}), 1);
    // The answer tells whether a fast-forward was running, so the second stop below gives 0.
    EXPECT_EQ(Result("stop_fast_forward", {}), 1);
    EXPECT_EQ(IsFastForward(), 0);
    EXPECT_EQ(Result("stop_fast_forward", {}), 0);
}

TEST_F(InlineBuiltinsTest, ChoiceFlagsAreReadOnceAndAlwaysReadIsUpperCased) {
    EXPECT_EQ(Result("get_next_choice", {}), 0);
    Result("enable_next_choice", {});
    Result("enable_prev_choice", {});
    EXPECT_EQ(Result("get_next_choice", {}), 1);
    // Reading the flag clears it. The flag for the previous choice is separate and still answers 1
    // on the next line.
    EXPECT_EQ(Result("get_next_choice", {}), 0);
    EXPECT_EQ(Result("get_prev_choice", {}), 1);
    EXPECT_EQ(IsPrevChoiceEnabled(), 0);

    // Start pushes integers only, so the string goes on the stack by hand and Again makes the
    // first call.
    PushString("chapter1.lmo");
    count_ = 1;
    name_ = "set_always_read";
    ASSERT_TRUE(Again());
    EXPECT_STREQ(GetAlwaysReadList(), "CHAPTER1.LMO");
    // Cleared first, so the 1 read back below must come from the built-in.
    SetAutoSkipAllowed(0);
    EXPECT_EQ(Result("auto_mode_config", {1}), 0);
    EXPECT_EQ(GetAutoSkipAllowed(), 1);
}

TEST_F(InlineBuiltinsTest, ChoiceFlagsRefreshTheMenusChoiceJumps) {
    SetMainMenu(BuildMenuModel("LUMETO_MAIN_BRIG"));
    ASSERT_NE(FindMenuCommand(*GetMainMenu(), kMenuNextChoice), nullptr);
    ASSERT_NE(FindMenuCommand(*GetMainMenu(), kMenuPrevChoice), nullptr);
    // The steps build on each other: enabling a flag makes its menu command usable, and reading
    // the flag greys it again without touching the other command.
    const struct {
        const char* builtin;
        bool nextGreyed;
        bool prevGreyed;
    } steps[] = {
        {"enable_next_choice", false, true},
        {"enable_prev_choice", false, false},
        {"get_next_choice", true, false},
        {"get_prev_choice", true, true},
    };
    SetNextChoiceFlag(0);
    SetPrevChoiceFlag(0);
    for (const auto& step : steps) {
        Result(step.builtin, {});
        EXPECT_EQ(FindMenuCommand(*GetMainMenu(), kMenuNextChoice)->greyed, step.nextGreyed) << step.builtin;
        EXPECT_EQ(FindMenuCommand(*GetMainMenu(), kMenuPrevChoice)->greyed, step.prevGreyed) << step.builtin;
    }
}

TEST_F(InlineBuiltinsTest, DisabledMouseHidesEveryInputUntilEnabled) {
    Press(kInputDecide);
    ASSERT_EQ(IsInputDown(kInputDecide), 1);
    EXPECT_EQ(Result("mouse_disable", {}), -1);
    EXPECT_EQ(IsMouseDisabled(), 1);
    // Disabling hides the held input at once, with no new snapshot needed.
    EXPECT_EQ(IsInputDown(kInputDecide), 0);
    EXPECT_EQ(TakeInputTrigger(kInputDecide), 0u);
    // The answer is -1 when the call disables the mouse and 0 when it was disabled already.
    EXPECT_EQ(Result("mouse_disable", {}), 0);  // already disabled
    // A pass while disabled clears the frame slots, so the press is gone for
    // scripts even after enabling, until the next pass copies the held key.
    RecordInputPress(kInputCancel);
    SnapshotInput();
    EXPECT_EQ(Result("mouse_enable", {}), 0);
    EXPECT_EQ(IsMouseDisabled(), 0);
    EXPECT_EQ(IsInputDown(kInputCancel), 0);
    // Neither input was ever released, so the first snapshot after enabling brings back both, the
    // one pressed before disabling included.
    SnapshotInput();
    EXPECT_EQ(IsInputDown(kInputCancel), 1);
    EXPECT_EQ(IsInputDown(kInputDecide), 1);
}

TEST_F(InlineBuiltinsTest, ShowMouseCursorAnswersThePreviousStateAndSwitchesTheCursor) {
    const struct {
        int show;
        int result;
        bool visibleAfter;
    } steps[] = {{0, 1, false}, {0, 0, false}, {1, 0, true}, {1, 1, true}};
    for (const auto& step : steps) {
        EXPECT_EQ(Result("show_mouse_cursor", {step.show}), step.result) << step.show;
        // Hidden is the empty cursor on the device; shown, the arrow again.
        EXPECT_EQ(platform::HeadlessGetCursorShape(), step.visibleAfter ? platform::kCursorArrow : platform::kCursorEmpty)
            << step.show;
        EXPECT_EQ(IsCursorVisible(), step.visibleAfter ? 1 : 0);
    }
}

TEST_F(InlineBuiltinsTest, MousePositionBuiltinsMoveTheLogicalMouseAndMouseMoveTheSystemCursor) {
    // This is the recorded real position, to which the logical mouse returns further down.
    RecordMousePosition(5, 6);
    EXPECT_EQ(Result("mouse_set_pos", {100, 200}), 0);
    int x = 0, y = 0;
    GetFrameMousePosition(&x, &y);
    EXPECT_EQ(std::pair(x, y), std::pair(100, 200));
    GetLiveMousePosition(&x, &y);
    EXPECT_EQ(std::pair(x, y), std::pair(100, 200));
    // This special x value drops the position set by the script, and the 0 given for y is not
    // used.
    EXPECT_EQ(Result("mouse_set_pos", {kRealMousePosition, 0}), 0);
    GetFrameMousePosition(&x, &y);
    EXPECT_EQ(std::pair(x, y), std::pair(5, 6));

    platform::TWindowDesc desc;
    desc.caption = "mouse";
    // The window sits away from the screen's corner so that client and screen coordinates differ;
    // the assertion below makes sure of it, or a missing conversion would go unnoticed.
    desc.x = 70;
    desc.y = 90;
    const TWindowHandle window = platform::CreateWindow(desc);
    ASSERT_NE(window, platform::kNoWindow);
    SetMainWindow(window);
    int screenX = 30, screenY = 40;
    ASSERT_TRUE(platform::ClientToScreen(window, &screenX, &screenY));
    ASSERT_NE(std::pair(screenX, screenY), std::pair(30, 40));
    // The arguments are client coordinates. The system cursor goes to the converted screen point,
    // while the logical mouse keeps 30, 40.
    EXPECT_EQ(Result("mouse_move", {30, 40}), 0);
    bool visible = false;
    platform::HeadlessGetCursor(&x, &y, &visible);
    EXPECT_EQ(std::pair(x, y), std::pair(screenX, screenY));
    GetFrameMousePosition(&x, &y);
    EXPECT_EQ(std::pair(x, y), std::pair(30, 40));
    // The main window is unset before it is destroyed, so the global handle never names a dead
    // window.
    SetMainWindow(platform::kNoWindow);
    platform::DestroyWindow(window);
}

// The hook is a plain function with no state of its own, so the last name it was asked for is kept
// here for the test to check.
std::string gAskedName;
bool HasStartRecord(const char* name) {
    gAskedName = name;
    return std::string(name) == "START.LMO";
}

TEST_F(InlineBuiltinsTest, IsReadAsksTheReadMarkListByStoredName) {
    // Without a read-mark list nothing is read.
    PushString("start");
    name_ = "is_read";
    count_ = 1;
    int32_t result = -1;
    ASSERT_TRUE(Again(&result));
    EXPECT_EQ(result, 0);

    SetReadMarkHooks(TReadMarkHooks{nullptr, HasStartRecord});
    // The name is brought to its stored form before the hook sees it: the folder is dropped, the
    // extension becomes LMO and letters turn to capitals, so the first row asks for START.LMO.
    for (const auto& [given, expected] : {std::pair{"scenario\\Start.txt", 1}, std::pair{"other", 0}}) {
        PushString(given);
        ASSERT_TRUE(Again(&result));
        EXPECT_EQ(result, expected) << given;
    }
    // A name given without an extension gets one as well.
    EXPECT_EQ(gAskedName, "OTHER.LMO");
}

TEST_F(InlineBuiltinsTest, TimerSpeedRebasesTheClockAndDropLagTakesTheSliceOff) {
    platform::SetVirtualClock(200000);
    SetPassTick(150000);
    PushFloat(2.0f);
    name_ = "set_timer_speed";
    count_ = 1;
    ASSERT_TRUE(Again());
    // At a speed other than 1, the clock's base is the real time of the change, here 200000.
    EXPECT_EQ(GetClockBase(), 200000u);
    EXPECT_DOUBLE_EQ(GetClockSpeed(), 2.0);
    PushFloat(1.0f);
    ASSERT_TRUE(Again());
    EXPECT_EQ(GetClockBase(), 0u);
    // Back at normal speed the base is zero and a fixed offset does the work: 150000 - 200000 =
    // -50000, so the engine clock goes on from the current tick without a jump.
    EXPECT_EQ(GetClockOffset(), -50000);
    EXPECT_EQ(ComputeVirtualClock(), 150000u);  // real time from the current tick on

    // 30 ms went by in this pass: they are taken off the engine clock.
    platform::AdvanceVirtualClock(30);
    EXPECT_EQ(Result("timer_drop_lag", {}), 0);
    // Real time is now 200030, which would have given 150030; the 30 ms are taken off.
    EXPECT_EQ(ComputeVirtualClock(), 150000u);

    // While paused, only a tick far from real time clears the pause.
    ClockPause = 1;
    // A tick 400 ms behind real time keeps the pause and one 600 ms behind clears it, so the limit
    // lies between the two.
    SetPassTick(200030 - 400);
    Result("timer_drop_lag", {});
    EXPECT_EQ(ClockPause, 1);
    SetPassTick(200030 - 600);
    Result("timer_drop_lag", {});
    EXPECT_EQ(ClockPause, 0);
}

}  // namespace

namespace {

TEST_F(InlineBuiltinsTest, ResetExecNamesTheRestartObjectLoadsItAndEndsTheRun) {
    SetReleaseMode(1);  // no compiler runs for a development source
    TScriptObject* next = Load("next", ".entry\n    ReturnFromFunction\n");
    TScriptThread* other = NewThread(4);
    PushString("next");
    name_ = "reset_exec";
    count_ = 1;
    int32_t result = -1;
    ASSERT_TRUE(Again(&result));
    EXPECT_EQ(result, 0);
    // The restart name is kept as the script gave it, while the object is found under its stored
    // name, NEXT.LMO.
    EXPECT_STREQ(GetRestartObject(), "next");
    // The object loaded above is the one found, so the built-in did not put a second copy in its
    // place.
    EXPECT_EQ(FindObjectByName("NEXT.LMO"), next);
    EXPECT_EQ(main_thread->state, kThreadEnding);
    EXPECT_EQ(other->state, kThreadEnding);
    EXPECT_EQ(VmState, kVmEndTurn);
    // The restart name is global and would otherwise still be set in later tests.
    ClearRestartObject();
}

TEST_F(InlineBuiltinsTest, RestartFunctionBecomesTheThreadsRestartPosition) {
    TScriptObject* o = Load("r", ".func $again@R\n    ReturnFromFunction\n");
    EXPECT_EQ(Result("set_restart_func", {static_cast<int32_t>(Crc32String("$again@R"))}), 0);
    // The id is resolved when the built-in is called: the thread keeps the function's position in
    // the code, not its CRC-32.
    EXPECT_EQ(main_thread->restartPosition, Function(o, "$again@R"));
}

using InlineBuiltinsDeathTest = InlineBuiltinsTest;

// The teardown and the settings it writes are checked end to end by the
// shutdown tests of the shell.
TEST_F(InlineBuiltinsDeathTest, SystemEndEndsTheProcessWithCodeZero) {
    Load("o", ".func $f@O\n    ReturnFromFunction\n");
    // The call runs in a child process, because ending the program would take the test runner with
    // it. If the built-in returned instead, the death test would fail.
    EXPECT_EXIT(
        {
            name_ = "system_end";
            count_ = 0;
            Again();
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
