// Control opcodes: calls and returns with the call-site cache, jumps and
// truth, case tests, switch, argument checks, event targets, unwind, line
// marks, conversions, and code from outside that is not trusted.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/control_opcodes.h"
#include "engine/dispatcher.h"
#include "engine/vm_reset.h"
#include "tests/support/vm_fixture.h"

namespace {

// Replaces every "{}" in the template with the next part.
std::string Fill(std::string text, std::initializer_list<std::string> parts) {
    // The search starts at the beginning for each part, so parts land in reading order. It also
    // means that a part which itself contains "{}" would be filled by the part after it.
    for (const std::string& p : parts) {
        size_t at = text.find("{}");
        // Surplus parts are ignored, and surplus "{}" marks stay in the text, where they reach the
        // assembler as they are.
        if (at == std::string::npos) break;
        text.replace(at, 2, p);
    }
    return text;
}

}  // namespace

// The tests share one pattern: assemble a small script, point a thread's first frame at its
// "main", run passes, then read what the script stored in globals such as "@r@GLOBAL". Errors show
// up as message boxes, which are counted or searched by text. Tests that need the object again, a
// second thread or a read-mark hook do these steps by hand instead of calling RunMain.
class ControlOpcodesTest : public VmFixture {
protected:
    // Loads `text` and runs its function "main" on thread 0 for one pass.
    int RunMain(const std::string& text, const char* name = "prog") {
        TScriptObject* o = Load(name, text);
        // A text that fails to load gives -1 before the null object is used. Callers that ignore
        // the result then fail on the globals they check.
        if (!o) return -1;
        // Only the code pointer is set. The rest of the thread's state is what the fixture left,
        // so a test that runs several programs sets the fixture up again for each.
        main_thread->frames[0].code = Function(o, "main");
        return RunPasses(1);
    }
};

// The function returns 1 for values up to 1 and otherwise multiplies its argument by the result
// for one less: 5 * 4 * 3 * 2 * 1 = 120. The argument is read at slot -2 before and after pushes,
// so slots must count from the frame and not from the stack top.
TEST_F(ControlOpcodesTest, RecursiveCallsReturnTheirValuesAndCacheTheTarget) {
    const char* text = R"(
.func fact
    CheckArguments int
    PushVariable local int _n slot=-2
    PushIntConst 1
    LessEqualInt
    JumpIfFalse recurse
    PushIntConst 1
    ReturnFromFunction
recurse:
    PushVariable local int _n slot=-2
    PushVariable local int _n slot=-2
    PushIntConst 1
    SubInt
    CallScriptFunction fact 1
    MulInt
    ReturnFromFunction
.func main
    PushIntConst 5
    CallScriptFunction fact 1
    AssignIntPop global int @r@GLOBAL
    PushIntConst 3
    CallScriptFunctionDrop fact 1
    ReturnFromFunction
)";
    TScriptObject* o = Load("fact", text);
    ASSERT_NE(o, nullptr);
    main_thread->frames[0].code = Function(o, "main");
    RunPasses(1);
    EXPECT_EQ(GlobalInt("@r@GLOBAL"), 120);
    EXPECT_EQ(BoxCount(), 0);
    // Three call sites ran; each now holds its cache word.
    int resolved = GetResolvedCallTargetCount();
    // Sites are counted, not calls. The two sites in main and the one inside fact make three,
    // although the inner site runs four times for fact(5) and twice for fact(3).
    EXPECT_EQ(resolved, 3);
    // Running again reuses the caches.
    TScriptThread* t = NewThread(-1);
    t->frames[0].code = Function(o, "main");
    RunPasses(1);
    // An unchanged count shows that the second run took the entries already there. Resolving the
    // same sites again would have added to it.
    EXPECT_EQ(GetResolvedCallTargetCount(), resolved);
    EXPECT_EQ(GlobalInt("@r@GLOBAL"), 120);
}

