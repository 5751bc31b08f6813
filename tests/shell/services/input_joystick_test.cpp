// Joysticks on the headless backend's injected state: flags to synthesized
// keys in both modes, the thresholds, the poll interval, the blocked and
// unreadable cases, and a joystick reaching the slots within one pass.
#include "shell/services/input_joystick.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/virtual_keys.h"
#include "tests/shell/services/input_fixture.h"

namespace {

using platform::TJoystickReading;

// One key message as the window procedure chain saw it. The defaulted comparison lets a test
// compare whole vectors, so a wrong order or an extra event fails as surely as a wrong key.
struct TKeyEvent {
    uint32_t key;
    bool down;
    bool operator==(const TKeyEvent&) const = default;
};
// At file scope because RecordKeys is a plain function and has no fixture to write to. The list
// outlives a test, so SetUp and Poll empty it.
std::vector<TKeyEvent> keys;

// Records key-down and key-up messages alone, so other messages drained along with them cannot
// disturb the expected lists.
int32_t RecordKeys(TWindowHandle, uint32_t message, TWParam wParam, TLParam) {
    if (message == platform::WM_KEYDOWN || message == platform::WM_KEYUP)
        keys.push_back({static_cast<uint32_t>(wParam), message == platform::WM_KEYDOWN});
    return 0;
}

// The buttons are a bit mask with button 1 in the lowest bit: 4 is button 3, and 3 is buttons 1
// and 2 together.
TJoystickReading Reading(uint32_t x, uint32_t y, uint32_t buttons = 0) {
    TJoystickReading reading;
    reading.x = x;
    reading.y = y;
    reading.buttons = buttons;
    return reading;
}
// Both axes lie within 10922 to 54612, the range that gives no direction, and no button is down.
const TJoystickReading kNeutral = Reading(32768, 32768);

TKeyEvent Down(uint32_t key) { return {key, true}; }
TKeyEvent Up(uint32_t key) { return {key, false}; }

class JoystickTest : public InputFixture {
protected:
    // The fixture comes first because it creates the window and sets up the input layer. The list
    // is emptied last, so nothing recorded earlier, in this test or the one before, is left in it.
    void SetUp() override {
        InputFixture::SetUp();
        ASSERT_EQ(AddMessageHandler(RecordKeys), 0);
        keys.clear();
    }
    // A poll 10 ms after the last one; the keys it synthesized.
    std::vector<TKeyEvent> Poll() {
        keys.clear();
        // Ten milliseconds is the shortest gap at which a poll reads the joystick again, so each
        // call of this helper really polls.
        platform::AdvanceVirtualClock(10);
        PollJoystick();
        // The synthesized keys wait in the message queue. Without the drain, RecordKeys would not
        // have seen them yet and the returned list would be empty.
        Drain();
        return keys;
    }
};

// Takes each case through rest, change, no change and rest again, so it checks the presses, that
// they are sent once, and their releases.
TEST_F(JoystickTest, FlagsBecomeKeysInBothModes) {
    struct TCase {
        const char* what;
        int select;  // SelectJoystick kind
        int mode;
        bool second;  // a second joystick is plugged in
        TJoystickReading first;
        TJoystickReading secondReading;
        std::vector<TKeyEvent> expected;
    };
    const uint32_t esc = platform::VK_ESCAPE, enter = platform::VK_RETURN, left = platform::VK_LEFT,
                   right = platform::VK_RIGHT, up = platform::VK_UP, down = platform::VK_DOWN;
    // The expected lists follow the fixed order of the flags, not that of the joysticks. With both
    // in mode 1, the first gives Left and the second gives Down and Esc, which come out as Esc,
    // Down, Left. In mode 2 the second joystick has keys of its own: its button 1 is Right and its
    // button 2 is Left.
    const TCase cases[] = {
        {"x 10921 is left", 0, 1, false, Reading(10921, 32768), kNeutral, {Down(left)}},
        {"x 10922 is neutral", 0, 1, false, Reading(10922, 32768), kNeutral, {}},
        {"x 54613 is right", 0, 1, false, Reading(54613, 32768), kNeutral, {Down(right)}},
        {"x 54612 is neutral", 0, 1, false, Reading(54612, 32768), kNeutral, {}},
        {"y 10921 is up", 0, 1, false, Reading(32768, 10921), kNeutral, {Down(up)}},
        {"y 54613 is down", 0, 1, false, Reading(32768, 54613), kNeutral, {Down(down)}},
        {"y 10922 is neutral", 0, 1, false, Reading(32768, 10922), kNeutral, {}},
        {"y 54612 is neutral", 0, 1, false, Reading(32768, 54612), kNeutral, {}},
        {"button 1 is Esc", 0, 1, false, Reading(32768, 32768, 1), kNeutral, {Down(esc)}},
        {"button 3 is Esc", 0, 1, false, Reading(32768, 32768, 4), kNeutral, {Down(esc)}},
        {"button 2 is Enter", 0, 1, false, Reading(32768, 32768, 2), kNeutral, {Down(enter)}},
        {"button 4 is Enter", 0, 1, false, Reading(32768, 32768, 8), kNeutral, {Down(enter)}},
        {"changes in the order Esc, Enter, Up, Down, Left, Right", 0, 1, false, Reading(0, 0, 3), kNeutral,
         {Down(esc), Down(enter), Down(up), Down(left)}},
        {"the second joystick alone", 1, 1, true, kNeutral, Reading(65535, 32768), {Down(right)}},
        {"both in mode 1: their flags together", 2, 1, true, Reading(0, 32768), Reading(32768, 65535, 1),
         {Down(esc), Down(down), Down(left)}},
        {"mode 2 with one joystick: letters", 0, 2, false, Reading(0, 0, 1), kNeutral, {Down('Z'), Down('I'), Down('J')}},
        {"mode 2 with one joystick, the other flags", 0, 2, false, Reading(65535, 65535, 2), kNeutral,
         {Down('X'), Down('M'), Down('L')}},
        {"mode 2 with both: the second first, then the first's letters", 2, 2, true, Reading(65535, 65535, 2),
         Reading(0, 0, 1), {Down(right), Down(platform::VK_NUMPAD8), Down(platform::VK_NUMPAD4), Down('X'), Down('M'), Down('L')}},
        {"mode 2, the second's other flags", 2, 2, true, kNeutral, Reading(65535, 65535, 2),
         {Down(left), Down(platform::VK_NUMPAD2), Down(platform::VK_NUMPAD6)}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the flags and the selection of the case before, which would otherwise show up as
        // changes in this one.
        ResetJoystickState();
        platform::HeadlessSetJoystick(0, kNeutral);
        if (c.second) platform::HeadlessSetJoystick(1, kNeutral);
        else platform::HeadlessUnplugJoystick(1);
        SelectJoystick(c.select);
        SetJoystickMode(c.mode);
        // This poll takes the resting state as the one the next reading is compared with.
        EXPECT_TRUE(Poll().empty()) << "at rest nothing moves";
        platform::HeadlessSetJoystick(0, c.first);
        if (c.second) platform::HeadlessSetJoystick(1, c.secondReading);
        EXPECT_EQ(Poll(), c.expected);
        EXPECT_TRUE(Poll().empty()) << "no change, no key";
        // Back at rest every pressed key comes up again.
        platform::HeadlessSetJoystick(0, kNeutral);
        if (c.second) platform::HeadlessSetJoystick(1, kNeutral);
        // The releases come in the order of the presses, because both follow the flag order. The
        // expected list can therefore be turned into key-ups as it stands.
        std::vector<TKeyEvent> released;
        for (const TKeyEvent& event : c.expected) released.push_back(Up(event.key));
        EXPECT_EQ(Poll(), released);
    }
}

TEST_F(JoystickTest, PolledAtMostEvery10Milliseconds) {
    platform::HeadlessSetJoystick(0, kNeutral);
    SelectJoystick(0);
    EXPECT_TRUE(Poll().empty());
    platform::HeadlessSetJoystick(0, Reading(0, 32768));
    // Calls PollJoystick directly, since the Poll helper would move the clock by 10 ms and empty
    // the list.
    platform::AdvanceVirtualClock(9);
    PollJoystick();
    Drain();
    EXPECT_TRUE(keys.empty()) << "9 ms after the last poll";
    // 9 + 1 = 10 ms since the last real poll. The call at 9 ms neither restarted the interval nor
    // used up the change, so Left arrives now.
    platform::AdvanceVirtualClock(1);
    PollJoystick();
    Drain();
    EXPECT_EQ(keys, std::vector<TKeyEvent>{Down(platform::VK_LEFT)});
}

TEST_F(JoystickTest, NoKeysWhileTheWindowIsAwayOrAMenuIsOpen) {
    platform::HeadlessSetJoystick(0, kNeutral);
    SelectJoystick(0);
    Poll();
    Send(platform::WM_KILLFOCUS, 0);
    platform::HeadlessSetJoystick(0, Reading(32768, 32768, 1));
    EXPECT_TRUE(Poll().empty()) << "focus lost";
    Send(platform::WM_SETFOCUS, 0);
    // Button 1 is still down, but its change was taken in while the focus was away, so no late Esc
    // follows.
    EXPECT_TRUE(Poll().empty()) << "the flags followed while blocked";
    platform::HeadlessSetJoystick(0, kNeutral);
    // The release is sent although its press was not: the flags are compared with the last
    // reading, not with the keys sent.
    EXPECT_EQ(Poll(), std::vector<TKeyEvent>{Up(platform::VK_ESCAPE)});
    Send(platform::WM_MENUSELECT, platform::MakeWParam(40039, 0x0090));
    platform::HeadlessSetJoystick(0, Reading(32768, 32768, 2));
    EXPECT_TRUE(Poll().empty()) << "a menu is open";
    Send(platform::WM_MENUSELECT, platform::MakeWParam(0, 0xFFFF));
    // Button 2 stays down from the time the menu was open, so only the new Up direction counts as
    // a change.
    platform::HeadlessSetJoystick(0, Reading(32768, 0, 2));
    EXPECT_EQ(Poll(), std::vector<TKeyEvent>{Down(platform::VK_UP)}) << "the menu closed";
}

TEST_F(JoystickTest, AJoystickThatCannotBeReadIsSwitchedOffUntilSelectedAgain) {
    platform::HeadlessSetJoystick(0, Reading(32768, 32768, 1));
    SelectJoystick(0);
    // A button already down when the joystick is selected counts as a press at the first poll.
    EXPECT_EQ(Poll(), std::vector<TKeyEvent>{Down(platform::VK_ESCAPE)});
    platform::HeadlessUnplugJoystick(0);
    EXPECT_EQ(Poll(), std::vector<TKeyEvent>{Up(platform::VK_ESCAPE)}) << "what it held is let go";
    EXPECT_EQ(GetJoystickId(), kJoystickNone);
    // The focus filter went with it: losing the focus no longer blocks.
    Send(platform::WM_KILLFOCUS, 0);
    platform::HeadlessSetJoystick(0, Reading(32768, 32768, 1));
    EXPECT_TRUE(Poll().empty()) << "plugged in again, not selected";
    // Setting mode 1 goes back to the saved selection, so this would switch the joystick on again
    // if that selection had been kept.
    SetJoystickMode(1);
    EXPECT_EQ(GetJoystickId(), kJoystickNone) << "the saved selection went too";
    SelectJoystick(0);
    // The window has had no WM_SETFOCUS since the WM_KILLFOCUS above, yet the key comes through.
    EXPECT_EQ(Poll(), std::vector<TKeyEvent>{Down(platform::VK_ESCAPE)}) << "selected again, read again";
}

TEST_F(JoystickTest, BothSelectedFallBackToTheFirstWhenTheSecondGoes) {
    platform::HeadlessSetJoystick(0, kNeutral);
    platform::HeadlessSetJoystick(1, kNeutral);
    SelectJoystick(2);
    SetJoystickMode(2);
    Poll();
    platform::HeadlessSetJoystick(1, Reading(32768, 32768, 1));
    EXPECT_EQ(Poll(), std::vector<TKeyEvent>{Down(platform::VK_RIGHT)});
    platform::HeadlessUnplugJoystick(1);
    platform::HeadlessSetJoystick(0, Reading(0, 32768));
    // One poll does both: it lets go of Right, which the lost second joystick held, and reads the
    // first one, whose left direction is J in mode 2.
    EXPECT_EQ(Poll(), (std::vector<TKeyEvent>{Up(platform::VK_RIGHT), Down('J')}));
    EXPECT_EQ(GetJoystickId(), 0);
    SetJoystickMode(1);
    EXPECT_EQ(GetJoystickId(), 0) << "the first is the saved selection now";

    // With both selected, the first going switches everything off.
    platform::HeadlessSetJoystick(1, kNeutral);
    SelectJoystick(2);
    platform::HeadlessUnplugJoystick(0);
    Poll();
    EXPECT_EQ(GetJoystickId(), kJoystickNone);
}

TEST_F(JoystickTest, ASwitchOfModeLetsGoOnlyOfTheKeysAJoystickHolds) {
    platform::HeadlessSetJoystick(0, kNeutral);
    SelectJoystick(0);
    Poll();
    keys.clear();
    SetJoystickMode(1);
    Drain();
    EXPECT_TRUE(keys.empty()) << "nothing held, nothing sent";
    platform::HeadlessSetJoystick(0, Reading(32768, 32768, 2));
    EXPECT_EQ(Poll(), std::vector<TKeyEvent>{Down(platform::VK_RETURN)});
    keys.clear();
    // The switch itself sends the releases, so a drain without a poll is enough. The key let go is
    // Enter, the one pressed under the old mode, not the X that button 2 gives in mode 2.
    SetJoystickMode(2);
    Drain();
    EXPECT_EQ(keys, std::vector<TKeyEvent>{Up(platform::VK_RETURN)});
}

TEST_F(JoystickTest, AJoystickReachesTheSlotsWithinOnePass) {
    platform::HeadlessSetJoystick(0, kNeutral);
    SelectJoystick(0);
    Pass(16);
    platform::HeadlessSetJoystick(0, Reading(0, 32768, 2));
    Pass(16);
    // Polled before the pump of the same pass: Left and Enter are in the
    // snapshot the scripts of the next pass read.
    EXPECT_EQ(IsInputDown(platform::VK_LEFT), 1);
    EXPECT_EQ(IsInputDown(kInputLeft), 1);
    EXPECT_EQ(IsInputDown(kInputDecide), 1);
    platform::HeadlessSetJoystick(0, kNeutral);
    // Two passes take 32 ms, longer than the 15 ms for which a stamp alone keeps a slot reading as
    // down.
    Pass(16);
    Pass(16);
    EXPECT_EQ(IsInputDown(kInputLeft), 0);
    EXPECT_EQ(IsInputDown(kInputDecide), 0);
}

}  // namespace
