// Virtual-machine reset and teardown: what a reset keeps and clears after a
// run, and the teardown stages in their order.
#include "shell/all_builtins.h"
#include "engine/vm_reset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtin_names.h"
#include "engine/control_opcodes.h"
#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/events.h"
#include "engine/hash.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "engine/variables.h"
#include "shell/services/main_menu.h"
#include "shell/menu_state.h"
#include "shell/services/mouse_state.h"
#include "sound/sound_reset.h"
#include "tests/support/vm_fixture.h"

namespace {

// A file-level vector because the observer is a plain function with no state of its own to write
// to. SetUp empties it, so a test sees just the stages of its own run.
std::vector<std::string> RecordedStages;
// Copies the label into a string, so the recorded list stays readable whatever happens to the
// caller's text after the callback.
void RecordStage(const char* label) {
    RecordedStages.push_back(label);
}

// Files the value under the CRC-32 of the whole name, prefix and "@GLOBAL" included, so a lookup
// must hash exactly the same text. It appends without looking for an earlier entry, so give each
// name once per table.
void StoreInt(TVariableTable* table, const char* name, int value) {
    TScriptValue* slot = AppendVariable(table, Crc32String(name));
    slot->type = kTypeInt;
    slot->i = value;
}

void StoreString(TVariableTable* table, const char* name, const char* text) {
    TScriptValue* slot = AppendVariable(table, Crc32String(name));
    slot->type = kTypeString;
    slot->str = NewScriptStringZ(text);
}

class VmResetTest : public testing::Test {
protected:
    // The observer, the recorded labels and the skip modes outlive a single test, so they are put
    // into a known state before the test body runs.
    void SetUp() override {
        RecordedStages.clear();
        SetTeardownObserver(RecordStage);
        ResetSkipModeState();
    }
    void TearDown() override {
        // Leave nothing behind for the leak checker or the next test.
        if (IsVmInitialised() || GetThreadCount() != 0) ExecOut();
        // Detached after the ExecOut above, so that later tests in the program do not keep adding
        // to the vector.
        SetTeardownObserver(nullptr);
    }

    // What a script run leaves: variables of both tables, more threads, a
    // handler that is not kept, skip modes and a held skip lock.
    void SimulateRun() {
        // Each table gets an integer and a string, so a reset or teardown has to deal with a plain
        // value and with one that refers to separate text.
        StoreInt(GetEternalVars(), "#flag@GLOBAL", 7);
        StoreString(GetEternalVars(), "#name@GLOBAL", "kept");
        StoreInt(GetGlobalVars(), "@score@GLOBAL", 42);
        StoreString(GetGlobalVars(), "@text@GLOBAL", "gone");
        // Together with thread 0, which InitExec creates, these two make the three threads the
        // first test counts.
        NewThread(-1);
        NewThread(-1);
        // Static because the handler stays registered after this function returns and must not
        // point at a dead stack buffer.
        static uint8_t handlerCode[4];
        AddEventHandler(0x1234u, handlerCode, 0, false);
        SetSkipMode(kSkipModeNextChoice);
        SetAlreadyRead(1);
        LockSkipping();
        SetAlwaysReadList("START.LMO");
        // Must come before UpdateMenuState, which brings the menu in line with the flag; the first
        // test checks that the entry is then not greyed.
        SetPrevChoiceFlag(1);
        UpdateMenuState();
        DisableMouse();
        HideMouseCursor();
    }
};

TEST_F(VmResetTest, ResetAfterARunKeepsOnlyPersistentVariables) {
    // The menu has to exist before the reset, since the test also checks that InitExec greys its
    // previous-choice entry again.
    SetMainMenu(BuildMenuModel("LUMETO_MAIN"));
    InitExec();
    SimulateRun();
    // One thread from InitExec plus two from SimulateRun. These checks before the second InitExec
    // prove there is something to clear; without them the checks after it could pass on an empty
    // machine.
    ASSERT_EQ(GetThreadCount(), 3);
    ASSERT_NE(FindMenuCommand(*GetMainMenu(), kMenuPrevChoice), nullptr);
    ASSERT_FALSE(FindMenuCommand(*GetMainMenu(), kMenuPrevChoice)->greyed);
    ASSERT_EQ(GetEventHandlerCount(), 1);

    InitExec();
    EXPECT_EQ(GetThreadCount(), 1);
    ASSERT_NE(CurrentThread, nullptr);
    EXPECT_EQ(CurrentThread->id, 0);
    EXPECT_EQ(CurrentThread, FindThread(0));
    EXPECT_EQ(CurrentFrame, &CurrentThread->frames[0]);
    EXPECT_EQ(GetGlobalVars()->count, 0);
    // The table is emptied but has room again for at least 1024 variables, so count and capacity
    // have to be checked separately.
    EXPECT_GE(GetGlobalVars()->capacity, 1024);
    EXPECT_EQ(GetEventHandlerCount(), 0);
    // The persistent variables survive with their values.
    ASSERT_EQ(GetEternalVars()->count, 2);
    // FindGlobalVariable also finds variables of the persistent table, so the same call can show
    // that "#flag" survived and that "@score" is gone.
    const TScriptValue* flag = FindGlobalVariable(Crc32String("#flag@GLOBAL"));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->i, 7);
    const TScriptValue* name = FindGlobalVariable(Crc32String("#name@GLOBAL"));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(ValueText(name), "kept");
    EXPECT_EQ(FindGlobalVariable(Crc32String("@score@GLOBAL")), nullptr);
    // Modes, lock and always-read list start afresh; the settings stay.
    EXPECT_FALSE(IsSkipping());
    EXPECT_EQ(IsFastForward(), 0);
    EXPECT_EQ(IsAlreadyRead(), 0);
    EXPECT_EQ(GetSkipLock(), 0);
    EXPECT_STREQ(GetAlwaysReadList(), "");
    // The mouse and cursor come back, and the menu follows the cleared
    // choice flag.
    EXPECT_EQ(IsMouseDisabled(), 0);
    EXPECT_EQ(IsCursorVisible(), 1);
    EXPECT_TRUE(FindMenuCommand(*GetMainMenu(), kMenuPrevChoice)->greyed);
    // The main menu is shared by the whole program; an empty model keeps this one out of the next
    // test.
    SetMainMenu(TMenuModel{});
}