// The callee leaves a string result and the caller had pushed a string argument. Both must go when
// the call drops its result, or the int assignment that follows would find one of them on top
// instead of the 9.
TEST_F(ControlOpcodesTest, DroppedResultLeavesTheCallersStackAsBefore) {
    const char* text = R"(
.func value
    PushStringConst "result"
    ReturnFromFunction
.func main
    PushIntConst 9
    PushStringConst "arg"
    CallScriptFunctionDrop value 1
    AssignIntPop global int @depth@GLOBAL
    CallScriptFunction value 0
    AssignStringPop global string @kept@GLOBAL
    ReturnFromFunction
)";
    RunMain(text);
    // The 9 pushed before the dropped call is what the assignment took.
    EXPECT_EQ(GlobalInt("@depth@GLOBAL"), 9);
    ASSERT_NE(Global("@kept@GLOBAL"), nullptr);
    EXPECT_STREQ(ValueText(Global("@kept@GLOBAL")), "result");
    // One reference means that the global is the sole owner. A higher count would show that the
    // returned stack value was not released when the assignment popped it.
    EXPECT_EQ(Global("@kept@GLOBAL")->str->refs, 1);
}

// The callee gets no arguments but pops three times. The first pop takes the slot that the call
// itself put above the caller's values, which is also why arguments start at slot -2. The next two
// take "def" and then "abc".
TEST_F(ControlOpcodesTest, CalleePoppingBelowItsFrameLeavesNoReleasedValueToTheCaller) {
    // The callee takes the caller's two strings; on return their slots hold
    // nothing the caller could release a second time.
    const char* text = R"(
.func thief
    AssignStringPop global string @t1@GLOBAL
    AssignStringPop global string @t2@GLOBAL
    AssignStringPop global string @t3@GLOBAL
    ReturnFromFunction
.func main
    PushStringConst "abc"
    PushStringConst "def"
    CallScriptFunctionDrop thief 0
    AssignIntPop global int @m1@GLOBAL
    AssignIntPop global int @m2@GLOBAL
    ReturnFromFunction
)";
    RunMain(text);
    EXPECT_STREQ(ValueText(Global("@t2@GLOBAL")), "def");
    EXPECT_STREQ(ValueText(Global("@t3@GLOBAL")), "abc");
    EXPECT_EQ(Global("@t3@GLOBAL")->str->refs, 1);
    // The caller still pops two values after the call, and the slots must read as plain int 0. If
    // they still named the strings, these pops would release records that the globals now own.
    EXPECT_EQ(GlobalInt("@m1@GLOBAL"), 0);
    EXPECT_EQ(GlobalInt("@m2@GLOBAL"), 0);
}

// Each program stores 1 if the jump was taken and 0 if not. The 0.25 case shows that a float is
// tested as a float: cut down to an int first, it would count as false.
TEST_F(ControlOpcodesTest, TruthOfPoppedValues) {
    struct Case {
        const char* push;
        int expected;
    } cases[] = {
        {"PushIntConst 0", 0},        {"PushIntConst -1", 1},       {"PushFloatConst 0.0", 0},
        {"PushFloatConst 0.25", 1},   {"PushStringConst \"\"", 0}, {"PushStringConst \"a\"", 1},
    };
    for (const Case& c : cases) {
        std::string text = Fill(R"(
.func main
    {}
    JumpIfTrue yes
    PushIntConst 0
    AssignIntPop global int @r@GLOBAL
    ReturnFromFunction
yes:
    PushIntConst 1
    AssignIntPop global int @r@GLOBAL
    ReturnFromFunction
)", {c.push});
        // Each case gets a fresh set-up and tear-down inside the loop, so a result left in
        // "@r@GLOBAL" by the case before cannot satisfy this one.
        SetUp();
        RunMain(text);
        EXPECT_EQ(GlobalInt("@r@GLOBAL"), c.expected) << c.push;
        TearDown();
    }
}

