// Script threads: frames, ids, run order, orphans, end states with return
// hooks and restart positions, spawning and the sleep time.
#include <gtest/gtest.h>

#include "tests/support/vm_fixture.h"

namespace {

// Each thread function appends its mark to @order and returns.
constexpr const char* kOrderProgram = R"(
.func mark_a
    PushVariable global string @order@GLOBAL
    PushStringConst "a"
    AddString
    AssignStringPop global string @order@GLOBAL
    ReturnFromFunction
.func mark_b
    PushVariable global string @order@GLOBAL
    PushStringConst "b"
    AddString
    AssignStringPop global string @order@GLOBAL
    ReturnFromFunction
.func mark_0
    PushVariable global string @order@GLOBAL
    PushStringConst "0"
    AddString
    AssignStringPop global string @order@GLOBAL
    ReturnFromFunction
.func count_up          ; @runs += 1, then return
    PushIntConst 1
    AddAssignIntPop global int @runs@GLOBAL
    ReturnFromFunction
.func hook_body         ; a frame with a return hook, then a nested call
    SetReturnHook hook
    CallScriptFunctionDrop count_up 0
    ReturnFromFunction
hook:
    PushIntConst 100
    AddAssignIntPop global int @hooks@GLOBAL
    ReturnFromFunction
)";

}  // namespace

using ThreadsTest = VmFixture;

TEST_F(ThreadsTest, NewThreadStartsWithAnIntZeroBelowFrameZero) {
    // The fixture already has its main thread, so this one brings the count to 2. New threads go
    // to the head of the list.
    TScriptThread* t = NewThread(-1);
    EXPECT_EQ(GetThreadListHead(), t);
    EXPECT_EQ(GetThreadCount(), 2);
    EXPECT_EQ(t->stack[0].type, kTypeInt);
    EXPECT_EQ(t->stack[0].i, 0);
    // Slot 0 is taken by the int 0, so the first free slot is 1, and the locals start there as
    // well because no arguments were passed.
    EXPECT_EQ(t->frames[0].stackPointer, 1);
    EXPECT_EQ(t->frames[0].localsBase, 1);
    EXPECT_EQ(t->frames[0].code, nullptr);
    EXPECT_EQ(t->varCapacity, 1024);
    EXPECT_NE(t->id, 0);
    EXPECT_NE(t->id, -1);
    EXPECT_EQ(FindThread(t->id), t);
}

TEST_F(ThreadsTest, FrameTakesTheCallersPositionAndBecomesCurrent) {
    PushInt(1);
    CurrentFrame->currentLine = 12;
    // The new frame begins where the caller's stack ends: the pushed int moved the top to 2, so
    // both the stack pointer and the locals base are 2. The line number is copied, so the new
    // frame has one from the start.
    TCallFrame* f = PushFrame(CurrentThread);
    EXPECT_EQ(CurrentFrame, f);
    EXPECT_EQ(CurrentThread->frameIndex, 1);
    EXPECT_EQ(f->stackPointer, 2);
    EXPECT_EQ(f->localsBase, 2);
    EXPECT_EQ(f->currentLine, 12);
}

TEST_F(ThreadsTest, Frame255IsTheDeepestAndTheNextOneIsFatal) {
    // Frame 0 exists already, so 255 pushes reach index 255, which makes 256 frames in all.
    for (int k = 1; k <= 255; ++k) PushFrame(CurrentThread);
    EXPECT_EQ(CurrentThread->frameIndex, 255);
    platform::HeadlessClearBoxAnswers();
    // The death test runs the push in a child process, so the exit with code 255 does not end the
    // test program itself.
    EXPECT_EXIT(PushFrame(CurrentThread), testing::ExitedWithCode(255), "");
}

