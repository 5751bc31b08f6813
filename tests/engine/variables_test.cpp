// Variables of every scope, slot hints, the push opcodes, assignments to
// variables and array elements, and the reference counts they leave.
#include <gtest/gtest.h>

#include <array>

#include "engine/opcodes.h"
#include "engine/operators.h"
#include "tests/support/vm_fixture.h"

namespace {

// A variable operand as it stands in code (writable: hints are rewritten).
struct Operand {
    // Little-endian layout: flags in bytes 0-1, the CRC of the decorated name in bytes 2-5, the
    // slot hint in bytes 6-7.
    std::array<uint8_t, 8> bytes{};
    // For an array element, type is the element's type rather than the array's, and indexes says
    // how many indexes wait on the stack. The slot is a table position for named scopes and an
    // offset from the frame's localsBase for locals.
    Operand(int scope, int type, const char* name, int slot = 0, int indexes = 0, int incDec = 0, int unary = 0) {
        StoreLe16(bytes.data(), static_cast<uint16_t>(MakeVarFlags(scope, type, indexes, incDec, unary)));
        StoreLe32(bytes.data() + 2, Crc32String(name));
        StoreLe16(bytes.data() + 6, static_cast<uint16_t>(slot));
    }
    // Read back as signed, since a hint may be negative (-2 is stored as 0xFFFE).
    int16_t slot() const { return static_cast<int16_t>(LoadLe16(bytes.data() + 6)); }
    // The decoded operand still refers to bytes: a push writes the corrected hint through it, so
    // the Operand must outlive the call.
    TVarOperand decoded() { return DecodeVarOperand(bytes.data()); }
};

struct V {
    int type;
    double n;
};

// ASSERT_TRUE inside a helper returns from the helper alone; the calling test goes on after a
// failure.
void Assign(uint16_t op, Operand& operand) { ASSERT_TRUE(ExecuteAssignment(op, operand.bytes.data())); }

}  // namespace

using VariablesTest = VmFixture;

TEST_F(VariablesTest, FirstReadCreatesTheVariableAndWritesItsSlotHint) {
    // These take positions 0 to 2, so the variable read next lands at 3. The entries are ints
    // because a zeroed type is kTypeInt.
    for (const char* name : {"@a@GLOBAL", "@b@GLOBAL", "@c@GLOBAL"}) {
        TScriptValue v{};
        v.hash = Crc32String(name);
        v.scope = kScopeGlobal;
        v.i = 1;
        StoreVariable(&v, nullptr);
    }
    // Hint 0 names @a, whose hash differs; the search by hash then fails too, and the read appends
    // the variable with its default 0.
    Operand read(kScopeGlobal, kTypeInt, "@x@GLOBAL", 0);
    PushVariable(read.decoded());
    EXPECT_EQ(PopInt(), 0);
    EXPECT_EQ(GetGlobalVars()->count, 4);
    EXPECT_EQ(read.slot(), 3) << "the new table position went into the code";
    // A hint that points at another entry, or past the count, is corrected.
    for (int wrong : {1, 500, -2}) {
        // Position 1 holds @b, 500 is past the count of 4 and -2 is below the table. In each case
        // the hash search finds the entry at 3 and rewrites the hint.
        Operand stale(kScopeGlobal, kTypeInt, "@x@GLOBAL", wrong);
        PushVariable(stale.decoded());
        PopValue();
        EXPECT_EQ(stale.slot(), 3) << wrong;
    }
    EXPECT_EQ(GetGlobalVars()->count, 4);
}