// The mark applies to the handlers registered at the time of the call. 0x5678 is added before it
// and survives InitExec; 0x9999 is added after it and is dropped, although both were added with
// the same arguments.
TEST_F(VmResetTest, KeptHandlersSurviveTheReset) {
    InitExec();
    static uint8_t handlerCode[4];
    AddEventHandler(0x5678u, handlerCode, 0, false);
    MarkEventHandlersInUse();
    AddEventHandler(0x9999u, handlerCode, 0, false);
    InitExec();
    ASSERT_EQ(GetEventHandlerCount(), 1);
    EXPECT_EQ(GetEventHandlerListHead()->key, 0x5678u);
}

// The request is a one-shot flag: KeepSoundOnce sets it and the next InitExec uses it up, so a
// second reset would not see it.
TEST_F(VmResetTest, KeepSoundOnceSpansExactlyOneReset) {
    InitExec();
    KeepSoundOnce();
    EXPECT_EQ(IsKeepSoundOnce(), 1);
    InitExec();
    EXPECT_EQ(IsKeepSoundOnce(), 0);
}

TEST_F(VmResetTest, TeardownRunsItsStagesInOrderAndFreesEverything) {
    InitExec();
    SimulateRun();
    ExecOut();
    // The global table reports each item as index and type: the integer @score is item 0 with type
    // 0, the string @text is item 1 with type 2, and "global_free : 2" gives the count. The
    // persistent table shows up as a single stage.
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
    // Comparing whole vectors catches a missing, added or swapped stage alike.
    EXPECT_EQ(RecordedStages, expected);
    EXPECT_EQ(GetThreadCount(), 0);
    EXPECT_EQ(GetEternalVars()->values, nullptr);
    EXPECT_EQ(GetEternalVars()->count, 0);
    EXPECT_EQ(GetGlobalVars()->values, nullptr);
    EXPECT_EQ(GetEventHandlerCount(), 0);
    EXPECT_EQ(GetSkipLock(), 0);
    // With no threads left and the machine no longer initialised, the fixture's TearDown skips its
    // own ExecOut.
    EXPECT_FALSE(IsVmInitialised());
}

