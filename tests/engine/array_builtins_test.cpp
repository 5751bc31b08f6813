// The array built-ins: creation by one, two and three dimensions, the
// dimension checks and the size limit, the default arrays, deep copies,
// and a script that creates, writes and copies an array through the
// interpreter.
#include "engine/array_builtins.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "builtin_call_fixture.h"
#include "engine/memory.h"

namespace {

// Calls the array built-ins through the shared fixture, which returns the dimensions, elements and
// reference counts of the result and records the boxes shown. Creation, release and copy are first
// checked one call at a time, and arrays are built by hand where a case needs a state the creators
// do not give. The last two tests assemble small scripts and run them in the interpreter, so that
// arrays also pass through the stack, global variables and element access. Reference counts are
// checked along the way because arrays and their string elements are shared by counting.
class ArrayBuiltinsTest : public BuiltinCallFixture {};

// Asks for a dimension of at least 1. Of the three creators, only the int one shows it.
constexpr const char* kBelowOne = "配列数は1以上を指定してください。";
// Says that the array is too large; the int, float and string creators all show it.
constexpr const char* kTooLarge = "配列が大きすぎます。";

struct TCreateCase {
    const char* name;
    std::vector<TArg> args;
    int32_t a, b, c;       // dimensions of the result (0, 0, 0: no elements)
    const char* message;   // the box shown, or null
    const char* shows;
};

TEST_F(ArrayBuiltinsTest, CreationDimensionsChecksAndLimits) {
    // Arguments fill the dimensions from the right, so a single 5 becomes 1, 1, 5. The size cases
    // sit where a careless product goes wrong: 65536 * 65536 is 2^32 and turns into 0 in 32 bits,
    // and 2048 * 2048 * 128 is 2^29 elements, which at 4 bytes each need 2^31 bytes.
    const TCreateCase cases[] = {
        {"dim_create#", {Int(5)}, 1, 1, 5, nullptr, "one argument: 1, 1, n"},
        {"dim_create#", {Int(3), Int(4)}, 1, 3, 4, nullptr, "two: 1, d1, d2"},
        {"dim_create#", {Int(2), Int(3), Int(4)}, 2, 3, 4, nullptr, "three: d1, d2, d3"},
        {"dim_create%#", {Int(2), Int(3), Int(4)}, 2, 3, 4, nullptr, "a float array"},
        {"dim_create$#", {Int(2)}, 1, 1, 2, nullptr, "a string array"},
        {"dim_create#", {Int(1), Int(1), Int(1), Int(9)}, 4, 4, 4, nullptr, "four arguments: every dimension 4"},
        {"dim_create#", {Int(0)}, 0, 0, 0, kBelowOne, "a zero dimension: reported, no elements"},
        {"dim_create#", {Int(5), Int(-1)}, 0, 0, 0, kBelowOne, "a negative dimension"},
        {"dim_create#", {}, 0, 0, 0, kBelowOne, "no argument: dimensions 0"},
        {"dim_create%#", {Int(0)}, 0, 0, 0, nullptr, "only the int array's creator reports"},
        {"dim_create$#", {Int(-3), Int(2)}, 0, 0, 0, nullptr, "nor the string array's, and it makes no element"},
        {"dim_create#", {Int(65536), Int(65536), Int(1)}, 0, 0, 0, kTooLarge,
         "2^32 elements: the product would wrap to 0 in 32 bits"},
        {"dim_create#", {Int(INT_MAX), Int(INT_MAX), Int(INT_MAX)}, 0, 0, 0, kTooLarge, "far past 64 bits of product"},
        {"dim_create%#", {Int(2048), Int(2048), Int(128)}, 0, 0, 0, kTooLarge, "2^29 elements: 2^31 bytes stored"},
        {"dim_create$#", {Int(1), Int(65536), Int(65536)}, 0, 0, 0, kTooLarge, "every creator refuses"},
    };
    for (const TCreateCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.shows);
        // The box count below is per case, so boxes from the previous case must go first.
        platform::HeadlessClearShownBoxes();
        TResult r = Call(c.name, c.args);
        // "dim_create" is ten characters long, so index 10 holds the suffix that selects the type:
        // # for int, % for float, $ for string.
        const int16_t type = c.name[10] == '#' ? kTypeIntArray : c.name[10] == '%' ? kTypeFloatArray : kTypeStringArray;
        EXPECT_EQ(r.type, type);
        EXPECT_EQ(r.dims[0], c.a);
        EXPECT_EQ(r.dims[1], c.b);
        EXPECT_EQ(r.dims[2], c.c);
        // Widened to size_t before multiplying. A refused creation has dimensions 0, 0, 0, so its
        // expected element list is empty.
        const size_t count = static_cast<size_t>(c.a) * c.b * c.c;
        if (type == kTypeStringArray) {
            EXPECT_EQ(r.texts.size(), count);
        } else {
            // Float arrays are compared as integers as well, which works because 0.0f has all its
            // bits clear.
            EXPECT_EQ(r.ints, std::vector<int32_t>(count, 0));
        }
        // The exact count also catches a second, unexpected box that the text search below would
        // miss.
        EXPECT_EQ(BoxCount(), c.message ? 1 : 0);
        if (c.message) {
            EXPECT_EQ(BoxesContaining(c.message), 1);
        }
    }
}

