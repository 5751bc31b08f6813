// The sdl backend under SDL's dummy video driver: a real SDL window, and
// events pushed into SDL's queue arriving at a chain handler as the window
// messages Windows would give.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/backend.h"
#include "platform/input_state.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "shell/services/main_window.h"

namespace {

// One window message as the handler chain delivered it. Tests push SDL events, call PumpMessages,
// and then compare these records with the messages Windows would give, so the fields keep the raw
// wParam and lParam for bit-level checks.
struct TSeen {
    uint32_t message;
    TWParam wParam;
    TLParam lParam;
};
// Global because Recorder is a plain function with no context argument through which to reach the
// fixture. Entries stand in order of delivery, which the tests of message order rely on; SetUp
// empties it before each test body.
std::vector<TSeen> seen;

// Stores each message before returning 0, including messages a test did not ask for, such as key
// releases or paints. Tests therefore filter by message number instead of checking the size of the
// whole list.
int32_t Recorder(TWindowHandle, uint32_t message, TWParam wParam, TLParam lParam) {
    seen.push_back({message, wParam, lParam});
    return 0;
}

// Gives each test a fresh 320 x 240 window on the sdl backend, with Recorder on its handler chain.
// The Push helpers only queue events; nothing reaches `seen` until the test calls PumpMessages.
class SdlBackendTest : public testing::Test {
protected:
    void SetUp() override {
        // Must be read before the setenv below, which would make the variable look as if it had
        // been there from the start.
        hadVideoDriver_ = std::getenv("SDL_VIDEODRIVER") != nullptr;
        // The last argument 0 keeps a driver already chosen in the environment. This has to come
        // before the backend switch, since SDL reads the variable when its video part starts.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_TRUE(platform::SwitchBackend(platform::kSdlBackend)) << SDL_GetError();
        ASSERT_STREQ(platform::GetBackendName(), "sdl");
        platform::TWindowDesc desc;
        desc.caption = "sdl test";
        desc.clientWidth = 320;
        desc.clientHeight = 240;
        desc.proc = MainWindowProc;
        window = platform::CreateWindow(desc);
        ASSERT_NE(window, platform::kNoWindow);
        SetMainWindow(window);
        // SDL events name their window by SDL's own number, not by the platform handle, so the
        // helpers need this id. SDL gives 0 for no window.
        sdlId = platform::SdlWindowId(window);
        ASSERT_NE(sdlId, 0u);
        ASSERT_EQ(AddMessageHandler(Recorder), 0);
        // Delivers whatever creating the window left in the queue, then drops the records. Without
        // this, start-up messages such as a first paint could upset the tests that expect exactly
        // one message of a kind.
        PumpMessages();
        seen.clear();
    }
    // Runs even when an ASSERT in SetUp stopped the test early. It returns to the headless backend
    // and then removes the driver variable only if SetUp was the one to add it, so a caller's own
    // setting survives.
    void TearDown() override {
        RemoveMessageHandler(Recorder);
        platform::SwitchBackend(platform::kHeadlessBackend);
        if (!hadVideoDriver_) unsetenv("SDL_VIDEODRIVER");
    }
    // Returns copies in order of arrival, so the result stays usable after `seen` is cleared for
    // the next case.
    std::vector<TSeen> Seen(uint32_t message) const {
        std::vector<TSeen> found;
        for (const TSeen& s : seen)
            if (s.message == message) found.push_back(s);
        return found;
    }
    // `mod` is the modifier state stored in this one event; the helper does not change SDL's
    // global modifier state. A test that holds Ctrl or Alt must therefore pass the flag again with
    // each key pushed meanwhile.
    void PushKey(SDL_Keycode key, SDL_Scancode scan, bool down, uint16_t mod = KMOD_NONE) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = sdlId;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = scan;
        event.key.keysym.mod = mod;
        // SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it and a
        // negative number on error, so a plain truth test would miss the error case.
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // Takes UTF-8, as SDL's text events do. The copy is cut to the event's fixed buffer and stays
    // terminated, so only short strings arrive whole.
    void PushText(const char* utf8) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = sdlId;
        SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // `clicks` is SDL's running count of quick clicks in one place: 1 for a single click, 2 for
    // the second of a run, and so on.
    void PushButton(uint8_t button, bool down, int x, int y, uint8_t clicks = 1) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = sdlId;
        event.button.button = button;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = clicks;
        event.button.x = x;
        event.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    TWindowHandle window = platform::kNoWindow;
    uint32_t sdlId = 0;
    bool hadVideoDriver_ = false;
};

// lParam bits 16-23: the scan code; bit 24: the extended-key bit.
uint32_t ScanBits(TLParam lParam) { return (static_cast<uint32_t>(lParam) >> 16) & 0x1FF; }

TEST_F(SdlBackendTest, KeysArriveWithWindowsVirtualKeyCodesAndScanCodes) {
    // Bit 24 of lParam lands on bit 8 once ScanBits has shifted by 16. Keypad Enter, scan code
    // 0x1C with the extended bit, thus reads as 0x11C, while the main Enter reads as 0x1C.
    constexpr uint32_t kExt = 0x100;
    struct TCase {
        const char* what;
        SDL_Keycode key;
        SDL_Scancode scan;
        uint16_t mod;
        uint32_t virtualKey;
        uint32_t scanBits;  // scan code | extended bit
    } cases[] = {
        {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, platform::VK_RETURN, 0x1C},
        {"keypad Enter is extended", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NUM, platform::VK_RETURN, kExt | 0x1C},
        {"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, platform::VK_ESCAPE, 0x01},
        {"Z", SDLK_z, SDL_SCANCODE_Z, KMOD_NONE, 'Z', 0x2C},
        {"9", SDLK_9, SDL_SCANCODE_9, KMOD_NONE, '9', 0x0A},
        {"arrow Up is extended", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, platform::VK_UP, kExt | 0x48},
        {"Page Down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, platform::VK_NEXT, kExt | 0x51},
        {"F5", SDLK_F5, SDL_SCANCODE_F5, KMOD_NONE, platform::VK_F1 + 4, 0x3F},
        {"left Shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_NONE, platform::VK_SHIFT, 0x2A},
        {"right Ctrl is extended", SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_NONE, platform::VK_CONTROL, kExt | 0x1D},
        {"keypad 4 with NumLock on", SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_NUM, platform::VK_NUMPAD4, 0x4B},
        // With NumLock off the keypad gives the navigation keys, not extended.
        {"keypad 4 with NumLock off", SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_NONE, platform::VK_LEFT, 0x4B},
        {"keypad 8 with NumLock off", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NONE, platform::VK_UP, 0x48},
        {"keypad 0 with NumLock off", SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NONE, platform::VK_INSERT, 0x52},
        {"keypad . with NumLock off", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NONE, platform::VK_DELETE, 0x53},
        {"NumLock is extended", SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NONE, platform::VK_NUMLOCK, kExt | 0x45},
    };
    // Each case presses and releases its key, so no key stays down to affect the next one. The
    // size checks come before the indexing because an empty list would make `[0]` invalid.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        PushKey(c.key, c.scan, true, c.mod);
        PushKey(c.key, c.scan, false, c.mod);
        PumpMessages();
        const auto downs = Seen(platform::WM_KEYDOWN);
        const auto ups = Seen(platform::WM_KEYUP);
        ASSERT_EQ(downs.size(), 1u);
        ASSERT_EQ(ups.size(), 1u);
        EXPECT_EQ(downs[0].wParam, c.virtualKey);
        EXPECT_EQ(ups[0].wParam, c.virtualKey);
        EXPECT_EQ(ScanBits(downs[0].lParam), c.scanBits);
        EXPECT_EQ(ScanBits(ups[0].lParam), c.scanBits);
        EXPECT_EQ(static_cast<uint32_t>(ups[0].lParam) >> 31, 1u);  // transition bit of a release
    }
}

// With SDL's text input on, printable characters come from it, behind the
// key that typed them; the key itself carries only control characters.
TEST_F(SdlBackendTest, TextInputGivesTheCharactersInOrder) {
    // The expected order shows both sources at work: 'a' and the quote come from text events,
    // while Enter's '\r' comes from the key itself. If the A key also produced a character, 'a'
    // would appear twice.
    SDL_StartTextInput();
    PushKey(SDLK_a, SDL_SCANCODE_A, true);
    PushText("a");
    PushKey(SDLK_a, SDL_SCANCODE_A, false);
    PushKey(SDLK_2, SDL_SCANCODE_2, true, KMOD_LSHIFT);
    PushText("\"");  // Shift+2 on a Japanese layout
    PushText("\xE3\x81\x82");  // an input-method result with no key of its own
    PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, true);
    PumpMessages();
    SDL_StopTextInput();
    std::vector<std::pair<uint32_t, TWParam>> order;
    for (const TSeen& s : seen)
        if (s.message == platform::WM_KEYDOWN || s.message == platform::WM_CHAR) order.push_back({s.message, s.wParam});
    // The three UTF-8 bytes E3 81 82 are one hiragana letter, whose Shift-JIS form is the two
    // bytes 82 A0. It arrives as two WM_CHAR messages, lead byte first.
    const std::vector<std::pair<uint32_t, TWParam>> expected = {
        {platform::WM_KEYDOWN, 'A'}, {platform::WM_CHAR, 'a'},  {platform::WM_KEYDOWN, '2'},
        {platform::WM_CHAR, '"'},    {platform::WM_CHAR, 0x82}, {platform::WM_CHAR, 0xA0},
        {platform::WM_KEYDOWN, platform::VK_RETURN}, {platform::WM_CHAR, '\r'},
    };
    EXPECT_EQ(order, expected);
}

// The modifier flags decide the outcome. Q with Ctrl and Alt gives plain key messages; after Ctrl
// is released, the same Q with Alt alone gives WM_SYSKEYDOWN, WM_SYSCHAR and WM_SYSKEYUP. The
// final release of Alt carries no modifier flag yet is still expected as a system key.
TEST_F(SdlBackendTest, CtrlAltKeysAreOrdinaryKeyMessagesAndAltAloneMakesSystemKeys) {
    PushKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, true);
    PushKey(SDLK_LALT, SDL_SCANCODE_LALT, true, KMOD_LCTRL);
    PushKey(SDLK_q, SDL_SCANCODE_Q, true, KMOD_LCTRL | KMOD_LALT);
    PushKey(SDLK_q, SDL_SCANCODE_Q, false, KMOD_LCTRL | KMOD_LALT);
    PushKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, false, KMOD_LALT);
    PushKey(SDLK_q, SDL_SCANCODE_Q, true, KMOD_LALT);
    PushKey(SDLK_q, SDL_SCANCODE_Q, false, KMOD_LALT);
    PushKey(SDLK_LALT, SDL_SCANCODE_LALT, false);
    PumpMessages();
    std::vector<std::pair<uint32_t, TWParam>> keys;
    // The range from WM_KEYDOWN to WM_SYSCHAR also takes in WM_CHAR, so an unwanted character for
    // Ctrl+Alt+Q would show up as an extra entry.
    for (const TSeen& s : seen)
        if (s.message >= platform::WM_KEYDOWN && s.message <= platform::WM_SYSCHAR) keys.push_back({s.message, s.wParam});
    const std::vector<std::pair<uint32_t, TWParam>> expected = {
        {platform::WM_KEYDOWN, platform::VK_CONTROL}, {platform::WM_KEYDOWN, platform::VK_MENU},
        {platform::WM_KEYDOWN, 'Q'},                  {platform::WM_KEYUP, 'Q'},
        // Ctrl let go while Alt is held is a system key, as Alt+Q is.
        {platform::WM_SYSKEYUP, platform::VK_CONTROL}, {platform::WM_SYSKEYDOWN, 'Q'},
        {platform::WM_SYSCHAR, 'q'},                  {platform::WM_SYSKEYUP, 'Q'},
        {platform::WM_SYSKEYUP, platform::VK_MENU},
    };
    EXPECT_EQ(keys, expected) << "no character either for Ctrl+Alt+Q";
}