TEST_F(VariablesTest, IncrementDecrementAndUnaryCodesOfPush) {
    struct Case {
        int type;
        double start;
        int incDec, unary;
        double pushed, left;
        const char* shows;
    } cases[] = {
        {kTypeInt, 5, 3, 0, 5, 6, "post-increment pushes the old value"},
        {kTypeInt, 5, 1, 0, 6, 6, "pre-increment"},
        {kTypeInt, 5, 4, 0, 5, 4, "post-decrement"},
        {kTypeInt, 5, 1, 8, -6, 6, "negate applies to the result only"},
        {kTypeInt, 5, 0, 16, 0, 5, "logical not"},
        {kTypeInt, 0, 0, 16, 1, 0, "logical not of 0"},
        {kTypeInt, 5, 0, 24, -6, 5, "complement"},
        {kTypeInt, INT32_MAX, 1, 0, INT32_MIN, INT32_MIN, "increment wraps"},
        {kTypeFloat, 1.5, 2, 0, 0.5, 0.5, "pre-decrement of a float"},
        {kTypeFloat, 1.5, 3, 8, -1.5, 2.5, "post-increment then negate"},
        {kTypeFloat, 1.5, 0, 16, 1.5, 1.5, "only negate applies to floats"},
    };
    // incDec is 1 for ++x, 2 for --x, 3 for x++ and 4 for x--; unary is 8 for minus, 16 for
    // logical not and 24 for complement. The step changes the variable, the unary works on the
    // pushed copy: 5 with codes 1 and 8 leaves 6 and pushes -6.
    for (const Case& c : cases) {
        // An empty table puts @v at position 0, which is the hint the operand carries.
        ClearVariableTable(GetGlobalVars());
        TScriptValue v{};
        v.hash = Crc32String("@v@GLOBAL");
        v.scope = kScopeGlobal;
        v.type = static_cast<int16_t>(c.type);
        if (c.type == kTypeInt) v.i = static_cast<int32_t>(c.start);
        else v.f = static_cast<float>(c.start);
        StoreVariable(&v, nullptr);
        Operand op(kScopeGlobal, c.type, "@v@GLOBAL", 0, 0, c.incDec, c.unary);
        PushVariable(op.decoded());
        TScriptValue* top = TopValue();
        TScriptValue* var = Global("@v@GLOBAL");
        EXPECT_EQ(top->scope, kScopeLocal);
        EXPECT_EQ(top->hash, Crc32String("@v@GLOBAL"));
        if (c.type == kTypeInt) {
            EXPECT_EQ(top->i, static_cast<int32_t>(c.pushed)) << c.shows;
            EXPECT_EQ(var->i, static_cast<int32_t>(c.left)) << c.shows;
        } else {
            EXPECT_FLOAT_EQ(top->f, static_cast<float>(c.pushed)) << c.shows;
            EXPECT_FLOAT_EQ(var->f, static_cast<float>(c.left)) << c.shows;
        }
        PopValue();
    }
}

TEST_F(VariablesTest, IntReadWithAFloatInstructionPushesItsBitsSilently) {
    TScriptValue v{};
    v.hash = Crc32String("@n@GLOBAL");
    v.scope = kScopeGlobal;
    v.i = 0x3FC00000;  // the bits of 1.5f
    StoreVariable(&v, nullptr);
    Operand op(kScopeGlobal, kTypeFloat, "@n@GLOBAL");
    // Int and float both occupy one word, so the push relabels it; a conversion would push
    // 1069547520.0 here. Assignments differ: they do convert between the two.
    PushVariable(op.decoded());
    EXPECT_EQ(TopValue()->type, kTypeFloat);
    EXPECT_FLOAT_EQ(TopValue()->f, 1.5f);
    EXPECT_EQ(BoxCount(), 0);
}

TEST_F(VariablesTest, RecordReadOfAScalarIsReportedAndGetsADefault) {
    TScriptValue v{};
    v.hash = Crc32String("@n@GLOBAL");
    v.scope = kScopeGlobal;
    // Followed as a string pointer this word would lead nowhere valid, so the push has to compare
    // types first and supply an empty string instead.
    v.i = 12345;
    StoreVariable(&v, nullptr);
    Operand op(kScopeGlobal, kTypeString, "@n@GLOBAL");
    PushVariable(op.decoded());
    EXPECT_EQ(BoxesContaining("発見した変数のタイプが違うエラー"), 1);
    EXPECT_EQ(TopValue()->type, kTypeString);
    EXPECT_STREQ(ValueText(TopValue()), "");
}

TEST_F(VariablesTest, TablesGrowBy256AtCapacityLessEight) {
    // The persistent table starts empty without a system file: the first
    // store gives it 256 entries.
    ASSERT_EQ(GetEternalVars()->capacity, 0);
    Operand first(kScopePersistent, kTypeInt, "#p0@GLOBAL");
    PushInt(1);
    // 0x0210 is the pop form of = int: 0x01B0 for the keep form plus 0x60.
    Assign(0x0210, first);
    EXPECT_EQ(GetEternalVars()->capacity, 256);
    // Sized by the system-file reader: the stored count and 1024 more.
    FreeVariableTable(GetEternalVars());
    ReserveEternalVars(40);
    EXPECT_EQ(GetEternalVars()->capacity, 1064);
    // 1055 is 1064 - 9, one entry short of growing; the next append reaches 1056 and adds 256,
    // making 1320.
    for (int k = 0; k < 1055; ++k) AppendVariable(GetEternalVars(), 100 + k);
    EXPECT_EQ(GetEternalVars()->capacity, 1064);
    AppendVariable(GetEternalVars(), 99);  // count 1056 = capacity less 8
    EXPECT_EQ(GetEternalVars()->capacity, 1320);
    TVariableTable* globals = GetGlobalVars();
    ASSERT_EQ(globals->capacity, 1024);
    for (int k = 0; k < 1015; ++k) AppendVariable(globals, 1000 + k);
    EXPECT_EQ(globals->capacity, 1024);
    AppendVariable(globals, 5);  // count 1016
    EXPECT_EQ(globals->capacity, 1280);
    // The thread table follows the same rule.
    for (int k = 0; k < 1016; ++k) {
        TScriptValue v{};
        // Hashes must differ, or StoreVariable would overwrite an entry instead of adding one.
        v.hash = 7000 + k;
        v.scope = kScopeThread;
        StoreVariable(&v, nullptr);
    }
    EXPECT_EQ(CurrentThread->varCapacity, 1280);
    EXPECT_EQ(CurrentThread->varCount, 1016);
}