TEST_F(ArrayBuiltinsTest, StringElementsAreEmptyRecordsOfTheirOwn) {
    TScriptArray* a = nullptr;
    {
        // The dispatch is done by hand here because the test needs the string records themselves,
        // not copies of their text.
        PushInt(3);
        uint32_t selectors[2];
        GetBuiltinSelectors("dim_create$#", selectors);
        bool retry = false;
        DispatchBuiltin(selectors[0], 1, 0, &retry);
        a = TakeTopValue()->arr;  // the test takes the stack's reference
    }
    ASSERT_EQ(ArrayElementCount(a), 3);
    const TArrayElement* e = ArrayElements(a);
    for (int k = 0; k < 3; ++k) {
        ASSERT_NE(e[k].str, nullptr);
        EXPECT_EQ(e[k].str->refs, 1);
        // The length counts the closing zero, so an empty string has length 1.
        EXPECT_EQ(e[k].str->length, 1);
        EXPECT_STREQ(StringText(e[k].str), "");
    }
    EXPECT_NE(e[0].str, e[1].str);
    EXPECT_NE(e[1].str, e[2].str);
    // Taking the value off the stack made the test the owner of this reference, so it has to give
    // it back.
    ReleaseArray(a);
}

TEST_F(ArrayBuiltinsTest, ReleaseGivesTheDefaultOneByOneByOneArray) {
    const struct {
        const char* name;
        int16_t type;
    } cases[] = {{"dim_release#", kTypeIntArray}, {"dim_release%#", kTypeFloatArray}, {"dim_release$#", kTypeStringArray}};
    for (const auto& c : cases) {
        TResult r = Call(c.name, {});
        EXPECT_EQ(r.type, c.type) << c.name;
        // The product is 1 only if no dimension is 0, so the default array can be indexed at once,
        // unlike a refused one.
        EXPECT_EQ(r.dims[0] * r.dims[1] * r.dims[2], 1) << c.name;
        if (c.type == kTypeStringArray) {
            EXPECT_EQ(r.texts, std::vector<std::string>{""});
            EXPECT_EQ(r.elementRefs, std::vector<int32_t>{1});
        } else {
            EXPECT_EQ(r.ints, std::vector<int32_t>{0}) << c.name;
        }
    }
}

