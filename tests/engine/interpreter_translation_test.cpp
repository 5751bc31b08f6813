// The translated form of code blocks against the instructions run one by
// one in place: each program runs both ways on a fresh machine and leaves
// the same machine behind (variables, stack, frames, code caches, read
// marks, reports); and the records the translation builds.
#include "engine/interpreter_translation.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/array_builtins.h"
#include "engine/dispatcher.h"
#include "engine/number_builtins.h"
#include "tests/support/vm_fixture.h"

namespace {

// Read marks kept by the test: one record of 512 lines.
uint8_t ReadBits[64];
TReadMark* FindTestReadMark(const uint8_t*) {
    return reinterpret_cast<TReadMark*>(ReadBits);
}
// Lines from 16 up are kept by the owner at bit line % 400 + 100, so that a
// mark of such a line set in place would show.
int TestAndSetTestBit(TReadMark* record, int line) {
    uint8_t* bits = reinterpret_cast<uint8_t*>(record);
    const int at = line < 16 ? line : line % 400 + 100;
    const int old = (bits[at / 8] >> (at % 8)) & 1;
    bits[at / 8] = static_cast<uint8_t>(bits[at / 8] | 1 << (at % 8));
    return old;
}

uint8_t* TestReadMarkBits(TReadMark* record, uint32_t* lineCount) {
    *lineCount = 16;
    return reinterpret_cast<uint8_t*>(record);
}

// The lines a line hook saw, with the frame as the hook found it.
struct TLineSeen {
    int line;
    int currentLine;
    long codeOffset;
    int stackPointer;
};
std::vector<TLineSeen> LinesSeen;
const uint8_t* LineHookCode = nullptr;
void RecordLine(int line) {
    LinesSeen.push_back({line, CurrentFrame->currentLine,
                         static_cast<long>(CurrentFrame->code - LineHookCode), CurrentFrame->stackPointer});
}

// How a program is run.
enum TRunSetup {
    kPlain,               // thread 0, no read marks
    kReadMarks,           // thread 0 with a read-mark record
    kReadMarkBits,        // the same record with its bits in place for the marks
    kMarksAndAlwaysRead,  // those, and the object on the always-read list
    kAlwaysRead,          // thread 0 with the object on the always-read list
    kOtherThread,         // a thread other than thread 0
    kDebugger,            // a line hook installed
};

std::string Hex(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(v));
    return text;
}

void DumpValue(std::ostringstream& out, const TScriptValue& v) {
    out << Hex(v.hash) << ":" << v.type << ":" << v.scope << ":";
    switch (v.type) {
        case kTypeInt:
        case kTypeFloat:
            out << Hex(v.raw);
            break;
        case kTypeString:
            if (v.str)
                out << "s" << v.str->refs << "'" << StringText(v.str) << "'";
            else
                out << "s-null";
            break;
        default:
            if (!v.arr) {
                out << "a-null";
                break;
            }
            out << "a" << v.arr->refs << "[" << v.arr->dimA << "," << v.arr->dimB << "," << v.arr->dimC
                << "]";
            for (int64_t k = 0; k < ArrayElementCount(v.arr); ++k) {
                const TArrayElement& e = ArrayElements(v.arr)[k];
                if (v.arr->elementType == kTypeString)
                    out << " " << (e.str ? StringText(e.str) : "-");
                else
                    out << " " << Hex(e.raw);
            }
            break;
    }
    out << "\n";
}

void DumpTable(std::ostringstream& out, const char* name, const TScriptValue* values, int count) {
    out << name << " " << count << "\n";
    for (int k = 0; k < count; ++k) DumpValue(out, values[k]);
}

// Everything a program can leave behind that anything can see: the frames,
// the stack below the stack pointer whole and the name-hash words above it
// (a push leaves those as they were), every variable table, the code block
// with its caches and slot hints, the read flag and marks, the reports.
std::string Snapshot(const TScriptObject* object) {
    std::ostringstream out;
    out << "vm " << VmState << " read " << IsAlreadyRead() << "\n";
    auto offset = [&](const uint8_t* p) {
        if (p == nullptr) return std::string("-");
        if (p >= object->code && p < object->code + object->codeSize) return std::to_string(p - object->code);
        return std::string("elsewhere");
    };
    for (TScriptThread* t = GetThreadListHead(); t != nullptr; t = t->next) {
        out << "thread " << t->id << " state " << t->state << " depth " << t->frameIndex << " capacity "
            << t->stackCapacity << "\n";
        for (int k = 0; k <= t->frameIndex; ++k) {
            const TCallFrame& f = t->frames[k];
            out << " frame " << k << " code " << offset(f.code) << " line " << f.currentLine << " sp "
                << f.stackPointer << " base " << f.localsBase << " discard " << f.discardResult << " mark "
                << (f.readMark == kReadMarkUnknown ? "unknown"
                    : f.readMark == kReadMarkNone  ? "none"
                                                   : "record")
                << " wake " << f.wakeTick << "\n";
        }
        const int sp = t->frames[t->frameIndex].stackPointer;
        for (int k = 0; k < sp && k < t->stackCapacity; ++k) DumpValue(out, t->stack[k]);
        out << "above";
        for (int k = sp; k < sp + 24 && k < t->stackCapacity; ++k) out << " " << Hex(t->stack[k].hash);
        out << "\n";
        DumpTable(out, "thread vars", t->vars, t->varCount);
    }
    DumpTable(out, "globals", GetGlobalVars()->values, GetGlobalVars()->count);
    DumpTable(out, "persistent", GetEternalVars()->values, GetEternalVars()->count);
    out << "code";
    for (uint32_t k = 0; k < object->codeSize; ++k) out << " " << Hex(object->code[k]);
    out << "\nmarks";
    for (uint8_t b : ReadBits) out << " " << Hex(b);
    out << "\n";
    for (const std::string& box : platform::HeadlessShownBoxes()) out << "box " << box << "\n";
    return out.str();
}

}  // namespace