TEST_F(VariablesTest, AssignmentsReachEveryScope) {
    struct Case {
        int scope;
        const char* name;
    } cases[] = {{kScopePersistent, "#e@GLOBAL"}, {kScopeGlobal, "@g@GLOBAL"}, {kScopeThread, "%t@GLOBAL"},
                 {kScopeLocal, "_l"}};
    // Pushed at a pointer of 1, this lands in stack[1]; the local operand reaches it by slot 0
    // from localsBase, not by a search for its hash.
    PushInt(0);  // the local at slot 0
    for (const Case& c : cases) {
        Operand op(c.scope, kTypeInt, c.name, 0);
        PushInt(41);
        Assign(0x01B0, op);  // keep form: the value stays
        EXPECT_EQ(TopValue()->i, 41);
        // The value kept on the stack takes on the target's hash and scope, unlike a pushed
        // variable, which is marked local.
        EXPECT_EQ(TopValue()->hash, Crc32String(c.name));
        EXPECT_EQ(TopValue()->scope, c.scope);
        PopValue();
        PushInt(1);
        Assign(0x01D0 + 0x60, op);  // += int, pop form
        PushVariable(op.decoded());
        EXPECT_EQ(PopInt(), 42) << c.name;
    }
    EXPECT_NE(FindVariable(Crc32String("#e@GLOBAL"), kScopePersistent, nullptr), nullptr);
    EXPECT_NE(FindVariableAnyScope(Crc32String("%t@GLOBAL")), nullptr);
    EXPECT_EQ(FindGlobalVariable(Crc32String("%t@GLOBAL")), nullptr);
    EXPECT_EQ(CurrentThread->stack[1].i, 42) << "the local lives in its stack slot";
}

TEST_F(VariablesTest, CompoundVariableAssignmentsGiveTheFixedResults) {
    struct Case {
        uint16_t op;
        V start;
        V right;
        V left;        // the variable afterwards
        V expression;  // the value left on the stack (keep form)
        const char* shows;
    };
    auto I = [](double n) { return V{kTypeInt, n}; };
    auto F = [](double n) { return V{kTypeFloat, n}; };
    // An opcode is a base for the operator plus the operand type in its low three bits, so 0x01D1
    // is += on a float. Zero divisors have fixed results: 7 / 0 becomes 7 * 10000 for ints, 5 / 0
    // becomes 5 / 0.00001 for floats. A shift count keeps its low five bits, so 1 << 33 is 1 << 1
    // = 2.
    const Case cases[] = {
        {0x01B8, I(6), I(7), I(42), I(42), "*="},
        {0x01C0, I(7), I(0), I(70000), I(70000), "int /= 0 gives x 10000"},
        {0x01C0, I(INT32_MIN), I(-1), I(INT32_MIN), I(INT32_MIN), "INT_MIN /= -1"},
        {0x01C8, I(7), I(0), I(7), I(0), "x %= 0 keeps x, the expression is 0"},
        {0x01C8, I(-7), I(2), I(-1), I(-1), "%="},
        {0x01D0, I(INT32_MAX), I(1), I(INT32_MIN), I(INT32_MIN), "+= wraps"},
        {0x01D8, I(1), I(3), I(-2), I(-2), "-="},
        {0x01E0, I(1), I(33), I(2), I(2), "<<= count & 31"},
        {0x01E8, I(-8), I(1), I(-4), I(-4), ">>= arithmetic"},
        {0x01F0, I(6), I(3), I(2), I(2), "&="},
        {0x01F8, I(6), I(3), I(5), I(5), "^="},
        {0x0200, I(6), I(3), I(7), I(7), "|="},
        {0x01B9, F(1.5), F(2), F(3), F(3), "float *="},
        {0x01C1, F(5), F(0), F(500000), F(500000), "float /= 0 divides by 0.00001"},
        {0x01D1, F(0.5), I(2), F(2.5), F(2.5), "float += an int, converted"},
        {0x01D9, F(0.5), F(2), F(-1.5), F(-1.5), "float -="},
        {0x01B0, F(0), F(-2.75), I(-2), I(-2), "= int truncates a float"},
        {0x01B1, I(0), I(3), F(3), F(3), "= float converts an int"},
    };
    for (const Case& c : cases) {
        ClearVariableTable(GetGlobalVars());
        TScriptValue v{};
        v.hash = Crc32String("@x@GLOBAL");
        v.scope = kScopeGlobal;
        // In the two plain = rows the start type differs from the result: the assignment gives the
        // variable the opcode's type whatever it held.
        v.type = static_cast<int16_t>(c.start.type);
        if (c.start.type == kTypeInt) v.i = static_cast<int32_t>(c.start.n);
        else v.f = static_cast<float>(c.start.n);
        StoreVariable(&v, nullptr);
        if (c.right.type == kTypeInt) PushInt(static_cast<int32_t>(c.right.n));
        else PushFloat(static_cast<float>(c.right.n));
        Operand op(kScopeGlobal, c.op & 7, "@x@GLOBAL");
        int before = CurrentFrame->stackPointer;
        Assign(c.op, op);
        // The keep form replaces the right operand with the result, so the pointer does not move.
        EXPECT_EQ(CurrentFrame->stackPointer, before) << c.shows;
        TScriptValue* x = Global("@x@GLOBAL");
        if (c.left.type == kTypeInt) {
            EXPECT_EQ(x->i, static_cast<int32_t>(c.left.n)) << c.shows;
            // Checked apart from the variable because they can differ: 7 %= 0 leaves 7 in the
            // variable and 0 on the stack.
            EXPECT_EQ(TopValue()->i, static_cast<int32_t>(c.expression.n)) << c.shows;
        } else {
            EXPECT_FLOAT_EQ(x->f, static_cast<float>(c.left.n)) << c.shows;
            EXPECT_FLOAT_EQ(TopValue()->f, static_cast<float>(c.expression.n)) << c.shows;
        }
        // The pop form of the same assignment leaves nothing.
        PopValue();
    }
}

