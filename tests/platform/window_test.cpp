// The shared window layer on the headless backend: queue order, timers on
// the virtual clock, invalidation and painting, window lifetime.
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless_control.h"
#include "platform/time.h"

namespace platform {
namespace {

// Filled by Record and read by the tests once a call or a Drain has run. All windows created with
// Record as their proc share this one log, so the window field tells them apart. SetUp empties it
// after the first paint, and tests clear it again before a step whose messages they want to see
// alone.
std::vector<TMessage> received;

// Logs the message before acting on it, so whatever BeginPaint or DefWindowProc sends from inside
// lands after its cause. The time field is set to 0 because no test compares it. WM_PAINT is
// validated with a BeginPaint and EndPaint pair and still goes on to DefWindowProc.
TLResult Record(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam) {
    received.push_back(TMessage{window, message, wParam, lParam, 0});
    if (message == WM_PAINT) {
        TPaint paint;
        BeginPaint(window, &paint);
        EndPaint(paint);
    }
    return DefWindowProc(window, message, wParam, lParam);
}

class WindowTest : public testing::Test {
protected:
    // The backend has to be switched before the window is created. The virtual clock is asserted
    // because the timer tests move time by hand and count exact milliseconds. The 64 x 48 client
    // size is relied on later: the copy test aims at its bottom-right corner. Draining and then
    // clearing removes the messages of creation, so each test starts with an empty queue and an
    // empty log.
    void SetUp() override {
        SwitchBackend(kHeadlessBackend);
        ASSERT_TRUE(IsVirtualClock());
        TWindowDesc desc;
        desc.caption = "w";
        desc.clientWidth = 64;
        desc.clientHeight = 48;
        desc.proc = Record;
        window = CreateWindow(desc);
        ASSERT_NE(window, kNoWindow);
        Drain();
        received.clear();
    }
    // Dispatches everything pending and returns the message numbers seen.
    std::vector<uint32_t> Drain() {
        std::vector<uint32_t> numbers;
        TMessage message;
        while (PeekMessage(&message, true)) {
            numbers.push_back(message.message);
            // WM_QUIT is noted but neither dispatched nor allowed to end the loop, since paints
            // and timers that rank behind it must still be seen.
            if (message.message == WM_QUIT) continue;
            TranslateMessage(message);
            DispatchMessage(message);
        }
        return numbers;
    }
    TWindowHandle window = kNoWindow;
};

TEST_F(WindowTest, PositionIsCentredUnlessGivenAndMayLieBeyondTheLeftOrTopEdge) {
    HeadlessSetScreenSize(1920, 1080);
    TRect rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    // The width seen here equals the client width, 64, so the expected left edge is (1920 - 64) /
    // 2 = 928.
    EXPECT_EQ(rect.left, (1920 - (rect.right - rect.left)) / 2);
    TWindowDesc desc;
    // Negative coordinates are real positions and must not be mistaken for "not given", which
    // would centre the window.
    desc.x = -30;
    desc.y = -10;
    TWindowHandle placed = CreateWindow(desc);
    ASSERT_NE(placed, kNoWindow);
    ASSERT_TRUE(GetWindowRect(placed, &rect));
    EXPECT_EQ(rect.left, -30);
    EXPECT_EQ(rect.top, -10);
    DestroyWindow(placed);
}

TEST_F(WindowTest, PostedMessagesComeBeforeQuitPaintAndTimers) {
    // The calls are made in nearly the reverse of the expected order: the timer is already due,
    // the area invalid and the quit posted before the first WM_USER goes in. Delivery therefore
    // has to follow rank, not age; only the two posted messages keep their own order.
    SetTimer(window, 9, 10);
    AdvanceVirtualClock(10);
    InvalidateRect(window, nullptr);
    PostQuitMessage(4);
    PostMessage(window, WM_USER, 1, 2);
    PostMessage(window, WM_USER + 1, 3, 4);
    TMessage peeked;
    ASSERT_TRUE(PeekMessage(&peeked, false));
    EXPECT_EQ(peeked.message, WM_USER);  // peeking leaves it queued
    EXPECT_EQ(Drain(), (std::vector<uint32_t>{WM_USER, WM_USER + 1, WM_QUIT, WM_PAINT, WM_TIMER}));
    // With a null message the call just asks whether anything is pending.
    EXPECT_FALSE(PeekMessage(nullptr, false));
}

TEST_F(WindowTest, ShowingAWindowGivesItTheFocusAndItsEndGivesItBack) {
    // Every move of the focus is sent to both sides: WM_KILLFOCUS naming the
    // window that gains it, WM_SETFOCUS naming the one that lost it.
    struct TFocusMessage {
        TWindowHandle window;
        uint32_t message;
        TWParam other;
        bool operator==(const TFocusMessage&) const = default;
    };
    // Takes the focus messages out of the log and empties it, so each call reports just the moves
    // since the one before. Nothing is drained in between, so these messages must be sent directly
    // and not wait in the queue.
    const auto focusMessages = [] {
        std::vector<TFocusMessage> seen;
        for (const TMessage& m : received)
            if (m.message == WM_SETFOCUS || m.message == WM_KILLFOCUS) seen.push_back({m.window, m.message, m.wParam});
        received.clear();
        return seen;
    };
    TWindowDesc desc;
    desc.visible = false;
    desc.proc = Record;
    TWindowHandle main = CreateWindow(desc);
    ASSERT_NE(main, kNoWindow);
    EXPECT_TRUE(focusMessages().empty()) << "a hidden window gets no focus";
    ShowWindow(main, true);
    EXPECT_EQ(GetForegroundWindow(), main);
    // The fixture's window held the focus from its creation in SetUp, which is why it is the one
    // that loses it here.
    EXPECT_EQ(focusMessages(), (std::vector<TFocusMessage>{{window, WM_KILLFOCUS, main}, {main, WM_SETFOCUS, window}}));
    desc.visible = true;
    desc.owner = main;
    TWindowHandle dialog = CreateWindow(desc);
    EXPECT_EQ(GetForegroundWindow(), dialog);
    EXPECT_EQ(focusMessages(), (std::vector<TFocusMessage>{{main, WM_KILLFOCUS, dialog}, {dialog, WM_SETFOCUS, main}}));
    DestroyWindow(dialog);
    EXPECT_EQ(GetForegroundWindow(), main) << "the owner is active again";
    EXPECT_EQ(focusMessages(), (std::vector<TFocusMessage>{{dialog, WM_KILLFOCUS, main}, {main, WM_SETFOCUS, dialog}}))
        << "the window going loses the focus before its end";
    SetForegroundWindow(main);
    EXPECT_TRUE(focusMessages().empty()) << "no move, no message";
    // This window has no owner to fall back on, so the focus goes to a window that is still shown,
    // here the fixture's.
    ShowWindow(main, false);
    EXPECT_EQ(GetForegroundWindow(), window) << "another shown window";
    EXPECT_EQ(focusMessages(), (std::vector<TFocusMessage>{{main, WM_KILLFOCUS, window}, {window, WM_SETFOCUS, main}}));
    SetForegroundWindow(main);
    EXPECT_EQ(focusMessages(), (std::vector<TFocusMessage>{{window, WM_KILLFOCUS, main}, {main, WM_SETFOCUS, window}}));
    DestroyWindow(main);
}

TEST_F(WindowTest, RegionInvalidatedAfterTheHandlersBeginPaintIsPaintedAgain) {
    // Static, so that the lambda can count without a capture; set to 0 by hand because a static
    // keeps its value if the test is run again in one process.
    static int paints;
    paints = 0;
    TWindowDesc desc;
    desc.proc = [](TWindowHandle w, uint32_t message, TWParam wParam, TLParam lParam) -> TLResult {
        if (message != WM_PAINT) return DefWindowProc(w, message, wParam, lParam);
        TPaint paint;
        BeginPaint(w, &paint);
        EndPaint(paint);
        // The new area arrives after EndPaint, so the pump must not wipe it when the handler
        // returns. Only the first paint invalidates again; doing so every time would keep Drain
        // from ever ending.
        if (++paints == 1) InvalidateRect(w, nullptr);  // drawn again on the next paint
        return 0;
    };
    TWindowHandle painter = CreateWindow(desc);
    ASSERT_NE(painter, kNoWindow);
    Drain();
    EXPECT_EQ(paints, 2);
    DestroyWindow(painter);
}

TEST_F(WindowTest, QuitCarriesItsExitCode) {
    PostQuitMessage(-1);
    TMessage message;
    ASSERT_TRUE(PeekMessage(&message, true));
    EXPECT_EQ(message.message, WM_QUIT);
    // The exit code travels in wParam, so it is cast back to int to recover the sign.
    EXPECT_EQ(static_cast<int>(message.wParam), -1);
}

TEST_F(WindowTest, TimerIntervalsAreHeldBetweenTenMillisecondsAndTheSignedMaximum) {
    // Above 0x7FFFFFFF, this interval would be negative if read as a signed number and could seem
    // due at once. It is held to the maximum, while the 0 below is raised to 10. So nothing fires
    // at 9 ms, and the single WM_TIMER at 10 ms comes from timer 2.
    ASSERT_TRUE(SetTimer(window, 1, 0x90000000u));
    ASSERT_TRUE(SetTimer(window, 2, 0));
    AdvanceVirtualClock(9);
    EXPECT_TRUE(Drain().empty()) << "neither fires at once";
    AdvanceVirtualClock(1);
    EXPECT_EQ(Drain(), std::vector<uint32_t>{WM_TIMER});
    KillTimer(window, 1);
    KillTimer(window, 2);
}

TEST_F(WindowTest, TimersFireOnThePlatformClockAndStopWhenKilled) {
    // The identifier needs more than 16 bits, so the wParam check below also shows that it is not
    // cut down to 2.
    ASSERT_TRUE(SetTimer(window, 0x10002, 100));
    AdvanceVirtualClock(99);
    EXPECT_TRUE(Drain().empty());
    AdvanceVirtualClock(1);
    EXPECT_EQ(Drain(), std::vector<uint32_t>{WM_TIMER});
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].wParam, 0x10002u);
    // One tick per period however late the pump comes, and none in between.
    AdvanceVirtualClock(350);
    EXPECT_EQ(Drain(), std::vector<uint32_t>{WM_TIMER});
    // The next period counts from the late delivery, not from a fixed grid. Measured from
    // SetTimer, the ticks came at 100 and 450, so the next is due at 550; the clock is now at 500,
    // where a grid of hundreds would have fired.
    AdvanceVirtualClock(50);
    EXPECT_TRUE(Drain().empty());
    ASSERT_TRUE(KillTimer(window, 0x10002));
    AdvanceVirtualClock(1000);
    EXPECT_TRUE(Drain().empty());
    EXPECT_FALSE(KillTimer(window, 0x10002));
}