class InterpreterTranslationTest : public VmFixture {
protected:
    void SetUp() override {
        VmFixture::SetUp();
        ClearBuiltins();
        RegisterEngineCoreBuiltins();
        RegisterNumberBuiltins();
        RegisterArrayBuiltins();
    }
    void TearDown() override {
        SetCodeTranslationEnabled(true);
        VmFixture::TearDown();
        ClearBuiltins();
    }

    // A fresh machine: no objects, threads or variables, flags and marks
    // cleared, the setup's hooks in place.
    void Fresh(TRunSetup setup) {
        FreeAllThreads();
        FreeAllObjects();
        ClearVariableTable(GetGlobalVars());
        ClearVariableTable(GetEternalVars());
        ResetInterpreterState();
        ResetSkipModeState();
        // Set, so that a mark that must clear it shows.
        SetAlreadyRead(1);
        platform::HeadlessClearShownBoxes();
        std::memset(ReadBits, 0, sizeof ReadBits);
        LinesSeen.clear();
        ResetPassHooks();
        if (setup == kReadMarks || setup == kReadMarkBits || setup == kMarksAndAlwaysRead) {
            GetPassHooks().findReadMark = FindTestReadMark;
            GetPassHooks().testAndSetReadMark = TestAndSetTestBit;
        }
        // The bits of lines 0 to 15 in place; later lines go to the owner.
        if (setup == kReadMarkBits || setup == kMarksAndAlwaysRead)
            GetPassHooks().readMarkBits = TestReadMarkBits;
        if (setup == kDebugger) GetPassHooks().lineHook = RecordLine;
        SetNextThreadId(100, false);
        main_thread = NewThread(setup == kOtherThread ? 77 : 0);
        SwitchThread(main_thread);
    }

    // Runs `main` of the program to its end (or for `passes` passes when
    // it waits) and gives the snapshot.
    std::string Run(const std::string& text, bool translated, TRunSetup setup = kPlain, int passes = 0) {
        SetCodeTranslationEnabled(translated);
        Fresh(setup);
        TScriptObject* object = Load("prog", text, 512);
        if (object == nullptr) return "no object";
        if (setup == kAlwaysRead || setup == kMarksAndAlwaysRead) SetAlwaysReadList("XX PROG.LMO");
        LineHookCode = object->code;
        main_thread->frames[0].code = Function(object, "main");
        if (passes == 0) {
            SetVmState(kVmRun);
            RunCurrentThread();
        } else {
            RunPasses(passes);
        }
        return Snapshot(object);
    }

    // The program leaves the same machine run translated as run in place.
    void ExpectSameBothWays(const std::string& text, TRunSetup setup = kPlain, int passes = 0) {
        const std::string inPlace = Run(text, false, setup, passes);
        const std::vector<TLineSeen> linesInPlace = LinesSeen;
        const std::string translated = Run(text, true, setup, passes);
        EXPECT_EQ(translated, inPlace);
        ASSERT_EQ(LinesSeen.size(), linesInPlace.size());
        for (size_t k = 0; k < LinesSeen.size(); ++k) {
            EXPECT_EQ(LinesSeen[k].line, linesInPlace[k].line) << k;
            EXPECT_EQ(LinesSeen[k].currentLine, linesInPlace[k].currentLine) << k;
            EXPECT_EQ(LinesSeen[k].codeOffset, linesInPlace[k].codeOffset) << k;
            EXPECT_EQ(LinesSeen[k].stackPointer, linesInPlace[k].stackPointer) << k;
        }
    }
};