TEST_F(ArrayBuiltinsTest, CopiesAreDeep) {
    TScriptArray* ints = NewScriptArray(kTypeInt, 1, 2, 3);
    // Gives -7, 3, 13, 23, 33, 43: six different values, so a copy that mixed up the order or
    // dropped the sign would show.
    for (int k = 0; k < 6; ++k) ArrayElements(ints)[k].i = 10 * k - 7;
    TResult r = Call("dim_copy#", {Array(ints, kTypeIntArray)});
    EXPECT_EQ(r.type, kTypeIntArray);
    // A copy that merely raised the count would return the source record itself.
    EXPECT_NE(r.record, ints);
    EXPECT_EQ(r.dims[1], 2);
    EXPECT_EQ(r.dims[2], 3);
    EXPECT_EQ(r.ints, (std::vector<int32_t>{-7, 3, 13, 23, 33, 43}));
    EXPECT_EQ(ints->refs, 1) << "the argument's reference was released, the source kept";

    TScriptArray* texts = NewScriptArray(kTypeString, 1, 1, 3);
    ArrayElements(texts)[0].str = NewScriptStringZ(Sj("日本").c_str());
    ArrayElements(texts)[1].str = nullptr;  // a string array may hold no record
    ArrayElements(texts)[2].str = NewScriptStringZ("x");
    r = Call("dim_copy$#", {Array(texts, kTypeStringArray)});
    EXPECT_EQ(r.texts, (std::vector<std::string>{Sj("日本"), "", "x"}));
    EXPECT_EQ(r.elementRefs, (std::vector<int32_t>{1, 1, 1})) << "new records, each held once";
    // The first text is two characters of two bytes in Shift-JIS plus the zero, which makes 5. The
    // null element became an empty record of length 1, and "x" with its zero has length 2.
    EXPECT_EQ(r.elementLengths, (std::vector<int32_t>{5, 1, 2}));
    EXPECT_EQ(ArrayElements(texts)[0].str->refs, 1) << "the source's elements are not shared";

    // An argument of the wrong kind gives the default array, never a copy
    // of its words.
    r = Call("dim_copy$#", {Array(ints, kTypeIntArray)});
    EXPECT_EQ(r.texts, std::vector<std::string>{""});
    r = Call("dim_copy#", {Array(texts, kTypeStringArray)});
    EXPECT_EQ(r.ints, std::vector<int32_t>{0});
    r = Call("dim_copy#", {Int(5)});
    EXPECT_EQ(r.ints, std::vector<int32_t>{0});
    ReleaseArray(ints);
    ReleaseArray(texts);
}

TEST_F(ArrayBuiltinsTest, CopyOfAnEmptyArrayIsEmpty) {
    // Built by hand: the block is cleared first, which sets the dimensions to 0, and only then are
    // the count and the type filled in.
    auto* empty = static_cast<TScriptArray*>(MemAlloc(sizeof(TScriptArray)));
    std::memset(empty, 0, sizeof(TScriptArray));
    empty->refs = 1;
    empty->elementType = kTypeString;
    TResult r = Call("dim_copy$#", {Array(empty, kTypeStringArray)});
    EXPECT_EQ(r.type, kTypeStringArray);
    EXPECT_EQ(r.dims[0], 0);
    EXPECT_TRUE(r.texts.empty());
    ReleaseArray(empty);
}