TEST_F(VariablesTest, StringAndArrayAssignmentsKeepReferenceCountsRight) {
    Operand s(kScopeGlobal, kTypeString, "@s@GLOBAL");
    PushString("ab");
    TScriptString* ab = TopValue()->str;
    Assign(0x01B2, s);  // keep: stack and variable share it
    EXPECT_EQ(ab->refs, 2);
    PopValue();
    EXPECT_EQ(ab->refs, 1);
    PushString("cd");
    Assign(0x01D2, s);  // += keep
    TScriptString* joined = Global("@s@GLOBAL")->str;
    EXPECT_STREQ(StringText(joined), "abcd");
    // Two letters from each side and one terminating zero.
    EXPECT_EQ(joined->length, 5);
    EXPECT_EQ(joined->refs, 2) << "the variable and the pushed result";
    EXPECT_EQ(TopValue()->str, joined);
    PopValue();
    PushString("!");
    Assign(0x0232, s);  // += pop
    EXPECT_STREQ(ValueText(Global("@s@GLOBAL")), "abcd!");
    EXPECT_EQ(Global("@s@GLOBAL")->str->refs, 1);
    // Assigning the variable to itself keeps the record alive.
    PushVariable(s.decoded());
    // The push brings the count to 2 and the assignment must return it to 1: releasing the old
    // record and the stack's hold without counting the new one would free it while the variable
    // points to it.
    Assign(0x0212, s);
    EXPECT_EQ(Global("@s@GLOBAL")->str->refs, 1);
    EXPECT_STREQ(ValueText(Global("@s@GLOBAL")), "abcd!");
    // An int right operand of += string is reported and adds nothing.
    PushInt(0x1234);
    // The operand's word must not be followed as a string record; it is dropped and the text
    // stays.
    Assign(0x0232, s);
    EXPECT_EQ(BoxesContaining("文字列ではない値"), 1);
    EXPECT_STREQ(ValueText(Global("@s@GLOBAL")), "abcd!");

    Operand a(kScopeGlobal, kTypeIntArray, "@arr@GLOBAL");
    TScriptValue array{};
    array.type = kTypeIntArray;
    InitValue(&array);
    TScriptArray* record = array.arr;
    // PushValue hands over the reference InitValue made without adding one, so the local must not
    // be released afterwards; the pop form then passes it on to the variable, and the count stays
    // 1.
    PushValue(&array);
    Assign(0x0213, a);  // = int array, pop
    EXPECT_EQ(record->refs, 1);
    Operand b(kScopeGlobal, kTypeIntArray, "@arr2@GLOBAL");
    PushVariable(a.decoded());
    Assign(0x01B3, b);
    EXPECT_EQ(record->refs, 3);
    PopValue();
    EXPECT_EQ(record->refs, 2);
}