TEST_F(WindowTest, TimersSurviveTheClockWrapping) {
    SetVirtualClock(0xFFFFFFF0u);
    // The due time is 0xFFFFFFF0 + 0x20, which wraps to 0x10 and is numerically below the present
    // time. A plain "now >= due" would fire at once, so the comparison has to work on the
    // difference. The first advance stops at 0x0F, one millisecond short.
    SetTimer(window, 1, 0x20);
    AdvanceVirtualClock(0x1F);
    EXPECT_TRUE(Drain().empty());
    AdvanceVirtualClock(1);  // now 0x10, past the wrap
    EXPECT_EQ(Drain(), std::vector<uint32_t>{WM_TIMER});
}

TEST_F(WindowTest, WaitingEndsAtTheFirstMessageOrAtTheTimeOut) {
    const uint32_t start = GetTickMs();
    EXPECT_FALSE(WaitMessage(50));
    EXPECT_GE(GetTickMs() - start, 50u);  // the virtual clock moved by sleeping
    SetTimer(window, 3, 30);
    const uint32_t armed = GetTickMs();
    // A timer falling due ends the wait but is not consumed by it: the Drain at the end still
    // finds the WM_TIMER. The elapsed time is checked by bounds, which leaves the size of the
    // sleeping steps open.
    EXPECT_TRUE(WaitMessage(1000));
    const uint32_t waited = GetTickMs() - armed;
    EXPECT_GE(waited, 30u);
    EXPECT_LT(waited, 1000u);
    EXPECT_EQ(Drain(), std::vector<uint32_t>{WM_TIMER});
}

