// Cross-object built-ins: call and load_library run an object's entry as a
// call, call_sub and call_sub_str a named object's function, exec and
// exec_func replace the thread's work; results kept and dropped.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/builtin_names.h"
#include "engine/dispatcher.h"
#include "engine/events.h"
#include "tests/support/vm_fixture.h"

namespace {

// A function returning a constant.
std::string Constant(const char* name, int value) {
    // Builds assembly text for one function that pushes value and returns it. Objects below define
    // the same function name with different constants, so the number a test reads back tells which
    // object's copy ran.
    return std::string(".func ") + name + "\n    PushIntConst " + std::to_string(value) + "\n    ReturnFromFunction\n";
}

// Each test loads small assembly objects, points the main thread's frame 0 at a function, runs
// whole passes and then reads globals and stack depth. The calls under test take the object name
// or function hash from the top of the stack. The argument right below becomes the callee's first
// one, in slot -2, the next goes in slot -3, and slot -1 holds the count.
class CrossCallsTest : public VmFixture {
protected:
    void SetUp() override {
        VmFixture::SetUp();
        ClearBuiltins();
        RegisterEngineCoreBuiltins();
        // Parking is an endless loop around wait. A script that ends with a call to $park@T stays
        // in that call, so its frame 0 is still there to inspect after the pass.
        Load("park", ".func $park@T\npark:\n    PushIntConst -1\n    CallBuiltinDrop " + SelectorText("wait") +
                         " 1\n    Jump park\n");
        // Its entry doubles its first argument and adds the argument count.
        Load("lib", ".entry\n    CheckArguments int\n    PushVariable local int _a slot=-2\n    PushIntConst 2\n"
                    "    MulInt\n    PushVariable local int _n slot=-1\n    AddInt\n    ReturnFromFunction\n" +
                        Constant("$f@G", 2));
        // $f@G gives 2 in lib, 3 here and 1 in main, while $g@G exists here alone.
        Load("other", Constant("$f@G", 3) + Constant("$g@G", 4));
        // This object has a function but no .entry, which is what the failing call needs.
        Load("noentry", Constant("$h@G", 5));
    }
    // Event handlers are released and the built-ins cleared while the fixture's VM still stands;
    // the base class tears down last.
    void TearDown() override {
        ReleaseEventAll();
        ClearBuiltins();
        VmFixture::TearDown();
    }
    // Runs "main" of an object that also defines $f@G (returning 1) and ends
    // parked.
    void RunMain(const std::string& body, int passes = 1) {
        // The park call follows the body directly, so the body must leave its stack balanced for
        // the depth checks. $f@G comes after it and runs only when called.
        TScriptObject* o = Load("main", ".func main\n" + body + "    CallScriptFunctionDrop $park@T 0\n" +
                                            Constant("$f@G", 1));
        // A fatal assertion returns from this helper alone; the calling test goes on to its own
        // checks.
        ASSERT_NE(o, nullptr);
        // The function is placed straight into frame 0 rather than called, so an emptied stack
        // reads 1 and the parking call is frame 1.
        main_thread->frames[0].code = Function(o, "main");
        RunPasses(passes);
    }
    int Depth() const { return main_thread->frames[main_thread->frameIndex].stackPointer; }
};

// In the first call the count 3 covers the name and two arguments: 20 lies right under the name
// and is the first, 7 is the second, so the entry sees a count of 2. The second call names the
// same object in another case and with its extension, and passes one argument.
TEST_F(CrossCallsTest, CallAndLoadLibraryRunTheEntryAndDeliverOrDropItsResult) {
    RunMain("    PushIntConst 7\n    PushIntConst 20\n    PushStringConst \"lib\"\n    CallBuiltin " + SelectorText("call") +
            " 3\n    AssignIntPop global int @call@GLOBAL\n"
            "    PushIntConst 9\n    PushStringConst \"LIB.lmo\"\n    CallBuiltin " + SelectorText("load_library") +
            " 2\n    AssignIntPop global int @lib@GLOBAL\n"
            "    PushIntConst 9\n    PushStringConst \"lib\"\n    CallBuiltinDrop " + SelectorText("call") + " 2\n");
    EXPECT_EQ(GlobalInt("@call@GLOBAL"), 20 * 2 + 2);
    EXPECT_EQ(GlobalInt("@lib@GLOBAL"), 9 * 2 + 1);
    EXPECT_EQ(main_thread->frameIndex, 1);  // only the parking call is open
    EXPECT_EQ(main_thread->frames[0].stackPointer, 1);  // nothing left of the calls
    EXPECT_EQ(BoxCount(), 0);
}

// RunMain does not fit here because the caller must define $q@G itself. lib lacks that function,
// so the lookup falls through to the object list, where 7 means list order decided and 1 would
// mean the caller was preferred.
TEST_F(CrossCallsTest, CallSubMissInTheNamedObjectSearchesTheListInOrderNotTheCallerFirst) {
    TScriptObject* caller = Load("caller", ".func main\n    PushIntConst " + HashText("$q@G") +
                                               "\n    PushStringConst \"lib\"\n    CallBuiltin " +
                                               SelectorText("call_sub") +
                                               " 2\n    AssignIntPop global int @q@GLOBAL\n"
                                               "    CallScriptFunctionDrop $park@T 0\n" +
                                               Constant("$q@G", 1));
    ASSERT_NE(caller, nullptr);
    ASSERT_NE(Load("later", Constant("$q@G", 7)), nullptr);  // listed before the caller
    // The frame is set only after both objects are loaded, so the search meets the full list.
    main_thread->frames[0].code = Function(caller, "main");
    RunPasses(1);
    EXPECT_EQ(GlobalInt("@q@GLOBAL"), 7) << "the new frame runs in lib, not in the caller";
}

// The hash, or for call_sub_str the function's name as text, is pushed first and the object name
// last. A count of 2 covers just those two, so the called function gets no arguments.
TEST_F(CrossCallsTest, CallSubFormsCallTheNamedObjectsFunctionFirst) {
    RunMain("    PushIntConst " + HashText("$f@G") + "\n    PushStringConst \"other\"\n    CallBuiltin " +
            SelectorText("call_sub") + " 2\n    AssignIntPop global int @sub@GLOBAL\n"
            "    PushStringConst \"$f@G\"\n    PushStringConst \"lib\"\n    CallBuiltin " + SelectorText("call_sub_str") +
            " 2\n    AssignIntPop global int @str@GLOBAL\n"
            // A function the named object lacks is searched everywhere.
            "    PushIntConst " + HashText("$h@G") + "\n    PushStringConst \"other\"\n    CallBuiltin " +
            SelectorText("call_sub") + " 2\n    AssignIntPop global int @else@GLOBAL\n"
            "    PushIntConst " + HashText("$f@G") + "\n    PushStringConst \"other\"\n    CallBuiltinDrop " +
            SelectorText("call_sub") + " 2\n"
            "    CallScriptFunction $f@G 0\n    AssignIntPop global int @own@GLOBAL\n");
    EXPECT_EQ(GlobalInt("@sub@GLOBAL"), 3);
    EXPECT_EQ(GlobalInt("@str@GLOBAL"), 2);
    // $h@G is defined in noentry alone, so 5 proves the search went past the named object.
    EXPECT_EQ(GlobalInt("@else@GLOBAL"), 5);
    EXPECT_EQ(GlobalInt("@own@GLOBAL"), 1);  // the caller's own object comes first for plain calls
    EXPECT_EQ(main_thread->frames[0].stackPointer, 1);
}

// The failed call must still consume its argument 4 and push a result, or the assignment to @r
// would pop the wrong value. The later 6 shows that the script carries on after the error box.
TEST_F(CrossCallsTest, CallOfAnObjectWithoutEntryIsReportedAndGivesZero) {
    RunMain("    PushIntConst 4\n    PushStringConst \"noentry\"\n    CallBuiltin " + SelectorText("call") +
            " 2\n    AssignIntPop global int @r@GLOBAL\n    PushIntConst 6\n    AssignIntPop global int @after@GLOBAL\n");
    EXPECT_EQ(GlobalInt("@r@GLOBAL"), 0);
    EXPECT_EQ(GlobalInt("@after@GLOBAL"), 6);
    EXPECT_EQ(BoxesContaining("[noentry]実行関数が設定されていません。"), 1);
    EXPECT_EQ(main_thread->frames[0].stackPointer, 1);
}

// The 31 pushed first is the canary. Three calls with too few arguments run above it, and a call
// that popped more than its stated count would take it before @below does.
TEST_F(CrossCallsTest, CallRecordsWithTooFewArgumentsTakeNothingFromBelowAndGiveZero) {
    RunMain("    PushIntConst 31\n    CallBuiltin " + SelectorText("call") + " 0\n    AssignIntPop global int @a@GLOBAL\n" +
            "    PushIntConst 5\n    CallBuiltin " + SelectorText("call_sub") + " 1\n    AssignIntPop global int @b@GLOBAL\n" +
            "    CallBuiltinDrop " + SelectorText("do_event") + " 0\n    AssignIntPop global int @below@GLOBAL\n" +
            // A function hash under a one-argument event_hook is not its second argument.
            "    PushIntConst " + std::to_string(static_cast<int32_t>(Crc32String("$f@G"))) +
            "\n    PushStringConst \"ev\"\n    CallBuiltin " + SelectorText("event_hook") +
            " 1\n    AssignIntPop global int @c@GLOBAL\n    AssignIntPop global int @hash@GLOBAL\n");
    EXPECT_EQ(GlobalInt("@a@GLOBAL"), 0);
    EXPECT_EQ(GlobalInt("@b@GLOBAL"), 0);
    EXPECT_EQ(GlobalInt("@below@GLOBAL"), 31);  // the value under the calls is untouched
    EXPECT_EQ(GlobalInt("@c@GLOBAL"), 0);
    // The CRC is unsigned while script integers are signed 32-bit, so both the pushed text and the
    // expected value go through the same cast.
    EXPECT_EQ(GlobalInt("@hash@GLOBAL"), static_cast<int32_t>(Crc32String("$f@G")));
    EXPECT_EQ(GetEventHandlerCount(), 0);
    EXPECT_EQ(main_thread->frames[0].stackPointer, 1);
}

// main leaves a 1 on its stack and calls $nest@N, which calls exec in frame 1. Both the leftover
// and the nested frame must vanish, while thread variable %t, set to 8 before, must survive.
TEST_F(CrossCallsTest, ExecFromANestedCallDropsTheCallStackKeepsThreadVariablesAndStartsNextPass) {
    Load("next", ".entry\n    CheckArguments int\n    PushVariable local int _a slot=-2\n"
                 "    AssignIntPop global int @got@GLOBAL\n    PushVariable thread int %t@GLOBAL\n"
                 "    AssignIntPop global int @kept@GLOBAL\n    CallScriptFunctionDrop $park@T 0\n");
    // The lines after exec would set @never if exec returned to its caller.
    Load("nest", ".func $nest@N\n    PushIntConst 5\n    PushStringConst \"next\"\n    CallBuiltinDrop " + SelectorText("exec") +
                     " 2\n    PushIntConst 99\n    AssignIntPop global int @never@GLOBAL\n    ReturnFromFunction\n");
    RunMain("    PushIntConst 8\n    AssignIntPop thread int %t@GLOBAL\n    PushIntConst 1\n"
            "    CallScriptFunctionDrop $nest@N 0\n");
    // The exec pass ends at once: the new entry has not run yet.
    EXPECT_EQ(main_thread->frameIndex, 0);
    EXPECT_EQ(main_thread->frames[0].code, GetObjectEntry(FindObjectByName("NEXT.LMO")));
    // A global that no code has assigned yet is null here, which shows the new entry has not
    // started.
    EXPECT_EQ(Global("@got@GLOBAL"), nullptr);
    RunPasses(1);
    EXPECT_EQ(GlobalInt("@got@GLOBAL"), 5);
    EXPECT_EQ(GlobalInt("@kept@GLOBAL"), 8);
    EXPECT_EQ(Global("@never@GLOBAL"), nullptr);
    // The argument 5 and the count 1 sit above slot 0, giving 3; main's leftover 1 would have made
    // it 4.
    EXPECT_EQ(main_thread->frames[0].stackPointer, 1 + 2);  // slot 0, then the argument and its count
}

// The hash is on top, then 10, then 3, so _a is 10 and _b is 3; swapped arguments would give -7.
// Two passes are needed because the first ends at exec_func and the second runs the target.
TEST_F(CrossCallsTest, ExecFuncStartsTheFunctionWithItsArguments) {
    Load("target", ".func $t@T\n    CheckArguments int int\n    PushVariable local int _a slot=-2\n"
                   "    PushVariable local int _b slot=-3\n    SubInt\n    AssignIntPop global int @diff@GLOBAL\n"
                   "    CallScriptFunctionDrop $park@T 0\n");
    RunMain("    PushIntConst 3\n    PushIntConst 10\n    PushIntConst " + HashText("$t@T") + "\n    CallBuiltinDrop " +
                SelectorText("exec_func") + " 3\n",
            2);
    EXPECT_EQ(GlobalInt("@diff@GLOBAL"), 10 - 3);
    EXPECT_EQ(main_thread->frameIndex, 1);
}

}  // namespace