TEST_F(VariablesTest, ArrayElementsInOneToThreeDimensions) {
    struct Case {
        int a, b, c;
        std::vector<int> indexes;
        int64_t element;
    } cases[] = {
        {1, 1, 5, {-1}, 4}, {1, 3, 4, {2, 1}, 9}, {1, 3, 4, {-1, -4}, 8}, {2, 3, 4, {-1, -1, -1}, 23},
    };
    // The last index counts single elements: {-1, -4} in 3 x 4 becomes 2 and 0, so element 2 * 4 +
    // 0 = 8; {-1, -1, -1} in 2 x 3 x 4 becomes 1, 2, 3, so 12 + 8 + 3 = 23.
    for (const Case& c : cases) {
        ClearVariableTable(GetGlobalVars());
        TScriptValue v{};
        v.hash = Crc32String("@m@GLOBAL");
        v.scope = kScopeGlobal;
        v.type = kTypeIntArray;
        v.arr = NewScriptArray(kTypeInt, c.a, c.b, c.c);
        StoreVariable(&v, nullptr);
        int n = static_cast<int>(c.indexes.size());
        Operand op(kScopeGlobal, kTypeInt, "@m@GLOBAL", 0, n);
        // The value goes below its indexes, since the indexes come off the top first.
        PushInt(77);
        for (int i : c.indexes) PushInt(i);
        Assign(0x02D0, op);  // = element, pop
        EXPECT_EQ(ArrayElements(Global("@m@GLOBAL")->arr)[c.element].i, 77);
        for (int i : c.indexes) PushInt(i);
        Operand post(kScopeGlobal, kTypeInt, "@m@GLOBAL", 0, n, 3);
        PushArrayElement(post.decoded());
        EXPECT_EQ(PopInt(), 77);
        EXPECT_EQ(ArrayElements(Global("@m@GLOBAL")->arr)[c.element].i, 78);
        EXPECT_EQ(CurrentFrame->stackPointer, 1);
    }
}

TEST_F(VariablesTest, CompoundElementAssignments) {
    struct Case {
        uint16_t op;
        bool isFloat;
        double start, right;
        double element, top;  // the element afterwards, the top left (keep form)
        const char* shows;
    } cases[] = {
        {0x0288, false, 7, 0, 0, 0, "a[i] %= 0 sets the element to 0"},
        {0x0298, false, 7, 2, 5, 2, "keep a[i] -= 2 leaves the 2"},
        {0x0278, false, 7, 2, 14, 14, "keep a[i] *= 2 leaves the new value"},
        {0x0280, false, 7, 0, 70000, 0, "a[i] /= 0 gives x 10000"},
        {0x0281, true, 5, 0, 50000, 0, "float a[i] /= 0 gives x 10000.0"},
        {0x0291, true, 0.5, 2, 2.5, 2, "float a[i] += an int, converted"},
        {0x0270, false, 1, 9, 9, 9, "= element"},
    };
    // Element operators have their own results. The keep form of -= leaves the right operand on
    // the stack, that of *= the new value. %= 0 stores 0 where a plain variable keeps its value,
    // and a float / 0 multiplies by 10000.0 where a variable divides by 0.00001, so 5 gives 50000
    // and not 500000.
    for (const Case& c : cases) {
        ClearVariableTable(GetGlobalVars());
        TScriptValue v{};
        v.hash = Crc32String("@m@GLOBAL");
        v.scope = kScopeGlobal;
        v.type = c.isFloat ? kTypeFloatArray : kTypeIntArray;
        v.arr = NewScriptArray(c.isFloat ? kTypeFloat : kTypeInt, 1, 1, 3);
        if (c.isFloat) ArrayElements(v.arr)[1].f = static_cast<float>(c.start);
        else ArrayElements(v.arr)[1].i = static_cast<int32_t>(c.start);
        StoreVariable(&v, nullptr);
        // 0x0291 is the float row whose right operand is an int; it stays an int on the stack, so
        // the check of the top below reads i, not f.
        bool rightFloat = c.isFloat && c.op != 0x0291;
        if (rightFloat) PushFloat(static_cast<float>(c.right));
        else PushInt(static_cast<int32_t>(c.right));
        PushInt(1);
        Operand op(kScopeGlobal, c.isFloat ? kTypeFloat : kTypeInt, "@m@GLOBAL", 0, 1);
        Assign(c.op, op);
        TArrayElement e = ArrayElements(Global("@m@GLOBAL")->arr)[1];
        if (c.isFloat) {
            EXPECT_FLOAT_EQ(e.f, static_cast<float>(c.element)) << c.shows;
            if (rightFloat) EXPECT_FLOAT_EQ(TopValue()->f, static_cast<float>(c.top)) << c.shows;
            else EXPECT_EQ(TopValue()->i, static_cast<int32_t>(c.top)) << c.shows;
        } else {
            EXPECT_EQ(e.i, static_cast<int32_t>(c.element)) << c.shows;
            EXPECT_EQ(TopValue()->i, static_cast<int32_t>(c.top)) << c.shows;
        }
        PopValue();
        EXPECT_EQ(CurrentFrame->stackPointer, 1) << c.shows;
    }
}