TEST_F(WindowTest, InvalidationGrowsOneUpdateRectangleThatPaintingClears) {
    EXPECT_FALSE(GetUpdateRect(window, nullptr));
    const int presentedBefore = HeadlessPresentCount(window);
    // The update area is the box around both rectangles: left min(2, 20) = 2, top min(3, 1) = 1,
    // right max(10, 30) = 30, bottom max(12, 5) = 12.
    TRect a{2, 3, 10, 12}, b{20, 1, 30, 5};
    InvalidateRect(window, &a);
    InvalidateRect(window, &b);
    TRect update;
    ASSERT_TRUE(GetUpdateRect(window, &update));
    EXPECT_EQ(update.left, 2);
    EXPECT_EQ(update.top, 1);
    EXPECT_EQ(update.right, 30);
    EXPECT_EQ(update.bottom, 12);
    TRect outside{100, 100, 200, 200};  // clipped away entirely
    InvalidateRect(window, &outside);
    GetUpdateRect(window, &update);
    // Joining the outside rectangle without clipping it first would have moved the right edge to
    // 200.
    EXPECT_EQ(update.right, 30);
    EXPECT_EQ(Drain(), std::vector<uint32_t>{WM_PAINT});
    EXPECT_FALSE(GetUpdateRect(window, nullptr));
    // Several invalidations before one paint lead to a single present.
    EXPECT_EQ(HeadlessPresentCount(window), presentedBefore + 1);
}