namespace {

const char* const kIntOperators[] = {"MulInt",       "DivInt",   "ModInt",       "AddInt",  "SubInt",
                                     "ShrInt",       "ShlInt",   "LessEqualInt", "LessInt", "GreaterEqualInt",
                                     "GreaterInt",   "EqualInt", "NotEqualInt",  "XorInt",  "LogicalAndInt",
                                     "LogicalOrInt", "AndInt",   "OrInt"};

// Every int operator on pairs that reach its fixed results (division and
// remainder by 0 and by -1, shift counts past 31, signs), in every fused
// form: plain locals, a local and a constant, global, thread and persistent
// operands and targets, and the conditional jumps both ways. Each result
// goes into an array element.
std::string OperatorProgram() {
    const int32_t pairs[][2] = {{7, 2},  {-7, 2}, {5, 0},  {INT_MIN, -1}, {1, 33},
                                {-8, 1}, {3, 3},  {0, -5}, {-3, 20},      {INT_MAX, 2}};
    std::string text =
        ".func main\n    AllocLocals int int int\n"
        "    PushIntConst 600\n    CallBuiltin dim_create# 1\n"
        "    AssignIntArrayPop global int[] @out@GLOBAL\n";
    int n = 0;
    for (const char* op : kIntOperators) {
        for (const auto& pair : pairs) {
            const std::string k = std::to_string(n);
            const std::string a = std::to_string(pair[0]), b = std::to_string(pair[1]);
            text += "    PushIntConst " + a + "\n    AssignIntPop local int _a slot=0\n";
            text += "    PushIntConst " + b + "\n    AssignIntPop local int _b slot=1\n";
            text += "    PushVariable local int _a slot=0\n    PushVariable local int _b slot=1\n    " +
                    std::string(op) + "\n    AssignIntPop local int _c slot=2\n";
            text += "    PushVariable local int _c slot=2\n    PushVariable local int _b slot=1\n    " +
                    std::string(op) + "\n    AssignIntPop global int @g@GLOBAL\n";
            text += "    PushVariable global int @g@GLOBAL\n    PushIntConst " + b + "\n    " +
                    std::string(op) + "\n    AssignIntPop thread int %t@GLOBAL\n";
            text += "    PushVariable thread int %t@GLOBAL\n    PushVariable persistent int #p@GLOBAL\n    " +
                    std::string(op) + "\n    AssignIntPop persistent int #p@GLOBAL\n";
            text += "    PushVariable local int _a slot=0\n    PushVariable local int _b slot=1\n    " +
                    std::string(op) + "\n    JumpIfFalse f" + k +
                    "\n    PushIntConst 1\n    AddAssignIntPop global int @count@GLOBAL\nf" + k + ":\n";
            text += "    PushVariable local int _a slot=0\n    PushIntConst " + b + "\n    " +
                    std::string(op) + "\n    JumpIfTrue t" + k +
                    "\n    PushIntConst 3\n    MulAssignIntPop global int @count@GLOBAL\nt" + k + ":\n";
            text += "    PushVariable thread int %t@GLOBAL\n    PushVariable global int @g@GLOBAL\n    " +
                    std::string(op) + "\n    JumpIfTrue u" + k +
                    "\n    PushIntConst 5\n    XorAssignIntPop global int @count@GLOBAL\nu" + k + ":\n";
            text += "    PushVariable local int _c slot=2\n    PushIntConst " + k +
                    "\n    AssignElementIntPop global int @out@GLOBAL idx=1\n";
            ++n;
        }
    }
    return text + "    ReturnFromFunction\n";
}

// Every compound assignment to every scope, with 0 on the right where
// division and remainder have their own results, after pushes with
// increment, decrement and unary codes (one variable read twice in a run).
std::string CompoundProgram() {
    const char* const assigns[] = {"MulAssignIntPop", "DivAssignIntPop", "ModAssignIntPop", "AddAssignIntPop",
                                   "SubAssignIntPop", "ShlAssignIntPop", "ShrAssignIntPop", "AndAssignIntPop",
                                   "XorAssignIntPop", "OrAssignIntPop",  "AssignIntPop"};
    const char* const targets[] = {"local int _x slot=1",  "global int @x@GLOBAL",
                                   "thread int %x@GLOBAL", "persistent int #x@GLOBAL",
                                   "thread int %y@GLOBAL", "global int @y@GLOBAL"};
    const char* const pushes[] = {"PushIntConst 0",
                                  "PushIntConst -3",
                                  "PushVariable local int _i slot=0 inc=postinc",
                                  "PushVariable local int _i slot=0 inc=predec unary=neg",
                                  "PushVariable local int _i slot=0 unary=not",
                                  "PushVariable local int _i slot=0 unary=compl"};
    std::string text =
        ".func main\n    AllocLocals int int\n    PushIntConst 9\n    AssignIntPop local int _i slot=0\n";
    for (const char* target : targets) {
        std::string name = target;
        text += "    PushIntConst 77\n    AssignIntPop " + name + "\n";
        for (const char* assign : assigns) {
            for (const char* push : pushes) {
                text += "    " + std::string(push) + "\n    " + assign + " " + name + "\n";
                // The same variable twice in one run: the second read sees the first one's step.
                text +=
                    "    PushVariable local int _i slot=0 inc=postinc\n    PushVariable local int _i slot=0\n"
                    "    AddInt\n    " +
                    std::string(assign) + " " + name + "\n";
            }
        }
    }
    return text + "    ReturnFromFunction\n";
}

// A loop with a line mark before each statement: int steps, a built-in kept
// and dropped, a string read, a call into a function of the same block,
// the read flag logged each turn.
const char* const kLineLoop = R"(
.func main
    AllocLocals int int string int
    PushStringConst "ab"
    AssignStringPop local string _s slot=2
    PushIntConst 64
    CallBuiltin dim_create# 1
    AssignIntArrayPop global int[] @log@GLOBAL
loop:
    SetLineNumber 10
    PushVariable local int _i slot=0
    PushIntConst 12
    LessInt
    JumpIfFalse done
    SetLineNumber 11
    PushVariable local int _i slot=0 inc=postinc
    PushVariable local int _i slot=0
    AddInt
    AssignIntPop local int _n slot=1
    SetLineNumber 12
    PushVariable local int _n slot=1 unary=neg
    PushIntConst 3
    ModInt
    AddAssignIntPop global int @acc@GLOBAL
    SetLineNumber 13
    PushIntConst 3
    PushVariable local int _n slot=1
    CallBuiltin max 2
    AssignIntPop thread int %m@GLOBAL
    SetLineNumber 14
    PushVariable local int _n slot=1
    CallBuiltinDrop abs 1
    PushVariable local string _s slot=2
    AssignStringPop global string @s@GLOBAL
    SetLineNumber 8
    PushIntConst 1
    AddAssignIntPop local int _k slot=3
    SetLineNumber 15
    CallBuiltin is_already_read 0
    PushVariable global int @n@GLOBAL
    AssignElementIntPop global int @log@GLOBAL idx=1
    PushIntConst 1
    AddAssignIntPop global int @n@GLOBAL
    SetLineNumber 16
    SetLineNumber 17
    PushVariable local int _i slot=0
    CallScriptFunction helper 1
    AssignIntPop local int _k slot=3
    Jump loop
done:
    ReturnFromFunction
.func helper
    CheckArguments int
    SetLineNumber 30
    PushVariable local int _x slot=-2
    PushIntConst 2
    MulInt
    AssignIntPop global int @h@GLOBAL
    SetLineNumber 31
    CallBuiltin is_already_read 0
    PushVariable global int @n@GLOBAL
    AssignElementIntPop global int @log@GLOBAL idx=1
    PushIntConst 1
    AddAssignIntPop global int @n@GLOBAL
    PushVariable global int @h@GLOBAL
    ReturnFromFunction
)";

}  // namespace

TEST_F(InterpreterTranslationTest, EveryIntOperatorInEveryFusedFormGivesTheGeneralResult) {
    ExpectSameBothWays(OperatorProgram());
    // The fused forms' own results, spot-checked where the script language
    // fixes them: 5 / 0, INT_MIN / -1, 1 << 33, 3 >= 3 (true is -1).
    const TScriptValue* out = Global("@out@GLOBAL");
    ASSERT_NE(out, nullptr);
    const TArrayElement* e = ArrayElements(out->arr);
    EXPECT_EQ(e[1 * 10 + 2].i, 50000) << "5 / 0";
    EXPECT_EQ(e[1 * 10 + 3].i, INT_MIN) << "INT_MIN / -1";
    EXPECT_EQ(e[6 * 10 + 4].i, 2) << "1 << 33";
    EXPECT_EQ(e[9 * 10 + 6].i, -1) << "3 >= 3";
}