// The counterpart of KeptHandlersSurviveTheReset: the mark protects a handler from InitExec but
// not from ExecOut.
TEST_F(VmResetTest, TeardownAlsoDropsKeptHandlers) {
    InitExec();
    static uint8_t handlerCode[4];
    AddEventHandler(0x5678u, handlerCode, 0, false);
    MarkEventHandlersInUse();
    ExecOut();
    EXPECT_EQ(GetEventHandlerCount(), 0);
}

// Formats the first selector of the built-in as a literal the script text can contain. The array
// has room for two because a built-in can have more than one; the text needs 11 bytes with its
// terminator.
std::string Selector(const char* name) {
    uint32_t selectors[2];
    GetBuiltinSelectors(name, selectors);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", selectors[0]);
    return text;
}

std::string HashText(const char* name) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", Crc32String(name));
    return text;
}

// A script that leaves what a real run leaves: a persistent and two global
// variables, a second thread parked in a wait, an event handler, and the
// main thread parked in a nested call.
class VmResetAfterScriptTest : public VmFixture {
protected:
    // Handlers and built-ins are shared by the program, so both lists are emptied before the full
    // set is registered on top of the base fixture.
    void SetUp() override {
        VmFixture::SetUp();
        ReleaseEventAll();
        ClearBuiltins();
        RegisterAllBuiltins();
    }
    // Undone in reverse: the machine goes first, while the built-ins and the base fixture are
    // still in place.
    void TearDown() override {
        ExecOut();
        ClearBuiltins();
        VmFixture::TearDown();
    }
};

TEST_F(VmResetAfterScriptTest, ResetAfterARunLeavesOnlyPersistentStateAndThreadZero) {
    InitExec();
    // $park waits and jumps back to its label, so it does not return. thread_begin runs it on a
    // second thread, and the main thread then calls it directly, which leaves thread 0 one frame
    // deep.
    const std::string text =
        ".func main\n"
        "    PushIntConst 7\n    AssignIntPop persistent int #flag@GLOBAL\n"
        "    PushStringConst \"kept\"\n    AssignStringPop persistent string #name@GLOBAL\n"
        "    PushIntConst 42\n    AssignIntPop global int @score@GLOBAL\n"
        "    PushStringConst \"gone\"\n    AssignStringPop global string @text@GLOBAL\n"
        "    PushIntConst " +
        HashText("$park@R") + "\n    CallBuiltinDrop " + Selector("thread_begin") +
        " 1\n"
        "    PushIntConst " +
        HashText("$park@R") + "\n    PushStringConst \"EV\"\n    CallBuiltinDrop " + Selector("event_hook") +
        " 2\n"
        "    CallScriptFunctionDrop $park@R 0\n"
        ".func $park@R\npark:\n    PushIntConst -1\n    CallBuiltinDrop " +
        Selector("wait") + " 1\n    Jump park\n";
    TScriptObject* object = Load("main", text);
    ASSERT_NE(object, nullptr);
    CurrentThread->frames[0].code = Function(object, "main");
    RunPasses(3);
    // The message is evaluated only when the check fails, so indexing the first box is valid
    // there.
    ASSERT_EQ(BoxCount(), 0) << platform::HeadlessShownBoxes()[0];
    ASSERT_EQ(GetThreadCount(), 2);
    ASSERT_EQ(GetEventHandlerCount(), 1);
    ASSERT_EQ(GlobalInt("@score@GLOBAL"), 42);
    ASSERT_EQ(FindThread(0)->frameIndex, 1);  // parked inside $park
    // Needed for the check after the reset: the script must really have left resolved call targets
    // behind.
    ASSERT_GT(GetResolvedCallTargetCount(), 0);

    InitExec();
    // No call site keeps a target that could point into freed code.
    EXPECT_EQ(GetResolvedCallTargetCount(), 0);
    EXPECT_EQ(GetThreadCount(), 1);
    EXPECT_EQ(CurrentThread, FindThread(0));
    EXPECT_EQ(CurrentThread->frameIndex, 0);
    EXPECT_EQ(CurrentThread->frames[0].code, nullptr);
    EXPECT_EQ(GetGlobalVars()->count, 0);
    EXPECT_EQ(GetEventHandlerCount(), 0);
    ASSERT_EQ(GetEternalVars()->count, 2);
    EXPECT_EQ(FindGlobalVariable(Crc32String("#flag@GLOBAL"))->i, 7);
    EXPECT_STREQ(ValueText(FindGlobalVariable(Crc32String("#name@GLOBAL"))), "kept");
}

}  // namespace
