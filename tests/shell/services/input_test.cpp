// The input layer on the headless backend: the key map's slots, press,
// release and stamp per pass on the virtual clock, the repeated-click
// filter, the skip modes from Shift, Ctrl and CapsLock, the pointer's mode,
// the keyboard lock, disabled input and the input built-ins.
#include "shell/services/input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "platform/input_state.h"
#include "platform/virtual_keys.h"
#include "resources/menus.h"
#include "shell/services/input_layer_builtins.h"
#include "shell/services/main_menu.h"
#include "shell/services/registry.h"
#include "tests/shell/services/input_fixture.h"
#include "tests/support/scratch.h"

namespace {

using platform::MakeLParam;
using platform::MakeWParam;

// A client point within the fixture's 640 by 480 window. Button messages carry it because a button
// counts as let go when the pointer is outside the view.
const TLParam kInside = MakeLParam(100, 100);

class InputLayerTest : public InputFixture {
protected:
    // The built-ins are registered after the fixture's SetUp, which clears the built-in table and
    // would remove them again.
    void SetUp() override {
        InputFixture::SetUp();
        RegisterInputLayerBuiltins();
    }
    // The query is taken away first, so that a function installed by one test does not answer in
    // the next.
    void TearDown() override {
        SetSystemRequestQuery(nullptr);
        InputFixture::TearDown();
    }
    // A built-in called as opcode 0x0834 with int arguments (the first on top).
    int32_t Call(const char* name, std::initializer_list<int32_t> arguments) {
        // Pushed from last to first, so {1, 4} leaves 1 on top of the stack, with 4 below it.
        for (auto it = std::rbegin(arguments); it != std::rend(arguments); ++it) PushInt(*it);
        uint32_t selectors[2];
        GetBuiltinSelectors(name, selectors);
        bool retry = false;
        DispatchBuiltin(selectors[0], static_cast<int>(arguments.size()), 0, &retry);
        // These built-ins are expected to finish in one call; the helper has no loop that would
        // call them again.
        EXPECT_FALSE(retry) << name;
        // Read before the pop, because TopValue gives access to the stack entry itself.
        const int32_t result = TopValue()->i;
        PopValue();
        return result;
    }
    // The slots that read as held in the next snapshot.
    static std::set<int> HeldSlots() {
        // IsInputDown reads the snapshot, not the live slots, so a press or release shows only
        // after this call. The call also replaces the snapshot a test may have been reading
        // before.
        SnapshotInput();
        std::set<int> held;
        for (int slot = 0; slot < kInputSlotCount; ++slot)
            if (IsInputDown(slot)) held.insert(slot);
        return held;
    }
};

// The key map as its table gives it: entry value -> keys; every other code
// records nothing.
struct TMapRow {
    // A bit mask: 1 stands for the key's own slot, and the higher bits for the shared slots that
    // SlotsOfEntry lists.
    int entry;
    std::vector<int> codes;
};
// A code in none of these rows is expected to have entry 0. The entries are all odd, so each
// mapped key holds the slot of its own code beside the shared ones.
std::vector<TMapRow> InitialKeyMapRows() {
    // Keys with an own slot and no shared one. The loops below add the digits 0 to 8, the letters
    // A to W and the codes 0x6A to 0x6F; X and Z are left out because they stand in the rows for
    // decide and cancel.
    std::vector<int> own = {0x05, 0x09, 0x0C, 0x17, 0x21, 0x22, 0x24, 0x2F, 0x40, 0x59, 0x61, 0x63, 0x65, 0x67, 0x69, 0x90, 0x91};
    for (int code = 0x30; code <= 0x38; ++code) own.push_back(code);
    for (int code = 0x41; code <= 0x57; ++code) own.push_back(code);
    for (int code = 0x6A; code <= 0x6F; ++code) own.push_back(code);
    return {
        {1, own},
        {3, {0x0D, 0x20, 0x58}},
        {5, {0x1B, 0x23, 0x2D, 0x2E, 0x5A, 0x60}},
        {9, {0x26, 0x68}},
        {17, {0x28, 0x62}},
        {33, {0x27, 0x64}},
        {65, {0x25, 0x66}},
        {129, {0x10, 0x11, 0x14}},
    };
}

// The slots an entry stands for, by its bits.
std::set<int> SlotsOfEntry(int code, int entry) {
    // Slot numbers do not follow from the bits throughout: 2 to 128 give 130 to 136 in order, but
    // 256 gives 147.
    const struct {
        int bit;
        int slot;
    } bits[] = {{2, 130}, {4, 131}, {8, 132}, {16, 133}, {32, 134}, {64, 135}, {128, 136}, {256, 147}};
    // Entry 5 of Esc is 1 + 4, which gives slots 0x1B and 131. Entry 257 of Space in mode 1 is 1 +
    // 256, which gives 0x20 and 147.
    std::set<int> slots;
    if (entry & 1) slots.insert(code);
    for (const auto& b : bits)
        if (entry & b.bit) slots.insert(b.slot);
    // Tab without Shift also holds 128 and 135.
    if (code == 0x09) slots.insert({128, 135});
    return slots;
}

TEST_F(InputLayerTest, EveryKeyRecordsTheSlotsOfTheKeyMap) {
    for (int spaceMode : {0, 1}) {
        SetSpaceKeyMode(spaceMode);
        // Starts at 0 for all 256 codes, so a key that is missing from the rows is checked to
        // record nothing rather than skipped.
        std::vector<int> expected(256, 0);
        for (const TMapRow& row : InitialKeyMapRows())
            for (int code : row.codes) expected[code] = row.entry;
        // The Space switch: own slot and erase instead of own slot and decide.
        if (spaceMode == 1) expected[0x20] = 257;
        for (int code = 0; code < 256; ++code) {
            SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << code << " Space mode " << spaceMode);
            EXPECT_EQ(GetKeyMapEntry(code), expected[code]);
            // Clears slots and stamps, so the held set belongs to this one key.
            ClearInputSlots();
            Key(code, true);
            EXPECT_EQ(HeldSlots(), SlotsOfEntry(code, expected[code]));
            Key(code, false);
            // A stamped slot reads as down for 15 ms even after its key is up. Without moving the
            // pass tick, the slots would still be held in the snapshot below.
            SetPassTick(GetTick() + 15);  // past the press's own 15 ms
            EXPECT_TRUE(HeldSlots().empty()) << "the release lets every slot go";
        }
    }
    // The loop ended in Space mode 1, so an unknown mode must leave the entry at 257, not bring
    // back the 3 of mode 0.
    SetSpaceKeyMode(7);
    EXPECT_EQ(GetKeyMapEntry(0x20), 257) << "other modes change nothing";
    ClearInputSlots();
    // Shift is injected and not sent through Key, because Key only calls the window procedure,
    // while an injected key also changes the key state.
    platform::HeadlessInjectKey(window, platform::VK_LSHIFT, true);
    Drain();
    Key(platform::VK_TAB, true);
    // Slots 0x10 and 136 come from Shift itself, whose entry is 129 = 128 + 1. Tab adds its own
    // slot and, with Shift held, slots 129 and 134 in place of 128 and 135.
    EXPECT_EQ(HeldSlots(), (std::set<int>{0x09, 0x10, 129, 134, 136})) << "Shift+Tab: 129 and 134";
    Key(platform::VK_TAB, false);
    platform::HeadlessInjectKey(window, platform::VK_LSHIFT, false);
    Drain();
    ClearInputSlots();
    EXPECT_EQ(GetKeyMapEntry(256), 0);
    // 0x10D has the low byte of Enter. If the code were cut to eight bits, slots 0x0D and 130
    // would be held here.
    Send(platform::WM_KEYDOWN, 0x100 + 0x0D);
    EXPECT_TRUE(HeldSlots().empty()) << "codes of 256 and more are ignored";
}