TEST_F(InterpreterTranslationTest, CompoundAssignmentsAndStepsInFusedRunsGiveTheGeneralResult) {
    ExpectSameBothWays(CompoundProgram());
}

TEST_F(InterpreterTranslationTest, LineMarksReadMarksAndTheLineHookAreKeptInEverySetup) {
    const struct {
        TRunSetup setup;
        const char* shows;
    } cases[] = {
        {kPlain, "thread 0 without read marks: the read flag is cleared at frame 0, not deeper"},
        {kReadMarks, "read marks: each line's bit, the flag read again the second turn"},
        {kReadMarkBits, "read marks set in place"},
        {kMarksAndAlwaysRead, "read marks set in place on an object that counts as read anyway"},
        {kAlwaysRead, "an object on the always-read list reads as read everywhere"},
        {kOtherThread, "another thread leaves the read flag alone"},
        {kDebugger, "the line hook sees every mark with the frame written back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        ExpectSameBothWays(kLineLoop, c.setup);
    }
    // The marks were done at all: the read-mark bits of lines 8 and 10 to 15,
    // and of lines 16, 17, 30 and 31 where the owner keeps them (116 to 131).
    Run(kLineLoop, true, kReadMarkBits);
    EXPECT_EQ(ReadBits[1], 0xFD);
    EXPECT_EQ(ReadBits[14], 0x30);
    EXPECT_EQ(ReadBits[16], 0x0C);
    // The flag after line 15: unread in the first turn, read after.
    const TScriptValue* log = Global("@log@GLOBAL");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(ArrayElements(log->arr)[0].i, 0);
    EXPECT_EQ(ArrayElements(log->arr)[2].i, 1);
}

TEST_F(InterpreterTranslationTest, TheLineHookSeesEachMarkOfAFusedLoopAtItsPlace) {
    Run(kLineLoop, true, kDebugger);
    // 12 turns of lines 10 to 14, 8, 15 to 17, 30 and 31, then line 10 once more.
    const int order[] = {10, 11, 12, 13, 14, 8, 15, 16, 17, 30, 31};
    ASSERT_EQ(LinesSeen.size(), 12u * 11 + 1);
    for (size_t k = 0; k < LinesSeen.size(); ++k) {
        EXPECT_EQ(LinesSeen[k].line, order[k % 11]) << k;
        EXPECT_EQ(LinesSeen[k].currentLine, LinesSeen[k].line) << k;
    }
    // The code pointer stands behind the mark: the first mark of main
    // follows AllocLocals (8 bytes), the string's push and assignment (7 + 10)
    // and the array's creation (6 + 8 + 10), so behind it is offset 49 + 4.
    EXPECT_EQ(LinesSeen[0].codeOffset, 53);
}

namespace {

// Counted loops in the shapes a compiler emits for while and do-while, so
// that the step i = i +/- 1 and the loop's test of i become one record:
// every comparison, both jump senses, a constant and a local bound, with
// and without a line mark between the jump back and the test. A guard ends
// each loop after 12 turns whatever the test says.
std::string LoopStepProgram() {
    const char* const comparisons[] = {"LessEqualInt", "LessInt",  "GreaterEqualInt",
                                       "GreaterInt",   "EqualInt", "NotEqualInt"};
    std::string text =
        ".func main\n    AllocLocals int int int float\n    PushIntConst 5\n"
        "    AssignIntPop local int _n slot=1\n    PushFloatConst 2.5\n"
        "    AssignFloatPop local float _f slot=3\n";
    int n = 0;
    for (const char* comparison : comparisons) {
        for (int shape = 0; shape < 32; ++shape) {
            const bool jumpIfTrue = shape & 1, localBound = shape & 2, line = shape & 4, bottom = shape & 8,
                       down = shape & 16;
            const std::string k = std::to_string(n++);
            const std::string bound = localBound ? "PushVariable local int _n slot=1"
                                                 : "PushIntConst " + std::to_string(down ? 1 : 5);
            const std::string test =
                "    PushVariable local int _i slot=0\n    " + bound + "\n    " + comparison + "\n";
            const std::string mark = line ? "    SetLineNumber " + std::to_string(100 + n % 50) + "\n" : "";
            const std::string body =
                "    PushIntConst 1\n    AddAssignIntPop local int _g slot=2\n"
                "    PushVariable local int _g slot=2\n    PushIntConst 12\n    GreaterInt\n"
                "    JumpIfTrue end" +
                k +
                "\n"
                "    PushVariable local int _i slot=0\n    AddAssignIntPop global int @sum@GLOBAL\n"
                "    PushIntConst " +
                k + "\n    AddAssignIntPop global int @sum@GLOBAL\n";
            const std::string step = "    PushVariable local int _i slot=0\n    PushIntConst 1\n    " +
                                     std::string(down ? "SubInt" : "AddInt") +
                                     "\n    AssignIntPop local int _i slot=0\n";
            text +=
                "    PushIntConst 3\n    AssignIntPop local int _i slot=0\n"
                "    PushIntConst 0\n    AssignIntPop local int _g slot=2\n";
            if (!bottom) {
                text += "top" + k + ":\n" + mark + test;
                text += jumpIfTrue ? "    JumpIfTrue body" + k + "\n    Jump end" + k + "\nbody" + k + ":\n"
                                   : "    JumpIfFalse end" + k + "\n";
                text += body + step + "    Jump top" + k + "\n";
            } else {
                text += "top" + k + ":\n" + body + step + mark + test;
                text += jumpIfTrue ? "    JumpIfTrue top" + k + "\n"
                                   : "    JumpIfFalse end" + k + "\n    Jump top" + k + "\n";
            }
            // Two constants keep the names the loop's last run left in the two
            // slots above the stack (a constant's push leaves the name).
            text += "end" + k + ":\n    PushIntConst 7\n    PushIntConst 8\n";
        }
    }
    // A test that names its slot otherwise than the step does (the slot
    // names the variable; the pushes name their values).
    text +=
        "    PushIntConst 0\n    AssignIntPop local int _i slot=0\nktop:\n"
        "    PushVariable local int _i slot=0\n    PushIntConst 1\n    AddInt\n"
        "    AssignIntPop local int _i slot=0\n"
        "    PushVariable local int _alias slot=0\n    PushIntConst 4\n    LessInt\n    JumpIfTrue ktop\n"
        "    PushIntConst 7\n    PushIntConst 8\n";
    // A step of one local and a test of another: two records.
    text +=
        "    PushIntConst 0\n    AssignIntPop local int _i slot=0\n"
        "    PushIntConst 0\n    AssignIntPop local int _g slot=2\nhtop:\n"
        "    PushVariable local int _g slot=2\n    PushIntConst 4\n    LessInt\n    JumpIfFalse hend\n"
        "    PushVariable local int _g slot=2\n    PushIntConst 1\n    AddInt\n"
        "    AssignIntPop local int _g slot=2\n"
        "    PushVariable local int _i slot=0\n    PushIntConst 1\n    AddInt\n"
        "    AssignIntPop local int _i slot=0\n    Jump htop\nhend:\n";
    // Steps whose own operands turn them down: a bound that is a float
    // (reported by the test's push each turn), a counter that is a float.
    text +=
        "    PushIntConst 0\n    AssignIntPop local int _i slot=0\n"
        "    PushIntConst 0\n    AssignIntPop local int _g slot=2\nftop:\n"
        "    PushVariable local int _i slot=0\n    PushVariable local int _f slot=3\n    LessInt\n"
        "    JumpIfFalse fend\n    PushIntConst 1\n    AddAssignIntPop local int _g slot=2\n"
        "    PushVariable local int _g slot=2\n    PushIntConst 3\n    GreaterInt\n    JumpIfTrue fend\n"
        "    PushVariable local int _i slot=0\n    PushIntConst 1\n    AddInt\n"
        "    AssignIntPop local int _i slot=0\n    Jump ftop\nfend:\n";
    text +=
        "    PushIntConst 0\n    AssignIntPop local int _g slot=2\ngtop:\n"
        "    PushVariable local int _f slot=3\n    PushIntConst 1\n    AddInt\n"
        "    AssignIntPop local int _f slot=3\n    PushVariable local int _f slot=3\n    PushIntConst 9\n"
        "    LessInt\n    JumpIfTrue gtop\n";
    return text + "    ReturnFromFunction\n";
}

}  // namespace

TEST_F(InterpreterTranslationTest, LoopStepsAndTestsGiveTheGeneralResult) {
    const std::string text = LoopStepProgram();
    // Marks that only note the line, and marks that do more (read marks).
    ExpectSameBothWays(text, kPlain);
    ExpectSameBothWays(text, kReadMarks);
    ExpectSameBothWays(text, kReadMarkBits);
    // The steps were made at all.
    TScriptObject* object = Load("steps", text);
    ASSERT_NE(object, nullptr);
    TCodeTranslation* t = BuildCodeTranslation(object->code, object->codeSize);
    int steps = 0;
    for (const TFastOp& op : t->ops) steps += op.kind >= kFuseStepLessEqual && op.kind < kFastKindCount;
    delete t;
    EXPECT_EQ(steps, 6 * 32 + 3);
}

TEST_F(InterpreterTranslationTest, ErrorsInsideFusedRunsAreReportedAsTheInstructionsReportThem) {
    const char* const text = R"(
.func main
    AllocLocals int float string
    PushFloatConst 1.5
    AssignFloatPop local float _f slot=1
    PushStringConst "x"
    AssignStringPop local string _s slot=2
    SetLineNumber 21
    PushVariable local int _f slot=1
    PushIntConst 1
    AddInt
    AssignIntPop local int _a slot=0
    SetLineNumber 22
    PushVariable local int _a slot=0
    PushVariable local int _f slot=1
    AddInt
    AssignIntPop global int @e@GLOBAL
    SetLineNumber 23
    PushVariable local int _a slot=0
    PushIntConst 1
    AddInt
    AssignIntPop local int _z slot=40
    SetLineNumber 24
    PushVariable local int _q slot=-30
    PushIntConst 2
    LessInt
    JumpIfFalse end
    SetLineNumber 25
    PushIntConst 7
    AssignIntPop local int _s slot=2
    SetLineNumber 26
    .word 0x0999
    SetLineNumber 27
    PushVariable local int _a slot=0
    PushIntConst 0
    DivInt
    AssignIntPop local int _a slot=0
end:
    ReturnFromFunction
)";
    ExpectSameBothWays(text);
    // The type error in the first part of the run at line 21 names line 21.
    ASSERT_GE(BoxCount(), 1);
    EXPECT_NE(platform::HeadlessShownBoxes()[0].find("PROG.LMO(21)"), std::string::npos)
        << platform::HeadlessShownBoxes()[0];
    EXPECT_EQ(BoxesContaining("PROG.LMO(22)"), 1);
    EXPECT_EQ(BoxesContaining("PROG.LMO(26)"), 1) << "the unknown word";
}