// The comparison reads as top against subject, in that order: with subject 3 and top 4, "greater"
// holds because 4 > 3. Strings compare without regard to letter case, so "ABC" equals "abc" and
// comes before "abd".
TEST_F(ControlOpcodesTest, CaseTestsCompareTheTopWithTheSubject) {
    struct Case {
        const char* subject;
        const char* top;
        const char* test;
        bool holds;
    } cases[] = {
        {"PushIntConst 3", "PushIntConst 3", "CaseJumpUnlessEqual", true},
        {"PushIntConst 3", "PushIntConst 4", "CaseJumpUnlessEqual", false},
        {"PushIntConst 3", "PushIntConst 4", "CaseJumpUnlessGreater", true},
        {"PushIntConst 3", "PushIntConst -4", "CaseJumpUnlessGreater", false},
        {"PushIntConst 3", "PushIntConst -4", "CaseJumpUnlessLess", true},
        {"PushIntConst 3", "PushIntConst 3", "CaseJumpUnlessLessEqual", true},
        {"PushIntConst 3", "PushIntConst 4", "CaseJumpUnlessLessEqual", false},
        {"PushIntConst 3", "PushIntConst 3", "CaseJumpUnlessGreaterEqual", true},
        {"PushIntConst 3", "PushIntConst 2", "CaseJumpUnlessGreaterEqual", false},
        {"PushFloatConst 1.5", "PushFloatConst 2.5", "CaseJumpUnlessGreater", true},
        {"PushStringConst \"ABC\"", "PushStringConst \"abc\"", "CaseJumpUnlessEqual", true},
        {"PushStringConst \"abc\"", "PushStringConst \"abd\"", "CaseJumpUnlessLess", false},
        {"PushStringConst \"abd\"", "PushStringConst \"ABC\"", "CaseJumpUnlessLess", true},
    };
    for (const Case& c : cases) {
        std::string text = Fill(R"(
.func main
    {}
    StoreCaseSubject test
test:
    {}
    {} missed
    PushIntConst 1
    AssignIntPop global int @r@GLOBAL
    PopValue
    ReturnFromFunction
missed:
    PushIntConst 2
    AssignIntPop global int @r@GLOBAL
    PopValue
    ReturnFromFunction
)", {c.subject, c.top, c.test});
        SetUp();
        RunMain(text);
        // The opcodes jump when the test does not hold, so falling through stores 1 and the jump
        // to "missed" stores 2.
        EXPECT_EQ(GlobalInt("@r@GLOBAL"), c.holds ? 1 : 2) << c.subject << " / " << c.top << " / " << c.test;
        // Both paths end with a PopValue, and neither may cause an error report. This catches a
        // test that leaves the stack at a different depth depending on its outcome.
        EXPECT_EQ(BoxCount(), 0);
        TearDown();
    }
}

// With three entries, indexes 0 to 2 pick their own and any other value must land on e2, giving
// 12. INT32_MIN is included because scaling it to a table offset without a range check first would
// overflow.
TEST_F(ControlOpcodesTest, SwitchOutOfRangeTakesTheLastEntry) {
    struct Case {
        int index;
        int expected;
    } cases[] = {{0, 10}, {1, 11}, {2, 12}, {-1, 12}, {3, 12}, {INT32_MIN, 12}};
    for (const Case& c : cases) {
        std::string text = Fill(R"(
.func main
    PushIntConst {}
    SwitchJump e0 e1 e2
e0:
    PushIntConst 10
    Jump done
e1:
    PushIntConst 11
    Jump done
e2:
    PushIntConst 12
done:
    AssignIntPop global int @r@GLOBAL
    ReturnFromFunction
)", {std::to_string(c.index)});
        SetUp();
        RunMain(text);
        EXPECT_EQ(GlobalInt("@r@GLOBAL"), c.expected) << c.index;
        TearDown();
    }
}

// The first call passes one of two arguments and the second passes an int where a float is
// declared. Both must be reported, each with its own message, and the script must still go on
// after the first report to reach the second call.
TEST_F(ControlOpcodesTest, MissingArgumentsAreReportedAndDefaulted) {
    const char* text = R"(
.func two
    CheckArguments int string
    PushVariable local int _a slot=-2
    AssignIntPop global int @a@GLOBAL
    PushVariable local string _b slot=-3
    AssignStringPop global string @b@GLOBAL
    PushIntConst 0
    ReturnFromFunction
.func wrong
    CheckArguments float
    PushIntConst 0
    ReturnFromFunction
.func main
    PushIntConst 99
    CallScriptFunctionDrop two 1
    PushIntConst 1
    CallScriptFunctionDrop wrong 1
    ReturnFromFunction
)";
    RunMain(text);
    EXPECT_EQ(BoxesContaining("関数のパラメータが不足しています。"), 1);
    EXPECT_EQ(GlobalInt("@a@GLOBAL"), 0) << "the function runs on defaults, not on the 99";
    ASSERT_NE(Global("@b@GLOBAL"), nullptr);
    // The default takes the declared type of the parameter. An int 0 in place of the string would
    // make the function's later string operations read a wrong payload.
    EXPECT_EQ(Global("@b@GLOBAL")->type, kTypeString);
    // The message carries the number of arguments and the position of the wrong one, here the
    // first of one.
    EXPECT_EQ(BoxesContaining("関数のパラメータが(1個中、1番目)間違っています。"), 1);
}