// Checks two separate limits. A stamp alone makes a slot read as down for less than 15 ms, and a
// press gives its trigger for less than 60 ms, whether or not the key is still held.
TEST_F(InputLayerTest, PressReleaseAndStampPerPassOnTheVirtualClock) {
    struct TSlotCheck {
        int slot;
        int down;
        bool fires;  // TakeInputTrigger gives the stamp of the pass that pumped the press
    };
    struct TStep {
        const char* what;
        std::vector<platform::TMessage> posted;
        uint32_t nextPassAfter;  // ms until the pass whose scripts look
        std::vector<TSlotCheck> checks;
    };
    // Builds a message without a position; the lParam keeps the default of TMessage.
    const auto message = [](uint32_t number, TWParam wParam) {
        platform::TMessage m;
        m.message = number;
        m.wParam = wParam;
        return m;
    };
    // The wheel's turn is in the high word, and its sign gives the direction: forward stamps slot
    // 33, back stamps slot 34.
    const TWParam wheelForward = MakeWParam(0, 120), wheelBack = MakeWParam(0, -120);
    // The steps share one input state and run in order. Those without a name release the key of
    // the step before, so that the next press starts from an idle slot.
    const TStep steps[] = {
        {"Enter: decide and its own slot, held and stamped",
         {message(platform::WM_KEYDOWN, 0x0D)}, 16, {{130, 1, true}, {0x0D, 1, true}, {131, 0, false}}},
        {"the pass after no longer has the press; the key stays held", {}, 16, {{130, 1, false}}},
        {"an auto-repeat message stamps again", {message(platform::WM_KEYDOWN, 0x0D)}, 16, {{130, 1, true}, {0x0D, 1, true}}},
        {"the release", {message(platform::WM_KEYUP, 0x0D)}, 16, {{130, 0, false}, {0x0D, 0, false}}},
        {"a press still fires 59 ms later", {message(platform::WM_KEYDOWN, 0x1B)}, 59, {{131, 1, true}}},
        {"", {message(platform::WM_KEYUP, 0x1B)}, 16, {{131, 0, false}}},
        {"60 ms later it no longer does", {message(platform::WM_KEYDOWN, 0x1B)}, 60, {{131, 1, false}}},
        {"", {message(platform::WM_KEYUP, 0x1B)}, 16, {{131, 0, false}}},
        {"the wheel only stamps: down for 14 ms", {message(platform::WM_MOUSEWHEEL, wheelForward)}, 14,
         {{33, 1, true}, {34, 0, false}, {130, 0, false}}},
        {"15 ms after the stamp it reads up, the press still fires", {message(platform::WM_MOUSEWHEEL, wheelBack)}, 15,
         {{34, 0, true}}},
        {"Page Up holds slot 33, the wheel stamps it too",
         {message(platform::WM_KEYDOWN, 0x21), message(platform::WM_MOUSEWHEEL, wheelForward)}, 30, {{33, 1, true}}},
        {"", {message(platform::WM_KEYUP, 0x21)}, 16, {{33, 0, false}}},
    };
    Pass(16);
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.what);
        // Posted and not sent, so that the pump of the pass itself hands the messages over, as it
        // does for real input.
        for (const platform::TMessage& m : step.posted) platform::PostMessage(window, m.message, m.wParam, m.lParam);
        // Runs a whole pass, pump and snapshot included, without moving the clock, so the tick
        // read next is also the stamp of the presses.
        Pass(0);
        const uint32_t pumpedAt = GetTick();
        // The next pass begins (the pass's own sleep included): its scripts
        // read the snapshot of this one.
        platform::SetVirtualClock(pumpedAt + step.nextPassAfter);
        // Does by hand only the part of the next pass that sets its tick. No second pump or
        // snapshot runs, so the checks below look at the snapshot just taken, at the chosen age.
        SetPassTick(ComputeVirtualClock());
        for (const TSlotCheck& check : step.checks) {
            EXPECT_EQ(IsInputDown(check.slot), check.down) << "slot " << check.slot;
            // A trigger returns the tick of the press itself, not a flag. A press pumped at tick T
            // gives T at T + 59 and 0 at T + 60.
            const uint32_t expected = check.fires ? pumpedAt : 0;
            EXPECT_EQ(TakeInputTrigger(check.slot), expected) << "slot " << check.slot;
            // Taking a trigger does not use it up within a pass, so two scripts that ask in the
            // same pass both get the press.
            EXPECT_EQ(TakeInputTrigger(check.slot), expected) << "slot " << check.slot << ", again in the same pass";
        }
    }
}