TEST_F(InterpreterTranslationTest, TheNamesAFusedRunLeavesAboveTheStackAreKept) {
    // A constant's push keeps the name-hash word its slot held, so after each
    // fused run two constants are pushed onto the two slots the run used:
    // the stack then shows the names the run left there.
    const char* const runs[] = {
        "PushVariable local int _a slot=0\n PushVariable local int _b slot=1\n AddInt\n AssignIntPop local "
        "int _c slot=2",
        "PushVariable local int _a slot=0\n PushIntConst 4\n SubInt\n AssignIntPop local int _c slot=2",
        "PushVariable local int _a slot=0\n PushVariable local int _b slot=1\n LessInt\n JumpIfTrue {next}",
        "PushVariable local int _a slot=0\n PushIntConst 4\n LessInt\n JumpIfFalse {next}",
        "PushVariable global int @g@GLOBAL\n PushVariable local int _b slot=1\n AddInt\n AssignIntPop thread "
        "int %t@GLOBAL",
        "PushIntConst 3\n PushVariable thread int %t@GLOBAL\n MulInt\n AddAssignIntPop global int @g@GLOBAL",
        "PushVariable global int @g@GLOBAL\n PushVariable local int _a slot=0\n GreaterInt\n JumpIfFalse "
        "{next}",
        "PushVariable local int _b slot=1\n AssignIntPop persistent int #p@GLOBAL",
        "PushVariable local int _b slot=1\n AddAssignIntPop local int _c slot=2",
    };
    std::string text =
        ".func main\n AllocLocals int int int\n PushIntConst 5\n AssignIntPop local int _a slot=0\n"
        " PushIntConst 6\n AssignIntPop local int _b slot=1\n PushIntConst 1\n"
        " AssignIntPop global int @g@GLOBAL\n PushIntConst 2\n AssignIntPop thread int %t@GLOBAL\n";
    int k = 0;
    for (std::string run : runs) {
        const std::string next = "n" + std::to_string(k++);
        for (size_t at = run.find("{next}"); at != std::string::npos; at = run.find("{next}"))
            run.replace(at, 6, next);
        text += " " + run + "\n" + next + ":\n PushIntConst 7\n PushIntConst 8\n";
    }
    ExpectSameBothWays(text + " ReturnFromFunction\n");
}