// The listed types become slots 0, 1 and 2 in order. The script reads slots 1 and 2 without ever
// writing them, so what reaches the globals is exactly the default made by the allocation.
TEST_F(ControlOpcodesTest, LocalsGetTheDefaultsOfTheirTypes) {
    const char* text = R"(
.func main
    AllocLocals int string float[]
    PushVariable local string _s slot=1
    AssignStringPop global string @s@GLOBAL
    PushVariable local float[] _f slot=2
    AssignFloatArrayPop global float[] @f@GLOBAL
    ReturnFromFunction
)";
    RunMain(text);
    ASSERT_NE(Global("@s@GLOBAL"), nullptr);
    EXPECT_STREQ(ValueText(Global("@s@GLOBAL")), "");
    ASSERT_NE(Global("@f@GLOBAL"), nullptr);
    EXPECT_EQ(Global("@f@GLOBAL")->type, kTypeFloatArray);
    EXPECT_EQ(Global("@f@GLOBAL")->arr->refs, 1) << "the local's reference went with its frame";
}

TEST_F(ControlOpcodesTest, RaisedFlagMakesAnEventTargetJumpAtOnce) {
    const char* text = R"(
.func main
    SetEventTargetB fired
    PushIntConst 1
    AssignIntPop global int @r@GLOBAL
    ReturnFromFunction
fired:
    PushIntConst 2
    AssignIntPop global int @r@GLOBAL
    ReturnFromFunction
)";
    // Raised before the script starts, because setting the target is its first instruction and has
    // to notice a flag that is already waiting. If it did not, the script would run on and store
    // 1.
    main_thread->eventFlagB = 1234;
    RunMain(text);
    EXPECT_EQ(GlobalInt("@r@GLOBAL"), 2);
}

// 0x0843 sets all three targets to one address and then checks each flag:
// any raised flag makes the jump, and only the targets and flags of the
// raised ones are cleared (the others stay for a later press).
TEST_F(ControlOpcodesTest, CombinedTargetsJumpOnAnyRaisedFlagAndKeepTheOthers) {
    // The script parks itself in an endless wait on both paths instead of returning, so that frame
    // 0 is still there afterwards and its targets can be inspected.
    const char* text = R"(
.func main
    SetEventTargets fired
    PushIntConst 1
    AssignIntPop global int @r@GLOBAL
park:
    PushIntConst -1
    CallBuiltinDrop wait 1
    Jump park
fired:
    PushIntConst 2
    AssignIntPop global int @r@GLOBAL
    Jump park
)";
    // The raised and kept letters are complements whenever a jump is made: raising "AB" clears
    // those two targets and leaves "C". With nothing raised, all three targets stay set and the
    // script stores 1.
    const struct {
        const char* raised;  // flags raised before, of "ABC"
        int r;               // 2: jumped to the target
        const char* kept;    // targets still set afterwards
    } cases[] = {
        {"", 1, "ABC"}, {"A", 2, "BC"}, {"C", 2, "AB"}, {"B", 2, "AC"}, {"AB", 2, "C"}, {"ABC", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("raised: ") + c.raised);
        SetUp();
        RegisterEngineCoreBuiltins();  // the wait that parks the frame
        const std::string raised = c.raised;
        // Any nonzero value counts as raised. The three differ only to keep the flags apart when a
        // check fails.
        main_thread->eventFlagA = raised.find('A') != std::string::npos ? 11 : 0;
        main_thread->eventFlagB = raised.find('B') != std::string::npos ? 22 : 0;
        main_thread->eventFlagC = raised.find('C') != std::string::npos ? 33 : 0;
        // Starts nonzero so that the zero expected after a jump cannot be just the value the frame
        // began with.
        main_thread->frames[0].waitWord = 5;
        RunMain(text);
        EXPECT_EQ(GlobalInt("@r@GLOBAL"), c.r);
        const TCallFrame& f = main_thread->frames[0];
        const std::string kept = c.kept;
        // Compares in both directions, so a target cleared without need fails in the same way as
        // one wrongly left behind.
        EXPECT_EQ(f.eventTargetA != nullptr, kept.find('A') != std::string::npos);
        EXPECT_EQ(f.eventTargetB != nullptr, kept.find('B') != std::string::npos);
        EXPECT_EQ(f.eventTargetC != nullptr, kept.find('C') != std::string::npos);
        // Every raised flag was taken; the jump also ended the frame's wait.
        EXPECT_EQ(main_thread->eventFlagA | main_thread->eventFlagB | main_thread->eventFlagC, 0u);
        if (c.r == 2) {
            EXPECT_EQ(f.waitWord, 0u);
        }
        TearDown();
    }
    // The loop registers the core built-ins for its wait. They live outside the fixture, so they
    // are removed here before other tests run.
    ClearBuiltins();
}