TEST_F(InputLayerTest, ClickFilterSwallowsQuickRepeats) {
    struct TClick {
        uint32_t button;  // WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN or 0 for PostMiddleClick
        uint32_t gap;     // ms after the press before
    };
    struct TCase {
        const char* what;
        // The number of arguments matters as well as their values: with none the left button is
        // filtered, with one that argument is the mask, and with two the second is.
        std::vector<int32_t> filterArguments;
        std::vector<TClick> clicks;
        const char* recorded;  // per click: + recorded, - swallowed
    };
    const uint32_t L = platform::WM_LBUTTONDOWN, R = platform::WM_RBUTTONDOWN, M = platform::WM_MBUTTONDOWN;
    // Mask 2 filters the right button and mask 4 the middle one. In "-++" with mask 2, the right
    // click is swallowed, the left click is outside the mask and ends the filter, and so the
    // second right click is recorded though it is just as quick.
    const TCase cases[] = {
        {"three quick left clicks are swallowed, the fourth is recorded", {}, {{L, 100}, {L, 100}, {L, 100}, {L, 100}}, "---+"},
        {"a right click in between ends the filter", {}, {{L, 100}, {R, 100}, {L, 100}}, "-++"},
        {"a slow click ends it", {}, {{L, 350}, {L, 100}}, "++"},
        {"one argument is the mask; an unfiltered button ends it", {2}, {{R, 100}, {L, 100}, {R, 100}}, "-++"},
        {"of two arguments the second is", {1, 4}, {{M, 100}, {M, 100}}, "--"},
        {"a posted middle click goes through the filter", {4}, {{0, 100}, {M, 100}}, "--"},
    };
    // Runs on through the cases and only grows, so each gap is measured from a press that really
    // lies before it.
    uint32_t tick = 1000000;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The press the script reacted to, just before it arms the filter.
        SetPassTick(tick);
        // The filter measures the first click's gap from this press, so it has to be recorded
        // before set_click_filter is called.
        Send(L, 0, kInside);
        Send(platform::WM_LBUTTONUP, 0, kInside);
        // Call takes an initializer list, which cannot be made from a vector, so each number of
        // arguments has its own branch.
        if (c.filterArguments.size() == 0) {
            EXPECT_EQ(Call("set_click_filter", {}), 0);
        } else if (c.filterArguments.size() == 1) {
            EXPECT_EQ(Call("set_click_filter", {c.filterArguments[0]}), 0);
        } else if (c.filterArguments.size() == 2) {
            EXPECT_EQ(Call("set_click_filter", {c.filterArguments[0], c.filterArguments[1]}), 0);
        }
        std::string recorded;
        for (const TClick& click : c.clicks) {
            tick += click.gap;
            SetPassTick(tick);
            // A swallowed click leaves the event count as it was, so comparing the count before
            // and after tells the two outcomes apart.
            const int count = GetInputEventCount();
            if (click.button == 0) PostMiddleClick();
            else Send(click.button, 0, kInside);
            recorded += GetInputEventCount() > count ? '+' : '-';
            Send(click.button + 1, 0, kInside);  // the matching button-up
        }
        EXPECT_EQ(recorded, c.recorded);
        // A gap of 1000 ms is slow, so the right click below ends the filter even in the case
        // whose mask covers the right button.
        tick += 1000;
        SetPassTick(tick);
        Send(R, 0, kInside);  // ends whatever is left of the filter
        Send(platform::WM_RBUTTONUP, 0, kInside);
    }
}