TEST_F(InterpreterTranslationTest, JumpsIntoRunsAndIntoInstructionsAndBlockEdges) {
    const struct {
        const char* text;
        const char* shows;
    } cases[] = {
        {R"(
.func main
    AllocLocals int
    PushIntConst 100
    Jump mid
top:
    PushVariable local int _a slot=0
mid:
    PushIntConst 5
    AddInt
    AssignIntPop local int _a slot=0
    PushVariable local int _a slot=0
    PushIntConst 200
    LessInt
    JumpIfTrue top
    PushVariable local int _a slot=0
    AssignIntPop global int @a@GLOBAL
    ReturnFromFunction
)",
         "a jump to the second part of a fused run"},
        {R"(
.func main
    AllocLocals int
    PushIntConst 1
    PushIntConst 2
    Jump 2
    PushIntConst 0x082F0844
    PushIntConst 3
    AssignIntPop global int @b@GLOBAL
    ReturnFromFunction
)",
         "a jump into an instruction's operand runs the bytes there in place"},
        {R"(
.func main
    AllocLocals int
    PushIntConst 4
    AssignIntPop local int _a slot=0
    PushVariable local int _a slot=0
    PushIntConst 1
    AddInt
    AssignIntPop global int @c@GLOBAL
)",
         "a fused run that ends the block, then the end of the block"},
        {R"(
.func main
    AllocLocals int
    PushVariable local int _a slot=0
    PushIntConst 1
    AddInt
    .bytes 0x10 0x02 0x60 0x00
)",
         "a block that ends inside the last part of a run"},
        {R"(
.func main
    PushIntConst 9
    AssignIntPop global int @d@GLOBAL
    Jump 100000
)",
         "a jump outside the block"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        ExpectSameBothWays(c.text);
    }
}

TEST_F(InterpreterTranslationTest, ArrayElementsGiveTheGeneralResult) {
    const char* const text = R"(
.func main
    AllocLocals int int float[]
    PushIntConst 4
    PushIntConst 3
    CallBuiltin dim_create# 2
    AssignIntArrayPop global int[] @m@GLOBAL
    PushIntConst 5
    CallBuiltin dim_create%# 1
    AssignFloatArrayPop local float[] _f slot=2
    PushIntConst 2
    PushIntConst 3
    PushIntConst 4
    CallBuiltin dim_create# 3
    AssignIntArrayPop thread int[] %cube@GLOBAL
    PushIntConst -6
    AssignIntPop local int _i slot=0
loop:
    PushVariable local int _i slot=0
    PushIntConst 7
    MulInt
    PushVariable local int _i slot=0
    PushVariable local int _i slot=0 unary=neg
    AssignElementIntPop global int @m@GLOBAL idx=2
    PushVariable local int _i slot=0
    PushVariable local int _i slot=0
    PushVariable local int _i slot=0
    PushIntConst 3
    MulInt
    AddAssignElementInt global int @m@GLOBAL idx=2
    AssignIntPop local int _j slot=1
    PushIntConst 0
    PushVariable local int _i slot=0
    PushIntConst 1
    ModAssignElementIntPop global int @m@GLOBAL idx=2
    PushIntConst 2
    PushIntConst 1
    PushVariable local int _i slot=0
    MulAssignElementInt global int @m@GLOBAL idx=2
    PopValue
    PushFloatConst 1.5
    PushVariable local int _i slot=0
    AddAssignElementFloatPop local float _f slot=2 idx=1
    PushFloatConst 0.0
    PushVariable local int _i slot=0
    DivAssignElementFloatPop local float _f slot=2 idx=1
    PushIntConst 3
    PushVariable local int _i slot=0
    MulAssignElementFloatPop local float _f slot=2 idx=1
    PushVariable local int _i slot=0
    PushVariable local int _i slot=0
    PushIntConst 2
    PushVariable local int _i slot=0
    AssignElementIntPop thread int %cube@GLOBAL idx=3
    PushVariable local int _i slot=0
    PushVariable local int _i slot=0
    PushIntConst 1
    PushArrayElement thread int %cube@GLOBAL idx=3 inc=postinc
    AddAssignIntPop global int @sum@GLOBAL
    PushVariable local int _i slot=0
    PushIntConst 2
    PushArrayElement global int @m@GLOBAL idx=2 unary=compl
    AddAssignIntPop global int @sum@GLOBAL
    PushVariable local int _i slot=0
    PushArrayElement local float _f slot=2 idx=1 inc=predec
    AssignFloatPop global float @fs@GLOBAL
    PushVariable local int _i slot=0
    PushArrayElement global float @m@GLOBAL idx=1
    AssignFloatPop global float @bits@GLOBAL
    PushIntConst 1
    AddAssignIntPop local int _i slot=0
    PushVariable local int _i slot=0
    PushIntConst 14
    LessInt
    JumpIfTrue loop
    PushIntConst 0
    PushArrayElement global int @missing@GLOBAL idx=1
    AssignIntPop global int @z@GLOBAL
    PushIntConst 0
    PushArrayElement global string @m@GLOBAL idx=1
    AssignStringPop global string @wrong@GLOBAL
    ReturnFromFunction
)";
    ExpectSameBothWays(text);
}

