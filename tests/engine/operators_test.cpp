// Operators over the type grid, with the fixed results scripts rely on:
// division by zero, the three comparisons that give -1, shift counts,
// wrapping arithmetic and string and array operators.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/opcodes.h"
#include "engine/operators.h"
#include "tests/support/vm_fixture.h"

namespace {

// One operand or expected result: a type tag plus the payload that tag selects. A double holds
// every int32 and every float exactly, so n can serve both numeric types. The helpers below fill
// the fields by position, so the field order must stay in step with them.
struct V {
    int type;
    double n;           // int or float payload
    const char* s;      // string payload
};
V I(double n) { return {kTypeInt, n, nullptr}; }
V F(double n) { return {kTypeFloat, n, nullptr}; }
V S(const char* s) { return {kTypeString, 0, s}; }

// Goes from double to int64 and only then to int32. The first step is in range for every row here,
// while a direct cast of a double beyond int32 would be undefined.
void Push(const V& v) {
    if (v.type == kTypeInt) PushInt(static_cast<int32_t>(static_cast<int64_t>(v.n)));
    else if (v.type == kTypeFloat) PushFloat(static_cast<float>(v.n));
    else PushString(v.s);
}

// One row of the grid. The left operand is pushed first, so the right one is on top when the
// operator runs. The result carries its own type, because comparisons of floats or strings still
// yield an int.
struct BinaryCase {
    uint16_t op;
    V left, right, result;
    const char* shows;
};

}  // namespace

class OperatorsTest : public VmFixture {
protected:
    // Checks the value on top of the stack but leaves it there, so the caller has to pop it. The
    // type comes first and is fatal, since it decides which payload field may be read. A fatal
    // failure leaves only this helper; the caller's loop goes on.
    void ExpectTop(const V& expected, const char* shows) {
        TScriptValue* top = TopValue();
        ASSERT_EQ(top->type, expected.type) << shows;
        if (expected.type == kTypeInt) EXPECT_EQ(top->i, static_cast<int32_t>(static_cast<int64_t>(expected.n))) << shows;
        else if (expected.type == kTypeFloat) EXPECT_FLOAT_EQ(top->f, static_cast<float>(expected.n)) << shows;
        else {
            EXPECT_STREQ(ValueText(top), expected.s) << shows;
            // The stored length counts the terminating zero: "abcd" has length 5.
            EXPECT_EQ(top->str->length, static_cast<int>(std::strlen(expected.s)) + 1) << shows;
            // One reference means that the stack slot alone owns the result, so popping it frees
            // the record.
            EXPECT_EQ(top->str->refs, 1) << shows;
        }
    }
};