// The target is set in main and the unwind happens one call deeper, in inner. The unwind does not
// leave inner: it redirects where main continues, and inner still runs to its own return.
TEST_F(ControlOpcodesTest, UnwindResumesAtTheFirstTargetAhead) {
    const char* text = R"(
.func inner
    UnwindToTarget
    PushIntConst 1
    AssignIntPop global int @inner@GLOBAL
    ReturnFromFunction
.func main
    SetUnwindTarget resume
    CallScriptFunctionDrop inner 0
    PushIntConst 5
    AssignIntPop global int @r@GLOBAL
    ReturnFromFunction
resume:
    PushIntConst 7
    AssignIntPop global int @r@GLOBAL
    ReturnFromFunction
)";
    TScriptObject* o = Load("unwind", text);
    ASSERT_NE(o, nullptr);
    main_thread->frames[0].code = Function(o, "main");
    RunPasses(1);
    // frame 0's code pointer moved to the target while frame 1 (not popped)
    // went on; frame 1's return then came back to the target.
    EXPECT_EQ(GlobalInt("@inner@GLOBAL"), 1);
    // A 5 here would mean that inner had returned to the instruction after the call, with the
    // target ignored.
    EXPECT_EQ(GlobalInt("@r@GLOBAL"), 7);
}

// The converted word is seen through an element store, which takes the top's
// payload as it is: a typed variable store would convert again and hide a
// conversion that did nothing.
TEST_F(ControlOpcodesTest, ConversionsTruncateMendOutOfRangeValuesAndTrustTheirOpcode) {
    float twoAndAHalf = 2.5f;
    int32_t twoAndAHalfBits = 0;
    // Copies the bit pattern of 2.5, which as an int is 1075838976. The last case expects that
    // number as a float, since IntToFloat reads the word on top as an int whatever its type says.
    std::memcpy(&twoAndAHalfBits, &twoAndAHalf, 4);
    // Conversion cuts toward zero, so -2.75 gives -2 and not -3. Values an int cannot hold, here
    // 3e9 and nan, all become INT32_MIN.
    const struct {
        const char* push;
        const char* op;
        bool toInt;
        double expected;
    } cases[] = {
        {"PushFloatConst 2.75", "FloatToInt", true, 2},
        {"PushFloatConst -2.75", "FloatToInt", true, -2},
        {"PushFloatConst 3e9", "FloatToInt", true, INT32_MIN},
        {"PushFloatConst nan", "FloatToInt", true, INT32_MIN},
        {"PushIntConst -7", "IntToFloat", false, -7.0},
        // The other type on top: its word is read as the opcode's type.
        {"PushIntConst 5", "FloatToInt", true, 0},  // 5's bits are a tiny float
        {"PushFloatConst 2.5", "IntToFloat", false, static_cast<double>(twoAndAHalfBits)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.push) + " " + c.op);
        SetUp();
        // Creates the target array from C++ before the script runs, so the script needs nothing
        // but the conversion and the store. Its element type has to match the store opcode chosen
        // below.
        TScriptValue array{};
        array.hash = Crc32String("@r@GLOBAL");
        array.scope = kScopeGlobal;
        array.type = c.toInt ? kTypeIntArray : kTypeFloatArray;
        InitValue(&array);
        StoreVariable(&array, nullptr);
        const std::string store = c.toInt ? "AssignElementIntPop global int @r@GLOBAL idx=1"
                                          : "AssignElementFloatPop global float @r@GLOBAL idx=1";
        // The 0 pushed after the conversion is the element index, which is why the result is read
        // from element 0. The converted value lies beneath it on the stack.
        RunMain(Fill(".func main\n {}\n {}\n PushIntConst 0\n {}\n ReturnFromFunction\n", {c.push, c.op, store}));
        const TArrayElement& e = ArrayElements(Global("@r@GLOBAL")->arr)[0];
        if (c.toInt) EXPECT_EQ(e.i, static_cast<int32_t>(c.expected));
        else EXPECT_FLOAT_EQ(e.f, static_cast<float>(c.expected));
        // Out-of-range values and operands of the other type convert silently. A box here would
        // mean that one of them had been reported as an error.
        EXPECT_EQ(BoxCount(), 0);
        TearDown();
    }
}