TEST_F(InputLayerTest, ShiftCtrlAndCapsLockSwitchTheSkipModes) {
    // Mode bits: skip-all 1, skip-read 2, auto 4; F fast-forward.
    struct TCase {
        const char* what;
        const char* env;
        bool capsLock;
        bool inputDisabled;
        bool keyboardLocked;
        // Given to LoadFastModeFlg_AR. With CTRLKEYDEF 1 and this flag at 1, Ctrl gives bit 2,
        // skip-read, where it otherwise gives bit 1.
        int fastModeAR;
        // A mode number for SetSkipMode, not the mode bits that GetFastStat returns: start mode 3
        // is auto and reads back as 4.
        int startMode;  // -1: none
        uint32_t key;
        int afterDown;
        int afterUp;
        int fastForward;  // after both
    };
    const uint32_t kShift = platform::VK_SHIFT, kCtrl = platform::VK_CONTROL, kCaps = platform::VK_CAPITAL;
    // In the second case, SetSkipMode(3) makes the bits 4, the Shift press turns them into 2, and
    // the release brings 4 back. In the first case no auto mode ran before, so the release ends at
    // 0.
    const TCase cases[] = {
        {"Shift skips read text; its release ends it", "", false, false, false, 0, -1, kShift, 2, 0, 0},
        {"Shift in auto mode: auto again on its release", "", false, false, false, 0, 3, kShift, 2, 4, 0},
        {"Shift with CapsLock on changes nothing; its release sets mode 0", "", true, false, false, 0, 3, kShift, 4, 0, 0},
        {"Shift with CapsLock on while input is disabled skips", "", true, true, false, 0, -1, kShift, 2, 0, 0},
        {"Shift works while the keyboard is locked", "", false, false, true, 0, -1, kShift, 2, 0, 0},
        {"Ctrl skips everything", "", false, false, false, 0, -1, kCtrl, 1, 0, 0},
        {"Ctrl with CTRLKEYDEF 1 is set_fast_mode (read text with AR)", "CTRLKEYDEF 1\n", false, false, false, 1, -1, kCtrl, 2, 0, 0},
        {"Ctrl in CapsLock auto mode: auto again on its release", "CAPSMODE 1\n", true, false, false, 0, -1, kCtrl, 1, 4, 0},
        {"Ctrl during fast-forward changes nothing", "", false, false, false, 0, 6, kCtrl, 1, 1, 1},
        {"CapsLock ends skipping", "", false, false, false, 0, 4, kCaps, 0, 0, 0},
        {"CapsLock ends auto mode too", "", false, false, false, 0, 3, kCaps, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Skip modes, settings text and the values read from it are dropped before the new text is
        // parsed. Otherwise a CTRLKEYDEF or CAPSMODE line would still hold in the cases after its
        // own.
        ResetSkipModeState();
        FreeEnvFile();
        ResetConfigGetters();
        ParseEnvText(c.env, std::strlen(c.env));
        LoadFastModeFlg_AR(c.fastModeAR);
        // The CapsLock state and the disabled input are in place before InitInput, while the lock
        // and the start mode are set after it, so that the initialization cannot undo them.
        platform::HeadlessSetCapsLock(c.capsLock);
        if (c.inputDisabled) DisableMouse();
        InitInput();
        if (c.keyboardLocked) LockKeyboard();
        if (c.startMode >= 0) SetSkipMode(c.startMode);
        Key(c.key, true);
        EXPECT_EQ(GetFastStat(), c.afterDown) << "after the press";
        Key(c.key, false);
        EXPECT_EQ(GetFastStat(), c.afterUp) << "after the release";
        EXPECT_EQ(IsFastForward(), c.fastForward);
        // Undoes DisableMouse for the one case that used it; the next case sets the state it
        // needs.
        EnableMouse();
    }
    // CapsLock in auto mode leaves its mark for the next Shift release.
    ResetSkipModeState();
    // CapsLock itself is off here, since the last case left it so. What is tested is the key press
    // in auto mode, not the lock state.
    InitInput();
    SetSkipMode(kSkipModeAuto);
    Key(kCaps, true);
    Key(kCaps, false);
    Key(kShift, true);
    EXPECT_EQ(GetFastStat(), 2);
    Key(kShift, false);
    // The CapsLock press had ended auto mode, so the bits were 0 before Shift went down. Without
    // the mark the release would give 0, as in the first case of the table.
    EXPECT_EQ(GetFastStat(), 4);
}

// A press ends skipping when it reaches the decide or cancel slot. The middle button and the
// letter A reach neither, so the mode stays on.
TEST_F(InputLayerTest, DecideAndCancelEndSkippingUnlessFastForwardRuns) {
    struct TCase {
        const char* what;
        int mode;
        uint32_t message;
        TWParam wParam;
        int bitsAfter;  // skip-all 1, skip-read 2, auto 4
    };
    const TCase cases[] = {
        {"Enter ends force skipping", kSkipModeForce, platform::WM_KEYDOWN, platform::VK_RETURN, 0},
        {"the left button ends auto mode", kSkipModeAuto, platform::WM_LBUTTONDOWN, 0, 0},
        {"the right button ends read skipping", kSkipModeReadText, platform::WM_RBUTTONDOWN, 0, 0},
        {"fast-forward keeps running", kSkipModeNextChoice, platform::WM_LBUTTONDOWN, 0, 1},
        {"the middle button leaves skipping on", kSkipModeForce, platform::WM_MBUTTONDOWN, 0, 1},
        {"a key of its own slot only leaves it on", kSkipModeForce, platform::WM_KEYDOWN, 'A', 1},
    };
    for (const TCase& c : cases) {
        // Set anew for each case, because the press of the case before may have ended the mode.
        SetSkipMode(c.mode);
        Send(c.message, c.wParam, kInside);
        EXPECT_EQ(GetFastStat(), c.bitsAfter) << c.what;
        Send(c.message + 1, c.wParam, kInside);  // the matching release
    }
}

// A click in a child window arrives as a notice to the parent, which carries the button-down
// message in its low word. No button-up is certain to follow, so the slot must be stamped without
// being held.
TEST_F(InputLayerTest, ButtonsGoingDownInAChildWindowAreClicks) {
    const struct {
        uint32_t button;
        int slot;
    } cases[] = {{platform::WM_LBUTTONDOWN, kInputDecide},
                 {platform::WM_RBUTTONDOWN, kInputCancel},
                 {platform::WM_MBUTTONDOWN, kInputMiddle}};
    constexpr uint32_t kParentNotify = 0x0210;
    for (const auto& c : cases) {
        // Moves past the 60 ms in which a press still fires, so a trigger seen below comes from
        // this notice.
        SetPassTick(GetTick() + 100);
        Send(kParentNotify, MakeWParam(static_cast<int>(c.button), 7));
        SnapshotInput();
        EXPECT_NE(TakeInputTrigger(c.slot), 0u) << c.slot << " is stamped";
        // 15 ms is just enough for the stamp to stop reading as down. No button-up has been sent,
        // so a slot still down here would be held for good.
        SetPassTick(GetTick() + 15);
        SnapshotInput();
        EXPECT_EQ(IsInputDown(c.slot), 0) << c.slot << " is let go at once";
    }
    Send(kParentNotify, MakeWParam(platform::WM_CREATE, 7));
    EXPECT_TRUE(HeldSlots().empty()) << "a child created is no click";
}

// Follows one pointer through the steps, each of which starts from the mode and position that the
// one before left.
TEST_F(InputLayerTest, KeysSwitchThePointerToTheKeyboardAndOnlyARealMoveBack) {
    struct TStep {
        const char* what;
        uint32_t message;
        TWParam wParam;
        TLParam lParam;
        int active;  // IsMouseActive after the snapshot
        int x, y;    // frame position
    };
    // Whether a move is real depends on the position last taken in: a message at 100, 100 after a
    // move to that point leaves keyboard mode on, and one at 150, 120 ends it. An x of -5 becomes
    // 65531 as an unsigned word, which is past the right edge at 640.
    const TStep steps[] = {
        {"a move in the view", platform::WM_MOUSEMOVE, 0, MakeLParam(100, 100), 1, 100, 100},
        {"an arrow key: keyboard mode", platform::WM_KEYDOWN, platform::VK_UP, 0, 0, 100, 100},
        {"a mouse message at the same point is no move", platform::WM_LBUTTONUP, 0, MakeLParam(100, 100), 0, 100, 100},
        {"a real move: mouse mode", platform::WM_MOUSEMOVE, 0, MakeLParam(150, 120), 1, 150, 120},
        {"Shift does not switch", platform::WM_KEYDOWN, platform::VK_SHIFT, 0, 1, 150, 120},
        {"nor Ctrl", platform::WM_KEYDOWN, platform::VK_CONTROL, 0, 1, 150, 120},
        {"nor Space", platform::WM_KEYDOWN, platform::VK_SPACE, 0, 1, 150, 120},
        {"nor F5", platform::WM_KEYDOWN, platform::VK_F1 + 4, 0, 1, 150, 120},
        {"a letter does", platform::WM_KEYDOWN, 'A', 0, 0, 150, 120},
        {"a move back", platform::WM_MOUSEMOVE, 0, MakeLParam(10, 20), 1, 10, 20},
        {"releasing a key switches too", platform::WM_KEYUP, 'A', 0, 0, 10, 20},
        {"positions do not follow while in keyboard mode", platform::WM_MOUSEMOVE, 0, MakeLParam(10, 20), 0, 10, 20},
        {"the view's right and bottom edge are in it", platform::WM_MOUSEMOVE, 0, MakeLParam(640, 480), 1, 640, 480},
        {"past the view nothing moves", platform::WM_MOUSEMOVE, 0, MakeLParam(641, 100), 1, 640, 480},
        {"left of the window is far right, taken unsigned", platform::WM_MOUSEMOVE, 0, MakeLParam(-5, 100), 1, 640, 480},
    };
    for (const TStep& step : steps) {
        Send(step.message, step.wParam, step.lParam);
        // The mode and the position reach the getters through the snapshot, so it has to come
        // between the message and the checks.
        SnapshotInput();
        EXPECT_EQ(IsMouseActive(), step.active) << step.what;
        EXPECT_EQ(GetMouseX(), step.x) << step.what;
        EXPECT_EQ(GetMouseY(), step.y) << step.what;
    }
    // A button held while the pointer leaves the view is let go.
    Send(platform::WM_LBUTTONDOWN, 0, kInside);
    SnapshotInput();
    EXPECT_EQ(IsInputDown(kInputDecide), 1);
    // An x of -1 reads as 65535 and lies outside the view. The message still reports the left
    // button as down, so it is the position that lets the slot go.
    Send(platform::WM_MOUSEMOVE, platform::MK_LBUTTON, MakeLParam(-1, 100));
    // The stamp of the press would keep the slot reading as down for 15 ms, so the tick moves well
    // past that.
    SetPassTick(GetTick() + 100);
    SnapshotInput();
    EXPECT_EQ(IsInputDown(kInputDecide), 0);
    Send(platform::WM_LBUTTONUP, 0, kInside);
}

TEST_F(InputLayerTest, MouseLeaveEndsTheTrackingThatARealMoveStarted) {
    int screenX = 30, screenY = 30;
    // Places the cursor itself. The move messages below only tell the handler a position, while
    // is_mouse_in_view asks where the cursor is.
    platform::ClientToScreen(window, &screenX, &screenY);
    platform::SetCursorPos(screenX, screenY);
    Send(platform::WM_MOUSEMOVE, 0, MakeLParam(30, 30));
    EXPECT_EQ(IsMouseTracking(), 0) << "the pointer never left the mouse";
    EXPECT_EQ(Call("is_mouse_in_view", {}), 0) << "not tracking";
    // The pointer went to the keyboard, then a real move brings it back and
    // starts the tracking: the next move asks for the leave notice.
    Key('A', true);
    // One pixel away from the last position is enough for a real move; a message at 30, 30 again
    // would leave the pointer in keyboard mode.
    Send(platform::WM_MOUSEMOVE, 0, MakeLParam(31, 30));
    ASSERT_EQ(IsMouseTracking(), 1);
    EXPECT_EQ(Call("is_mouse_in_view", {}), 1) << "the cursor is in the view";
    // Tracking is on by now, but the window has not yet asked for a leave notice, so the injected
    // leave puts no message in the queue.
    platform::HeadlessInjectMouseLeave(window);
    EXPECT_EQ(platform::GetQueuedMessageCount(), 0u) << "no leave notice asked for yet";
    // This move makes the request, so the same injection now queues one message. The drain below
    // hands it to the window procedure, which ends the tracking.
    Send(platform::WM_MOUSEMOVE, 0, MakeLParam(32, 30));
    platform::HeadlessInjectMouseLeave(window);
    EXPECT_EQ(platform::GetQueuedMessageCount(), 1u);
    Drain();
    EXPECT_EQ(IsMouseTracking(), 0);
    EXPECT_EQ(Call("is_mouse_in_view", {}), 0) << "not tracking";
}

TEST_F(InputLayerTest, IsMouseInViewAsksWhereTheCursorIs) {
    // A key and then a real move switch the tracking on. Without it the built-in answers 0
    // wherever the cursor is, and the cases inside the view would fail.
    Key('A', true);
    Send(platform::WM_MOUSEMOVE, 0, MakeLParam(30, 30));
    int screenX = 0, screenY = 0;
    struct TCase {
        // Client coordinates. The right and bottom edges belong to the view, so 640, 480 is in it
        // and 641 is not.
        int x, y;
        int inView;
    } cases[] = {{0, 0, 1}, {640, 480, 1}, {641, 10, 0}, {-1, 10, 0}};
    for (const TCase& c : cases) {
        // ClientToScreen converts in place, so both variables are loaded afresh for each case.
        screenX = c.x;
        screenY = c.y;
        platform::ClientToScreen(window, &screenX, &screenY);
        platform::SetCursorPos(screenX, screenY);
        EXPECT_EQ(Call("is_mouse_in_view", {}), c.inView) << c.x << "," << c.y;
    }
}

TEST_F(InputLayerTest, TheDisplaysViewMappingPlacesThePointer) {
    // A view at half scale, 100 pixels in.
    const TViewMapping halfScale = {
        .isWindowPointInView = [](int x, int y) { return x >= 100 && y >= 0 && x <= 420 && y <= 240 ? 1 : 0; },
        .windowToPageX = [](int x) { return (x - 100) * 2; },
        .windowToPageY = [](int y) { return y * 2; },
        .pageToWindowX = [](int x) { return x / 2 + 100; },
        .pageToWindowY = [](int y) { return y / 2; },
    };
    SetViewMapping(halfScale);
    // (150 - 100) * 2 = 100 and 40 * 2 = 80: the getters return page coordinates, not window ones.
    Send(platform::WM_MOUSEMOVE, 0, MakeLParam(150, 40));
    SnapshotInput();
    EXPECT_EQ(GetMouseX(), 100);
    EXPECT_EQ(GetMouseY(), 80);
    Send(platform::WM_LBUTTONDOWN, 0, MakeLParam(50, 40));  // beside the view
    SnapshotInput();
    EXPECT_EQ(IsInputDown(kInputDecide), 1) << "the stamp of the press is still fresh";
    EXPECT_EQ(GetMouseX(), 100) << "the position stays";
    // Past the 15 ms of the stamp only a held button would still read as down, and this one was
    // pressed at x 50, left of the view's edge at 100.
    SetPassTick(GetTick() + 100);
    SnapshotInput();
    EXPECT_EQ(IsInputDown(kInputDecide), 0) << "outside the view the button is let go";
    SetMousePosition(200, 100);
    int x = 0, y = 0;
    // The result is in window coordinates: 200 / 2 + 100 = 200 and 100 / 2 = 50. The x comes out
    // equal by chance of the numbers, so it is y that shows the mapping at work.
    GetFrameMousePosition(&x, &y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 50);
    // Also keeps the half-scale functions from placing the pointer in the messages that follow.
    SetViewMapping(TViewMapping{});
    Send(platform::WM_MOUSEMOVE, 0, MakeLParam(30, 20));
    SnapshotInput();
    EXPECT_EQ(GetMouseX(), 30) << "the 1:1 view again";
    Send(platform::WM_LBUTTONUP, 0, kInside);
}

TEST_F(InputLayerTest, LockedKeyboardRecordsNothingAndSwallowsAlt) {
    // Bit 29 of the lParam marks a system key pressed with Alt down. The result tells who dealt
    // with it: 0 here, 1 once the lock swallows it.
    EXPECT_EQ(Send(platform::WM_SYSKEYDOWN, platform::VK_MENU, 1 << 29), 0) << "unlocked: the default procedure's";
    EXPECT_EQ(Call("keybd_disable", {}), 1);
    // The result says whether this call changed anything, so a script can tell its own lock from
    // one already in place.
    EXPECT_EQ(Call("keybd_disable", {}), 0) << "already locked";
    Key(platform::VK_RETURN, true);
    EXPECT_TRUE(HeldSlots().empty());
    EXPECT_EQ(Send(platform::WM_SYSKEYDOWN, platform::VK_MENU, 1 << 29), 1) << "Alt is swallowed";
    EXPECT_EQ(Send(platform::WM_SYSKEYUP, platform::VK_MENU, 1 << 29), 1);
    // The mouse still records.
    Send(platform::WM_RBUTTONDOWN, 0, kInside);
    EXPECT_EQ(HeldSlots(), std::set<int>{kInputCancel});
    EXPECT_EQ(Call("keybd_enable", {}), 0);
    // The right button was pressed and not released, so its slot would still be held if
    // keybd_enable only lifted the lock.
    EXPECT_TRUE(HeldSlots().empty()) << "keybd_enable clears both copies";
    Key(platform::VK_RETURN, true);
    EXPECT_EQ(HeldSlots(), (std::set<int>{0x0D, kInputDecide}));
    Key(platform::VK_RETURN, false);
    EXPECT_EQ(TakeLastKey(), platform::VK_RETURN);
    // The first call used the key up; a second one gives 0 until another key arrives.
    EXPECT_EQ(TakeLastKey(), 0);
}

TEST_F(InputLayerTest, DisabledInputReadsAsIdleUnlessARequestIsCurrent) {
    // Pressed while input is still enabled and held through the whole test, so the checks below
    // show whether slots are hidden or lost.
    Key(platform::VK_RETURN, true);
    DisableMouse();
    EXPECT_TRUE(HeldSlots().empty());
    EXPECT_EQ(TakeInputTrigger(kInputDecide), 0u);
    // Static, so that the lambda can read it without a capture and the test can change the answer
    // later.
    static int currentRequest = 0;
    SetSystemRequestQuery([] { return currentRequest; });
    currentRequest = 41;
    EXPECT_EQ(IsMouseDisabled(), 0);
    // Enter is back without a new press: disabling hides the slots from the snapshot but leaves
    // the live ones as they were.
    EXPECT_EQ(HeldSlots(), (std::set<int>{0x0D, kInputDecide}));
    currentRequest = 0;
    EXPECT_EQ(IsMouseDisabled(), 1);
    EXPECT_TRUE(HeldSlots().empty());
    // The pointer's mode is taken into the snapshot even then.
    Key('A', true);
    SnapshotInput();
    EXPECT_EQ(IsMouseActive(), 0);
    EnableMouse();
    Key(platform::VK_RETURN, false);
}

TEST_F(InputLayerTest, KeyStateEventCountAndCapsLockBuiltins) {
    // Injected, since a message sent straight to the window procedure would not change the key
    // state that the built-in reads.
    platform::HeadlessInjectKey(window, 'A', true);
    Drain();
    EXPECT_LT(Call("get_async_key_state", {'A'}), 0) << "negative while held";
    platform::HeadlessInjectKey(window, 'A', false);
    platform::HeadlessInjectKey(window, platform::VK_LSHIFT, true);
    Drain();
    EXPECT_GE(Call("get_async_key_state", {'A'}), 0);
    EXPECT_LT(Call("get_async_key_state", {platform::VK_SHIFT}), 0);
    // VK_LSHIFT is 160, so the built-in asks about code 127 instead and gets 0, though left Shift
    // is down. Scripts have to use VK_SHIFT, as the line above does.
    EXPECT_EQ(Call("get_async_key_state", {platform::VK_LSHIFT}), 0) << "the code is clamped to 127";
    platform::HeadlessInjectKey(window, platform::VK_LSHIFT, false);
    Drain();

    const int before = Call("get_input_event_count", {});
    Send(platform::WM_LBUTTONDOWN, 0, kInside);  // one press: slot 130
    Key('B', true);                                 // one more: its own slot
    Send(platform::WM_MOUSEWHEEL, MakeWParam(0, 120));  // a stamp is no event
    // The left button and the B key count once each, however many slots a press holds; the wheel
    // adds nothing.
    EXPECT_EQ(Call("get_input_event_count", {}), before + 2);

    EXPECT_EQ(Call("get_caps_stat", {}), 0);
    EXPECT_EQ(Call("set_caps_stat", {1}), 0);
    EXPECT_EQ(Call("get_caps_stat", {}), 1);
    // Any value other than 0 asks for on, so 5 finds the lock as wanted and leaves it alone.
    EXPECT_EQ(Call("set_caps_stat", {5}), 0) << "already on: nothing synthesized";
    EXPECT_EQ(Call("get_caps_stat", {}), 1);
    // Handles the messages of the synthesized CapsLock key before the next switch, so they do not
    // mix with those of the one that follows.
    Drain();
    EXPECT_EQ(Call("set_caps_stat", {0}), 0);
    EXPECT_EQ(Call("get_caps_stat", {}), 0);
    Drain();
}

TEST_F(InputLayerTest, JoystickSwitchBuiltinsStoreTheUseAndSelect) {
    // In place before the first joy_set_enable, because that built-in stores the use in the
    // settings.
    TScratchSettings settings;
    SetMainMenu(BuildMenuModel("LUMETO_MAIN"));
    // An assertion and not an expectation, because the loop below reads through this pointer.
    ASSERT_NE(FindMenuCommand(*GetMainMenu(), 40039), nullptr);
    // A use of 7 is stored, reported back and shown as checked like any other value except 0, but
    // it selects no joystick.
    struct TCase {
        int use;
        int joystickId;
    } cases[] = {{1, 0}, {2, kJoystickBoth}, {0, kJoystickNone}, {7, kJoystickNone}};
    for (const TCase& c : cases) {
        EXPECT_EQ(Call("joy_set_enable", {c.use}), c.use);
        EXPECT_EQ(Call("joy_is_enable", {}), c.use);
        EXPECT_EQ(FindMenuCommand(*GetMainMenu(), 40039)->checked, c.use != 0);
        EXPECT_EQ(GetJoystickId(), c.joystickId) << c.use;
    }
    EXPECT_EQ(Call("joy_set_enable", {1}), 1);
    // Mode 2 reads both joysticks whatever the saved selection is. That selection stays at the
    // first one, which is why going back to mode 1 gives 0 again.
    EXPECT_EQ(Call("set_joy", {2}), 2);
    EXPECT_EQ(GetJoystickId(), kJoystickBoth) << "mode 2 reads both";
    EXPECT_EQ(Call("set_joy", {1}), 1);
    EXPECT_EQ(GetJoystickId(), 0) << "back to the saved selection";
    EXPECT_EQ(Call("set_joy", {2}), 2);
    EXPECT_EQ(Call("keybd_enable", {}), 0);
    EXPECT_EQ(GetJoystickId(), 0) << "the input reset puts the joysticks in mode 1";
    // The menu is set outside the fixture, whose ResetAll does not name it, so the test puts an
    // empty one back itself.
    SetMainMenu(TMenuModel{});
}

}  // namespace