TEST_F(ThreadsTest, IdsAfterTheWrapSkipThoseInUse) {
    // The counter is put just below zero. After -3 is handed out the next id is 1, so -2, -1 and 0
    // are passed over.
    SetNextThreadId(-3, false);
    TScriptThread* last = NewThread(-1);
    EXPECT_EQ(last->id, -3);
    // The counter now restarts at 1 and skips live ids.
    TScriptThread* one = NewThread(-1);
    EXPECT_EQ(one->id, 1);
    // The counter is set back onto an id that a live thread still holds, which forces the skip
    // from 1 to 2.
    SetNextThreadId(1, true);
    TScriptThread* next = NewThread(-1);
    EXPECT_EQ(next->id, 2) << "id 1 is still in use";
    FreeThread(one);
    SetNextThreadId(1, true);
    EXPECT_EQ(NewThread(-1)->id, 1) << "a freed id is free again";
}

TEST_F(ThreadsTest, APassRunsTheNewestThreadFirstAndThreadZeroLast) {
    TScriptObject* o = Load("order", kOrderProgram);
    ASSERT_NE(o, nullptr);
    main_thread->frames[0].code = Function(o, "mark_0");
    // Pointing frame 0 at a function is enough to run it; its return from frame 0 ends the thread.
    NewThread(-1)->frames[0].code = Function(o, "mark_a");
    NewThread(-1)->frames[0].code = Function(o, "mark_b");
    RunInterpreterPass();
    ASSERT_NE(Global("@order@GLOBAL"), nullptr);
    // The thread marked b was created last and runs first, then a, then the main thread, which
    // gives "ba0".
    EXPECT_STREQ(ValueText(Global("@order@GLOBAL")), "ba0");
}

TEST_F(ThreadsTest, ChildrenEndWithTheirParent) {
    TScriptThread* parent = NewThread(-1);
    TScriptThread* child = NewThread(-1);
    TScriptThread* orphan = NewThread(-1);
    TScriptThread* gone = NewThread(-1);
    child->parent = parent;
    orphan->parent = gone;
    // Every parent is still alive and running, so nothing ends and the result is 0.
    EXPECT_EQ(EndOrphanThreads(), 0);
    parent->state = kThreadEnding;
    FreeThread(gone);
    // Two children end here, one with an ending parent and one with a freed parent, yet the result
    // is 1: it is a flag, not a count.
    EXPECT_EQ(EndOrphanThreads(), 1);
    EXPECT_EQ(child->state, kThreadEnding);
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_EQ(orphan->state, kThreadEnding);
    EXPECT_EQ(main_thread->state, kThreadRunning);
}

TEST_F(ThreadsTest, AFreedParentsAddressNeverPassesForALiveParent) {
    // malloc may give a new thread the freed parent's address; the child
    // must still count as an orphan.
    TScriptThread* parent = NewThread(-1);
    TScriptThread* child = NewThread(-1);
    child->parent = parent;
    // The address is saved as an integer before the free, because the pointer itself must not be
    // used afterwards.
    const auto freedAddress = reinterpret_cast<uintptr_t>(parent);
    FreeThread(parent);
    // Freeing a thread has to change the parent pointer of its children. A pointer left as it was
    // could match a later thread at the same address and keep the child running.
    EXPECT_NE(reinterpret_cast<uintptr_t>(child->parent), freedAddress);
    NewThread(-1);
    EXPECT_EQ(EndOrphanThreads(), 1);
    EXPECT_EQ(child->state, kThreadEnding);
}

TEST_F(ThreadsTest, EndedThreadRunsItsReturnHooksThenIsFreed) {
    TScriptObject* o = Load("hooks", kOrderProgram);
    ASSERT_NE(o, nullptr);
    main_thread->frames[0].code = Function(o, "mark_0");
    TScriptThread* t = NewThread(-1);
    // The id is copied because t is freed during the pass and must not be read after it.
    int id = t->id;
    t->frames[0].code = Function(o, "hook_body");
    // The hook is set, the nested call runs, frame 0 returns into its hook
    // and only the hook's return ends the thread.
    EXPECT_EQ(RunPasses(1), kVmRestart) << "thread 0 ended too: no thread is left";
    EXPECT_EQ(GlobalInt("@runs@GLOBAL"), 1);
    EXPECT_EQ(GlobalInt("@hooks@GLOBAL"), 100) << "the hook runs before the real return";
    EXPECT_EQ(FindThread(id), nullptr);
}

