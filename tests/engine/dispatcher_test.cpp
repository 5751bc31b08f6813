// The built-in dispatcher driven by assembled scripts: plain, waiting and
// frame-managing handlers with 0, 1 and several arguments, kept and dropped
// results, the retry of a waiting call on later passes, and a selector no
// built-in has.
#include "engine/dispatcher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/builtin_names.h"
#include "engine/opcodes.h"
#include "tests/support/vm_fixture.h"

namespace {

// What the test handlers saw.
int seenCount = -1;
int seenDiscard = -1;
int seenCalls = 0;
TScriptString* heldString = nullptr;

// Sums its int arguments and the lengths of its string arguments; keeps a
// reference to the first string so the test can see the others released.
int SumBuiltin(int argumentCount) {
    seenCount = argumentCount;
    ++seenCalls;
    int32_t sum = 0;
    for (int k = 0; k < argumentCount; ++k) {
        TScriptValue* v = TopValue() - k;
        if (v->type == kTypeString) {
            sum += v->str->length - 1;
            if (!heldString) {
                heldString = v->str;
                RetainString(heldString);
            }
        } else {
            sum += v->i * (k + 1);  // weighted, so the order of the arguments shows
        }
    }
    PushInt(sum);
    return 0;
}

// Finishes on its third call with 100 + its argument.
int ThirdTimeBuiltin(int /*argumentCount*/) {
    ++seenCalls;
    if (++CurrentFrame->waitWord < 3) return 1;
    CurrentFrame->waitWord = 0;
    PushInt(100 + TopValue()->i);
    return 0;
}

// Never finishes: parks a thread.
int ParkBuiltin(int) { return 1; }

// Leaves the stack as it is: the dispatcher must not clean after it.
void RawFrameBuiltin(int argumentCount, int discard) {
    seenCount = argumentCount;
    seenDiscard = discard;
}

const TBuiltinEntry kTestBuiltins[] = {
    PlainBuiltin("test_sum", SumBuiltin),
    WaitingBuiltin("test_third_time", ThirdTimeBuiltin),
    WaitingBuiltin("test_park", ParkBuiltin),
    FrameBuiltin("test_raw_frame", RawFrameBuiltin),
};

class DispatcherTest : public VmFixture {
protected:
    void SetUp() override {
        VmFixture::SetUp();
        ClearBuiltins();
        RegisterEngineCoreBuiltins();
        RegisterBuiltins(kTestBuiltins);
        seenCount = seenDiscard = -1;
        seenCalls = 0;
        heldString = nullptr;
    }
    void TearDown() override {
        if (heldString) ReleaseString(heldString);
        heldString = nullptr;
        ClearBuiltins();
        VmFixture::TearDown();
    }