TEST_F(OperatorsTest, BinaryOperatorsOverTheTypeGrid) {
    // Kept as doubles to fit V; both limits are exact in a double.
    const double kMin = INT32_MIN, kMax = INT32_MAX;
    // The last digit of each opcode follows the operand type: 0 or 8 for int, 1 or 9 for float, 2
    // or A for string. Two rows worth tracing: 300000 / 0 becomes 300000 x 10000 = 3000000000,
    // which wraps to -1294967296, and 5.0 / 0.0 becomes 5 / 0.00001 = 500000. True is not uniform:
    // only 0x0141, 0x0148 and 0x0149 give -1, so a change that unifies the comparisons fails here.
    const BinaryCase cases[] = {
        {0x0100, I(6), I(-7), I(-42), "int multiply"},
        {0x0100, I(65536), I(65536), I(0), "int multiply wraps"},
        {0x0101, F(1.5), F(4), F(6), "float multiply"},
        {0x0101, I(3), F(0.5), F(1.5), "int operand of a float operator is converted"},
        {0x0108, I(7), I(2), I(3), "7 / 2"},
        {0x0108, I(-7), I(2), I(-3), "-7 / 2 truncates toward zero"},
        {0x0108, I(5), I(0), I(50000), "5 / 0 gives the dividend x 10000"},
        {0x0108, I(kMin), I(-1), I(kMin), "INT_MIN / -1 gives INT_MIN"},
        {0x0108, I(300000), I(0), I(static_cast<int32_t>(3000000000u)), "x 10000 wraps"},
        {0x0109, F(5), F(0), F(500000), "5.0 / 0.0 divides by 0.00001"},
        {0x0109, F(1), F(4), F(0.25), "float divide"},
        {0x0110, I(-7), I(2), I(-1), "-7 % 2 keeps the dividend's sign"},
        {0x0110, I(5), I(0), I(0), "5 % 0 gives 0"},
        {0x0110, I(kMin), I(-1), I(0), "INT_MIN % -1 gives 0"},
        {0x0118, I(kMax), I(1), I(kMin), "int add wraps"},
        {0x0119, I(3), F(0.5), F(3.5), "3 (int) + 0.5"},
        {0x0119, F(0.25), F(0.5), F(0.75), "float add"},
        {0x011A, S("ab"), S("cd"), S("abcd"), "string add"},
        {0x0120, I(kMin), I(1), I(kMax), "int subtract wraps"},
        {0x0121, F(1), F(0.25), F(0.75), "float subtract"},
        {0x0128, I(-8), I(1), I(-4), "-8 >> 1 is arithmetic"},
        {0x0128, I(-8), I(33), I(-4), "shift right count & 31"},
        {0x0130, I(1), I(33), I(2), "1 << 33 gives 2"},
        {0x0130, I(1), I(31), I(kMin), "1 << 31"},
        {0x0138, I(3), I(3), I(1), "int <="},
        {0x0138, I(4), I(3), I(0), "int <= false"},
        {0x0139, F(2.5), F(2.5), I(1), "float <="},
        {0x013A, S("abc"), S("ABD"), I(1), "string <= ignores case"},
        {0x0140, I(2), I(3), I(1), "int < gives 1"},
        {0x0141, F(2.5), F(3), I(-1), "float < gives -1"},
        {0x0141, F(3), F(2.5), I(0), "float < false"},
        {0x0142, S("b"), S("A"), I(0), "string < false"},
        {0x0148, I(3), I(3), I(-1), "int >= gives -1"},
        {0x0148, I(2), I(3), I(0), "int >= false"},
        {0x0149, F(3), F(3), I(-1), "float >= gives -1"},
        {0x014A, S("b"), S("B"), I(1), "string >= gives 1"},
        {0x0150, I(4), I(3), I(1), "int >"},
        {0x0151, F(4), F(3), I(1), "float >"},
        {0x0152, S("b"), S("a"), I(1), "string >"},
        {0x0158, I(5), I(5), I(1), "int =="},
        {0x0159, F(0.5), F(0.5), I(1), "float =="},
        {0x0159, F(NAN), F(NAN), I(0), "NaN is not equal to itself"},
        {0x015A, S("abc"), S("ABC"), I(1), "abc and ABC compare equal"},
        {0x0160, I(5), I(6), I(1), "int !="},
        {0x0161, F(1), F(1), I(0), "float != false"},
        {0x0162, S("x"), S("X"), I(0), "string != ignores case"},
        {0x0168, I(0xF0), I(0x3C), I(0xCC), "xor"},
        {0x0170, I(2), I(3), I(1), "logical and gives 1"},
        {0x0170, I(2), I(0), I(0), "logical and"},
        {0x0178, I(0), I(-5), I(1), "logical or gives 1"},
        {0x0178, I(0), I(0), I(0), "logical or"},
        {0x0180, I(0xF0), I(0x3C), I(0x30), "and"},
        {0x0188, I(0xF0), I(0x3C), I(0xFC), "or"},
    };
    for (const BinaryCase& c : cases) {
        // Two values go in and one comes out, so the depth afterwards must be exactly one more
        // than this.
        int before = CurrentFrame->stackPointer;
        Push(c.left);
        Push(c.right);
        // Fatal, because a refused opcode gives no result for the checks below to look at.
        ASSERT_TRUE(ExecuteOperator(c.op)) << c.shows;
        EXPECT_EQ(CurrentFrame->stackPointer, before + 1) << c.shows;
        ExpectTop(c.result, c.shows);
        PopValue();
    }
    // Division by zero and overflow have fixed results and must not bring up a message box.
    EXPECT_EQ(BoxCount(), 0);
}

