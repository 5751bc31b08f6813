// Skip, auto and fast-forward modes: SetSkipMode's table, IsSkipping over the
// flag combinations with its side effects, the back-to-title question and
// the engine-state reset.
#include "engine/skip_modes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/headless/headless_control.h"
#include "platform/input_state.h"
#include "platform/settings_store.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/input_state.h"
#include "engine/message_boxes.h"
#include "shell/main_window_handler.h"
#include "shell/services/mouse_state.h"
#include "shell/services/registry.h"
#include "tests/support/scratch.h"

namespace {

// The skip flags, environment text, config getters, CapsLock state and input slots outlive a
// single test, so they are put back both before and after each one. A test can then set only the
// few values it is about and rely on the rest being at their reset state.
class SkipModesTest : public testing::Test {
protected:
    void SetUp() override {
        ResetSkipModeState();
        FreeEnvFile();
        ResetConfigGetters();
        platform::HeadlessSetCapsLock(false);
        ClearInputSlots();
        // The queued answers and the record of shown boxes are emptied only here, not in TearDown.
        // The back-to-title test counts shown boxes from zero and would be off by any box an
        // earlier test left.
        platform::HeadlessClearBoxAnswers();
        platform::HeadlessClearShownBoxes();
    }
    void TearDown() override {
        ResetSkipModeState();
        FreeEnvFile();
        ResetConfigGetters();
        platform::HeadlessSetCapsLock(false);
        ClearInputSlots();
    }
};

struct ModeCase {
    const char* what;
    int startBits;  // skip-all 1, skip-read 2, auto 4 before the call
    int fastModeAR;
    bool fernMenu;
    int mode;
    // Uses the same bit coding as startBits, so 3 means skip-all and skip-read together.
    int expectedBits;
    int expectedFastForward;
};

// Each row is a start state, one SetSkipMode call and the state after it. Mode 2 adds skip-read to
// skip-all but drops auto: start 1 becomes 1 + 2 = 3, while start 4 becomes 2. Mode 1 depends on
// the AR setting, giving 2 when it is set and 1 when not, and mode 5 follows mode 1 only under
// FERNMENU.
TEST_F(SkipModesTest, SetSkipModeTable) {
    const ModeCase cases[] = {
        {"0 clears all", 7, 0, false, 0, 0, 0},
        {"1 with AR skips read text only", 0, 1, false, 1, 2, 0},
        {"1 without AR skips everything", 0, 0, false, 1, 1, 0},
        {"2 keeps skip-all", 1, 0, false, 2, 3, 0},
        {"2 clears auto", 4, 0, false, 2, 2, 0},
        {"3 auto only", 3, 0, false, 3, 4, 0},
        {"4 force", 6, 1, false, 4, 1, 0},
        {"5 without FERNMENU is 4", 0, 1, false, 5, 1, 0},
        {"5 with FERNMENU is 1 (AR set)", 0, 1, true, 5, 2, 0},
        {"6 fast-forward", 2, 0, false, 6, 1, 1},
        {"7 stops", 7, 0, false, 7, 0, 0},
        {"unknown value changes nothing", 5, 0, false, 9, 5, 0},
    };
    for (const ModeCase& c : cases) {
        // The rows share one test body, so SetUp does not run between them. Without this reset the
        // FERNMENU of one row would still be in force for the rows after it.
        ResetSkipModeState();
        FreeEnvFile();
        if (c.fernMenu) {
            const char env[] = "FERNMENU 1\n";
            ParseEnvText(env, std::strlen(env));
        }
        LoadFastModeFlg_AR(c.fastModeAR);
        SetSkipMode(6);  // fast-forward on, so every mode shows it is cleared first
        // Has to follow the mode 6 call, which also sets skip-all; this replaces those bits with
        // the row's own and leaves fast-forward on.
        SetFastStat(c.startBits);
        SetSkipMode(c.mode);
        EXPECT_EQ(GetFastStat(), c.expectedBits) << c.what;
        // Even the unknown mode 9 expects 0 here: its bits stay 5, yet the fast-forward turned on
        // above is gone. Only mode 6 itself ends with 1.
        EXPECT_EQ(IsFastForward(), c.expectedFastForward) << c.what;
    }
}

struct SkippingCase {
    const char* what;
    int bits;  // skip-all 1, skip-read 2, auto 4
    bool fastForward;
    bool alreadyRead;
    bool autoAllowed;
    bool locked;
    bool expected;
    int skipReadAfter;  // the side effect on skip-read
};

// The rows pin down the order of the checks. The lock comes first and changes nothing; skip-all
// and fast-forward come next, which is why bits 3 on an unread line still skip and keep skip-read.
// Then an unread line clears skip-read and answers false at once, so bits 6 do not skip in that
// call although auto is permitted.
TEST_F(SkipModesTest, IsSkippingOverFlagCombinations) {
    const SkippingCase cases[] = {
        {"nothing set", 0, false, false, false, false, false, 0},
        {"skip-all", 1, false, false, false, false, true, 0},
        {"fast-forward", 0, true, false, false, false, true, 0},
        {"lock beats skip-all", 1, false, true, false, true, false, 0},
        {"lock beats fast-forward", 0, true, false, false, true, false, 0},
        {"read skip on a read line", 2, false, true, false, false, true, 1},
        {"read skip ends at an unread line", 2, false, false, false, false, false, 0},
        {"lock keeps read skip untouched", 2, false, false, false, true, false, 1},
        {"skip-all wins over an unread line", 3, false, false, false, false, true, 1},
        {"auto without permission", 4, false, true, false, false, false, 0},
        {"auto with permission", 4, false, false, true, false, true, 0},
        {"permission without auto", 0, false, true, true, false, false, 0},
        {"read skip unread line stops before auto counts", 6, false, false, true, false, false, 0},
    };
    for (const SkippingCase& c : cases) {
        ResetSkipModeState();
        if (c.fastForward) SetSkipMode(6);
        // Mode 6 sets skip-all as well, so without this the fast-forward rows would skip because
        // of that bit and prove nothing about fast-forward.
        SetFastStat(c.bits);  // leaves fast-forward as mode 6 set it
        SetAlreadyRead(c.alreadyRead ? 1 : 0);
        SetAutoSkipAllowed(c.autoAllowed ? 1 : 0);
        if (c.locked) LockSkipping();
        EXPECT_EQ(IsSkipping(), c.expected) << c.what;
        // Must be read after IsSkipping, since it is that call which may clear skip-read.
        EXPECT_EQ(IsSkipRead(), c.skipReadAfter) << c.what;
    }
}

TEST_F(SkipModesTest, ReadSkipStopsForGoodAtTheFirstUnreadLine) {
    // With the AR setting on, the fast mode skips read text only. With it off, skip-all would be
    // set and the unread line below would not stop anything.
    LoadFastModeFlg_AR(1);
    SetSkipMode(kSkipModeFast);
    SetAlreadyRead(1);
    EXPECT_TRUE(IsSkipping());
    SetAlreadyRead(0);
    EXPECT_FALSE(IsSkipping());
    SetAlreadyRead(1);  // a read line later does not start it again
    EXPECT_FALSE(IsSkipping());
}

struct CapsCase {
    const char* what;
    int capsMode;  // CAPSMODE
    bool alreadyRead;
    bool autoAllowed;
    bool expectedSkipping;
    // Whether auto is on, not whether it counts: the row without permission expects 1 here while
    // IsSkipping is false.
    int expectedAuto;
};

// CapsLock on stands in for read skipping (CAPSMODE 0) or auto (CAPSMODE 1).
TEST_F(SkipModesTest, CapsLockStandsInForReadSkipOrAuto) {
    const CapsCase cases[] = {
        {"skip: read line", 0, true, false, true, 0},
        {"skip: unread line", 0, false, false, false, 0},
        {"auto: counts with permission", 1, false, true, true, 1},
        {"auto: not without permission", 1, true, false, false, 1},
        {"other mode: neither", 2, true, true, false, 0},
    };
    for (const CapsCase& c : cases) {
        ResetSkipModeState();
        FreeEnvFile();
        std::string env = "CAPSMODE " + std::to_string(c.capsMode) + "\n";
        ParseEnvText(env.c_str(), env.size());
        // Comes after the new text is parsed so that the getters answer with this row's CAPSMODE
        // and not one held from the row before.
        ResetConfigGetters();
        platform::HeadlessSetCapsLock(true);
        SetAlreadyRead(c.alreadyRead ? 1 : 0);
        SetAutoSkipAllowed(c.autoAllowed ? 1 : 0);
        EXPECT_EQ(IsSkipping(), c.expectedSkipping) << c.what;
        EXPECT_EQ(IsAutoMode(), c.expectedAuto) << c.what;
        if (c.expectedSkipping) {
            DisableMouse();
            EXPECT_FALSE(IsSkipping()) << c.what << ": mouse disabled";
            EnableMouse();
        }
        platform::HeadlessSetCapsLock(false);
        // No skip mode was set in this test, so a false here shows that CapsLock left no lasting
        // flag behind.
        EXPECT_FALSE(IsSkipping()) << c.what << ": CapsLock off";
    }
}

TEST_F(SkipModesTest, HoldingCancelEndsCapsLockSkipAndTakesTheClicks) {
    platform::HeadlessSetCapsLock(true);
    SetAlreadyRead(1);
    // Fatal on purpose: if skipping had not begun, the false results below would show nothing.
    ASSERT_TRUE(IsSkipping());
    RecordInputPress(kInputDecide);
    RecordInputPress(kInputCancel);
    SnapshotInput();
    // This call does the work: seeing cancel held, it answers false, switches CapsLock itself off
    // and takes the recorded clicks. The two checks that follow look at those side effects.
    EXPECT_FALSE(IsSkipping());
    EXPECT_FALSE(platform::IsCapsLockToggled());
    // The clicks were consumed: the next snapshot no longer has them.
    SnapshotInput();
    EXPECT_EQ(TakeInputTrigger(kInputDecide), 0u);
    RecordInputRelease(kInputCancel);
    SnapshotInput();
    // Cancel is no longer held, yet skipping stays off, because the toggle was switched off and
    // not merely overridden while the button was down.
    EXPECT_FALSE(IsSkipping());
}

TEST_F(SkipModesTest, SkipLockCountsAndOneEnableClearsIt) {
    SetSkipMode(kSkipModeForce);
    EXPECT_EQ(LockSkipping(), 1);
    // A second lock returns 0 where the first returned 1, and the single unlock below undoes both.
    // Locks therefore do not nest: an inner unlock also ends an outer caller's lock.
    EXPECT_EQ(LockSkipping(), 0);
    EXPECT_FALSE(IsSkipping());
    UnlockSkipping();
    EXPECT_TRUE(IsSkipping());
}

TEST_F(SkipModesTest, ClearSkipFlagsKeepsSettings) {
    SetFastStat(7);
    SetSkipMode(kSkipModeNextChoice);
    SetAlreadyRead(1);
    SetNextChoiceFlag(1);
    SetPrevChoiceFlag(1);
    SetAutoSkipAllowed(1);
    LoadFastModeFlg_AR(1);
    LockSkipping();
    // Modes, fast-forward, the read mark and both choice flags go to 0. The auto permission, the
    // AR setting and the lock survive, so a caller that also wants skipping unlocked must do that
    // itself.
    ClearSkipFlags();
    EXPECT_EQ(GetFastStat(), 0);
    EXPECT_EQ(IsFastForward(), 0);
    EXPECT_EQ(IsAlreadyRead(), 0);
    EXPECT_EQ(IsNextChoiceEnabled(), 0);
    EXPECT_EQ(IsPrevChoiceEnabled(), 0);
    EXPECT_EQ(GetAutoSkipAllowed(), 1);
    EXPECT_EQ(GetFastModeFlg_AR(), 1);
    EXPECT_EQ(GetSkipLock(), 1);
}

TEST_F(SkipModesTest, AlwaysReadListIsUpperCasedAndSearched) {
    // "ａ" (0x82 0x81) is a double-byte character and must not be touched.
    SetAlwaysReadList("start.lmo \x82\x81side.lmo");
    EXPECT_STREQ(GetAlwaysReadList(), "START.LMO \x82\x81SIDE.LMO");
    EXPECT_TRUE(IsInAlwaysReadList("START.LMO"));
    EXPECT_FALSE(IsInAlwaysReadList("OTHER.LMO"));
    std::string longText(3000, 'a');
    SetAlwaysReadList(longText.c_str());
    // 3000 characters are cut to exactly the maximum, so the terminator is stored beyond that
    // count and the buffer needs one byte more.
    EXPECT_EQ(std::strlen(GetAlwaysReadList()), kAlwaysReadListMax);
}

TEST_F(SkipModesTest, ConfirmBackToTitleYesSetsTheFlagNoChangesNothing) {
    platform::HeadlessPushBoxAnswer(kBoxNo);
    ConfirmBackToTitle();
    EXPECT_EQ(GetBackToTitleFlag(), 0);
    platform::HeadlessPushBoxAnswer(kBoxYes);
    ConfirmBackToTitle();
    EXPECT_EQ(GetBackToTitleFlag(), 1);
    // Both questions count, the one answered No included. Stopping here on a mismatch also keeps
    // the index 1 below within the list.
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 2u);
    // The question is Korean, which code page 932 cannot hold: it must reach
    // the box whole, not as question marks.
    EXPECT_EQ(platform::HeadlessShownBoxes()[1], "타이틀 화면으로 돌아가시겠습니까?");
    ClearBackToTitleFlag();
    EXPECT_EQ(GetBackToTitleFlag(), 0);
}

