// The in-window interface under SDL's dummy video driver: the main menu
// bar drawn above the client area where a click lands, choosing "終了"
// posting 40001, a message box answered by a simulated click while the main
// window keeps its timers, and a frame read back with an open menu's pixels
// over the game picture.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/menu_bar.h"
#include "platform/message_box.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_view.h"
#include "platform/text_codec.h"
#include "platform/window.h"
#include "shell/services/main_window.h"
#include "shell/menu_bar_link.h"
#include "resources/menus.h"
#include "shell/services/main_menu.h"
#include "sdl_window_fixture.h"

namespace {

// Drives the menu bar, its pop-ups and the message boxes with injected mouse and key events, and
// checks the messages that reach the main window, the state the view reports and the pixels it
// draws. The fixture opens a 640 by 480 window with a painter that fills the client area green and
// a recorder that appends messages to one shared list. A test queues events, runs a few frames so
// that they are pumped and drawn, and then filters the list by message. The list and the modal
// hooks outlive a test, so set-up empties the one and tear-down drops the other.
struct TSeen {
    uint32_t message;
    TWParam wParam;
    TLParam lParam;
};
// Global because Recorder is a plain function with no fixture to write to. Tests empty it right
// before the action they want to judge.
std::vector<TSeen> seen;

// Leaves out WM_PAINT, which comes with redrawing and says nothing about input. Returns 0, as
// GreenPainter does for the messages it does not take.
int32_t Recorder(TWindowHandle, uint32_t message, TWParam wParam, TLParam lParam) {
    if (message != platform::WM_PAINT) seen.push_back({message, wParam, lParam});
    return 0;
}

// The fill value in GreenPainter has red in the low byte, the pixels read back have it in the high
// one. Green sits in the middle byte, so 0x00FF00 is right in both; another colour would need two
// different numbers.
constexpr uint32_t kGreen = 0x00FF00;  // 0x00RRGGBB

// Covers the whole client area with one colour, so a pixel of another colour there must have been
// drawn by the interface.
int32_t GreenPainter(TWindowHandle window, uint32_t message, TWParam, TLParam) {
    if (message != platform::WM_PAINT) return 0;
    platform::TPaint paint;
    platform::BeginPaint(window, &paint);
    platform::TRect client;
    platform::GetClientRect(window, &client);
    platform::FillClientRect(window, client, 0x00FF00);  // r | g << 8 | b << 16: green
    platform::EndPaint(paint);
    return 1;
}

class SdlInterfaceTest : public testing::Test {
protected:
    void SetUp() override {
        hadVideoDriver_ = sdl_window_fixture::ChooseDummyVideoDriver();
        ASSERT_TRUE(platform::SwitchBackend(platform::kSdlBackend)) << SDL_GetError();
        ResetMainWindowState();
        window = sdl_window_fixture::OpenMainWindow("sdl interface", 640, 480, &sdlId);
        ASSERT_NE(window, platform::kNoWindow);
        AddMessageHandler(GreenPainter);
        AddMessageHandler(Recorder);
        SetMainMenu(BuildMenuModel("LUMETO_MAIN"));
        ShowMainMenuBar();
        platform::ShowWindow(window, true);
        // Gives the bar time to be laid out and drawn before a test asks for its rectangles. The
        // messages that come with opening the window are thrown away afterwards.
        Frames(4);
        seen.clear();
    }
    void TearDown() override {
        // The hooks installed by the message box tests push clicks and keys, so they are dropped
        // before another box could run them.
        platform::SetModalHooks({});
        ResetMainWindowState();
        sdl_window_fixture::LeaveSdlBackend(hadVideoDriver_);
    }
    // Pumps and lets the interface draw `count` times.
    void Frames(int count) { sdl_window_fixture::DrawFrames(count); }
    // The point is in native window coordinates, which start at the top of the menu bar: y =
    // menuBar + 10 reaches the game as client y 10.
    void PushMouse(Uint32 type, int x, int y) { PushMouseTo(sdlId, type, x, y); }
    static void PushMouseTo(uint32_t id, Uint32 type, int x, int y) {
        sdl_window_fixture::PushMouseEvent(id, type, x, y);
    }
    static void ClickAt(uint32_t id, const platform::TRect& rect) { sdl_window_fixture::PushClickAt(id, rect); }
    std::vector<TSeen> Seen(uint32_t message) const {
        std::vector<TSeen> found;
        for (const TSeen& s : seen)
            if (s.message == message) found.push_back(s);
        return found;
    }
    TWindowHandle window = platform::kNoWindow;
    uint32_t sdlId = 0;
    bool hadVideoDriver_ = false;
};

TEST_F(SdlInterfaceTest, TheMenuBarSitsAboveTheClientAreaWhichKeepsItsSize) {
    // The default menu does not fit 640 pixels on one row: it wraps, as on Windows.
    const int menuBar = platform::GetMenuBarHeight(window);
    // SdlViewBarHeight is the height of one row, so two rows are expected here.
    EXPECT_EQ(menuBar, 2 * platform::SdlViewBarHeight());
    platform::TRect client;
    platform::GetClientRect(window, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    int width = 0, height = 0;
    SDL_GetWindowSize(SDL_GetWindowFromID(sdlId), &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480 + menuBar) << "the native window holds the bar and the client area";
    // A click under the bar reaches the game in client coordinates; a
    // click on the bar does not reach it at all.
    PushMouse(SDL_MOUSEBUTTONDOWN, 100, menuBar + 10);
    PushMouse(SDL_MOUSEBUTTONUP, 100, menuBar + 10);
    PushMouse(SDL_MOUSEBUTTONDOWN, 600, menuBar / 2);
    PushMouse(SDL_MOUSEBUTTONUP, 600, menuBar / 2);
    Frames(3);
    const auto downs = Seen(platform::WM_LBUTTONDOWN);
    // Of the two presses just the one below the bar may arrive. This has to stop the test on
    // failure, since downs[0] is read next.
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(platform::XFromLParam(downs[0].lParam), 100);
    EXPECT_EQ(platform::YFromLParam(downs[0].lParam), 10);
    EXPECT_EQ(Seen(platform::WM_LBUTTONUP).size(), 1u);
}

TEST_F(SdlInterfaceTest, AClickOnEachTitleOpensThatEntry) {
    const TMenuModel* model = GetMainMenu();
    ASSERT_NE(model, nullptr);
    int checked = 0;
    for (size_t i = 0; i < model->items.size(); ++i) {
        SCOPED_TRACE(model->items[i].text);
        platform::TRect title;
        // Titles are addressed by their index in the model, the same index that
        // SdlViewOpenMenuIndex reports for an open pop-up.
        ASSERT_TRUE(platform::SdlViewMenuTitleRect(window, static_cast<int>(i), &title));
        EXPECT_GE(title.top, 0);
        EXPECT_GE(title.left, 0);
        EXPECT_LE(title.right, 640) << "every title is inside the window";
        EXPECT_LE(title.bottom, platform::GetMenuBarHeight(window));
        seen.clear();
        ClickAt(sdlId, title);
        Frames(4);
        // An entry with the id kMenuPopup opens a pop-up; another entry is a command on the bar
        // itself and posts its id at once.
        if (model->items[i].id == kMenuPopup) {
            EXPECT_EQ(platform::SdlViewOpenMenuIndex(window), static_cast<int>(i));
            EXPECT_EQ(Seen(platform::WM_INITMENU).size(), 1u) << "entering the menu refreshes it";
            // The pop-up must be gone before the next round, or the click on the next title would
            // start with a menu already open.
            ClickAt(sdlId, title);  // closes it again
            Frames(4);
            EXPECT_EQ(platform::SdlViewOpenMenuIndex(window), -1);
        } else {
            const auto commands = Seen(platform::WM_COMMAND);
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0].wParam, static_cast<TWParam>(model->items[i].id));
        }
        ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(model->items.size()));
}

