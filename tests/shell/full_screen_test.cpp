// Window and full screen on the headless backend: the switch takes the
// found display mode with its fallbacks, fits and centres the picture, hides
// the menu bar, and comes back to the stored window position at the
// window-mode size; keys switch once a second at most; focus loss, suspend,
// minimizing and display changes leave full screen; the reduction re-applies
// in place; IGNORESCREENMODE turns the switch into a system request; and the
// full-screen built-ins.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/builtin_names.h"
#include "engine/dispatcher.h"
#include "engine/values.h"
#include "graphics/display.h"
#include "graphics/full_screen.h"
#include "graphics/pages.h"
#include "platform/headless/headless_control.h"
#include "platform/time.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "shell/all_builtins.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/main_window.h"
#include "shell/services/registry.h"
#include "shell/system_requests.h"
#include "tests/support/scratch.h"
#include "tests/support/vm_fixture.h"

namespace {

using platform::TDisplayMode;
using platform::TRect;

constexpr int kWindowX = 100;
constexpr int kWindowY = 50;
// Left, top, right and bottom border widths around the client area. Uneven insets let the
// rectangle checks tell the outer window from its client area: an 800 x 600 client needs a window
// of 4 + 800 + 4 = 808 by 30 + 600 + 4 = 634.
constexpr platform::TFrameInsets kFrame{4, 30, 4, 4};

// Runs the real window procedure and the registered built-ins against the headless backend. The
// window, full-screen and environment state lies outside the fixture object, so SetUp resets it
// and TearDown puts it back even when a test stopped halfway. A test calls OpenScreen first, then
// drives the switch by direct calls, injected keys, sent messages or built-ins.
class FullScreenTest : public VmFixture {
protected:
    void SetUp() override {
        VmFixture::SetUp();
        ClearBuiltins();
        RegisterAllBuiltins();
        TDisplayMode mode;
        // EnumDisplayMode returns false past the last index, which ends the loop. The list is kept
        // because OpenScreen replaces it for the backend, and TearDown has to hand it back.
        for (int index = 0; platform::EnumDisplayMode(index, &mode); ++index) savedModes_.push_back(mode);
        ResetFullScreenState();
        ResetMainWindowState();
        platform::HeadlessSetFrameInsets(kFrame);
    }
    // Undoes the setup from the window outwards. The page is detached from the display before the
    // window goes and is freed only afterwards, so nothing still shown points at freed memory. The
    // base class is torn down last because SetUp started it first.
    void TearDown() override {
        if (window_ != platform::kNoWindow) {
            SetDisplayPage(nullptr);
            platform::DestroyWindow(window_);
            SetMainWindow(platform::kNoWindow);
            // The main window's end posts the quit message; it is taken here
            // without acting on it.
            platform::TMessage message;
            // The loop body is empty on purpose: removing each message is the whole work, so that
            // no quit message is left for the next test.
            while (platform::PeekMessage(&message, true)) {
            }
        }
        if (page_) FreePage(page_, 1);
        SetFullScreenOffset(0, 0);
        SetMenuBarAutoHide(0);
        ResetScreenOffset();
        ResetFullScreenState();
        ResetMainWindowState();
        platform::HeadlessSetFrameInsets({});
        platform::HeadlessSetDisplayModes(savedModes_);
        SetEnvironment("");
        ClearBuiltins();
        VmFixture::TearDown();
    }