TEST_F(VariablesTest, StringElementAssignmentsCountReferences) {
    TScriptValue v{};
    v.hash = Crc32String("@sa@GLOBAL");
    v.scope = kScopeGlobal;
    v.type = kTypeStringArray;
    v.arr = NewScriptArray(kTypeString, 1, 1, 2);  // both elements null
    StoreVariable(&v, nullptr);
    TScriptArray* a = Global("@sa@GLOBAL")->arr;
    Operand op(kScopeGlobal, kTypeString, "@sa@GLOBAL", 0, 1);
    // Reading a null element pushes an empty text.
    PushInt(0);
    PushArrayElement(op.decoded());
    EXPECT_STREQ(ValueText(TopValue()), "");
    PopValue();
    // += on a null element, keep form: count 2.
    PushString("ab");
    PushInt(0);
    // For strings the keep form leaves the joined text, shared with the element, while the float
    // += tested above leaves its right operand.
    Assign(0x0292, op);
    TScriptString* e0 = ArrayElements(a)[0].str;
    ASSERT_NE(e0, nullptr);
    EXPECT_STREQ(StringText(e0), "ab");
    EXPECT_EQ(e0->refs, 2);
    EXPECT_EQ(TopValue()->str, e0);
    PopValue();
    EXPECT_EQ(e0->refs, 1);
    // = element shares the right operand's record.
    PushString("cd");
    TScriptString* cd = TopValue()->str;
    PushInt(-1);
    Assign(0x0272, op);
    EXPECT_EQ(ArrayElements(a)[1].str, cd);
    EXPECT_EQ(cd->refs, 2);
    PopValue();
    EXPECT_EQ(cd->refs, 1);
    // += pop form: count 1, the old element released.
    PushString("e");
    PushInt(1);
    Assign(0x02F2, op);
    EXPECT_STREQ(StringText(ArrayElements(a)[1].str), "cde");
    EXPECT_EQ(ArrayElements(a)[1].str->refs, 1);
    EXPECT_EQ(CurrentFrame->stackPointer, 1);
}

// A missing array is reported and made as the operand's flags say (type
// element type + 3, one element of the type's default), by a read and by an
// element assignment alike; the assignment then writes only an element of
// its own kind.
TEST_F(VariablesTest, MissingArrayIsReportedAndCreatedFromTheFlags) {
    const struct {
        const char* shows;
        uint16_t opcode;   // 0 reads the element (0x0837)
        int flagsType;     // element type in the operand flags
        int createdType;   // the array variable's type afterwards
        const char* text;  // a string array's element 0 afterwards
        int32_t word;      // a number array's element 0 afterwards
    } cases[] = {
        {"int read", 0, kTypeInt, kTypeIntArray, nullptr, 0},
        {"string read: the element is an empty text", 0, kTypeString, kTypeStringArray, "", 0},
        {"int = into float flags: a float array takes the word", 0x02D0, kTypeFloat, kTypeFloatArray, nullptr, 5},
        {"string = into string flags", 0x02D2, kTypeString, kTypeStringArray, "v", 0},
        {"int = into string flags: made, not written", 0x02D0, kTypeString, kTypeStringArray, "", 0},
    };
    // The created array follows the flags, the write follows the opcode. An int put through float
    // flags fits, as both are one word; an int put through string flags would land where a record
    // pointer belongs, so that element keeps its empty text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        // The array has to be missing at the start of a case, and the box count below is 1 only if
        // earlier boxes are cleared.
        ClearVariableTable(GetGlobalVars());
        platform::HeadlessClearShownBoxes();
        Operand op(kScopeGlobal, c.flagsType, "@none@GLOBAL", 0, 1);
        if (c.opcode == 0) {
            PushInt(0);
            PushArrayElement(op.decoded());
        } else {
            if (c.opcode == 0x02D2) PushString("v");
            else PushInt(5);
            PushInt(0);
            Assign(c.opcode, op);
        }
        EXPECT_EQ(BoxesContaining("Array : イニシャライズされていない配列を参照しました"), 1);
        const TScriptValue* v = Global("@none@GLOBAL");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type, c.createdType);
        ASSERT_NE(v->arr, nullptr);
        EXPECT_EQ(ArrayElementCount(v->arr), 1);
        const TArrayElement& e = ArrayElements(v->arr)[0];
        if (c.text != nullptr) {
            ASSERT_NE(e.str, nullptr);
            EXPECT_STREQ(StringText(e.str), c.text);
        } else {
            // Compared as bits: the float array holds the word 5, not 5.0f.
            EXPECT_EQ(e.i, c.word);
        }
        // A read leaves its element on the stack.
        if (c.opcode == 0) PopValue();
        EXPECT_EQ(CurrentFrame->stackPointer, 1);
    }
}