// The down state is the top bit of the returned value, so a held key reads as negative. The
// comparison is with the sign, not with exact values, because the low bit can be set for other
// reasons. Each change is read only after a pump has processed the event.
TEST_F(SdlBackendTest, HeldKeyIsSeenByTheAsyncState) {
    PushKey(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, true);
    PumpMessages();
    EXPECT_LT(platform::GetAsyncKeyState(platform::VK_SHIFT), 0);
    PushKey(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, false);
    PumpMessages();
    EXPECT_GE(platform::GetAsyncKeyState(platform::VK_SHIFT), 0);
}

// Press and release use different points, so a release that reused the press position would fail.
// lParam packs x in the low word and y in the high word: (40, 30) is 0x001E0028. The MK_LBUTTON
// flag describes the state after the event, hence set on the press and clear on the release.
TEST_F(SdlBackendTest, MouseClickArrivesAsButtonMessagesWithClientCoordinates) {
    PushButton(SDL_BUTTON_LEFT, true, 40, 30);
    PushButton(SDL_BUTTON_LEFT, false, 41, 31);
    PushButton(SDL_BUTTON_RIGHT, true, 5, 6);
    PumpMessages();
    const auto downs = Seen(platform::WM_LBUTTONDOWN);
    const auto ups = Seen(platform::WM_LBUTTONUP);
    const auto rights = Seen(platform::WM_RBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    ASSERT_EQ(ups.size(), 1u);
    ASSERT_EQ(rights.size(), 1u);
    EXPECT_EQ(platform::XFromLParam(downs[0].lParam), 40);
    EXPECT_EQ(platform::YFromLParam(downs[0].lParam), 30);
    EXPECT_EQ(downs[0].wParam & platform::MK_LBUTTON, platform::MK_LBUTTON);
    EXPECT_EQ(platform::XFromLParam(ups[0].lParam), 41);
    EXPECT_EQ(ups[0].wParam & platform::MK_LBUTTON, 0u);
    EXPECT_EQ(platform::YFromLParam(rights[0].lParam), 6);
}

// SDL keeps counting 1, 2, 3, 4 within a run, whereas Windows starts afresh after a double click.
// Even counts therefore become WM_LBUTTONDBLCLK and odd ones WM_LBUTTONDOWN; treating every count
// above 1 as double would get the third click wrong.
TEST_F(SdlBackendTest, EverySecondClickOfARunIsADoubleClick) {
    // Four quick clicks in place: down, double, down, double, as on Windows.
    for (uint8_t clicks = 1; clicks <= 4; ++clicks) {
        PushButton(SDL_BUTTON_LEFT, true, 10, 10, clicks);
        PushButton(SDL_BUTTON_LEFT, false, 10, 10, clicks);
    }
    PumpMessages();
    std::vector<uint32_t> presses;
    for (const TSeen& s : seen)
        if (s.message == platform::WM_LBUTTONDOWN || s.message == platform::WM_LBUTTONDBLCLK) presses.push_back(s.message);
    const std::vector<uint32_t> expected = {platform::WM_LBUTTONDOWN, platform::WM_LBUTTONDBLCLK,
                                            platform::WM_LBUTTONDOWN, platform::WM_LBUTTONDBLCLK};
    EXPECT_EQ(presses, expected);
}

TEST_F(SdlBackendTest, WheelMoveCloseAndFocusBecomeTheirMessages) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = sdlId;
    // Two notches towards the user are negative in SDL and in Windows alike, so the expected delta
    // is -2 * 120 = -240.
    event.wheel.y = -2;
    SDL_PushEvent(&event);
    // SDL_PushEvent copies the event, so the variable can be reused at once. SDL_Event is a union,
    // and clearing it keeps the wheel's bytes from being read as motion fields.
    event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = sdlId;
    event.motion.x = 100;
    event.motion.y = 120;
    SDL_PushEvent(&event);
    event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = sdlId;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&event);
    PumpMessages();
    const auto wheels = Seen(platform::WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(platform::WheelDeltaFromWParam(wheels[0].wParam), -2 * platform::WHEEL_DELTA);
    const auto moves = Seen(platform::WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(platform::XFromLParam(moves[0].lParam), 100);
    EXPECT_EQ(platform::YFromLParam(moves[0].lParam), 120);
    EXPECT_EQ(Seen(platform::WM_KILLFOCUS).size(), 1u);
}

TEST_F(SdlBackendTest, CloseBoxEndsTheRunWithCodeZero) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = sdlId;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    // A re-executed child, since a forked one would share the X connection.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs the test again from SetUp, so the window id in `event` belongs to its own
    // window. The parent does not execute the block. PumpMessages has to end the process itself:
    // if it returned, the expectation would fail.
    EXPECT_EXIT(
        {
            SDL_PushEvent(&event);
            PumpMessages();
        },
        testing::ExitedWithCode(0), "");
    // The style is a flag of the whole process, not of this one assertion, so it is put back here.
    GTEST_FLAG_SET(death_test_style, "fast");
}

