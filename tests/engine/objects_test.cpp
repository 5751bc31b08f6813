// Object list queries: functions by decorated-name hash with the current
// object first, code ownership, running an entry, the missing-function
// report with its Cancel path, and old code kept alive after a reload.
#include "engine/objects.h"

#include <gtest/gtest.h>

#include "engine/events.h"
#include "tests/support/box_hook.h"
#include "tests/support/vm_fixture.h"

namespace {

class ObjectsTest : public VmFixture {
protected:
    void TearDown() override {
        ReleaseEventAll();
        VmFixture::TearDown();
    }
};

// "$f@G" in both objects; "$only@A" in a alone.
const char* kObjectA = ".func $f@G\n    PushIntConst 1\n    ReturnFromFunction\n.func $only@A\n    PushIntConst 3\n"
                       "    ReturnFromFunction\n";
const char* kObjectB = ".entry\n.func $f@G\n    PushIntConst 2\n    ReturnFromFunction\n";

TEST_F(ObjectsTest, FunctionsAreFoundByHashCurrentObjectFirstThenInListOrder) {
    TScriptObject* a = Load("a", kObjectA);
    TScriptObject* b = Load("b", kObjectB);  // newest: first in the list
    const uint32_t f = Crc32String("$f@G");
    const struct {
        const char* label;
        uint8_t* current;
        uint8_t* expected;
    } cases[] = {
        {"no current code", nullptr, FindFunctionInObject(b, f)},
        {"running in a", a->code + 1, FindFunctionInObject(a, f)},
        {"running in b", b->code, FindFunctionInObject(b, f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CurrentFrame->code = c.current;
        EXPECT_EQ(FindFunction(f), c.expected);
    }
    CurrentFrame->code = b->code;
    EXPECT_EQ(FindFunction(Crc32String("$only@A")), FindFunctionInObject(a, Crc32String("$only@A")));
    EXPECT_EQ(LookUpFunction(Crc32String("$f@OTHER")), nullptr);
    EXPECT_EQ(BoxCount(), 0);
}

TEST_F(ObjectsTest, CodeBelongsToTheObjectFromItsStartUpToItsEnd) {
    TScriptObject* a = Load("a", kObjectA);
    TScriptObject* b = Load("b", kObjectB);
    EXPECT_EQ(FindObjectByCode(a->code), a);
    EXPECT_EQ(FindObjectByCode(a->code + a->codeSize - 1), a);
    EXPECT_EQ(FindObjectByCode(b->code + b->codeSize / 2), b);
    if (a->code + a->codeSize != b->code) { EXPECT_EQ(FindObjectByCode(a->code + a->codeSize), nullptr); }
    EXPECT_EQ(FindObjectByCode(nullptr), nullptr);
    CurrentFrame->code = b->code + 2;
    EXPECT_EQ(GetCurrentObject(), b);
    EXPECT_EQ(FindObjectByName("a.lmo"), a);
    // ア (0x83 0x41) and ヂ (0x83 0x61) differ only in a trail byte that
    // looks like a letter's case.
    TScriptObject* katakanaA = Load("\x83\x41", kObjectA);
    TScriptObject* katakanaDi = Load("\x83\x61", kObjectB);
    EXPECT_NE(katakanaA, katakanaDi);
    EXPECT_EQ(FindObjectByName("\x83\x41.LMO"), katakanaA);
    EXPECT_EQ(FindObjectByName("\x83\x61.LMO"), katakanaDi);
}

TEST_F(ObjectsTest, RunningAnEntryResetsTheThreadAndAnObjectWithoutOneIsReported) {
    TScriptObject* b = Load("b", kObjectB);
    Load("a", kObjectA);
    PushInt(5);
    PushFrame(main_thread);
    EXPECT_EQ(RunObjectEntry("b"), b);
    EXPECT_EQ(main_thread->frameIndex, 0);
    EXPECT_EQ(main_thread->frames[0].stackPointer, 1);
    EXPECT_EQ(main_thread->frames[0].code, GetObjectEntry(b));
    EXPECT_EQ(BoxCount(), 0);

    RunObjectEntry("a");
    EXPECT_EQ(main_thread->frames[0].code, nullptr);
    EXPECT_EQ(BoxesContaining("[a]実行関数が設定されていません。"), 1);
}

using ObjectsDeathTest = ObjectsTest;

TEST_F(ObjectsDeathTest, MissingFunctionIsReportedEvenInReleaseModeAfterEveryRetryAndCancelEnds) {
    Load("a", kObjectA);
    EXPECT_EXIT(
        {
            SetReleaseMode(1);
            platform::HeadlessClearBoxAnswers();
            platform::HeadlessPushBoxAnswer(kBoxRetry);
            platform::HeadlessPushBoxAnswer(kBoxRetry);
            FindFunction(0xDEADBEEFu);  // the third box takes the default, Cancel
        },
        ::testing::ExitedWithCode(255), "関数 \\[DEADBEEF\\] がメモリ上に発見できませんでした");
}

std::vector<uint8_t> gLateObject;
void LoadLateObject() { LoadScriptObjectFromBytes("late", gLateObject.data(), gLateObject.size()); }

TEST_F(ObjectsTest, MissingFunctionIsLookedUpAgainAfterRetry) {
    TAssembly assembly;
    ASSERT_TRUE(Assemble(kObjectA, &assembly));
    gLateObject = BuildPlainObjectBytes(assembly);
    SetReleaseMode(1);
    platform::HeadlessClearBoxAnswers();
    platform::HeadlessPushBoxAnswer(kBoxRetry);
    // The object arrives while the box is up, as a player's fix would.
    SetBeforeBoxHook(LoadLateObject);
    uint8_t* code = FindFunction(Crc32String("$only@A"));
    SetBeforeBoxHook(nullptr);
    EXPECT_EQ(code, FindFunctionInObject(FindObjectByName("LATE.LMO"), Crc32String("$only@A")));
    EXPECT_EQ(BoxCount(), 1);
    EXPECT_EQ(GetReleaseMode(), 0);  // forced so that the report was shown
}

TEST_F(ObjectsTest, OldCodeStaysAliveWhileAFrameOrAHandlerPointsIntoIt) {
    TScriptObject* a = Load("a", kObjectA);
    uint8_t* oldF = FindFunctionInObject(a, Crc32String("$f@G"));
    uint8_t* oldOnly = FindFunctionInObject(a, Crc32String("$only@A"));
    main_thread->frames[0].code = oldF;
    AddEventHandler(Crc32String("EV"), oldOnly, 0, false);

    const uint32_t generation = GetObjectCodeGeneration();
    ASSERT_EQ(Load("a", kObjectB), a);  // reloaded in place
    EXPECT_EQ(GetObjectCodeGeneration(), generation + 1);
    EXPECT_EQ(GetObjectCount(), 1);
    EXPECT_EQ(GetRetiredCodeCount(), 1);
    EXPECT_EQ(FindObjectByCode(oldF), nullptr);
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    ASSERT_TRUE(FindCodeBlock(oldF, &begin, &end));
    EXPECT_LE(begin, oldF);
    EXPECT_GT(end, oldOnly);
    EXPECT_EQ(LoadLe32(oldF + 2), 1u);  // still the old bytes

    FreeRetiredObjectCode();  // frame and handler hold it
    EXPECT_EQ(GetRetiredCodeCount(), 1);
    main_thread->frames[0].code = nullptr;
    FreeRetiredObjectCode();  // the handler still does
    EXPECT_EQ(GetRetiredCodeCount(), 1);
    ReleaseEventAll();
    FreeRetiredObjectCode();
    EXPECT_EQ(GetRetiredCodeCount(), 0);
    EXPECT_FALSE(FindCodeBlock(oldF, &begin, &end));
}

}  // namespace

namespace {

// A call site keeps its target in the call cache; once the callee's object
// is reloaded and its old code freed, the same site must reach the new code
// (the sanitizer build catches a call into the freed block).
TEST_F(ObjectsTest, CallCacheReachesTheReloadedCodeAfterTheOldCodeIsFreed) {
    Load("lib", ".func $v@L\n    PushIntConst 7\n    ReturnFromFunction\n");
    TScriptObject* caller = Load("caller", ".func main\n    CallScriptFunction $v@L 0\n"
                                           "    AssignIntPop global int @r@GLOBAL\n    ReturnFromFunction\n");
    main_thread->frames[0].code = Function(caller, "main");
    RunPasses(1);
    ASSERT_EQ(GlobalInt("@r@GLOBAL"), 7);

    Load("lib", ".func $v@L\n    PushIntConst 8\n    ReturnFromFunction\n");
    FreeRetiredObjectCode();  // nothing but the call cache pointed into it
    EXPECT_EQ(GetRetiredCodeCount(), 0);
    TScriptThread* again = NewThread(-1);
    again->frames[0].code = Function(caller, "main");
    RunPasses(1);
    EXPECT_EQ(GlobalInt("@r@GLOBAL"), 8);

    // Freeing every object voids every cached address as a reload does.
    const uint32_t generation = GetObjectCodeGeneration();
    FreeAllObjects();
    EXPECT_NE(GetObjectCodeGeneration(), generation);
}

}  // namespace