TEST_F(SdlInterfaceTest, ChoosingExitPostsCommand40001AndAGreyedEntryPostsNothing) {
    platform::TRect file;
    ASSERT_TRUE(platform::SdlViewMenuTitleRect(window, 0, &file));
    ClickAt(sdlId, file);
    Frames(4);
    platform::TRect exitItem;
    // The item's rectangle is asked for while its pop-up is open and drawn, hence the click and
    // the frames before.
    ASSERT_TRUE(platform::SdlViewMenuItemRect(window, 40001, &exitItem));
    EXPECT_GT(exitItem.top, file.bottom - 1) << "the item lies in the pop-up under its title";
    // Drops what the opening click caused, so the checks below judge the choosing click alone.
    seen.clear();
    ClickAt(sdlId, exitItem);
    Frames(4);
    const auto commands = Seen(platform::WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, 40001u);
    EXPECT_EQ(platform::SdlViewOpenMenuIndex(window), -1) << "choosing closes the menu";
    EXPECT_TRUE(Seen(platform::WM_LBUTTONDOWN).empty()) << "the game never saw the clicks";

    // A command the model greys is greyed on the bar at the next refresh.
    GreyMenuCommand(GetMainMenu(), 40009, true);
    ClickAt(sdlId, file);
    Frames(4);
    platform::TRect save;
    ASSERT_TRUE(platform::SdlViewMenuItemRect(window, 40009, &save));
    // Opening the menu sends messages of its own; after this, a WM_COMMAND could come only from
    // the click on the greyed entry.
    seen.clear();
    ClickAt(sdlId, save);
    Frames(4);
    EXPECT_TRUE(Seen(platform::WM_COMMAND).empty());
}