TEST_F(SdlBackendTest, UnknownAndForeignEventsAreIgnored) {
    // Reserves one user event number, giving a registered type that stands for no input. The next
    // event uses a number near the top of SDL's range that was not reserved here.
    const Uint32 userType = SDL_RegisterEvents(1);
    SDL_Event event{};
    event.type = userType;
    SDL_PushEvent(&event);
    event = {};
    event.type = SDL_LASTEVENT - 1;
    SDL_PushEvent(&event);
    event = {};
    event.type = SDL_KEYDOWN;
    // A key that would normally give WM_KEYDOWN, so only the foreign window id can be the reason
    // it is dropped. The button event further down is the reverse: the right window, but an
    // unknown button.
    event.key.windowID = 999999;  // no such window
    event.key.keysym.sym = SDLK_a;
    SDL_PushEvent(&event);
    event = {};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.windowID = sdlId;
    event.button.button = 17;  // a button Windows has no message for
    SDL_PushEvent(&event);
    PumpMessages();
    EXPECT_TRUE(Seen(platform::WM_KEYDOWN).empty());
    EXPECT_TRUE(Seen(platform::WM_LBUTTONDOWN).empty());
    EXPECT_TRUE(platform::IsWindow(window));
}

// Paints red and blue halves during WM_PAINT.
int32_t Painter(TWindowHandle window, uint32_t message, TWParam, TLParam) {
    if (message != platform::WM_PAINT) return 0;
    platform::TPaint paint;
    // BeginPaint and EndPaint frame the drawing and mark the window as painted; an area left
    // invalid would bring WM_PAINT again. Colours are in Windows order, 0x00BBGGRR, and the right
    // and bottom edges are exclusive, so the halves meet at x = 160 without overlapping.
    platform::BeginPaint(window, &paint);
    platform::FillClientRect(window, platform::TRect{0, 0, 160, 240}, 0x0000FF);    // red
    platform::FillClientRect(window, platform::TRect{160, 0, 320, 240}, 0xFF0000);  // blue
    platform::EndPaint(paint);
    return 0;
}