TEST_F(WindowTest, APaintNobodyValidatesDoesNotComeBackForever) {
    TWindowDesc desc;
    // Answers every message with 0 and never calls BeginPaint, so the pump itself has to clear the
    // invalid area after dispatching WM_PAINT. Otherwise the Drain below would not return.
    desc.proc = [](TWindowHandle, uint32_t, TWParam, TLParam) -> TLResult { return 0; };
    const TWindowHandle lazy = CreateWindow(desc);
    // WM_CREATE's invalid area gives one WM_PAINT, then the queue is empty.
    EXPECT_EQ(Drain(), std::vector<uint32_t>{WM_PAINT});
    DestroyWindow(lazy);
}

TEST_F(WindowTest, FillAndCopyDrawIntoTheClientPictureClipped) {
    // Clipping leaves columns and rows 0 to 3, as the right and bottom edges are exclusive.
    // Colours go in with red in the low byte but HeadlessClientPixel returns red in the high one,
    // so 0x0000FF is read back as 0xFF0000.
    FillClientRect(window, TRect{-5, -5, 4, 4}, 0x0000FF);  // red, as r | g << 8 | b << 16
    EXPECT_EQ(HeadlessClientPixel(window, 0, 0), 0xFF0000u);
    EXPECT_EQ(HeadlessClientPixel(window, 3, 3), 0xFF0000u);
    EXPECT_EQ(HeadlessClientPixel(window, 4, 4), 0xFFFFFFu);  // untouched white
    // A 3 x 2 picture of (b, g, r) pixels copied to the bottom-right corner,
    // partly outside the client area.
    const uint8_t pixels[2][9] = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}};
    TPixelSource source{&pixels[0][0], 3, 2, 9, 24};
    // Of the six pixels just the first two of the top row fall inside, at x = 62 and 63 of row 47.
    // The bytes 1, 2, 3 are b, g, r and read back as 0x030201.
    CopyToClient(window, source, 0, 0, 3, 2, 62, 47);
    EXPECT_EQ(HeadlessClientPixel(window, 62, 47), 0x030201u);
    EXPECT_EQ(HeadlessClientPixel(window, 63, 47), 0x060504u);
    // A source rectangle starting left of the picture moves the destination.
    CopyToClient(window, source, -1, 1, 2, 1, 10, 10);
    EXPECT_EQ(HeadlessClientPixel(window, 10, 10), 0xFFFFFFu);
    EXPECT_EQ(HeadlessClientPixel(window, 11, 10), 0x0C0B0Au);
    // 8-bit pictures go through their palette; without one they are refused.
    uint8_t palette[256 * 4] = {};
    // A palette entry takes four bytes, starting with blue, green and red, so index 7 reads back
    // as 0x332211. The zeroed entry 0 gives black.
    palette[7 * 4 + 0] = 0x11;
    palette[7 * 4 + 1] = 0x22;
    palette[7 * 4 + 2] = 0x33;
    const uint8_t indices[2] = {7, 0};
    CopyToClient(window, TPixelSource{indices, 2, 1, 2, 8, palette}, 0, 0, 2, 1, 30, 30);
    EXPECT_EQ(HeadlessClientPixel(window, 30, 30), 0x332211u);
    EXPECT_EQ(HeadlessClientPixel(window, 31, 30), 0x000000u);
    CopyToClient(window, TPixelSource{indices, 2, 1, 2, 8, nullptr}, 0, 0, 2, 1, 30, 31);
    EXPECT_EQ(HeadlessClientPixel(window, 30, 31), 0xFFFFFFu);
    // A stride shorter than a row is refused.
    CopyToClient(window, TPixelSource{&pixels[0][0], 3, 2, 4, 24}, 0, 0, 3, 2, 20, 20);
    EXPECT_EQ(HeadlessClientPixel(window, 20, 20), 0xFFFFFFu);
}

