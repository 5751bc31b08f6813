// Script values: reference counting, defaults, the stack growth rule and
// array element indexes.
#include <gtest/gtest.h>

#include "tests/support/vm_fixture.h"

using ValuesTest = VmFixture;

// Each push of the first loop stores the pointer it started from, so slot n holds n and a value
// lost while the slot array moves shows up later. The loop stops at pointer 1015, one short of the
// limit, which pins the growth to a single push.
TEST_F(ValuesTest, StackGrowsBy256WhenThePointerReachesCapacityLessEight) {
    // A fresh thread starts at stack pointer 1 with 1024 slots.
    EXPECT_EQ(CurrentThread->stackCapacity, kInitialStackCapacity);
    while (CurrentFrame->stackPointer < 1015) PushInt(CurrentFrame->stackPointer);
    EXPECT_EQ(CurrentThread->stackCapacity, 1024);
    PushInt(7);  // pointer 1016 = 1024 - 8
    EXPECT_EQ(CurrentThread->stackCapacity, 1280);
    while (CurrentFrame->stackPointer < 1271) PushFloat(1.5f);
    // Pointer 1271 is 1280 - 9, again one below the limit: the rule is measured from the current
    // capacity, not from the initial 1024.
    EXPECT_EQ(CurrentThread->stackCapacity, 1280);
    PushString("x");  // pointer 1272 = 1280 - 8
    EXPECT_EQ(CurrentThread->stackCapacity, 1536);
    // Values survived the moves of the slot array.
    EXPECT_EQ(CurrentThread->stack[1000].i, 1000);
    // This slot was written by the very push that caused the growth.
    EXPECT_EQ(CurrentThread->stack[1015].i, 7);
    EXPECT_STREQ(ValueText(TopValue()), "x");
}

TEST_F(ValuesTest, PushedValuesCarryTypeAndLocalScope) {
    PushInt(-3);
    PushFloat(2.5f);
    PushString("ab");
    TScriptValue* s = TopValue();
    EXPECT_EQ(s->type, kTypeString);
    EXPECT_EQ(s->scope, kScopeLocal);
    // Length counts the terminating zero: two letters plus one.
    EXPECT_EQ(s->str->length, 3);
    EXPECT_GE(s->str->capacity, 3 + kStringSpare);
    EXPECT_EQ((s - 1)->type, kTypeFloat);
    EXPECT_FLOAT_EQ((s - 1)->f, 2.5f);
    EXPECT_EQ((s - 2)->i, -3);
    PopValue();
    PopValue();
    EXPECT_EQ(PopInt(), -3);
    EXPECT_EQ(CurrentFrame->stackPointer, 1);
}

TEST_F(ValuesTest, CopyAndReleaseShareTheRecordUntilTheLastHolder) {
    TScriptValue a{};
    a.type = kTypeString;
    InitValue(&a);
    ASSERT_EQ(a.str->refs, 1);
    EXPECT_EQ(a.str->length, 1);
    // b holds garbage at this point, so CopyValue has to overwrite it without releasing what it
    // seems to hold.
    TScriptValue b;
    CopyValue(&b, &a);
    EXPECT_EQ(a.str, b.str);
    EXPECT_EQ(a.str->refs, 2);
    ReleaseValue(&b);
    EXPECT_EQ(a.str->refs, 1);
    ReleaseValue(&a);  // freed here; ASan reports a double free or leak otherwise
}

TEST_F(ValuesTest, DefaultsOfEveryType) {
    struct Case {
        int type;
        int elementType;
    } cases[] = {{kTypeIntArray, kTypeInt}, {kTypeFloatArray, kTypeFloat}, {kTypeStringArray, kTypeString}};
    for (const Case& c : cases) {
        TScriptValue v{};
        v.type = static_cast<int16_t>(c.type);
        InitValue(&v);
        ASSERT_NE(v.arr, nullptr);
        EXPECT_EQ(v.arr->dimA, 1);
        EXPECT_EQ(v.arr->dimB, 1);
        EXPECT_EQ(v.arr->dimC, 1);
        EXPECT_EQ(v.arr->elementType, c.elementType);
        if (c.type == kTypeStringArray) {
            // InitValue gives a string array's element an empty record, whereas NewScriptArray
            // leaves its string elements null.
            ASSERT_NE(ArrayElements(v.arr)[0].str, nullptr);
            EXPECT_STREQ(StringText(ArrayElements(v.arr)[0].str), "");
        } else {
            // Covers the float array as well: 0.0f has all bits zero.
            EXPECT_EQ(ArrayElements(v.arr)[0].i, 0);
        }
        ReleaseValue(&v);
    }
    TScriptValue n{};
    n.type = kTypeFloat;
    // A leftover word, so that the zero below proves InitValue clears it.
    n.raw = 12345;
    InitValue(&n);
    EXPECT_EQ(n.raw, 0u);
}