// Follows a colour from a handler to SDL's output. Painter is added only for this pump, and the
// null rectangle invalidates the whole client area so that both halves are drawn.
TEST_F(SdlBackendTest, PaintedPictureReachesTheSdlWindowInItsColours) {
    ASSERT_EQ(AddMessageHandler(Painter), 0);
    platform::InvalidateRect(window, nullptr);
    PumpMessages();
    RemoveMessageHandler(Painter);
    // Looks up the renderer already attached to the window; the test does not own it and must not
    // destroy it.
    SDL_Renderer* renderer = SDL_GetRenderer(SDL_GetWindowFromID(sdlId));
    ASSERT_NE(renderer, nullptr);
    Uint32 pixels[2] = {0, 0};
    SDL_Rect left{10, 10, 1, 1}, right{300, 200, 1, 1};
    // Reads a single pixel, so the pitch is 4 bytes. The sample at x = 10 lies in the red half and
    // the one at x = 300 in the blue half.
    ASSERT_EQ(SDL_RenderReadPixels(renderer, &left, SDL_PIXELFORMAT_ARGB8888, &pixels[0], 4), 0) << SDL_GetError();
    ASSERT_EQ(SDL_RenderReadPixels(renderer, &right, SDL_PIXELFORMAT_ARGB8888, &pixels[1], 4), 0) << SDL_GetError();
    // The pixels are read as ARGB, so red is 0xFF0000 here though Painter wrote it as 0x0000FF.
    // The mask leaves alpha out of the comparison.
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[1] & 0xFFFFFF, 0x0000FFu);
}

TEST_F(SdlBackendTest, PaintingShowsTheClientPicture) {
    // An expose makes the window invalid; painting it goes through the
    // renderer without failing, and leaves the window valid.
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = sdlId;
    event.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&event);
    PumpMessages();
    // Exactly one paint from one expose, counted from the list SetUp emptied. GetUpdateRect
    // returning false then shows that no invalid area remains to cause another.
    EXPECT_EQ(Seen(platform::WM_PAINT).size(), 1u);
    EXPECT_FALSE(platform::GetUpdateRect(window, nullptr));
}

}  // namespace
