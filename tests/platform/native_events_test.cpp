// Device events to window messages on the headless backend: key parameters,
// character translation, mouse capture, wheel, drops, CapsLock, leave.
#include "platform/native_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/backend.h"
#include "platform/file_drop.h"
#include "platform/headless/headless_control.h"
#include "platform/input_state.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"

namespace platform {
namespace {

// Feeds key, mouse, wheel, drop and focus events to the headless backend and checks the window
// messages they become. Events enter through the HeadlessInject and Deliver functions and wait in
// the queue until Pump translates and dispatches them. Record, the procedure of both test windows,
// then logs them in this shared list, which SetUp empties after the windows are made. Held keys,
// CapsLock and mouse capture are state outside the list, so several tests put them back before
// they end.
std::vector<TMessage> received;

// Logs the message before the default procedure sees it, because that call may destroy the window
// or cause further messages. The list thus keeps the order of arrival. Paint messages are left
// out, as they say nothing about input.
TLResult Record(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam) {
    if (message != WM_PAINT) received.push_back(TMessage{window, message, wParam, lParam, 0});
    return DefWindowProc(window, message, wParam, lParam);
}

// Holds two windows at different screen positions, so that a test can tell which one a message
// went to and in whose coordinates.
class NativeEventsTest : public testing::Test {
protected:
    void SetUp() override {
        // The backend has to be chosen before the windows are created on it.
        SwitchBackend(kHeadlessBackend);
        window = Make(100, 50);
        other = Make(400, 300);
        // Dispatches what creating the windows queued; the log is cleared only afterwards, so each
        // test starts with an empty one.
        Pump();
        received.clear();
    }
    static TWindowHandle Make(int x, int y) {
        TWindowDesc desc;
        desc.x = x;
        desc.y = y;
        desc.clientWidth = 200;
        desc.clientHeight = 100;
        desc.proc = Record;
        return CreateWindow(desc);
    }
    // Runs until the queue is empty, so characters that TranslateMessage makes from a key press
    // are still picked up by the same call. Translation comes before dispatch, as in an ordinary
    // message loop.
    void Pump() {
        TMessage message;
        while (PeekMessage(&message, true)) {
            TranslateMessage(message);
            DispatchMessage(message);
        }
    }
    std::vector<uint32_t> Numbers() const {
        std::vector<uint32_t> numbers;
        for (const TMessage& m : received) numbers.push_back(m.message);
        return numbers;
    }
    TWindowHandle window = kNoWindow;
    TWindowHandle other = kNoWindow;
};

TEST_F(NativeEventsTest, KeyParametersFollowTheWindowsLayout) {
    HeadlessInjectKey(window, VK_RETURN, true);
    HeadlessInjectKey(window, VK_RETURN, true, true);  // auto-repeat
    HeadlessInjectKey(window, VK_RETURN, false);
    Pump();
    ASSERT_EQ(Numbers(), (std::vector<uint32_t>{WM_KEYDOWN, WM_CHAR, WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
    // A release sets bit 31, the sign bit of a 32-bit value. Shifting it as unsigned gives exactly
    // 3 for bits 31 and 30, with no copies of the sign above them.
    const auto bits = [](TLParam l) { return static_cast<uint32_t>(l); };
    EXPECT_EQ(bits(received[0].lParam) >> 30, 0u);  // first press: not held before
    EXPECT_EQ((bits(received[2].lParam) >> 30) & 1, 1u);  // repeat: held before
    EXPECT_EQ(bits(received[4].lParam) >> 30, 3u);  // release: held before, transition
    EXPECT_EQ(received[1].wParam, 13u);
}

TEST_F(NativeEventsTest, KeyMessagesCarryTheScanCodeAndExtendedBitOfTheirKey) {
    constexpr uint32_t kExt = kScanExtended;
    const struct {
        uint32_t key;
        uint32_t scan;
    } cases[] = {
        {VK_RETURN, 0x1C},       {VK_ESCAPE, 0x01},         {'A', 0x1E},         {'Z', 0x2C},
        {'0', 0x0B},             {'1', 0x02},               {VK_F1, 0x3B},       {VK_F12, 0x58},
        {VK_UP, kExt | 0x48},    {VK_LEFT, kExt | 0x4B},    {VK_NUMPAD4, 0x4B},  {VK_NUMPAD8, 0x48},
        {VK_INSERT, kExt | 0x52}, {VK_RCONTROL, kExt | 0x1D}, {VK_LSHIFT, 0x2A},  {VK_RSHIFT, 0x36},
        {VK_NUMLOCK, kExt | 0x45}, {VK_PAUSE, 0x45},         {VK_SPACE, 0x39},    {VK_OEM_102, 0x56},
    };
    for (const auto& c : cases) {
        received.clear();
        HeadlessInjectKey(window, c.key, true);
        HeadlessInjectKey(window, c.key, false);
        Pump();
        ASSERT_FALSE(received.empty()) << c.key;
        // Press and release must both carry the code. Bits 16 to 23 hold the scan code and bit 24
        // marks an extended key, hence the nine-bit mask: VK_UP gives 0x148, while VK_NUMPAD8
        // gives 0x48.
        for (const TMessage& m : received)
            if (m.message != WM_CHAR) {
                EXPECT_EQ((static_cast<uint32_t>(m.lParam) >> 16) & 0x1FF, c.scan) << c.key;
            }
    }
}

TEST_F(NativeEventsTest, SystemKeysNeedAltWithoutCtrl) {
    struct TCase {
        const char* what;
        std::vector<uint32_t> held;
        uint32_t key;
        std::vector<uint32_t> messages;  // of the key's press, translated
    };
    const TCase cases[] = {
        {"F10 alone is the menu key", {}, VK_F10, {WM_SYSKEYDOWN}},
        {"Ctrl+F10 is not", {VK_LCONTROL}, VK_F10, {WM_KEYDOWN}},
        {"Alt+A", {VK_LMENU}, 'A', {WM_SYSKEYDOWN, WM_SYSCHAR}},
        {"Ctrl+Alt+A (AltGr) is an ordinary key without a character", {VK_LCONTROL, VK_RMENU}, 'A', {WM_KEYDOWN}},
        {"Ctrl+A gives its control character", {VK_LCONTROL}, 'A', {WM_KEYDOWN, WM_CHAR}},
    };
    for (const TCase& c : cases) {
        // The modifiers are pressed and pumped first and the log is cleared after them, so only
        // the messages of the key under test are compared.
        for (uint32_t key : c.held) HeadlessInjectKey(window, key, true);
        Pump();
        received.clear();
        HeadlessInjectKey(window, c.key, true);
        Pump();
        EXPECT_EQ(Numbers(), c.messages) << c.what;
        // Lets go of the key and then of the modifiers, so the next row starts with nothing held.
        // The messages of these releases vanish at the next clear.
        HeadlessInjectKey(window, c.key, false);
        for (uint32_t key : c.held) HeadlessInjectKey(window, key, false);
        Pump();
    }
}

TEST_F(NativeEventsTest, TextFromTheDeviceFollowsItsKeyAndControlCharactersStayWithTheirKeys) {
    // With this flag translation gives no character for the letter, since its text arrives through
    // DeliverText. Without it the press would yield a second 'a'.
    DeliverKey(window, 'A', true, false, 0, kKeyTextControlOnly);
    DeliverText(window, "a");
    // Return still gets its '\r' from translation, for which no text is delivered.
    DeliverKey(window, VK_RETURN, true, false, 0, kKeyTextControlOnly);
    // The kanji is delivered as UTF-8 but reaches the window as two WM_CHAR messages, one for each
    // code page byte, 0x8E and 0x9A.
    DeliverText(window, "\xE5\xAD\x97");  // 字, two bytes in the code page
    PostMessage(window, WM_APP, 0, 0);
    Pump();
    std::vector<std::pair<uint32_t, TWParam>> seen;
    for (const TMessage& m : received) seen.push_back({m.message, m.wParam});
    // WM_APP was posted last yet comes first, because posted messages overtake device input. The
    // '\r' made by translation still comes before the text queued behind its key.
    const std::vector<std::pair<uint32_t, TWParam>> expected = {
        {WM_APP, 0},      {WM_KEYDOWN, 'A'},  {WM_CHAR, 'a'},     {WM_KEYDOWN, VK_RETURN},
        {WM_CHAR, '\r'}, {WM_CHAR, 0x8E},    {WM_CHAR, 0x9A},
    };
    EXPECT_EQ(seen, expected) << "text queues with the device input, behind its key";
    DeliverKey(window, 'A', false, false);
    DeliverKey(window, VK_RETURN, false, false);
    Pump();
}

TEST_F(NativeEventsTest, TranslationFollowsShiftAndCapsLock) {
    struct TCase {
        bool shift;
        bool caps;
        uint32_t key;
        uint32_t character;
    } cases[] = {
        {false, false, 'Q', 'q'}, {true, false, 'Q', 'Q'}, {false, true, 'Q', 'Q'},
        {true, true, 'Q', 'q'},   {false, false, '7', '7'}, {false, false, VK_NUMPAD3, '3'},
    };
    for (const TCase& c : cases) {
        received.clear();
        // Set for every row, since the toggle would otherwise carry over from the row before.
        HeadlessSetCapsLock(c.caps);
        if (c.shift) HeadlessInjectKey(window, VK_LSHIFT, true);
        HeadlessInjectKey(window, c.key, true);
        HeadlessInjectKey(window, c.key, false);
        if (c.shift) HeadlessInjectKey(window, VK_LSHIFT, false);
        Pump();
        std::vector<uint32_t> characters;
        for (const TMessage& m : received)
            if (m.message == WM_CHAR) characters.push_back(static_cast<uint32_t>(m.wParam));
        // Each row must give exactly one character. For a letter Shift and CapsLock cancel each
        // other, so both together give 'q' again.
        EXPECT_EQ(characters, std::vector<uint32_t>{c.character}) << c.key << " shift " << c.shift << " caps " << c.caps;
    }
    HeadlessSetCapsLock(false);
}

TEST_F(NativeEventsTest, AltMakesSystemKeys) {
    HeadlessInjectKey(window, VK_LMENU, true);
    HeadlessInjectKey(window, 'F', true);
    HeadlessInjectKey(window, 'F', false);
    HeadlessInjectKey(window, VK_LMENU, false);
    Pump();
    // Only a lower bound, as translation can add a WM_SYSCHAR between the presses and the
    // releases. The release of Alt is therefore read from the back of the list and not by a fixed
    // index.
    ASSERT_GE(received.size(), 4u);
    EXPECT_EQ(received[0].message, WM_SYSKEYDOWN);
    // The left Alt key is injected as VK_LMENU, but the message names it by the general code
    // VK_MENU.
    EXPECT_EQ(received[0].wParam, VK_MENU);
    EXPECT_EQ(received[1].message, WM_SYSKEYDOWN);
    EXPECT_EQ(received[1].wParam, static_cast<TWParam>('F'));
    EXPECT_EQ((static_cast<uint32_t>(received[1].lParam) >> 29) & 1, 1u);  // context bit
    EXPECT_EQ(received.back().message, WM_SYSKEYUP) << "releasing Alt is a system key too";
    EXPECT_EQ(received.back().wParam, VK_MENU);
}

TEST_F(NativeEventsTest, AltF4ClosesTheWindowThroughTheDefaultProcedure) {
    HeadlessInjectKey(window, VK_LMENU, true);
    HeadlessInjectKey(window, VK_F4, true);
    Pump();
    // The close command, then the close, which the default procedure
    // answers by destroying the window.
    bool command = false, close = false;
    for (const TMessage& m : received) {
        // The low four bits of a WM_SYSCOMMAND wParam are reserved for the system, so they are
        // masked off before the comparison.
        command = command || (m.message == WM_SYSCOMMAND && (m.wParam & 0xFFF0) == SC_CLOSE);
        close = close || m.message == WM_CLOSE;
    }
    EXPECT_TRUE(command);
    EXPECT_TRUE(close);
    EXPECT_FALSE(IsWindow(window));
    // The first window is gone by now, so the releases go through the other one. They keep F4 and
    // Alt from staying held.
    HeadlessInjectKey(other, VK_F4, false);
    HeadlessInjectKey(other, VK_LMENU, false);
}

TEST_F(NativeEventsTest, CapsLockPressFlipsTheToggle) {
    HeadlessSetCapsLock(false);
    HeadlessInjectKey(window, VK_CAPITAL, true);
    HeadlessInjectKey(window, VK_CAPITAL, false);
    // There is no Pump before this check: the toggle flips when the event comes in, not when its
    // message is dispatched.
    EXPECT_TRUE(IsCapsLockToggled());
    // A synthesised press flips the same toggle, which also leaves CapsLock off at the end.
    SynthesizeKeyEvent(VK_CAPITAL, true);
    SynthesizeKeyEvent(VK_CAPITAL, false);
    EXPECT_FALSE(IsCapsLockToggled());
}

TEST_F(NativeEventsTest, CapturedMouseMessagesGoToTheCapturingWindowInItsCoordinates) {
    SetCapture(window);
    EXPECT_EQ(HeadlessCaptureWindow(), window);
    // (10, 20) in `other` is screen (410, 320), which is (310, 270) in `window`.
    HeadlessInjectMouseButton(other, 0, false, 10, 20);
    // The capture ends before anything is pumped, yet the button still reaches the capturing
    // window: its target is settled when the event comes in, not when it is taken from the queue.
    ReleaseCapture();
    HeadlessInjectMouseMove(other, 1, 2);
    Pump();
    // The capture change is a posted message and comes before device input;
    // the button went to the capturing window, the later move to its own.
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].message, WM_CAPTURECHANGED);
    EXPECT_EQ(received[1].window, window);
    EXPECT_EQ(received[1].message, WM_LBUTTONUP);
    EXPECT_EQ(XFromLParam(received[1].lParam), 310);
    EXPECT_EQ(YFromLParam(received[1].lParam), 270);
    EXPECT_EQ(received[2].window, other);
    EXPECT_EQ(received[2].message, WM_MOUSEMOVE);
}

TEST_F(NativeEventsTest, PostedMessagesAndTheQuitMessageComeBeforeDeviceInput) {
    HeadlessInjectKey(window, 'A', true);
    HeadlessInjectMouseButton(window, 0, true, 5, 5);
    PostMessage(window, WM_APP, 0, 0);
    PostQuitMessage(5);
    // The loop below only takes messages and neither translates nor dispatches them, so the key
    // press adds no WM_CHAR to the order.
    std::vector<uint32_t> order;
    TMessage message;
    while (PeekMessage(&message, true)) order.push_back(message.message);
    // Both device events were injected first but come last. The quit message waits for the posted
    // message, though not for the input.
    const std::vector<uint32_t> expected = {WM_APP, WM_QUIT, WM_KEYDOWN, WM_LBUTTONDOWN};
    EXPECT_EQ(order, expected);
    HeadlessInjectKey(window, 'A', false);
    HeadlessInjectMouseButton(window, 0, false, 5, 5);
    Pump();
}

TEST_F(NativeEventsTest, CoordinatesLeftOfTheWindowStayNegative) {
    SetCapture(window);
    HeadlessInjectMouseMove(window, -7, -3);
    Pump();
    ASSERT_FALSE(received.empty());
    // Each coordinate is a signed 16-bit half of lParam. -7 travels as 0xFFF9 and would read as
    // 65529 without the sign.
    EXPECT_EQ(XFromLParam(received[0].lParam), -7);
    EXPECT_EQ(YFromLParam(received[0].lParam), -3);
    ReleaseCapture();
}

TEST_F(NativeEventsTest, WheelCarriesNotchesAndScreenCoordinates) {
    HeadlessInjectWheel(window, 1, 5, 6);
    Pump();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(WheelDeltaFromWParam(received[0].wParam), WHEEL_DELTA);
    // The wheel reports screen coordinates, unlike the button and move messages: (5, 6) in the
    // window at (100, 50) becomes (105, 56).
    EXPECT_EQ(XFromLParam(received[0].lParam), 105);
    EXPECT_EQ(YFromLParam(received[0].lParam), 56);
}

TEST_F(NativeEventsTest, DroppedFilesAreReadAsEngineTextThenFreed) {
    HeadlessInjectDrop(window, {"/tmp/a.txt", "/tmp/画像.png"});
    Pump();
    ASSERT_EQ(received.size(), 1u);
    ASSERT_EQ(received[0].message, WM_DROPFILES);
    // The message carries only a handle. The list behind it is still there after the default
    // procedure has seen the message, and it lasts until DragFinish.
    const TWParam drop = received[0].wParam;
    ASSERT_EQ(DragQueryFileCount(drop), 2u);
    EXPECT_EQ(DragQueryFile(drop, 0), "/tmp/a.txt");
    EXPECT_EQ(DragQueryFile(drop, 1), "/tmp/\x89\xE6\x91\x9C.png");
    // An index past the last file gives an empty string.
    EXPECT_EQ(DragQueryFile(drop, 2), "");
    DragFinish(drop);
    EXPECT_EQ(DragQueryFileCount(drop), 0u);
}

TEST_F(NativeEventsTest, LeaveIsReportedOnceAndOnlyWhenTracked) {
    // Nobody has asked for tracking yet, so this leave is dropped.
    DeliverMouseLeave(window);
    TrackMouseLeave(window);
    // This one is reported and uses up the request, so the repeat after it posts nothing.
    DeliverMouseLeave(window);
    DeliverMouseLeave(window);
    Pump();
    EXPECT_EQ(Numbers(), std::vector<uint32_t>{WM_MOUSELEAVE});
}

TEST_F(NativeEventsTest, LosingTheFocusForgetsHeldKeys) {
    HeadlessInjectKey(window, VK_SPACE, true);
    // A negative value has the top bit set, which means the key is down at this moment.
    EXPECT_LT(GetAsyncKeyState(VK_SPACE), 0);
    HeadlessInjectFocus(window, false);
    // Read before Pump: the held keys are forgotten with the focus event itself and not while
    // WM_KILLFOCUS is handled.
    EXPECT_GE(GetAsyncKeyState(VK_SPACE), 0);
    Pump();
    const auto numbers = Numbers();
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), WM_KILLFOCUS), numbers.end());
}

}  // namespace
}  // namespace platform