TEST_F(ControlOpcodesTest, LineMarksSetTheReadFlagTheSecondTime) {
    // A one-record read-mark list kept by the test: 64 lines.
    static uint8_t bits[8];
    std::memset(bits, 0, sizeof(bits));
    // The hooks are lambdas without captures, so they can reach the buffer only because it is
    // static. The record type is just a label for the pointer here, and the second hook casts it
    // back to bytes.
    GetPassHooks().findReadMark = [](const uint8_t*) { return reinterpret_cast<TReadMark*>(bits); };
    GetPassHooks().testAndSetReadMark = [](TReadMark* record, int line) {
        uint8_t* b = reinterpret_cast<uint8_t*>(record);
        int old = (b[line / 8] >> (line % 8)) & 1;
        b[line / 8] |= static_cast<uint8_t>(1 << (line % 8));
        return old;
    };
    const char* text = R"(
.func main
    SetLineNumber 9
    ReturnFromFunction
)";
    TScriptObject* o = Load("lines", text);
    ASSERT_NE(o, nullptr);
    for (int run = 0; run < 2; ++run) {
        main_thread->frames[0].code = Function(o, "main");
        // The thread is run directly instead of through RunPasses, so its state and the VM's are
        // both put back to running for the second round.
        main_thread->state = kThreadRunning;
        SetVmState(kVmRun);
        RunCurrentThread();
        EXPECT_EQ(main_thread->frames[0].currentLine, 9);
        EXPECT_EQ(bits[1], 0x02);
        // The loop counter doubles as the expected value: round 0 finds the bit clear and round 1
        // finds the bit that round 0 set.
        EXPECT_EQ(IsAlreadyRead(), run) << "read the second time only";
    }
}

// The line is written as a raw word so that the full 16 bits are used. Read as a signed value,
// 40000 would arrive as -25536 and would index in front of a read-mark list.
TEST_F(ControlOpcodesTest, LinesPast32767ReachTheReadMarkAsTheirUnsignedNumber) {
    static int seen;
    // Assigned apart from the definition, because a static is initialised only once and a repeated
    // run of the test would start with the old 40000.
    seen = -1;
    // The address only gives the engine a record that is not null. The second hook ignores it and
    // writes to the variable directly.
    GetPassHooks().findReadMark = [](const uint8_t*) { return reinterpret_cast<TReadMark*>(&seen); };
    GetPassHooks().testAndSetReadMark = [](TReadMark*, int line) {
        seen = line;
        return 0;
    };
    RunMain(".func main\n .word 0x083A\n .word 40000\n ReturnFromFunction\n");
    EXPECT_EQ(seen, 40000);
}

// The flag is raised first so that the 0 checked at the end must come from the line mark. No hook
// is installed here, so the object has no record to ask.
TEST_F(ControlOpcodesTest, LineOnAnObjectWithoutReadMarksClearsTheFlagAtFrameZero) {
    SetAlreadyRead(1);
    RunMain(".func main\n SetLineNumber 3\n ReturnFromFunction\n");
    EXPECT_EQ(IsAlreadyRead(), 0);
}