TEST_F(InterpreterTranslationTest, PushesThatGrowTheStackGrowItAtTheSamePush) {
    // Each form starts with the stack pointer from 1012 to 1016 (the first
    // growth point is 1016) and ends the program, so the capacity shows
    // whether its own pushes grew the stack.
    const char* const forms[] = {
        "PushIntConst 1\n PopValue",
        "PushFloatConst 1.5\n PopValue",
        "PushVariable local int _a slot=0\n PopValue",
        "PushIntConst 1\n AssignIntPop local int _a slot=0",
        "PushVariable local int _a slot=0\n PushVariable local int _a slot=0\n AddInt\n AssignIntPop local "
        "int _a slot=1",
        "PushVariable local int _a slot=0\n PushIntConst 2\n AddInt\n AssignIntPop local int _a slot=1",
        "PushVariable local int _a slot=0\n PushIntConst 2\n AddInt\n AssignIntPop global int @r@GLOBAL",
        "PushVariable local int _a slot=0\n PushIntConst 2\n LessInt\n JumpIfTrue done",
        "PushVariable global int @r@GLOBAL\n PushIntConst 2\n LessInt\n JumpIfTrue done",
    };
    for (const char* form : forms) {
        for (int locals = 1011; locals <= 1015; ++locals) {
            SCOPED_TRACE(std::string(form) + " with " + std::to_string(locals) + " locals");
            std::string text = ".func main\n    AllocLocals";
            for (int k = 0; k < locals; ++k) text += " int";
            text += "\n    " + std::string(form) + "\ndone:\n    ReturnFromFunction\n";
            ExpectSameBothWays(text);
        }
    }
}

TEST_F(InterpreterTranslationTest, ThreadsWaitsCallsAndReturnsAcrossPasses) {
    const std::string text =
        ".func main\n"
        "    PushIntConst " +
        HashText("worker") +
        "\n"
        "    CallBuiltinDrop thread_begin 1\n"
        "    PushIntConst 0\n    CallBuiltinDrop wait 1\n"
        "    PushIntConst 5\n    CallScriptFunction twice 1\n"
        "    AssignIntPop persistent int #t@GLOBAL\n"
        "park:\n    PushIntConst -1\n    CallBuiltinDrop wait 1\n    Jump park\n"
        ".func twice\n    CheckArguments int\n"
        "    PushVariable local int _x slot=-2\n    PushVariable local int _x slot=-2\n"
        "    AddInt\n    ReturnFromFunction\n"
        ".func worker\n"
        "wloop:\n    SetLineNumber 40\n"
        "    PushVariable thread int %n@GLOBAL\n    PushIntConst 1\n    AddInt\n"
        "    AssignIntPop thread int %n@GLOBAL\n"
        "    PushVariable thread int %n@GLOBAL\n    PushVariable thread int %n@GLOBAL\n    MulInt\n"
        "    AddAssignIntPop global int @squares@GLOBAL\n"
        "    PushIntConst 0\n    CallBuiltinDrop wait 1\n"
        "    PushVariable thread int %n@GLOBAL\n    PushIntConst 6\n    LessInt\n"
        "    JumpIfTrue wloop\n    ReturnFromFunction\n";
    ExpectSameBothWays(text, kPlain, 12);
    EXPECT_EQ(GlobalInt("@squares@GLOBAL"), 1 + 4 + 9 + 16 + 25 + 36);
}

TEST_F(InterpreterTranslationTest, TheTranslationMarksFusedRunsAndFollowsJumps) {
    TScriptObject* object = Load("kinds", R"(
.func main
    AllocLocals int int
top:
    SetLineNumber 3
    PushVariable local int _i slot=0
    PushIntConst 10
    LessInt
    JumpIfFalse end
    PushVariable local int _s slot=1
    PushVariable local int _i slot=0
    AddInt
    AssignIntPop local int _s slot=1
    PushVariable global int @g@GLOBAL
    PushIntConst 1
    SubInt
    AssignIntPop global int @g@GLOBAL
    PushIntConst 1
    AddAssignIntPop local int _i slot=0
    Jump top
end:
    ReturnFromFunction
)");
    ASSERT_NE(object, nullptr);
    TCodeTranslation* t = BuildCodeTranslation(object->code, object->codeSize);
    const std::vector<TFastOp>& ops = t->ops;
    ASSERT_EQ(ops.size(), 19u);  // 18 instructions and the end record
    const struct {
        size_t record;
        int kind;
        const char* shows;
    } cases[] = {
        {0, kFastGeneral, "AllocLocals runs through the general routines"},
        {1, kFastLineThen + kFuseTestLCLess, "the mark runs on the way into the local test"},
        {2, kFuseTestLCLess, "push local, push constant, compare, jump"},
        {3, kFastPushInt, "the middle of a run keeps its own record"},
        {6, kFuseStoreLLAdd, "s = s + i on locals"},
        {10, kFuseStoreSub, "g = g - 1 on a global: the general fused form"},
        {14, kFastPushStore, "i += 1"},
        {16, kFastJump, "the jump back"},
        {18, kFastLeave, "the end of the decode"},
    };
    for (const auto& c : cases) EXPECT_EQ(ops[c.record].kind, c.kind) << c.shows;
    // The run behind i += 1 goes on at the loop's first record, through the jump.
    EXPECT_EQ(ops[14].next, (1 - 14) * static_cast<int>(sizeof(TFastOp)));
    // Every record's offset maps back to it; an offset inside one maps nowhere.
    for (size_t k = 0; k + 1 < ops.size(); ++k)
        EXPECT_EQ(FindFastOp(*t, ops[k].offset), static_cast<int32_t>(k));
    EXPECT_EQ(FindFastOp(*t, ops[2].offset + 1), -1);
    delete t;
}