    // Runs "main" of the text; it ends parked in test_park.
    TScriptObject* Start(const std::string& body, int passes = 1) {
        const std::string text = ".func main\n" + body + "\npark:\n    CallBuiltinDrop " + SelectorText("test_park") + " 0\n";
        TScriptObject* o = Load("disp", text);
        if (!o) return nullptr;
        main_thread->frames[0].code = Function(o, "main");
        RunPasses(passes);
        return o;
    }
    int Depth() const { return main_thread->frames[main_thread->frameIndex].stackPointer; }
};

struct TPlainCase {
    const char* arguments;  // pushes, last argument first
    int count;
    bool keep;
    int expected;
};

TEST_F(DispatcherTest, PlainCallsLeaveExactlyTheResultOrNothing) {
    const TPlainCase cases[] = {
        {"", 0, true, 0},
        {"", 0, false, 0},
        {"PushIntConst 7", 1, true, 7},
        {"PushIntConst 7", 1, false, 0},
        // Arguments 1, 2, "abcd" (first on top): 1*1 + 2*2 + 4.
        {"PushStringConst \"abcd\"\nPushIntConst 2\nPushIntConst 1", 3, true, 9},
        {"PushStringConst \"abcd\"\nPushIntConst 2\nPushIntConst 1", 3, false, 0},
    };
    for (const TPlainCase& c : cases) {
        SCOPED_TRACE(std::string(c.arguments) + (c.keep ? " kept" : " dropped"));
        SetUp();
        const int before = Depth();
        std::string body = std::string(c.arguments) + "\n";
        if (c.keep) body += "CallBuiltin " + SelectorText("test_sum") + " " + std::to_string(c.count) +
                            "\nAssignIntPop global int @r@GLOBAL";
        else body += "CallBuiltinDrop " + SelectorText("test_sum") + " " + std::to_string(c.count);
        ASSERT_NE(Start(body), nullptr);
        EXPECT_EQ(seenCount, c.count);
        EXPECT_EQ(Depth(), before);  // arguments and result gone
        if (c.keep) EXPECT_EQ(GlobalInt("@r@GLOBAL"), c.expected);
        else EXPECT_EQ(Global("@r@GLOBAL"), nullptr);
        if (heldString) {
            EXPECT_EQ(heldString->refs, 1);  // the stack's reference was released once
        }
        TearDown();
    }
}

TEST_F(DispatcherTest, KeptResultSitsAtTheBaseWithTheArgumentsReleased) {
    // The result stays on the stack: the parked thread shows it at base.
    ASSERT_NE(Start("PushIntConst 5\nPushStringConst \"xy\"\nPushIntConst 3\nCallBuiltin " + SelectorText("test_sum") + " 3"),
              nullptr);
    TScriptValue* top = &main_thread->stack[Depth() - 1];
    EXPECT_EQ(Depth(), 2);  // slot 0, then the result
    EXPECT_EQ(top->type, kTypeInt);
    EXPECT_EQ(top->i, 3 + 2 + 5 * 3);
    ASSERT_NE(heldString, nullptr);
    EXPECT_EQ(heldString->refs, 1);
}

TEST_F(DispatcherTest, WaitingCallRetriesWithItsArgumentsUntilItFinishes) {
    TScriptObject* o = Start("PushIntConst 11\ncall:\nCallBuiltin " + SelectorText("test_third_time") +
                                 " 1\nAssignIntPop global int @r@GLOBAL");
    ASSERT_NE(o, nullptr);
    // Pass 1: the call yields, its argument stays, the code is back on the opcode.
    EXPECT_EQ(seenCalls, 1);
    EXPECT_EQ(Global("@r@GLOBAL"), nullptr);
    EXPECT_EQ(Depth(), 2);
    EXPECT_EQ(main_thread->stack[1].i, 11);
    EXPECT_EQ(LoadLe16(main_thread->frames[0].code), kOpCallBuiltin);
    RunPasses(1);
    EXPECT_EQ(seenCalls, 2);
    EXPECT_EQ(Global("@r@GLOBAL"), nullptr);
    RunPasses(1);
    EXPECT_EQ(seenCalls, 3);
    EXPECT_EQ(GlobalInt("@r@GLOBAL"), 111);
    EXPECT_EQ(Depth(), 1);
}

TEST_F(DispatcherTest, FrameManagingHandlerGetsTheCountAndDiscardAndIsNotCleanedAfter) {
    for (bool keep : {true, false}) {
        SetUp();
        ASSERT_NE(Start(std::string("PushIntConst 1\nPushIntConst 2\n") + (keep ? "CallBuiltin " : "CallBuiltinDrop ") +
                        SelectorText("test_raw_frame") + " 2"),
                  nullptr);
        EXPECT_EQ(seenCount, 2);
        EXPECT_EQ(seenDiscard, keep ? 0 : 1);
        EXPECT_EQ(Depth(), 3);  // both arguments still there
        TearDown();
    }
}

TEST_F(DispatcherTest, UnknownSelectorIsReportedAndGivesZeroThenTheScriptGoesOn) {
    ASSERT_NE(Start("PushIntConst 4\nPushIntConst 9\nCallBuiltin 0x12345678 2\nAssignIntPop global int @r@GLOBAL\n"
                    "PushIntConst 3\nCallBuiltinDrop 0x0BADF00D 1\n"
                    "PushIntConst 5\nAssignIntPop global int @after@GLOBAL"),
              nullptr);
    EXPECT_EQ(GlobalInt("@r@GLOBAL"), 0);
    EXPECT_EQ(GlobalInt("@after@GLOBAL"), 5);
    EXPECT_EQ(BoxesContaining("組み込み関数[12345678]は定義されていません"), 1);
    EXPECT_EQ(BoxesContaining("組み込み関数[0BADF00D]は定義されていません"), 1);
    EXPECT_EQ(Depth(), 1);
}

TEST_F(DispatcherTest, RegistrationAnswersEverySelectorOfANameAndALaterRowReplaces) {
    const TBuiltinEntry nop = PlainBuiltin("builtin_nop", SumBuiltin);
    RegisterBuiltins(&nop, 1);
    EXPECT_NE(FindBuiltin(0x50846AD3u), nullptr);
    EXPECT_NE(FindBuiltin(0xD08A57F8u), nullptr);
    EXPECT_EQ(FindBuiltin(ComputeBuiltinSelector("builtin_nop")), nullptr);

    const size_t count = GetRegisteredBuiltinCount();
    const TBuiltinEntry again = WaitingBuiltin("test_sum", ParkBuiltin);
    RegisterBuiltins(&again, 1);
    EXPECT_EQ(GetRegisteredBuiltinCount(), count);
    const TRegisteredBuiltin* row = FindBuiltin(ComputeBuiltinSelector("test_sum"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, kBuiltinWaiting);
    EXPECT_EQ(row->handler, &ParkBuiltin);
}

}  // namespace