// Jump targets, operands, string lengths and switch tables must all stay within the code block.
// Each body breaks one of these bounds, for example a string that claims 200 bytes and has two, or
// a table that claims 50 entries and has room for one.
TEST_F(ControlOpcodesTest, UntrustedCodeIsReportedAndStopsTheThread) {
    struct Case {
        const char* body;
        const char* message;
        const char* shows;
    } cases[] = {
        {"Jump 100000", "ジャンプ先がコードの範囲外です", "jump far past the block"},
        {"Jump -200", "ジャンプ先がコードの範囲外です", "jump before the block"},
        {"PushIntConst 0\n .word 0x0850\n .word 1\n .bytes 0x00 0x00 0x10 0x00", "ジャンプ先がコードの範囲外です",
         "switch entry outside"},
        {".word 0x082C\n .bytes 1 2", "コードが途中で終わっています", "truncated jump operand"},
        {".word 0x0850\n .word 50\n .bytes 0 0 0 0", "コードが途中で終わっています", "switch table past the end"},
        {".word 0x0801\n .word 200\n .bytes 65 66", "コードが途中で終わっています", "string past the end"},
        {"PushIntConst 1\n .word 0x080F\n .bytes 1 2 3", "コードが途中で終わっています", "truncated call operand"},
    };
    for (const Case& c : cases) {
        SetUp();
        // No return is appended after the body, so the block ends right behind the bad bytes.
        // Further code would supply the bytes that the truncated operands are meant to lack.
        TScriptObject* o = Load("bad", std::string(".func main\n") + c.body + "\n");
        ASSERT_NE(o, nullptr) << c.shows;
        main_thread->frames[0].code = Function(o, "main");
        // Three passes are allowed although the first already fails. Together with the box count
        // of exactly 1, this shows that the thread does not run into the same code again.
        EXPECT_EQ(RunPasses(3), kVmRestart) << c.shows;
        EXPECT_EQ(BoxesContaining(c.message), 1) << c.shows;
        TearDown();
    }
}

// Each unknown word is skipped by itself, with no operand assumed. Skipping more would swallow the
// next opcode and the final 4 would not be stored.
TEST_F(ControlOpcodesTest, UnknownOpcodeIsReportedWithItsValueAndSkipped) {
    const char* text = R"(
.func main
    0x0999
    0x01AA
    PushIntConst 4
    AssignIntPop global int @r@GLOBAL
    ReturnFromFunction
)";
    RunMain(text);
    EXPECT_EQ(BoxesContaining("コード[0999]は定義されていません"), 1);
    // The value is shown as four hex digits with leading zeros, so 0x01AA appears as 01AA.
    EXPECT_EQ(BoxesContaining("コード[01AA]は定義されていません"), 1);
    EXPECT_EQ(GlobalInt("@r@GLOBAL"), 4) << "execution goes on with the next word";
}

// Two of the three opcodes carry a string that must be stepped over even though the opcode does
// nothing. Otherwise its bytes would run as code and the script might never reach the 6.
TEST_F(ControlOpcodesTest, TextOpcodesWithoutAMessageWindowAreReportedAndSkipped) {
    const char* text = R"(
.func main
    AddPendingText "hello"
    BuildMessageCode "p"
    message
    PushIntConst 6
    AssignIntPop global int @r@GLOBAL
    ReturnFromFunction
)";
    RunMain(text);
    EXPECT_EQ(BoxesContaining("メッセージウィンドウがありません"), 3);
    EXPECT_EQ(GlobalInt("@r@GLOBAL"), 6);
}

TEST_F(ControlOpcodesTest, CallCacheFollowsAReloadedObject) {
    const char* caller = R"(
.func main
    CallScriptFunction f 0
    AssignIntPop global int @r@GLOBAL
    ReturnFromFunction
)";
    // Builds a library whose function returns its own version number, so the value in the global
    // tells which load of the code was run.
    auto lib = [](int version) {
        return ".func f\n PushIntConst " + std::to_string(version) + "\n ReturnFromFunction\n";
    };
    // Uses a new thread for each run but keeps the caller object, and with it the cache word in
    // its code. Loading the caller again would give it a fresh word and prove nothing about old
    // ones.
    auto runMain = [this](TScriptObject* object) {
        TScriptThread* t = NewThread(-1);
        t->frames[0].code = Function(object, "main");
        RunPasses(1);
        return GlobalInt("@r@GLOBAL");
    };
    ASSERT_NE(Load("lib", lib(1)), nullptr);
    TScriptObject* main = Load("caller", caller);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(runMain(main), 1);

    // A reload retires the old code; a reset frees it. The call site still
    // holds its cache word and must not reach the freed block.
    ASSERT_NE(Load("lib", lib(2)), nullptr);
    EXPECT_EQ(runMain(main), 2) << "the cached target of the old code is not used";
    ASSERT_NE(Load("lib", lib(3)), nullptr);
    InitExec();
    // The reset must have freed the retired blocks by this point, otherwise the run below would
    // not test a cache word whose old target is gone.
    EXPECT_EQ(GetRetiredCodeCount(), 0);
    EXPECT_EQ(runMain(main), 3);

    // After every object is freed, a call site whose cache word (here from
    // the object file) names an old table entry must resolve again instead
    // of jumping into freed code.
    EXPECT_GT(GetResolvedCallTargetCount(), 0);
    // The caller is freed as well, so its pointer must not be used from here on and the caller has
    // to be loaded again below.
    FreeAllObjects();
    ASSERT_NE(Load("lib", lib(4)), nullptr);
    // Replaces the end of the call line, the first " 0" followed by a line break, so that the call
    // site starts with cache word 1 instead of an empty one.
    TScriptObject* stale = Load("caller", std::string(caller).replace(std::string(caller).find(" 0\n"), 3,
                                                                       " 0 cache=1\n"));
    ASSERT_NE(stale, nullptr);
    EXPECT_EQ(runMain(stale), 4);
    ExecOut();
}