TEST_F(WindowTest, DestroyedWindowsLoseTheirMessagesAndRefuseNewOnes) {
    PostMessage(window, WM_USER, 0, 0);
    // Leaves a timer running beside the queued message, so the empty Drain after the clock moves
    // covers both.
    SetTimer(window, 1, 1);
    ASSERT_TRUE(DestroyWindow(window));
    ASSERT_EQ(received.back().message, WM_DESTROY);
    received.clear();
    AdvanceVirtualClock(10);
    EXPECT_TRUE(Drain().empty());
    EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(window, WM_USER, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(window));
    // Neither the refused post and send nor the second DestroyWindow may reach the window's proc.
    EXPECT_TRUE(received.empty());
}

TEST_F(WindowTest, OwnedWindowsGoWithTheirOwner) {
    TWindowDesc desc;
    desc.owner = window;
    desc.proc = Record;
    const TWindowHandle dialog = CreateWindow(desc);
    received.clear();
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(dialog));
    std::vector<TWindowHandle> destroyed;
    for (const TMessage& m : received)
        if (m.message == WM_DESTROY) destroyed.push_back(m.window);
    // The owned one first.
    EXPECT_EQ(destroyed, (std::vector<TWindowHandle>{dialog, window}));
}

TEST_F(WindowTest, SizeChangesSendSizeWithTheClientSize) {
    ASSERT_TRUE(SetClientSize(window, 100, 80));
    ASSERT_FALSE(received.empty());
    // A reference into the log: it is valid just until another message is recorded or the log is
    // cleared.
    const TMessage& size = received.back();
    EXPECT_EQ(size.message, WM_SIZE);
    EXPECT_EQ(LowWord(static_cast<uintptr_t>(size.lParam)), 100u);
    EXPECT_EQ(HighWord(static_cast<uintptr_t>(size.lParam)), 80u);
    TRect client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 100);
    EXPECT_EQ(client.bottom, 80);
}

TEST_F(WindowTest, CaptionsAreEngineText) {
    SetWindowText(window, "\x83\x65\x83\x58\x83\x67");  // "テスト" in Shift-JIS
    EXPECT_EQ(GetWindowText(window), "\x83\x65\x83\x58\x83\x67");
}