TEST_F(SdlInterfaceTest, AFrameWithAnOpenMenuShowsTheMenuOverTheGamePicture) {
    // Asks for a repaint of the whole client area, so the green picture is there before the menu
    // opens over it.
    platform::InvalidateRect(window, nullptr);
    Frames(2);
    platform::TRect file;
    ASSERT_TRUE(platform::SdlViewMenuTitleRect(window, 0, &file));
    ClickAt(sdlId, file);
    Frames(4);
    platform::TRect exitItem;
    ASSERT_TRUE(platform::SdlViewMenuItemRect(window, 40001, &exitItem));
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(platform::SdlReadWindowPixels(window, &pixels, &width, &height)) << SDL_GetError();
    ASSERT_EQ(width, 640);
    // The pixels lie row by row, width to a row. The mask drops the top byte, so the comparison
    // with kGreen looks at the colour alone.
    const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; };
    const int menuBar = platform::GetMenuBarHeight(window);
    // height counts the bar as well, so height - 5 is close to the lower edge of the client area,
    // far from the bar and the pop-up.
    EXPECT_EQ(at(600, height - 5), kGreen) << "the game picture where nothing covers it";
    EXPECT_EQ(at(600, menuBar + 1), kGreen) << "the picture starts right under the bar";
    EXPECT_NE(at(600, menuBar / 2), kGreen) << "the bar itself";
    EXPECT_NE(at(exitItem.right - 4, (exitItem.top + exitItem.bottom) / 2), kGreen) << "the open pop-up";
    // Counts the pixels that differ from a sample near the item's top right corner, taken as the
    // background. No menu colour has to be known, and an item without a label would give about 0.
    int textPixels = 0;
    for (int y = exitItem.top; y < exitItem.bottom; ++y)
        for (int x = exitItem.left; x < exitItem.right; ++x) textPixels += at(x, y) != at(exitItem.right - 2, exitItem.top + 1);
    EXPECT_GT(textPixels, 20) << "the item's label is drawn";
}

TEST_F(SdlInterfaceTest, AMessageBoxIsAnsweredByAClickWhileTheMainWindowKeepsItsTimers) {
    ASSERT_TRUE(platform::SetTimer(window, 0x10002, 20));
    // The hook below captures nothing, so it can reach static variables but not the fixture. They
    // are assigned separately because a static initializer runs just once, even when the test is
    // repeated in one process.
    static uint32_t id = 0;
    static bool clicked = false;
    id = sdlId;
    clicked = false;
    // ShowMessageBox does not return until it is answered, so the click has to come from this
    // hook, which runs while the box is open.
    platform::SetModalHooks({.frame = [] {
        platform::TRect yes;
        // Goes on only when the box can give a rectangle for its Yes button, and no longer once
        // the click has been pushed.
        if (!clicked && platform::SdlViewControlRect(platform::GetActiveModalDialog(), platform::IDYES, &yes) &&
            SDL_GetTicks() > 0) {
            // Counts the turns in which the button was found: nine return early and the tenth
            // clicks.
            static int turns = 0;
            // A few turns first, so the timer has run while the box was open.
            if (++turns < 10) return;
            ClickAt(id, yes);
            clicked = true;
        }
    }});
    // The %s%n must be shown as plain characters. Used as a format string, it would read and write
    // through arguments that nobody passed.
    const int answer = platform::ShowMessageBox(platform::FromUtf8("終了しますか？ %s%n"), "title", platform::kButtonsYesNo,
                                                platform::kIconQuestion, false);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(answer, platform::IDYES);
    EXPECT_FALSE(Seen(platform::WM_TIMER).empty()) << "the main window's timer kept going under the box";
    EXPECT_TRUE(Seen(platform::WM_LBUTTONDOWN).empty()) << "the click was the box's";
    platform::KillTimer(window, 0x10002);
}

TEST_F(SdlInterfaceTest, EscapeAnswersAnOkBoxWithOk) {
    static uint32_t id = 0;
    id = sdlId;
    platform::SetModalHooks({.frame = [] {
        static int turns = 0;
        // Pushes Esc on turns 5, 10, 15 and so on, so a key that comes before the box can take it
        // is followed by another and the test does not hang on it.
        if (++turns % 5 != 0) return;
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event event{};
            event.type = type;
            event.key.windowID = id;
            event.key.keysym.sym = SDLK_ESCAPE;
            event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
            SDL_PushEvent(&event);
        }
    }});
    // Engine text with a broken byte: shown with a replacement, never a crash.
    EXPECT_EQ(platform::ShowMessageBox(std::string("broken \x81 text"), "title", platform::kButtonsOk, platform::kIconStop, false),
              platform::IDOK);
    EXPECT_TRUE(Seen(platform::WM_KEYDOWN).empty()) << "the key was the box's";
}

}  // namespace
