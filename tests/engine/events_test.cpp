// Script events: the order handlers run in for RaiseEvent and
// RaiseEventOnThread, handlers on other threads, argument references, the
// owner-gone rule, the lock and kept marks, and the event built-ins.
#include "engine/events.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/builtin_names.h"
#include "engine/dispatcher.h"
#include "tests/support/vm_fixture.h"

namespace {

// Each handler appends its digit to @log: log = log * 10 + digit.
std::string Handler(const char* name, int digit) {
    // Reading the old log, multiplying and adding keeps the order of the runs: from 0, digit 2 and
    // then digit 1 give 2, then 2 * 10 + 1 = 21. The first test raises before it ever sets @log,
    // so it relies on an unset int reading as 0.
    return std::string(".func ") + name +
           "\n    PushVariable global int @log@GLOBAL\n    PushIntConst 10\n    MulInt\n    PushIntConst " +
           std::to_string(digit) + "\n    AddInt\n    AssignIntPop global int @log@GLOBAL\n    ReturnFromFunction\n";
}

class EventsTest : public VmFixture {
protected:
    void SetUp() override {
        VmFixture::SetUp();
        ReleaseEventAll();
        LockEventHandlers(0);
        ClearBuiltins();
        RegisterEngineCoreBuiltins();
        // $park jumps back to its endless wait, so a thread that reaches it never returns from
        // that frame and is still there for the checks after the pass.
        handlers_ = Load("handlers", Handler("$a@EV", 1) + Handler("$b@EV", 2) + ".func $park@EV\npark:\n" +
                                         "    PushIntConst -1\n    CallBuiltinDrop " + SelectorText("wait") +
                                         " 1\n    Jump park\n");
    }
    void TearDown() override {
        // The lock must come off first: under it ReleaseEventAll clears the kept marks but leaves
        // the entries, which would carry over into the next test.
        LockEventHandlers(0);
        ReleaseEventAll();
        ClearBuiltins();
        VmFixture::TearDown();
    }
    uint8_t* Code(const char* name) const { return Function(handlers_, name); }
    // A thread parked in a wait, as a script thread between its turns.
    TScriptThread* ParkedThread(int id) {
        TScriptThread* t = NewThread(id);
        t->frames[0].code = Code("$park@EV");
        return t;
    }
    TScriptObject* handlers_ = nullptr;
};

TEST_F(EventsTest, RaiseRunsTheLaterHandlerFirstAndOnThreadTheFirstRegistered) {
    // The script hooks $a, then $b, raises the event both ways and copies @log after each raise.
    // @log goes back to 0 in between, or the second result would continue from 21. The final call
    // into $park keeps thread 0 alive for the checks.
    const std::string text = ".func main\n"
                             "    PushIntConst " + HashText("$a@EV") + "\n    PushStringConst \"EV\"\n    CallBuiltinDrop " +
                             SelectorText("event_hook") + " 2\n"
                             "    PushIntConst " + HashText("$b@EV") + "\n    PushStringConst \"EV\"\n    CallBuiltinDrop " +
                             SelectorText("event_hook") + " 2\n"
                             "    PushStringConst \"EV\"\n    CallBuiltinDrop " + SelectorText("do_event") + " 1\n"
                             "    PushVariable global int @log@GLOBAL\n    AssignIntPop global int @raised@GLOBAL\n"
                             "    PushIntConst 0\n    AssignIntPop global int @log@GLOBAL\n"
                             "    PushStringConst \"EV\"\n    PushIntConst -1\n    CallBuiltin " + SelectorText("do_event_single") +
                             " 2\n    AssignIntPop global int @kept@GLOBAL\n"
                             "    PushVariable global int @log@GLOBAL\n    AssignIntPop global int @single@GLOBAL\n"
                             "    CallScriptFunctionDrop $park@EV 0\n";
    TScriptObject* o = Load("main", text);
    main_thread->frames[0].code = Function(o, "main");
    RunPasses(1);
    // 21 means $b ran before $a, and 12 the other way round. The script reads @log right after
    // each raise, so the handlers had finished by then.
    EXPECT_EQ(GlobalInt("@raised@GLOBAL"), 21);
    EXPECT_EQ(GlobalInt("@single@GLOBAL"), 12);
    // GlobalInt gives INT32_MIN for a global that was never set, so 0 shows that do_event_single
    // left a result to assign.
    EXPECT_EQ(GlobalInt("@kept@GLOBAL"), 0);
    EXPECT_EQ(GetEventHandlerCount(), 2);
    // Frame 0 is main and frame 1 is $park; a handler frame left behind would push the index
    // higher.
    EXPECT_EQ(main_thread->frameIndex, 1);  // in $park, nothing left over
    EXPECT_EQ(main_thread->frames[1].stackPointer - main_thread->frames[1].localsBase, 1);  // wait's argument
    EXPECT_EQ(BoxCount(), 0);
}

TEST_F(EventsTest, HandlersRunOnTheirOwnThreadWithTheirOwnArgumentCopies) {
    TScriptThread* five = ParkedThread(5);
    TScriptThread* six = ParkedThread(6);
    SwitchThread(main_thread);
    const uint32_t key = Crc32String("EV");
    AddEventHandler(key, Code("$a@EV"), 5, false);
    AddEventHandler(key, Code("$b@EV"), 6, false);
    // An entry under another key, owned by thread 0: if the raise picked it up, main_thread would
    // gain a frame and the check of its frameIndex below would fail.
    AddEventHandler(Crc32String("OTHER"), Code("$b@EV"), 0, false);

    TScriptString* text = NewScriptStringZ("shared");
    RetainString(text);  // the test's own reference
    const int base = CurrentFrame->stackPointer;
    TScriptValue v{};
    v.type = kTypeString;
    v.scope = kScopeLocal;
    v.str = text;
    PushValue(&v);
    PushInt(42);
    RaiseEvent(key, 2, 0);

    EXPECT_EQ(CurrentThread, main_thread);
    EXPECT_EQ(main_thread->frameIndex, 0);
    EXPECT_EQ(CurrentFrame->stackPointer, base);  // both arguments taken off
    // The test's own reference plus one on each handler's stack make 1 + 2 = 3; the one the caller
    // pushed is gone with its argument.
    EXPECT_EQ(text->refs, 3);                      // one copy per handler
    for (TScriptThread* t : {five, six}) {
        SCOPED_TRACE(t->id);
        ASSERT_EQ(t->frameIndex, 1);
        TCallFrame& f = t->frames[1];
        EXPECT_EQ(f.code, Code(t == five ? "$a@EV" : "$b@EV"));
        // Frame 0 was parked and made no call, so a result the handler returns must be dropped
        // instead of landing on its stack.
        EXPECT_EQ(t->frames[0].discardResult, 1);
        // Deepest first, then the count: the handler sees the caller's order.
        EXPECT_EQ(t->stack[f.localsBase - 1].i, 2);
        EXPECT_EQ(t->stack[f.localsBase - 2].i, 42);
        EXPECT_EQ(t->stack[f.localsBase - 3].str, text);
    }
    FreeThread(five);
    FreeThread(six);
    EXPECT_EQ(text->refs, 1);
    ReleaseString(text);
}

TEST_F(EventsTest, HandlerOfAGoneThreadIsDroppedUnlessLockedOrKept) {
    const uint32_t key = Crc32String("EV");
    const struct {
        const char* label;
        bool locked;
        bool kept;
        int remaining;
    } cases[] = {{"plain", false, false, 0}, {"locked", true, false, 1}, {"kept", false, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ReleaseEventAll();
        // Thread 77 is never created in this test, so the entry has no owner from the start.
        TEventHandler* e = AddEventHandler(key, Code("$a@EV"), 77, false);
        e->inUse = c.kept ? 1 : 0;
        LockEventHandlers(c.locked ? 1 : 0);
        RaiseEvent(key, 0, 0);
        EXPECT_EQ(GetEventHandlerCount(), c.remaining);
        // On one thread a missing thread is skipped, never deleted.
        LockEventHandlers(0);
        // The lock is off again here, so in the "locked" case the entry is now of the kind
        // RaiseEvent dropped in the "plain" case; RaiseEventOnThread must still leave it.
        if (c.remaining) {
            RaiseEventOnThread(key, 77, 0, 0);
            EXPECT_EQ(GetEventHandlerCount(), 1);
        }
    }
}

TEST_F(EventsTest, ReleaseRemovesEveryOwnEntryOfThatFunctionAndPurgesKeepKeptEntries) {
    const uint32_t key = Crc32String("EV");
    AddEventHandler(key, Code("$a@EV"), 0, false);
    AddEventHandler(key, Code("$a@EV"), 0, true);
    AddEventHandler(key, Code("$b@EV"), 0, false);
    AddEventHandler(key, Code("$a@EV"), 9, false);  // another thread's
    // The release runs on thread 0, so it takes both of that thread's $a entries, whichever flag
    // they were added with, and leaves $b and thread 9's $a: 4 - 2 = 2.
    const std::string text = ".func main\n    PushIntConst " + HashText("$a@EV") +
                             "\n    PushStringConst \"EV\"\n    CallBuiltinDrop " + SelectorText("event_release") +
                             " 2\n    CallScriptFunctionDrop $park@EV 0\n";
    TScriptObject* o = Load("main", text);
    main_thread->frames[0].code = Function(o, "main");
    RunPasses(1);
    ASSERT_EQ(GetEventHandlerCount(), 2);
    EXPECT_EQ(GetEventHandlerListHead()->handler, Code("$b@EV"));
    EXPECT_EQ(GetEventHandlerListHead()->next->ownerThreadId, 9);

    // Kept entries survive purges; ReleaseEventAll takes them unless locked.
    MarkEventHandlersInUse();
    AddEventHandler(key, Code("$a@EV"), 9, false);
    PurgeThreadEventHandlers(9);
    EXPECT_EQ(GetEventHandlerCount(), 2);
    AddEventHandler(key, Code("$a@EV"), 0, false);
    PurgeEventHandlers();
    EXPECT_EQ(GetEventHandlerCount(), 2);
    LockEventHandlers(1);
    ReleaseEventAll();
    EXPECT_EQ(GetEventHandlerCount(), 2);
    // Even under the lock ReleaseEventAll has cleared the kept marks; from here the lock alone
    // holds the entries, and the next call without it empties the list.
    EXPECT_EQ(GetEventHandlerListHead()->inUse, 0);
    LockEventHandlers(0);
    ReleaseEventAll();
    EXPECT_EQ(GetEventHandlerCount(), 0);
}

TEST_F(EventsTest, HookFirstGoesToTheHeadAndAThreadResetDropsItsUnkeptEntries) {
    const std::string text = ".func main\n"
                             "    PushIntConst " + HashText("$a@EV") + "\n    PushStringConst \"EV\"\n    CallBuiltinDrop " +
                             SelectorText("event_hook") + " 2\n"
                             "    PushIntConst " + HashText("$b@EV") + "\n    PushStringConst \"EV\"\n    CallBuiltin " +
                             SelectorText("event_hook_first") + " 2\n    AssignIntPop global int @r@GLOBAL\n"
                             "    CallScriptFunctionDrop $park@EV 0\n";
    TScriptObject* o = Load("main", text);
    main_thread->frames[0].code = Function(o, "main");
    RunPasses(1);
    ASSERT_EQ(GetEventHandlerCount(), 2);
    EXPECT_EQ(GetEventHandlerListHead()->handler, Code("$b@EV"));
    EXPECT_EQ(GetEventHandlerListHead()->ownerThreadId, 0);
    EXPECT_EQ(GlobalInt("@r@GLOBAL"), 0);
    // With $b marked as kept, the reset of thread 0, which owns both entries, takes $a alone and
    // the count goes from 2 to 1.
    GetEventHandlerListHead()->inUse = 1;
    ResetThread(main_thread);
    ASSERT_EQ(GetEventHandlerCount(), 1);
    EXPECT_EQ(GetEventHandlerListHead()->handler, Code("$b@EV"));
}

}  // namespace
