// Virtual-machine reset and teardown: what a reset keeps and clears after a
// run, and the teardown stages in their order.
#include "engine/vm_reset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/events.h"
#include "engine/hash.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "engine/variables.h"
#include "sound/sound_reset.h"

namespace {

// Labels arrive through RecordStage, a plain function with no context argument, so the list has to
// live at file level. SetUp empties it before each test, and anything reported after that, in
// whichever phase, is appended in call order.
std::vector<std::string> RecordedStages;
void RecordStage(const char* label) { RecordedStages.push_back(label); }

// The slot is keyed by the hash of the full name, prefix and suffix included, so a later
// FindGlobalVariable must hash exactly the same spelling.
void StoreInt(TVariableTable* table, const char* name, int value) {
    TScriptValue* slot = AppendVariable(table, Crc32String(name));
    slot->type = kTypeInt;
    slot->i = value;
}

// The slot keeps the pointer from NewScriptStringZ and no test frees it; releasing it is left to
// the reset or to ExecOut.
void StoreString(TVariableTable* table, const char* name, const char* text) {
    TScriptValue* slot = AppendVariable(table, Crc32String(name));
    slot->type = kTypeString;
    slot->str = NewScriptStringZ(text);
}

// Each test calls InitExec itself, so the fixture only prepares the observer and the skip state
// beforehand and tears down whatever is still alive afterwards.
class VmResetTest : public testing::Test {
protected:
    void SetUp() override {
        RecordedStages.clear();
        SetTeardownObserver(RecordStage);
        ResetSkipModeState();
    }
    void TearDown() override {
        // Leave nothing behind for the leak checker or the next test.
        if (IsVmInitialised() || GetThreadCount() != 0) ExecOut();
        // Removed only after ExecOut, and needed because the observer would otherwise stay set for
        // later tests in the same program.
        SetTeardownObserver(nullptr);
    }

    // What a script run leaves: variables of both tables, more threads, a
    // handler that is not kept, skip modes and a held skip lock.
    void SimulateRun() {
        // In both tables the int goes in before the string. The teardown test relies on that
        // order: index 0 has type 0, index 1 has type 2, and the total is 2.
        StoreInt(GetEternalVars(), "#flag@GLOBAL", 7);
        StoreString(GetEternalVars(), "#name@GLOBAL", "kept");
        StoreInt(GetGlobalVars(), "@score@GLOBAL", 42);
        StoreString(GetGlobalVars(), "@text@GLOBAL", "gone");
        NewThread(-1);
        NewThread(-1);
        // Static storage keeps the address valid after this helper returns, while the handler is
        // still registered.
        static uint8_t handlerCode[4];
        AddEventHandler(0x1234u, handlerCode, 0, false);
        SetSkipMode(kSkipModeNextChoice);
        SetAlreadyRead(1);
        LockSkipping();
        SetAlwaysReadList("START.LMO");
    }
};

TEST_F(VmResetTest, ResetAfterARunKeepsOnlyPersistentVariables) {
    InitExec();
    SimulateRun();
    // One thread from InitExec plus two from the run. Checking this first proves there is
    // something for the reset to remove.
    ASSERT_EQ(GetThreadCount(), 3);
    ASSERT_EQ(GetEventHandlerCount(), 1);

    // No ExecOut comes between the two calls, so this one meets a used machine and acts as the
    // reset.
    InitExec();
    EXPECT_EQ(GetThreadCount(), 1);
    ASSERT_NE(CurrentThread, nullptr);
    EXPECT_EQ(CurrentThread->id, 0);
    EXPECT_EQ(CurrentThread, FindThread(0));
    EXPECT_EQ(CurrentFrame, &CurrentThread->frames[0]);
    EXPECT_EQ(GetGlobalVars()->count, 0);
    EXPECT_GE(GetGlobalVars()->capacity, 1024);
    EXPECT_EQ(GetEventHandlerCount(), 0);
    // The persistent variables survive with their values.
    ASSERT_EQ(GetEternalVars()->count, 2);
    const TScriptValue* flag = FindGlobalVariable(Crc32String("#flag@GLOBAL"));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->i, 7);
    const TScriptValue* name = FindGlobalVariable(Crc32String("#name@GLOBAL"));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(ValueText(name), "kept");
    // The same lookup found the persistent names above, so null here means the name is in neither
    // table.
    EXPECT_EQ(FindGlobalVariable(Crc32String("@score@GLOBAL")), nullptr);
    // Modes, lock and always-read list start afresh; the settings stay.
    EXPECT_FALSE(IsSkipping());
    EXPECT_EQ(IsFastForward(), 0);
    EXPECT_EQ(IsAlreadyRead(), 0);
    EXPECT_EQ(GetSkipLock(), 0);
    EXPECT_STREQ(GetAlwaysReadList(), "");
}

TEST_F(VmResetTest, KeptHandlersSurviveTheReset) {
    InitExec();
    static uint8_t handlerCode[4];
    AddEventHandler(0x5678u, handlerCode, 0, false);
    // Marking affects the handlers present at this moment: 0x5678 is already registered and
    // survives, 0x9999 comes later and is dropped.
    MarkEventHandlersInUse();
    AddEventHandler(0x9999u, handlerCode, 0, false);
    InitExec();
    ASSERT_EQ(GetEventHandlerCount(), 1);
    EXPECT_EQ(GetEventHandlerListHead()->key, 0x5678u);
}

TEST_F(VmResetTest, KeepSoundOnceSpansExactlyOneReset) {
    InitExec();
    KeepSoundOnce();
    InitExec();
    EXPECT_EQ(IsKeepSoundOnce(), 0);
}

TEST_F(VmResetTest, TeardownRunsItsStagesInOrderAndFreesEverything) {
    InitExec();
    SimulateRun();
    ExecOut();
    const std::vector<std::string> expected = {
        "thumbnail",
        "eternal",
        "global",
        "global_Item_free : 0 / type : 0",
        "global_Item_free : 1 / type : 2",
        "global_free : 2",
        "save_global",
        "save_threadglobal",
        "save_local",
        "LUMETO",
        "ReleaseSpriteAll",
        "ReleaseEventAll",
        "FreeLmtList",
        "RemoveFont",
        "ForExec",
        "ExecOut - END",
    };
    // The whole list is compared, so an extra label fails as well, even one reported by InitExec
    // or SimulateRun.
    EXPECT_EQ(RecordedStages, expected);
    EXPECT_EQ(GetThreadCount(), 0);
    // Unlike a reset, teardown releases the persistent table too.
    EXPECT_EQ(GetEternalVars()->values, nullptr);
    EXPECT_EQ(GetEternalVars()->count, 0);
    EXPECT_EQ(GetGlobalVars()->values, nullptr);
    EXPECT_EQ(GetEventHandlerCount(), 0);
    EXPECT_EQ(GetSkipLock(), 0);
    EXPECT_FALSE(IsVmInitialised());
}

TEST_F(VmResetTest, TeardownAlsoDropsKeptHandlers) {
    InitExec();
    static uint8_t handlerCode[4];
    AddEventHandler(0x5678u, handlerCode, 0, false);
    MarkEventHandlersInUse();
    // The mark spares a handler from InitExec only; ExecOut removes it regardless.
    ExecOut();
    EXPECT_EQ(GetEventHandlerCount(), 0);
}

}  // namespace