TEST_F(ControlOpcodesTest, CallCacheEntryOfAnotherSiteIsNotTaken) {
    // Both objects have their own f; each caller must reach its own, even
    // when its cache word names the entry another site filled.
    auto object = [](int value) {
        return ".func f\n PushIntConst " + std::to_string(value) +
               "\n ReturnFromFunction\n.func main\n CallScriptFunction f 0 cache=1\n AssignIntPop global int "
               "@r@GLOBAL\n ReturnFromFunction\n";
    };
    TScriptObject* a = Load("aaa", object(1));
    TScriptObject* b = Load("bbb", object(2));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The alternating order makes each caller run after the other. With both words naming entry 1,
    // a cache that trusted the number alone would send one of them into the other object's
    // function.
    for (TScriptObject* caller : {b, a, b, a}) {
        TScriptThread* t = NewThread(-1);
        t->frames[0].code = Function(caller, "main");
        RunPasses(1);
        EXPECT_EQ(GlobalInt("@r@GLOBAL"), caller == a ? 1 : 2) << caller->name;
    }
}

TEST_F(ControlOpcodesTest, IntOperatorsGiveTheSameResultsThroughTheDispatchLoop) {
    // Results wrap to 32 bits, so 65536 * 65536 gives 0. Division cuts toward zero, and dividing 5
    // by 0 gives 50000 while its remainder is 0. A shift count uses its low five bits, so 33
    // shifts by 1. GreaterEqualInt yields -1 when it holds, unlike the other comparisons, which
    // yield 1.
    struct Case {
        int32_t left, right;
        const char* op;
        int32_t expected;
    } cases[] = {
        {5, 0, "DivInt", 50000},        {INT32_MIN, -1, "DivInt", INT32_MIN}, {-7, 2, "DivInt", -3},
        {-7, 2, "ModInt", -1},          {5, 0, "ModInt", 0},                  {INT32_MIN, -1, "ModInt", 0},
        {1, 33, "ShlInt", 2},           {-8, 1, "ShrInt", -4},                {3, 3, "GreaterEqualInt", -1},
        {2, 3, "GreaterEqualInt", 0},   {2, 3, "LessInt", 1},                 {3, 3, "LessEqualInt", 1},
        {4, 3, "GreaterInt", 1},        {4, 4, "EqualInt", 1},                {4, 5, "NotEqualInt", 1},
        {INT32_MAX, 1, "AddInt", INT32_MIN}, {INT32_MIN, 1, "SubInt", INT32_MAX}, {65536, 65536, "MulInt", 0},
        {6, 3, "AndInt", 2},            {6, 3, "OrInt", 7},                   {6, 3, "XorInt", 5},
        {2, 0, "LogicalAndInt", 0},     {0, -9, "LogicalOrInt", 1},
    };
    for (const Case& c : cases) {
        SetUp();
        // A local and a global operand, so both fast lookups are used.
        std::string text = Fill(R"(
.func main
    AllocLocals int
    PushIntConst {}
    AssignIntPop local int _a slot=0
    PushIntConst {}
    AssignIntPop global int @b@GLOBAL
    PushVariable local int _a slot=0
    PushVariable global int @b@GLOBAL
    {}
    AssignIntPop global int @r@GLOBAL
    ReturnFromFunction
)", {std::to_string(c.left), std::to_string(c.right), c.op});
        RunMain(text);
        // The left operand is the local and the right one the global, pushed in that order.
        // Swapped operands would show in the cases that depend on order, such as -7 divided by 2.
        EXPECT_EQ(GlobalInt("@r@GLOBAL"), c.expected) << c.left << " " << c.op << " " << c.right;
        TearDown();
    }
}