TEST_F(ThreadsTest, HooksOfAnEndingThreadRunOnTheNextPass) {
    TScriptObject* o = Load("hooks2", kOrderProgram);
    ASSERT_NE(o, nullptr);
    TScriptThread* t = NewThread(-1);
    int id = t->id;
    // A parked thread with a hook on frame 0, ended from outside.
    t->frames[0].code = Function(o, "count_up");
    // The hook is a code position written straight into the frame, so the hook can run although
    // the thread never executed SetReturnHook.
    t->frames[0].returnHook = o->code;  // the start of mark_a: appends "a"
    t->state = kThreadEnding;
    main_thread->frames[0].code = Function(o, "mark_0");
    // The result is 1 although this test gives t no parent: a thread that is already ending counts
    // as well.
    EXPECT_EQ(EndOrphanThreads(), 1);
    // A thread with a pending hook is not freed yet. Its frame 0 is moved from count_up to the
    // hook, so the remaining body is abandoned and only the hook runs on the next pass.
    EXPECT_TRUE(ProcessEndedThreads());
    ASSERT_EQ(FindThread(id), t);
    EXPECT_EQ(t->state, kThreadRunningHooks);
    EXPECT_EQ(t->frames[0].code, o->code);
    RunPasses(1);
    EXPECT_STREQ(ValueText(Global("@order@GLOBAL")), "a0");
    EXPECT_EQ(FindThread(id), nullptr) << "state 3 without a restart position is freed";
}

TEST_F(ThreadsTest, RestartPositionStartsTheThreadAgainOnAFreshFrame) {
    TScriptObject* o = Load("restart", kOrderProgram);
    ASSERT_NE(o, nullptr);
    TScriptThread* t = NewThread(-1);
    int id = t->id;
    t->frames[0].code = Function(o, "count_up");
    t->restartPosition = Function(o, "count_up");
    main_thread->frames[0].code = Function(o, "mark_0");
    // The main thread needs a restart position too; without one its end would take t down with it.
    main_thread->restartPosition = Function(o, "mark_0");
    RunPasses(1);
    ASSERT_EQ(FindThread(id), t);
    EXPECT_EQ(t->state, kThreadRestarted);
    // The restart position is used up by the restart, so the second run ends the thread for good.
    EXPECT_EQ(t->restartPosition, nullptr);
    EXPECT_EQ(t->frames[0].code, Function(o, "count_up"));
    // A fresh frame has the int 0 in slot 0 and another int 0 in slot 1, so the first free slot is
    // 2.
    EXPECT_EQ(t->frames[0].stackPointer, 2);
    EXPECT_EQ(t->stack[1].type, kTypeInt);
    EXPECT_EQ(t->stack[1].i, 0);
    EXPECT_EQ(GlobalInt("@runs@GLOBAL"), 1);
    // The restarted run returns from frame 0 and is freed right after its turn;
    // the restarted thread 0 does the same and the machine restarts.
    EXPECT_EQ(RunPasses(1), kVmRestart);
    EXPECT_EQ(GlobalInt("@runs@GLOBAL"), 2);
    EXPECT_EQ(FindThread(id), nullptr);
}