TEST_F(SkipModesTest, ForExecClearsLockAndAlwaysReadButNotModes) {
    SetSkipMode(kSkipModeForce);
    LockSkipping();
    SetAlwaysReadList("START");
    DisableMouse();
    HideMouseCursor();
    ForExec();
    EXPECT_EQ(IsMouseDisabled(), 0);
    EXPECT_EQ(IsCursorVisible(), 1);
    EXPECT_EQ(GetSkipLock(), 0);
    EXPECT_STREQ(GetAlwaysReadList(), "");
    // The forced skip-all outlives ForExec while the lock does not, so a skip that was held back
    // by the lock is free to go on afterwards.
    EXPECT_EQ(IsSkipAll(), 1);
}

TEST_F(SkipModesTest, FastModeSettingIsWrittenToTheProgramKey) {
    const TScratchSettings settings;
    SetFastModeFlg_AR(1);
    EXPECT_EQ(GetFastModeFlg_AR(), 1);
    // The default of -5 is a value this test never writes, so a missing entry cannot be mistaken
    // for a stored 0 or 1.
    EXPECT_EQ(ReadProgramRegInt("FastModeFlg_AR", -5), 1);
    SetFastModeFlg_AR(0);
    EXPECT_EQ(ReadProgramRegInt("FastModeFlg_AR", -5), 0);
    LoadFastModeFlg_AR(1);  // start-up's read does not write back
    EXPECT_EQ(ReadProgramRegInt("FastModeFlg_AR", -5), 0);
}

}  // namespace