TEST_F(WindowTest, FullScreenAtADisplayModeTakesTheModesSizeAndLeavingRestoresTheWindow) {
    HeadlessSetDisplayModes({{800, 600, 16, 60}, {800, 600, 32, 75}, {1024, 768, 32, 60}});
    struct TCase {
        // A 0 in the depth or refresh field matches any value, but one listed mode has to satisfy
        // all the fields together. 800 x 600 x 32 at 60 is refused because the 32-bit mode runs at
        // 75 and the one at 60 has 16 bits.
        TDisplayMode mode;
        bool available;
    } cases[] = {
        {{800, 600, 0, 0}, true},    {{800, 600, 16, 0}, true}, {{800, 600, 32, 60}, false},
        {{800, 600, 32, 75}, true},  {{1280, 720, 0, 0}, false}, {{0, 0, 0, 0}, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TestDisplayMode(c.mode), c.available) << c.mode.width << "x" << c.mode.height << " " << c.mode.bitsPerPixel;
    TDisplayMode third;
    ASSERT_TRUE(EnumDisplayMode(2, &third));
    EXPECT_EQ(third.width, 1024);
    // Indices start at 0, so with three modes 3 is the first one past the end.
    EXPECT_FALSE(EnumDisplayMode(3, &third));

    SetWindowPosition(window, 30, 40);
    // A refused mode must leave the window as it was, since the position set just before is what
    // leaving full screen has to bring back.
    EXPECT_FALSE(SetWindowFullScreenMode(window, TDisplayMode{1280, 720, 0, 0}));
    ASSERT_TRUE(SetWindowFullScreenMode(window, TDisplayMode{1024, 768, 32, 0}));
    int width = 0, height = 0;
    GetScreenSize(window, &width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    TRect client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 1024);
    ASSERT_TRUE(SetWindowFullScreen(window, false));
    GetScreenSize(window, &width, &height);
    EXPECT_EQ(width, 1920);  // the desktop again
    TRect rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 30);
    EXPECT_EQ(rect.top, 40);
    EXPECT_EQ(rect.right - rect.left, 64);
}

TEST(BackendSelection, ChoosesFromTheEnvironment) {
    struct TCase {
        const char* backend;
        const char* display;
        const char* videoDriver;
        const char* expected;
    } cases[] = {
        {"headless", ":0", nullptr, "headless"},
        {"sdl", nullptr, nullptr, "sdl"},
        {nullptr, ":0", nullptr, "sdl"},
        {nullptr, nullptr, "dummy", "sdl"},
        {nullptr, nullptr, nullptr, "headless"},
        {"", nullptr, nullptr, "headless"},
    };
    const auto keep = [](const char* name) {
        // The "\x01" stands for a variable that was not set, so that an unset one and one set to
        // an empty string are restored differently.
        const char* value = std::getenv(name);
        return value ? std::string(value) : std::string("\x01");
    };
    const std::string saved[] = {keep("LUMETO_BACKEND"), keep("DISPLAY"), keep("WAYLAND_DISPLAY"), keep("SDL_VIDEODRIVER")};
    const auto put = [](const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    };
    // The table has no column for this variable, so it is removed to keep the desktop running the
    // tests from deciding a row.
    unsetenv("WAYLAND_DISPLAY");
    for (const TCase& c : cases) {
        put("LUMETO_BACKEND", c.backend);
        put("DISPLAY", c.display);
        put("SDL_VIDEODRIVER", c.videoDriver);
        // A non-empty LUMETO_BACKEND wins over everything else, as in the first row, where a
        // display is present too. An empty one counts as not given, and the choice then falls to
        // the display and the video driver.
        EXPECT_EQ(SelectBackendName(), c.expected) << (c.backend ? c.backend : "-") << " " << (c.display ? c.display : "-");
    }
    const char* names[] = {"LUMETO_BACKEND", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    // The environment belongs to the whole process, so later tests would inherit whatever the last
    // row left behind.
    for (int i = 0; i < 4; ++i) put(names[i], saved[i] == "\x01" ? nullptr : saved[i].c_str());
}

}  // namespace
}  // namespace platform