TEST_F(VariablesTest, UntrustedSlotsAndTypesAreCheckedBeforeUse) {
    // A local slot far outside the live stack.
    Operand far(kScopeLocal, kTypeInt, "_x", 30000);
    // A slot outside the live stack is reported and read as 0, with nothing taken from that
    // position.
    PushVariable(far.decoded());
    EXPECT_EQ(PopInt(), 0);
    PushInt(3);
    Assign(0x0210, far);
    EXPECT_EQ(BoxesContaining("スタックの外"), 2);
    // An element access on a variable that holds no array.
    TScriptValue v{};
    v.hash = Crc32String("@i@GLOBAL");
    v.scope = kScopeGlobal;
    v.i = 0x1234;
    StoreVariable(&v, nullptr);
    Operand element(kScopeGlobal, kTypeInt, "@i@GLOBAL", 0, 1);
    PushInt(9);
    PushInt(0);
    // The int 0x1234 would be taken for an array pointer if the variable's type were not compared
    // before the element is looked up.
    Assign(0x02D0, element);
    EXPECT_EQ(Global("@i@GLOBAL")->i, 0x1234);
    PushInt(0);
    PushArrayElement(element.decoded());
    EXPECT_EQ(PopInt(), 0);
    EXPECT_EQ(BoxesContaining("配列ではない変数"), 2);
    // A string array read through an int operand is refused too.
    TScriptValue sa{};
    sa.hash = Crc32String("@sa@GLOBAL");
    sa.scope = kScopeGlobal;
    sa.type = kTypeStringArray;
    InitValue(&sa);
    StoreVariable(&sa, nullptr);
    Operand wrongKind(kScopeGlobal, kTypeInt, "@sa@GLOBAL", 0, 1);
    PushInt(1);
    PushInt(0);
    Assign(0x02D0, wrongKind);
    EXPECT_NE(ArrayElements(Global("@sa@GLOBAL")->arr)[0].str, nullptr);
    EXPECT_STREQ(StringText(ArrayElements(Global("@sa@GLOBAL")->arr)[0].str), "");
    EXPECT_EQ(CurrentFrame->stackPointer, 1);
    // Operand type bits that disagree with the opcode: the array found by
    // the flags must hold the kind the opcode writes, so an int never lands
    // on a string record and an int is never released as one.
    Operand stringFlags(kScopeGlobal, kTypeString, "@sa@GLOBAL", 0, 1);
    PushInt(0x1234);
    PushInt(0);
    // Here the flags do match the string array, so the comparison with the opcode is what stops
    // the write.
    Assign(0x02D0, stringFlags);  // int = element, pop form
    TScriptValue ia{};
    ia.hash = Crc32String("@ia@GLOBAL");
    ia.scope = kScopeGlobal;
    ia.type = kTypeIntArray;
    InitValue(&ia);
    StoreVariable(&ia, nullptr);
    ArrayElements(Global("@ia@GLOBAL")->arr)[0].i = 0x4141;
    Operand intFlags(kScopeGlobal, kTypeInt, "@ia@GLOBAL", 0, 1);
    PushString("x");
    PushInt(0);
    Assign(0x02D2, intFlags);  // string = element, pop form
    PushString("y");
    PushInt(0);
    Assign(0x02F2, intFlags);  // string += element, pop form
    EXPECT_EQ(ArrayElements(Global("@ia@GLOBAL")->arr)[0].i, 0x4141);
    EXPECT_STREQ(StringText(ArrayElements(Global("@sa@GLOBAL")->arr)[0].str), "");
    // Two from the scalar variable, then one each for the int through int flags, the int through
    // string flags, and the string = and += on the int array.
    EXPECT_EQ(BoxesContaining("配列ではない変数"), 6);
    // The refused assignments still take their value and index off the stack; otherwise later code
    // would find them in its way.
    EXPECT_EQ(CurrentFrame->stackPointer, 1);
}