TEST_F(ThreadsTest, WhenThreadZeroEndsEveryOtherThreadEnds) {
    TScriptObject* o = Load("main_end", kOrderProgram);
    ASSERT_NE(o, nullptr);
    main_thread->frames[0].code = Function(o, "mark_0");
    TScriptThread* t = NewThread(-1);
    t->frames[0].code = Function(o, "count_up");
    t->restartPosition = Function(o, "count_up");  // would run forever otherwise
    // Twenty passes are ample: t alone would restart after each run, but the main thread has no
    // restart position and ends in its first turn.
    int result = RunPasses(20);
    EXPECT_EQ(result, kVmRestart);
    EXPECT_EQ(GetThreadCount(), 0);
}

TEST_F(ThreadsTest, SpawnedThreadLooksCalledWithTheOtherArguments) {
    TScriptObject* o = Load("spawn", kOrderProgram);
    ASSERT_NE(o, nullptr);
    main_thread->frames[0].code = Function(o, "mark_0");
    PushString("second");
    PushInt(42);
    // The function is named by the hash of its name, pushed last so that it lies on top of the
    // arguments. The 3 passed to SpawnThread counts it along with the two real arguments.
    PushInt(static_cast<int32_t>(Crc32String("count_up")));
    // Two below the top is the string: the hash is on top and 42 is under it. The pointer is taken
    // now because SpawnThread changes the stack.
    TScriptString* text = (TopValue() - 2)->str;
    SpawnThread(3);
    // SpawnThread leaves the id of the new thread on top of the caller's stack.
    TScriptThread* t = FindThread(TopValue()->i);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->frames[0].code, Function(o, "count_up"));
    // Arguments in the caller's order, then the count, locals base above it.
    EXPECT_EQ(t->frames[0].localsBase, 4);
    EXPECT_EQ(t->stack[3].i, 2);
    EXPECT_EQ(t->stack[2].i, 42);
    EXPECT_EQ(t->stack[1].str, text);
    // The string is shared, not copied: the thread adds a reference and gives it back when it is
    // freed, so text can still be read afterwards.
    EXPECT_EQ(text->refs, 2);
    FreeThread(t);
    EXPECT_EQ(text->refs, 1);
}

TEST_F(ThreadsTest, SleepTimeFollowsTheNearestWake) {
    // The clock is read once and all wake times are set relative to it, so the cases share one
    // base.
    uint32_t now = ComputeVirtualClock();
    struct Case {
        uint32_t mainWake;
        uint32_t otherWake;
        int expected;
        const char* shows;
    } cases[] = {
        {0, kWaitForever, 0, "a thread that does not wait"},
        {kWaitForever, kWaitForever, 1, "only endless waits"},
        {now + 50, kWaitForever, 1, "a far wake"},
        {now, kWaitForever, 0, "a wake due now"},
        {now - 20, now + 50, 0, "a wake in the past never gives below 0"},
    };
    TScriptThread* other = NewThread(-1);
    // The earliest wake decides for both threads, and the result is capped at 1: a wake 50 ahead
    // still sleeps for only 1, while one thread that is due gives 0 whatever the other waits for.
    for (const Case& c : cases) {
        main_thread->frames[0].wakeTick = c.mainWake;
        other->frames[0].wakeTick = c.otherWake;
        EXPECT_EQ(GetSleepTime(), c.expected) << c.shows;
    }
    SetSkipMode(kSkipModeForce);
    EXPECT_EQ(GetSleepTime(), 0) << "skipping never sleeps";
}

TEST_F(ThreadsTest, FreeingTheCurrentThreadLeavesALiveOneCurrent) {
    TScriptThread* other = NewThread(-1);
    SwitchThread(other);
    FreeThread(other);
    // The current thread and frame must move to a thread that is still alive, or they would point
    // into freed memory.
    EXPECT_EQ(CurrentThread, main_thread);
    EXPECT_EQ(CurrentFrame, &main_thread->frames[0]);
    FreeThread(main_thread);
    // With the last thread gone there is nothing to fall back on, so both pointers become null.
    EXPECT_EQ(CurrentThread, nullptr);
    EXPECT_EQ(CurrentFrame, nullptr);
}