TEST_F(ValuesTest, ReleasingAStringArrayReleasesEachElementOnceAndSkipsNull) {
    TScriptArray* a = NewScriptArray(kTypeString, 1, 1, 3);
    TScriptString* shared = NewScriptStringZ("kept");
    ArrayElements(a)[0].str = shared;
    // Creation gave one reference, which the array now owns; this adds a second, so the count goes
    // from 2 to 1 when the array is released.
    RetainString(shared);  // one reference held here
    ArrayElements(a)[2].str = NewScriptStringZ("owned");
    // element 1 stays null
    TScriptValue v{};
    v.type = kTypeStringArray;
    v.arr = a;
    ReleaseValue(&v);
    EXPECT_EQ(shared->refs, 1);
    ReleaseString(shared);
}

TEST_F(ValuesTest, ArrayIndexesWrapAroundEveryExtent) {
    struct Case {
        int a, b, c;
        std::vector<int> indexes;  // pushed in this order (innermost last)
        int64_t expected;
        const char* shows;
    } cases[] = {
        {1, 1, 5, {-1}, 4, "-1 is the last element"},
        {1, 1, 5, {7}, 2, "past the end wraps"},
        {1, 1, 5, {-6}, 4, "far negative wraps"},
        {1, 3, 4, {2, 1}, 9, "y = 2, x = 1 of 3 x 4"},
        {1, 3, 4, {-1, -1}, 11, "both wrap"},
        {2, 3, 4, {1, 2, 3}, 23, "three dimensions"},
        {2, 3, 4, {-1, 5, -5}, 1 * 12 + 2 * 4 + 3, "three dimensions wrap"},
        {1, 1, 5, {INT32_MIN}, 2, "INT_MIN wraps without overflow"},
    };
    // Each index is reduced to 0..extent-1, also when negative, then combined as (i * b + j) * c +
    // k. For {-1, 5, -5} in 2 x 3 x 4 that is 1, 2, 3, giving (1 * 3 + 2) * 4 + 3 = 23. INT32_MIN
    // has remainder -3 by 5, so it becomes 2.
    for (const Case& c : cases) {
        TScriptValue v{};
        v.type = kTypeIntArray;
        v.arr = NewScriptArray(kTypeInt, c.a, c.b, c.c);
        for (int i : c.indexes) PushInt(i);
        int before = CurrentFrame->stackPointer;
        EXPECT_EQ(ComputeArrayIndex(&v, static_cast<int>(c.indexes.size())), c.expected) << c.shows;
        EXPECT_EQ(CurrentFrame->stackPointer, before - static_cast<int>(c.indexes.size())) << c.shows;
        ReleaseValue(&v);
    }
}

TEST_F(ValuesTest, AStringWhereAnIndexBelongsIsReleasedAndCountsAsZero) {
    TScriptValue v{};
    v.type = kTypeIntArray;
    v.arr = NewScriptArray(kTypeInt, 1, 1, 4);
    PushString("not an index");  // the leak checker sees it if the pop keeps it
    const int before = CurrentFrame->stackPointer;
    // The pop must drop the string's reference and yield 0 instead of reading its pointer as a
    // number; 0 then selects the first element.
    EXPECT_EQ(ComputeArrayIndex(&v, 1), 0);
    EXPECT_EQ(CurrentFrame->stackPointer, before - 1);
    ReleaseValue(&v);
}

TEST_F(ValuesTest, ArrayWithAZeroDimensionIsReportedAndNeverIndexed) {
    TScriptValue v{};
    v.type = kTypeIntArray;
    v.arr = NewScriptArray(kTypeInt, 1, 1, 2);
    v.arr->dimC = 0;  // as a damaged save could leave it
    PushInt(3);
    // A zero extent leaves nothing to take a remainder by, so the result is -1, outside the range
    // of real element indexes, and a caller must test for it before indexing.
    EXPECT_EQ(ComputeArrayIndex(&v, 1), -1);
    EXPECT_EQ(BoxesContaining("配列が初期化されていません。"), 1);
    ReleaseValue(&v);
}