TEST_F(InterpreterTranslationTest, ReloadedAndFreedCodeIsNotRunFromAnOldTranslation) {
    const char* const first =
        ".func main\n    PushIntConst 1\n    PushIntConst 10\n    AddInt\n"
        "    AssignIntPop global int @r@GLOBAL\n    ReturnFromFunction\n";
    const char* const second =
        ".func main\n    PushIntConst 2\n    PushIntConst 20\n    AddInt\n"
        "    AssignIntPop global int @r@GLOBAL\n    ReturnFromFunction\n";
    auto run = [&](const char* text) {
        TScriptObject* object = Load("again", text);
        main_thread->frames[0].code = Function(object, "main");
        main_thread->state = kThreadRunning;
        SetVmState(kVmRun);
        RunCurrentThread();
        return GlobalInt("@r@GLOBAL");
    };
    EXPECT_EQ(run(first), 11);
    EXPECT_EQ(run(second), 22) << "a reload into the same record";
    FreeAllObjects();
    EXPECT_EQ(run(first), 11) << "code freed, then a block of the same size";
    FreeAllObjects();
    EXPECT_EQ(run(second), 22);
}

namespace {
int ReplacementAbs(int) {
    PushInt(-1);
    return 0;
}
}  // namespace

TEST_F(InterpreterTranslationTest, ACallSiteFollowsTheRegistryWhenItChanges) {
    TScriptObject* object = Load("calls", R"(
.func main
    PushIntConst -5
    CallBuiltin abs 1
    AssignIntPop global int @r@GLOBAL
    ReturnFromFunction
)");
    ASSERT_NE(object, nullptr);
    auto run = [&] {
        main_thread->frames[0].code = Function(object, "main");
        main_thread->state = kThreadRunning;
        SetVmState(kVmRun);
        RunCurrentThread();
        return GlobalInt("@r@GLOBAL");
    };
    EXPECT_EQ(run(), 5);
    const TBuiltinEntry replacement = PlainBuiltin("abs", ReplacementAbs);
    RegisterBuiltins(&replacement, 1);
    EXPECT_EQ(run(), -1) << "the handler registered last";
    ClearBuiltins();
    EXPECT_EQ(run(), 0) << "no built-in: reported, int 0";
    EXPECT_EQ(BoxesContaining("組み込み関数"), 1);
}

TEST_F(InterpreterTranslationTest, AnyBytesTranslateIntoRecordsInsideTheBlock) {
    // Blocks of pseudo-random bytes, mostly real opcode words with random
    // operands: the decode reads nothing outside the block, every record
    // maps back to itself, and every record's targets name records.
    // Counted operands that end exactly at the block's end, or 1 to 4 bytes
    // after it: the last is a record only when it fits.
    for (uint16_t opcode : {kOpPushString, kOpAllocLocals, kOpSwitch, kOpAddPendingText}) {
        const int unit = opcode == kOpSwitch ? 4 : 1;
        for (int missing = 0; missing <= 4; ++missing) {
            std::vector<uint8_t> code = {
                0x00, 0x08, 1, 0, 0, 0, static_cast<uint8_t>(opcode), static_cast<uint8_t>(opcode >> 8),
                3,    0};
            code.resize(code.size() + 3 * unit - missing, 0);
            TCodeTranslation* t = BuildCodeTranslation(code.data(), static_cast<uint32_t>(code.size()));
            EXPECT_EQ(t->ops.size(), missing == 0 ? 3u : 2u) << opcode << " " << missing;
            EXPECT_EQ(t->ops.back().kind, kFastLeave);
            delete t;
        }
    }
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int block = 0; block < 3000; ++block) {
        std::vector<uint8_t> code(1 + next() % 160);
        for (size_t at = 0; at < code.size(); ++at) {
            if (next() % 3 == 0 && at + 1 < code.size()) {
                const uint16_t word = kOpcodeTable[next() % kOpcodeCount].code;
                code[at] = static_cast<uint8_t>(word);
                code[++at] = static_cast<uint8_t>(word >> 8);
            } else {
                code[at] = static_cast<uint8_t>(next() % 7 == 0 ? 0xFF : next());
            }
        }
        // A copy of exactly the block's size, so that ASan sees a read past it.
        std::vector<uint8_t> exact(code);
        TCodeTranslation* t = BuildCodeTranslation(exact.data(), static_cast<uint32_t>(exact.size()));
        const int32_t count = static_cast<int32_t>(t->ops.size());
        ASSERT_GE(count, 1);
        EXPECT_EQ(t->ops.back().kind, kFastLeave);
        for (int32_t k = 0; k + 1 < count; ++k) {
            const TFastOp& op = t->ops[static_cast<size_t>(k)];
            ASSERT_LT(op.offset, exact.size()) << block;
            EXPECT_EQ(FindFastOp(*t, op.offset), k) << block;
            EXPECT_GT(t->ops[static_cast<size_t>(k + 1)].offset, op.offset) << block;
            const bool jump =
                op.opcode == kOpJump || op.opcode == kOpJumpIfTrue || op.opcode == kOpJumpIfFalse;
            if (jump && op.target >= 0) {
                EXPECT_LT(op.target, count) << block;
                EXPECT_EQ(k + op.next / static_cast<int32_t>(sizeof(TFastOp)), op.target) << block;
            }
            if (op.kind >= kFuseStoreMul && op.kind < kFastKindCount) {
                const int32_t behind = k + op.next / static_cast<int32_t>(sizeof(TFastOp));
                EXPECT_GE(behind, 0) << block;
                EXPECT_LT(behind, count) << block;
            }
        }
        delete t;
    }
}