    // The main window at (100, 50) showing a page of the screen's size,
    // with the geometry for it.
    void OpenScreen(int width, int height, const std::vector<TDisplayMode>& modes, int fit = 1) {
        // The mode list has to be in place before InitWindowGeometry at the end, which searches it
        // for a full-screen mode and records the result in the window geometry.
        platform::HeadlessSetDisplayModes(modes);
        platform::TWindowDesc desc;
        desc.caption = "full screen";
        desc.clientWidth = width;
        desc.clientHeight = height;
        desc.x = kWindowX;
        desc.y = kWindowY;
        desc.proc = MainWindowProc;
        window_ = platform::CreateWindow(desc);
        ASSERT_NE(window_, platform::kNoWindow);
        SetMainWindow(window_);
        AddMessageHandler(DisplayPaintHandler);
        page_ = NewPage(width, height, 1);
        SetDisplayPage(page_);
        SetFullScreenFit(fit);
        // Comes last because it works on what the lines above set up: the main window, the mode
        // list and the fit. It also resizes the window when a reduction is set, so the client area
        // can end up smaller than the width and height passed in.
        InitWindowGeometry(width, height, 0);
    }
    // Replaces the whole environment instead of adding to it. The config getters are reset after
    // the parse so that they answer from the new text.
    static void SetEnvironment(const std::string& text) {
        FreeEnvFile();
        ParseEnvText(text.data(), text.size());
        ResetConfigGetters();
    }
    TRect WindowRect() const {
        TRect rect;
        platform::GetWindowRect(window_, &rect);
        return rect;
    }
    TRect ClientRect() const {
        TRect rect;
        platform::GetClientRect(window_, &rect);
        return rect;
    }
    // Past the debounce of the last switch.
    static void LaterBy(uint32_t ms) { platform::AdvanceVirtualClock(ms); }
    // Injected keys only wait in the queue until messages are pumped, so the pump here makes the
    // effect of the press visible to the caller's next line.
    void PressKey(uint32_t key) {
        platform::HeadlessInjectKey(window_, key, true);
        platform::HeadlessInjectKey(window_, key, false);
        PumpMessages();
    }
    // Calls a built-in by name as a script would, through the value stack and the dispatcher, and
    // returns its integer result. The result is read before it is popped, and the pop leaves the
    // stack ready for the next call.
    int32_t Call(const char* name, std::initializer_list<int32_t> arguments) {
        // Arguments are pushed from last to first, which leaves the first one on top: {800, 600}
        // pushes 600, then 800.
        for (auto it = std::rbegin(arguments); it != std::rend(arguments); ++it) PushInt(*it);
        uint32_t selectors[2];
        GetBuiltinSelectors(name, selectors);
        bool retry = false;
        DispatchBuiltin(selectors[0], static_cast<int>(arguments.size()), 0, &retry);
        EXPECT_FALSE(retry) << name;
        const int32_t result = TopValue()->i;
        PopValue();
        return result;
    }