TEST_F(VariablesTest, EveryAssignmentOpcodeLeavesTheStackAsItsFormSays) {
    int assignments = 0;
    for (const TOpcodeInfo& info : kOpcodeTable) {
        // 0x0320 is |= for ints in the last block, at offset 0x50 just as 0x0200 is in the first;
        // codes beyond it are left out.
        if (info.code < kOpAssignVarKeep || info.code > 0x0320) continue;
        ++assignments;
        // Four blocks of 0x60 follow each other: variable keep, variable pop, element keep,
        // element pop. An offset of 0x142 gives block 3 and 0x22 within it, whose low three bits
        // are 2: a string element in pop form.
        int within = (info.code - kOpAssignVarKeep) % 0x60;
        int block = (info.code - kOpAssignVarKeep) / 0x60;
        bool element = block >= 2;
        bool pop = block == 1 || block == 3;
        int type = within & 7;
        ClearVariableTable(GetGlobalVars());
        // The target exists with the type the opcode expects.
        TScriptValue v{};
        v.hash = Crc32String("@t@GLOBAL");
        v.scope = kScopeGlobal;
        // An array type is its element type plus kTypeIntArray, so a string element needs a string
        // array. InitValue goes by the type, so it must be set first.
        v.type = static_cast<int16_t>(element ? type + kTypeIntArray : type);
        InitValue(&v);
        StoreVariable(&v, nullptr);
        // The right operand of the same type, then one index for elements.
        TScriptValue right{};
        right.type = static_cast<int16_t>(type);
        right.scope = kScopeLocal;
        InitValue(&right);
        if (type == kTypeInt) right.i = 3;
        if (type == kTypeFloat) right.f = 3.0f;
        PushValue(&right);
        if (element) PushInt(0);
        Operand op(kScopeGlobal, type, "@t@GLOBAL", 0, element ? 1 : 0);
        ASSERT_TRUE(ExecuteAssignment(info.code, op.bytes.data())) << info.name;
        EXPECT_EQ(CurrentFrame->stackPointer, pop ? 1 : 2) << info.name;
        if (!pop) {
            EXPECT_EQ(TopValue()->type, type) << info.name;
            PopValue();
        }
        EXPECT_EQ(BoxCount(), 0) << info.name;
        TScriptValue* t = Global("@t@GLOBAL");
        ASSERT_NE(t, nullptr) << info.name;
        if (type >= kTypeString) {
            // Counted after a kept value was popped. A string or array variable counts its own
            // record; among elements, strings are the ones with a record to count, hence the fixed
            // 1 for the rest.
            int refs = element ? (type == kTypeString ? ArrayElements(t->arr)[0].str->refs : 1)
                               : (type == kTypeString ? t->str->refs : t->arr->refs);
            EXPECT_EQ(refs, 1) << info.name << ": only the variable holds its record";
        }
    }
    // Fails if the range test passes over a row, which the loop alone would not notice.
    EXPECT_EQ(assignments, 78);
}

TEST_F(VariablesTest, LocalSlotNamingAnOperandIsNoVariable) {
    // Code whose local slot points at the assignment's own operands: the
    // record there would be released by the operator and then written.
    struct Case {
        uint16_t op;
        bool element;
        const char* shows;
    } cases[] = {
        {0x01D2, false, "s += s with the variable in the right operand's slot"},
        {0x0232, false, "pop form of the same"},
        {0x02F2, true, "a[i] += with the array in the right operand's slot"},
        {0x0292, true, "keep form of the same"},
        {0x02D2, true, "a[i] = with the array in the right operand's slot"},
    };
    for (const Case& c : cases) {
        platform::HeadlessClearShownBoxes();
        int base = CurrentFrame->localsBase;
        int before = CurrentFrame->stackPointer;
        TScriptValue right{};
        right.type = c.element ? kTypeStringArray : kTypeString;
        InitValue(&right);
        PushValue(&right);
        if (c.element) PushInt(0);
        // Local slots count from localsBase, so before - base is the slot the right operand was
        // just pushed to.
        Operand op(kScopeLocal, kTypeString, "_s", before - base, c.element ? 1 : 0);
        Assign(c.op, op);
        // The slot lies within the stack's storage but among the operands about to be popped, so
        // it is refused like one beyond the end.
        EXPECT_EQ(BoxesContaining("スタックの外"), 1) << c.shows;
        // Odd blocks are pop forms: 0x02F2 - 0x01B0 = 0x142, and 0x142 / 0x60 = 3, so pop; 0x0292
        // gives 0xE2 / 0x60 = 2, so keep.
        bool pop = (c.op - 0x01B0) / 0x60 % 2 == 1;
        // Refusal does not change the stack effect: the index is consumed and a keep form leaves
        // one value.
        EXPECT_EQ(CurrentFrame->stackPointer, before + (pop ? 0 : 1)) << c.shows;
        while (CurrentFrame->stackPointer > before) PopValue();
    }
}