TEST_F(ArrayBuiltinsTest, AScriptCreatesWritesAndCopiesAnArray) {
    // a = dim_create#(2, 3, 4); a[1][2][3] = 77; b = dim_copy#(a);
    // b[1][2][3] = 5; s = strmid$(strupr$("xｙz日本"), 1, 3)
    const std::string text = ".func main\n"
                             "    PushIntConst 4\n    PushIntConst 3\n    PushIntConst 2\n"
                             "    CallBuiltin dim_create# 3\n"
                             "    AssignIntArrayPop global int[] @a@GLOBAL\n"
                             "    PushIntConst 77\n    PushIntConst 1\n    PushIntConst 2\n    PushIntConst 3\n"
                             "    AssignElementIntPop global int @a@GLOBAL idx=3\n"
                             "    PushVariable global int[] @a@GLOBAL\n"
                             "    CallBuiltin dim_copy# 1\n"
                             "    AssignIntArrayPop global int[] @b@GLOBAL\n"
                             "    PushIntConst 5\n    PushIntConst 1\n    PushIntConst 2\n    PushIntConst 3\n"
                             "    AssignElementIntPop global int @b@GLOBAL idx=3\n"
                             "    PushIntConst 3\n    PushIntConst 1\n"
                             "    PushStringConst \"x\\x82\\x99z\\x93\\xFA\\x96\\x7B\"\n"
                             "    CallBuiltin strupr$ 1\n"
                             "    CallBuiltin strmid$ 3\n"
                             "    AssignStringPop global string @s@GLOBAL\n"
                             "    ReturnFromFunction\n";
    // Arguments are pushed last first, so 4, 3, 2 calls dim_create#(2, 3, 4). An element
    // assignment instead takes the value first and then its indexes from left to right.
    TScriptObject* o = Load("arrays", text);
    ASSERT_NE(o, nullptr);
    // Execution starts wherever the first frame's code pointer stands, so it must be set before
    // the pass runs.
    main_thread->frames[0].code = Function(o, "main");
    RunPasses(1);
    EXPECT_EQ(BoxCount(), 0);
    TScriptValue* a = Global("@a@GLOBAL");
    TScriptValue* b = Global("@b@GLOBAL");
    TScriptValue* s = Global("@s@GLOBAL");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(ArrayElementCount(a->arr), 24);
    EXPECT_EQ(a->arr->dimA, 2);
    EXPECT_EQ(a->arr->dimC, 4);
    // The last index varies fastest: (1 * 3 + 2) * 4 + 3 = 23, the last of the 24 elements. A
    // wrong stride would land elsewhere or outside the array.
    EXPECT_EQ(ArrayElements(a->arr)[(1 * 3 + 2) * 4 + 3].i, 77);
    // The copy was written after it was made, so 5 here beside 77 above shows that the two share
    // no storage.
    EXPECT_EQ(ArrayElements(b->arr)[(1 * 3 + 2) * 4 + 3].i, 5);
    // The global is the sole owner; the references pushed for the copy call were released.
    EXPECT_EQ(a->arr->refs, 1);
    // strmid$ counts characters, not bytes: starting at 1 and taking 3 skips the x and keeps a
    // two-byte letter, z and 日. strupr$ has raised the full-width letter too.
    EXPECT_STREQ(ValueText(s), Sj("ＹZ日").c_str());
}

// An array refused at creation has no element: writing and reading one
// through the interpreter reports the uninitialised array and touches
// nothing.
TEST_F(ArrayBuiltinsTest, ARefusedArrayIsSafeToIndex) {
    const std::string text = ".func main\n"
                             "    PushIntConst 0\n"
                             "    CallBuiltin dim_create# 1\n"
                             "    AssignIntArrayPop global int[] @a@GLOBAL\n"
                             "    PushIntConst 5\n    PushIntConst 3\n"
                             "    AssignElementIntPop global int @a@GLOBAL idx=1\n"
                             "    PushIntConst 3\n"
                             "    PushArrayElement global int @a@GLOBAL idx=1\n"
                             "    AssignIntPop global int @x@GLOBAL\n"
                             "    ReturnFromFunction\n";
    TScriptObject* o = Load("refused", text);
    ASSERT_NE(o, nullptr);
    main_thread->frames[0].code = Function(o, "main");
    RunPasses(1);
    EXPECT_EQ(BoxesContaining(kBelowOne), 1);
    // One box comes from the write and one from the read. The script keeps running after each
    // report, and the failed read yields 0.
    EXPECT_EQ(BoxesContaining("配列が初期化されていません。"), 2);
    EXPECT_EQ(GlobalInt("@x@GLOBAL"), 0);
    ASSERT_NE(Global("@a@GLOBAL"), nullptr);
    // The variable does receive an array record, one with no elements, so later code finds a valid
    // pointer and an element count of 0.
    EXPECT_EQ(ArrayElementCount(Global("@a@GLOBAL")->arr), 0);
}

}  // namespace