    // Stays kNoWindow in a test that opens no screen, and TearDown then skips the window part.
    TWindowHandle window_ = platform::kNoWindow;
    TPage* page_ = nullptr;
    std::vector<TDisplayMode> savedModes_;
};

// Right and bottom are the edges just past the rectangle, so width is right minus left. The checks
// are EXPECTs, so one failure still reports the other edges.
void ExpectRect(const TRect& rect, int left, int top, int right, int bottom, const char* what) {
    EXPECT_EQ(rect.left, left) << what;
    EXPECT_EQ(rect.top, top) << what;
    EXPECT_EQ(rect.right, right) << what;
    EXPECT_EQ(rect.bottom, bottom) << what;
}

TEST_F(FullScreenTest, SwitchTakesTheFoundModeFitsThePictureAndComesBackToTheStoredWindow) {
    // 1280 x 800 is 16:10: a 4:3 monitor does not take it.
    OpenScreen(800, 600, {{1280, 800, 32, 60}, {1280, 1024, 32, 60}});
    const TWindowGeometry before = GetWindowGeometry();
    EXPECT_EQ(before.modeWidth, 1280);
    EXPECT_EQ(before.modeHeight, 1024);
    // The stored rectangle is the outer window, not the client area: 100 + 808 = 908 on the right
    // and 50 + 634 = 684 at the bottom.
    ExpectRect(before.windowModeRect, kWindowX, kWindowY, kWindowX + 4 + 800 + 4, kWindowY + 30 + 600 + 4,
               "window-mode rectangle: the client area in its frame");

    SwitchFullScreen(1);
    ASSERT_EQ(IsFullScreen(), 1);
    TDisplayMode mode;
    ASSERT_TRUE(platform::IsWindowFullScreen(window_, &mode));
    EXPECT_EQ(mode.width, 1280);
    EXPECT_EQ(mode.height, 1024);
    ExpectRect(ClientRect(), 0, 0, 1280, 1024, "the client area is the mode");
    const TDisplayView view = GetDisplayView();
    // Scales are in thousandths, and the smaller ratio wins so that the whole picture fits: 1280 /
    // 800 = 1.6 against 1024 / 600 = 1.706, hence 1600 for both axes.
    EXPECT_EQ(view.xScale, 1600);
    EXPECT_EQ(view.yScale, 1600);
    // The view offsets centre the unscaled page, with the sign turned: (800 - 1280) / 2 = -240 and
    // (600 - 1024) / 2 = -212.
    EXPECT_EQ(view.fullScreenOffsetX, -240);
    EXPECT_EQ(view.fullScreenOffsetY, -212);
    // These offsets make up for the growth by scaling. The picture becomes 1280 x 960, so half the
    // growth is (1280 - 800) / 2 = 240 and (960 - 600) / 2 = 180. Together with the view offsets,
    // the page origin lands at 240 - 240 = 0 and 212 - 180 = 32.
    EXPECT_EQ(GetFullScreenOffsetX(), 240);
    EXPECT_EQ(GetFullScreenOffsetY(), 180);
    EXPECT_EQ(PageToWindowX(0), 0) << "the fitted picture lies at (0, 32)";
    EXPECT_EQ(PageToWindowY(0), 32);
    EXPECT_EQ(GetMenuBarAutoHide(), 1);
    EXPECT_EQ(IsMenuBarShown(), 0);

    SwitchFullScreen(0);
    EXPECT_EQ(IsFullScreen(), 0);
    EXPECT_FALSE(platform::IsWindowFullScreen(window_));
    ExpectRect(WindowRect(), kWindowX, kWindowY, kWindowX + 808, kWindowY + 634, "back at the stored window");
    ExpectRect(ClientRect(), 0, 0, 800, 600, "at the window-mode size");
    EXPECT_EQ(GetMenuBarAutoHide(), 0);
    EXPECT_EQ(GetDisplayView().fullScreenOffsetX, 0);
    EXPECT_EQ(GetDisplayView().xScale, 1000);
    EXPECT_EQ(GetFullScreenOffsetX(), 0);
    EXPECT_EQ(PageToWindowY(0), 0);
}

TEST_F(FullScreenTest, WithoutAModeLargeEnoughTheWindowStaysAsItIs) {
    // Each mode fails for its own reason: 640 x 480 is smaller than the page, and 1024 x 768 is
    // large enough but has only 8 bits per pixel.
    OpenScreen(800, 600, {{640, 480, 32, 60}, {1024, 768, 8, 60}});
    EXPECT_EQ(GetWindowGeometry().searchFound, 0);
    SwitchFullScreen(1);
    EXPECT_EQ(IsFullScreen(), 0);
    EXPECT_FALSE(platform::IsWindowFullScreen(window_));
    ExpectRect(WindowRect(), kWindowX, kWindowY, kWindowX + 808, kWindowY + 634, "the window did not move");
    EXPECT_EQ(GetMenuBarAutoHide(), 0);
}

// Each case lists modes that allow only some of the attempts, so the mode taken shows which
// attempt succeeded first. The order of the list does not decide: in the first case 16 bits is
// listed first and 32 is still taken.
TEST_F(FullScreenTest, TheModeChangeTriesTheConfiguredModeThen24Then32Then16ThenTheSizeAlone) {
    struct TCase {
        const char* what;
        std::vector<TDisplayMode> modes;
        int refresh, bitsPerPixel;
        TDisplayMode taken;
    };
    // The expected mode is the one asked for, not the list entry that met it. A refresh rate of 0
    // means that no rate was requested, and a depth of 0 that only the size was, as in the last
    // case, where the 15-bit mode matches no requested depth.
    const std::vector<TCase> cases = {
        {"no 24 bits: 32 comes before 16", {{1024, 768, 16, 60}, {1024, 768, 32, 60}}, 0, 0, {1024, 768, 32, 0}},
        {"24 bits first", {{1024, 768, 32, 60}, {1024, 768, 24, 60}}, 0, 0, {1024, 768, 24, 0}},
        {"the configured 16 bits first", {{1024, 768, 16, 60}, {1024, 768, 32, 60}}, 0, 16, {1024, 768, 16, 0}},
        {"a configured depth of 8 is not asked for", {{1024, 768, 16, 60}, {1024, 768, 32, 60}}, 0, 8,
         {1024, 768, 32, 0}},
        {"the configured refresh rate", {{1024, 768, 32, 60}, {1024, 768, 32, 75}}, 75, 32, {1024, 768, 32, 75}},
        {"the size alone at last", {{1024, 768, 15, 60}}, 0, 0, {1024, 768, 0, 0}},
    };
    OpenScreen(800, 600, cases[0].modes);
    for (const TCase& c : cases) {
        platform::HeadlessSetDisplayModes(c.modes);
        // A full-screen size found for the previous case would be kept, so it is cleared to make
        // InitWindowGeometry search the new list.
        SetFullScreenWidth(0);
        SetFullScreenHeight(0);
        SetDisplayModeFrequency(c.refresh, c.bitsPerPixel);
        InitWindowGeometry(800, 600, 0);
        SwitchFullScreen(1);
        EXPECT_EQ(IsFullScreen(), 1) << c.what;
        const TDisplayMode taken = GetWindowGeometry().activeMode;
        EXPECT_EQ(taken.width, c.taken.width) << c.what;
        EXPECT_EQ(taken.bitsPerPixel, c.taken.bitsPerPixel) << c.what;
        EXPECT_EQ(taken.refreshRate, c.taken.refreshRate) << c.what;
        // Back to window mode, so that the next case makes a real mode change.
        SwitchFullScreen(0);
    }
}

TEST_F(FullScreenTest, TheFullScreenKeyAndAltEnterSwitchOnceASecondAtMost) {
    OpenScreen(800, 600, {{1024, 768, 32, 60}});
    // The first switch of a run is taken however early it comes.
    platform::SetVirtualClock(500);
    PressKey(platform::VK_F4);
    EXPECT_EQ(IsFullScreen(), 1);
    LaterBy(300);
    PressKey(platform::VK_F4);
    EXPECT_EQ(IsFullScreen(), 1) << "a second press within a second is dropped";
    // The clock now stands at 500 + 300 + 1000 = 1800, which is 1300 ms after the switch that was
    // taken.
    LaterBy(1000);
    PressKey(platform::VK_F4);
    EXPECT_EQ(IsFullScreen(), 0);
    LaterBy(1000);
    PressKey(platform::VK_F1 + 4);
    EXPECT_EQ(IsFullScreen(), 0) << "only the full-screen key";
    // Sent straight to the window procedure, so no pump is needed. The clock is at 2800, exactly
    // 1000 ms after the last switch, and that is already enough; the press of the other key just
    // before did not start a new wait.
    platform::SendMessage(window_, platform::WM_SYSKEYDOWN, platform::VK_RETURN, 0);
    EXPECT_EQ(IsFullScreen(), 1) << "Alt+Enter";
    // A callback takes the switch over, with the tick.
    static uint32_t CalledAt = 0;
    // The lambda captures nothing and reaches CalledAt because that variable is static. With the
    // callback set, the key only reports the tick, and the screen stays full.
    SetWindowModeCallback([](uint32_t tick) { CalledAt = tick; });
    LaterBy(1000);
    SetFullScreenKey(platform::VK_F1 + 1);
    PressKey(platform::VK_F1 + 1);
    EXPECT_EQ(CalledAt, platform::GetTickMs());
    EXPECT_EQ(IsFullScreen(), 1) << "the callback decides";
}

// Each case starts in full screen, triggers one event and checks both the engine's own flag and
// the backend's window state, since the two have to change together. The result column is what the
// window procedure returned, or 0 for focus events, which go through the queue.
TEST_F(FullScreenTest, FocusLossSuspendMinimizingAndDisplayChangesLeaveFullScreen) {
    struct TCase {
        const char* what;
        std::function<int32_t(TWindowHandle)> event;
        bool leaves;
        int32_t result;
    };
    const std::vector<TCase> cases = {
        {"another program takes the focus",
         [](TWindowHandle window) {
             platform::HeadlessInjectFocus(window, false);
             PumpMessages();
             return 0;
         },
         true, 0},
        {"focus loss while ignored (a movie plays)",
         [](TWindowHandle window) {
             // The flag has to stay set until the pump is done, because the focus message is
             // handled there and not at the injection.
             SetIgnoreFocusLoss(1);
             platform::HeadlessInjectFocus(window, false);
             PumpMessages();
             SetIgnoreFocusLoss(0);
             return 0;
         },
         false, 0},
        {"the system asks to suspend",
         [](TWindowHandle window) {
             // A result of 1 grants the suspend request, so the window leaves full screen and lets
             // the system go on.
             return static_cast<int32_t>(
                 platform::SendMessage(window, platform::WM_POWERBROADCAST, platform::PBT_APMQUERYSUSPEND, 0));
         },
         true, 1},
        {"another power event",
         [](TWindowHandle window) {
             return static_cast<int32_t>(platform::SendMessage(window, platform::WM_POWERBROADCAST, 7, 0));
         },
         false, 0},
        {"the window is minimized",
         [](TWindowHandle window) {
             return static_cast<int32_t>(platform::SendMessage(window, platform::WM_SIZE, platform::SIZE_MINIMIZED, 0));
         },
         true, 0},
        {"another program changed the display mode",
         [](TWindowHandle window) {
             return static_cast<int32_t>(platform::SendMessage(window, platform::WM_DISPLAYCHANGE, 32, 0));
         },
         true, 0},
    };
    OpenScreen(800, 600, {{1024, 768, 32, 60}});
    for (const TCase& c : cases) {
        LaterBy(2000);
        // An earlier case may have taken the focus away, so the window gets it back before the
        // next switch.
        platform::SetForegroundWindow(window_);
        SwitchFullScreen(1);
        ASSERT_EQ(IsFullScreen(), 1) << c.what;
        LaterBy(2000);
        EXPECT_EQ(c.event(window_), c.result) << c.what;
        EXPECT_EQ(IsFullScreen(), c.leaves ? 0 : 1) << c.what;
        EXPECT_EQ(platform::IsWindowFullScreen(window_), !c.leaves) << c.what;
        if (c.leaves) {
            EXPECT_EQ(GetDisplayView().fullScreenOffsetX, 0) << c.what;
        }
        // Matters for the cases that stay in full screen: the next one has to start from window
        // mode.
        SwitchFullScreen(0);
    }
}

TEST_F(FullScreenTest, TheMenuBarShowsOnTheMenuKeyInFullScreenAndHidesWhenTheMenuCloses) {
    OpenScreen(800, 600, {{1024, 768, 32, 60}});
    platform::SendMessage(window_, platform::WM_SYSCOMMAND, platform::SC_KEYMENU, 0);
    EXPECT_EQ(IsMenuBarShown(), 0) << "window mode has its bar anyway";
    SwitchFullScreen(1);
    platform::SendMessage(window_, platform::WM_SYSCOMMAND, platform::SC_KEYMENU, 0);
    EXPECT_EQ(IsMenuBarShown(), 1);
    EXPECT_EQ(GetMenuBarShift(), 19 + 23);
    platform::SendMessage(window_, platform::WM_MENUSELECT, platform::MakeWParam(3, 0), 0);
    EXPECT_EQ(IsMenuBarShown(), 1) << "a menu item selected: the menu is still open";
    // Flags of 0xFFFF with no menu handle are how Windows reports that the menu has closed. The
    // 0xFFFF sits in the high word, whereas the message before carried a selected item and zero
    // flags.
    platform::SendMessage(window_, platform::WM_MENUSELECT, platform::MakeWParam(0, 0xFFFF), 0);
    EXPECT_EQ(IsMenuBarShown(), 0);
    EXPECT_EQ(GetMenuBarShift(), 0);
}

TEST_F(FullScreenTest, TheReductionReappliesInPlaceAndWindowModeGetsItsNewSize) {
    // Set before OpenScreen, whose geometry step reduces the window: 1280 x 720 becomes 1024 x
    // 576, a scale of 1024 / 1280 = 0.8, stored as 800.
    SetWindowReduction(1);
    SetMonitorAspectClass(2);  // 1280 x 720 is wider than 16:10
    OpenScreen(1280, 720, {{1280, 720, 32, 60}, {1920, 1080, 32, 60}}, 0);
    ExpectRect(ClientRect(), 0, 0, 1024, 576, "reduction 1: 1024 x 576");
    EXPECT_EQ(GetDisplayView().xScale, 800);
    SwitchFullScreen(1);
    ASSERT_EQ(IsFullScreen(), 1);
    EXPECT_EQ(GetDisplayView().xScale, 1000) << "fit 0 with a reduction fits the mode: 1280 x 720 on 1280 x 720";
    SetWindowReduction(0);
    SetFullScreenFit(1);
    // The stored full-screen size is made to differ from the active mode on purpose. The view is
    // then fitted to the stored size, 1920 / 1280 = 1.5, while the backend stays at 1280 x 720,
    // which shows that the reduction changes the view without another mode switch.
    SetFullScreenWidth(1920);
    SetFullScreenHeight(1080);
    ApplyWindowReduction();
    EXPECT_EQ(IsFullScreen(), 1);
    TDisplayMode mode;
    ASSERT_TRUE(platform::IsWindowFullScreen(window_, &mode));
    EXPECT_EQ(mode.width, 1280) << "the display mode is not changed again";
    EXPECT_EQ(GetDisplayView().xScale, 1500) << "the view is fitted again";
    SwitchFullScreen(0);
    ExpectRect(ClientRect(), 0, 0, 1280, 720, "window mode at the new reduction's size");
    EXPECT_EQ(GetDisplayView().xScale, 1000);
}

// With the environment entry set, a request to switch is only left as a pending system request, 92
// for full screen and 93 for window mode, and the window itself is untouched. Without the entry
// the same call switches directly.
TEST_F(FullScreenTest, IgnoreScreenModeTurnsTheSwitchIntoASystemRequest) {
    OpenScreen(800, 600, {{1024, 768, 32, 60}});
    SetEnvironment("IGNORESCREENMODE 1\n");
    ClearSystemRequests();
    RequestScreenMode(1);
    EXPECT_EQ(IsFullScreen(), 0);
    EXPECT_EQ(GetPendingSystemRequest(), 92);
    RequestScreenMode(0);
    EXPECT_EQ(GetPendingSystemRequest(), 93);
    // Cleared so that the final check for 0 proves the direct switch leaves no request behind.
    ClearSystemRequests();
    SetEnvironment("");
    RequestScreenMode(1);
    EXPECT_EQ(IsFullScreen(), 1);
    EXPECT_EQ(GetPendingSystemRequest(), 0);
}

TEST_F(FullScreenTest, BuiltinsSwitchSizeTheClientDisplayAndAnswerTheModeSize) {
    OpenScreen(800, 600, {{1024, 768, 32, 60}, {1280, 1024, 32, 60}});
    EXPECT_EQ(Call("screen_mode", {1}), 1);
    EXPECT_EQ(Call("screen_mode", {0}), 0);
    // The argument is the picture size and the answer is that of the mode found for it: 800 x 600
    // gets 1024 x 768. Once the stored size is cleared, 1100 x 800 no longer fits that mode and
    // gets 1280 x 1024.
    EXPECT_EQ(Call("full_screen_width", {800, 600}), 1024);
    EXPECT_EQ(Call("full_screen_height", {800, 600}), 768);
    SetFullScreenWidth(0);
    SetFullScreenHeight(0);
    EXPECT_EQ(Call("full_screen_width", {1100, 800}), 1280) << "searched again once cleared";

    // The client view of client_view_window shown in a larger client area,
    // centred by the client display offset.
    Call("client_view_window", {640, 480, 0, 0});
    EXPECT_EQ(Call("client_display_window", {800, 600}), 0);
    // Half the difference between view and client area: (640 - 800) / 2 = -80 and (480 - 600) / 2
    // = -60.
    EXPECT_EQ(GetClientDisplayOffsetX(), -80);
    EXPECT_EQ(GetClientDisplayOffsetY(), -60);
    EXPECT_EQ(GetDisplayView().scriptOffsetX, -80);
    ExpectRect(ClientRect(), 0, 0, 800, 600, "the window keeps the client display size");
    EXPECT_EQ(Call("client_display_window", {900, 700, 1250, 1250}), 0);
    // The view is scaled before it is centred: 640 x 1.25 = 800, and (800 - 900) / 2 = -50.
    EXPECT_EQ(GetClientDisplayOffsetX(), -50);
    EXPECT_EQ(GetDisplayView().xScale, 1250);
    ExpectRect(ClientRect(), 0, 0, 900, 700, "the window takes the new size");
}

TEST_F(FullScreenTest, SetSyukusyouStoresTheClampedVariantAndReducesTheWindow) {
    TScratchSettings settings;
    SetEnvironment("CLIENT_WIDTH 1280\nCLIENT_HEIGHT 720\n");
    // Has to run before OpenScreen, which replaces the display modes with a single 1280 x 720 one.
    // The returned class is not needed here.
    GetMonitorAspectClass();  // measures the 1920-wide screen, as start-up does
    OpenScreen(1280, 720, {{1280, 720, 32, 60}});
    // The built-in returns the earlier setting, not the new one, so the stored value and the
    // active variant are checked separately. Variant 2 gives 800 / 1280 = 0.625, a scale of 625.
    EXPECT_EQ(Call("set_syukusyou", {5}), 0) << "the value read before";
    EXPECT_EQ(ReadProgramRegInt("RegSyukusyou", -1), 2) << "clamped to 2";
    EXPECT_EQ(GetWindowReductionVariant(), 2);
    ExpectRect(ClientRect(), 0, 0, 800, 450, "reduction 2: 800 x 450");
    EXPECT_EQ(GetDisplayView().xScale, 625);
    EXPECT_EQ(Call("set_syukusyou", {}), 2) << "without an argument only read";
    // Returns the 2 still stored and then clamps -3 to 0, the lower end of the range, which brings
    // back the unreduced window.
    EXPECT_EQ(Call("set_syukusyou", {-3}), 2);
    EXPECT_EQ(ReadProgramRegInt("RegSyukusyou", -1), 0);
    ExpectRect(ClientRect(), 0, 0, 1280, 720, "reduction 0: the screen's own size");
}

}  // namespace