TEST_F(OperatorsTest, StringComparisonStepsOverDoubleByteCharacters) {
    // 0x83 0x61 is one double-byte character; its trail byte 'a' must not be
    // folded to match 0x83 0x41.
    PushString("\x83\x61");
    PushString("\x83\x41");
    // Folding byte by byte would turn 0x41 into 0x61, make the two texts equal and push 1.
    ExecuteOperator(0x015A);
    EXPECT_EQ(TopValue()->i, 0);
    PopValue();
    struct Case {
        const char* a;
        const char* b;
        // Only the sign of the comparison counts, not its size, so the loop reduces the result to
        // -1, 0 or 1 first.
        int sign;
        const char* shows;
    } cases[] = {
        {"\x83\x61Z", "\x83\x61z", 0, "letters after a double-byte character still fold"},
        {"ab", "abc", -1, "a prefix sorts first"},
        {"_", "A", -1, "letters fold to lower case: '_' sorts before 'a'"},
        {"\x81\x40", "\xB1", 1, "a double-byte character sorts after a single byte above its lead"},
        {"\xB1", "\x81\x40", -1, "the same the other way"},
        {"\x88\x9F", "\x88\xA0", -1, "double-byte codes compare as a whole"},
    };
    // The '_' row pins the direction of folding: 0x5F lies below 'a' (0x61) but above 'A' (0x41),
    // so folding to upper case would flip the sign. In the 0x8140 rows the pair is compared as one
    // number, 0x8140 against 0xB1, although its lead byte alone is the smaller.
    for (const Case& c : cases) {
        int r = CompareScriptTextNoCase(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.shows;
    }
}

// Both arrays are set up in the same way, so a comparison by content could not tell them apart;
// only the record's address can. The 0x0163 to 0x0165 rows expect the opposite answer to the
// 0x015B to 0x015D rows.
TEST_F(OperatorsTest, ArrayEqualityIsIdentityOfTheRecord) {
    TScriptValue a{};
    a.type = kTypeIntArray;
    InitValue(&a);
    TScriptValue b{};
    b.type = kTypeIntArray;
    InitValue(&b);
    struct Case {
        uint16_t op;
        bool same;
        int expected;
    } cases[] = {{0x015B, true, 1}, {0x015B, false, 0}, {0x0163, true, 0}, {0x0163, false, 1},
                 {0x015C, true, 1}, {0x015D, false, 0}, {0x0164, true, 0}, {0x0165, false, 1}};
    for (const Case& c : cases) {
        // Left uninitialised, so CopyValue must not try to release what it overwrites. The copies
        // are not released here either: their references pass to the stack, and the operator has
        // to drop them.
        TScriptValue l, r;
        CopyValue(&l, &a);
        CopyValue(&r, c.same ? &a : &b);
        PushValue(&l);
        PushValue(&r);
        ExecuteOperator(c.op);
        EXPECT_EQ(TopValue()->type, kTypeInt);
        EXPECT_EQ(TopValue()->i, c.expected) << std::hex << c.op;
        PopValue();
    }
    // Both operands were released by every comparison.
    EXPECT_EQ(a.arr->refs, 1);
    // The local variables still hold the last reference to each record, so the counts can be read
    // safely before the releases below.
    EXPECT_EQ(b.arr->refs, 1);
    ReleaseValue(&a);
    ReleaseValue(&b);
}

// Covers logical not (0x0190: 7 gives 0), complement (0x0198: 0 gives -1), negation (0x01A0,
// 0x01A1) and operators that leave the value as it is. Negating INT32_MIN wraps back to INT32_MIN,
// as its positive counterpart does not fit.
TEST_F(OperatorsTest, UnaryOperatorsWorkInPlace) {
    struct Case {
        uint16_t op;
        V in, out;
    } cases[] = {
        {0x0190, I(0), I(1)},          {0x0190, I(7), I(0)},     {0x0198, I(0), I(-1)},
        {0x01A0, I(5), I(-5)},         {0x01A0, I(INT32_MIN), I(INT32_MIN)},
        {0x01A1, F(2.5), F(-2.5)},     {0x0191, F(2.5), F(2.5)}, {0x01A8, I(3), I(3)},
        {0x01A9, F(1.5), F(1.5)},
    };
    for (const Case& c : cases) {
        Push(c.in);
        ASSERT_TRUE(ExecuteOperator(c.op));
        ExpectTop(c.out, "unary");
        PopValue();
    }
}

TEST_F(OperatorsTest, OnlyTheGridsCombinationsAreOperators) {
    int operators = 0;
    // Walks all 176 codes of the range. No operands are pushed, so an unknown code must be refused
    // before anything is taken from the stack.
    for (int op = 0x0100; op < 0x01B0; ++op) {
        bool known = FindOpcode(static_cast<uint16_t>(op)) != nullptr;
        if (known) ++operators;
        if (!known) {
            EXPECT_FALSE(ExecuteOperator(static_cast<uint16_t>(op))) << std::hex << op;
        }
    }
    // Known codes are only counted here, so adding or dropping an operator in the opcode table
    // means updating this number.
    EXPECT_EQ(operators, 48);
}

TEST_F(OperatorsTest, IntOperatorOnAStringReleasesItInsteadOfKeepingAHalfPointer) {
    PushString("text");
    PushInt(1);
    // Only the type of the result is checked; the number that comes out is not part of the
    // contract.
    ExecuteOperator(0x0118);
    EXPECT_EQ(TopValue()->type, kTypeInt);  // no string record left behind (ASan checks the release)
    PopValue();
}

TEST_F(OperatorsTest, FloatToIntConversionIsDefinedEverywhere) {
    struct Case {
        float in;
        int32_t out;
    } cases[] = {{2.9f, 2},          {-2.9f, -2},           {2147483520.0f, 2147483520},
                 {2147483648.0f, INT32_MIN}, {-2147483648.0f, INT32_MIN}, {-3e10f, INT32_MIN},
                 {NAN, INT32_MIN},  {INFINITY, INT32_MIN}};
    // 2147483520 is the largest float below 2^31 and still converts exactly. The next float, 2^31
    // itself, no longer fits and gives INT32_MIN, as do NaN and the infinity. A plain C++ cast
    // would be undefined for those.
    for (const Case& c : cases) EXPECT_EQ(FloatToIntTruncate(c.in), c.out) << c.in;
}

TEST_F(OperatorsTest, StringOperatorOnAScalarIsReportedAndReadsAnEmptyText) {
    // An int whose payload is no string record must never be read as one.
    struct Case {
        uint16_t op;
        V left, right, result;
    } cases[] = {
        {0x011A, S("ab"), I(0x1234), S("ab")},
        {0x011A, I(0x1234), F(2), S("")},
        {0x015A, I(0x1234), S(""), I(1)},
        {0x0142, S("a"), I(0x1234), I(0)},
    };
    // A scalar counts as the empty text, so "ab" + 0x1234 gives "ab", and "a" < 0x1234 asks
    // whether "a" sorts before "" and gives 0. The second row has two scalar operands yet expects
    // a single box.
    for (const Case& c : cases) {
        // Clears the record of boxes so that the count below belongs to this row alone.
        platform::HeadlessClearShownBoxes();
        Push(c.left);
        Push(c.right);
        ExecuteOperator(c.op);
        EXPECT_EQ(BoxesContaining("文字列ではない値"), 1) << std::hex << c.op;
        ExpectTop(c.result, "scalar operand of a string operator");
        PopValue();
    }
}
