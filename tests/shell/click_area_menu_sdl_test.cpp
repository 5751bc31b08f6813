// A game's two-choice menu made of click areas, run through the sdl backend
// under SDL's dummy video driver: the pointer moves and clicks pushed into
// SDL's event queue choose the entry under them.
#include <SDL.h>
#include <gtest/gtest.h>

#include "graphics/display.h"
#include "graphics/pages.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/dispatcher.h"
#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/window.h"
#include "shell/all_builtins.h"
#include "shell/click_areas.h"
#include "shell/mouse_gestures.h"
#include "shell/services/input.h"
#include "shell/services/input_state.h"
#include "shell/services/main_window.h"
#include "shell/services/mouse_state.h"
#include "tests/support/vm_fixture.h"
#include "script_run_helpers.h"
#include "sdl_window_fixture.h"

namespace {

// Two entries, "yes" at (40, 40) and "no" at (40, 100), each 160 x 40. The
// entry under the pointer is @hover@GLOBAL; a click on it ends the menu
// with its id in @choice@GLOBAL, after which the menu's areas are gone.
constexpr const char* kMenuGame = R"(
.func menu
    PushIntConst 0
    AssignIntPop global int @choice@GLOBAL
    PushIntConst 0
    AssignIntPop global int @hover@GLOBAL
    CallBuiltinDrop clickarea_clear 0
    PushIntConst 0
    PushIntConst 0x%PICK%
    PushIntConst 0x%LEAVE%
    PushIntConst 0x%ENTER%
    PushIntConst 40
    PushIntConst 160
    PushIntConst 40
    PushIntConst 40
    PushIntConst 1
    CallBuiltinDrop clickarea_add 9
    PushIntConst 0
    PushIntConst 0x%PICK%
    PushIntConst 0x%LEAVE%
    PushIntConst 0x%ENTER%
    PushIntConst 40
    PushIntConst 160
    PushIntConst 100
    PushIntConst 40
    PushIntConst 2
    CallBuiltinDrop clickarea_add 9
choose:
    CallBuiltinDrop clickarea_poll 0
    PushIntConst 16
    CallBuiltinDrop wait 1
    PushVariable global int @choice@GLOBAL
    JumpIfFalse choose
    CallBuiltinDrop clickarea_clear 0
rest:
    PushIntConst -1
    CallBuiltinDrop wait 1
    Jump rest
.func on_enter
    PushVariable local int _id slot=-2
    AssignIntPop global int @hover@GLOBAL
    PushIntConst 0
    ReturnFromFunction
.func on_leave
    PushIntConst 0
    AssignIntPop global int @hover@GLOBAL
    PushIntConst 0
    ReturnFromFunction
.func on_pick
    PushVariable local int _id slot=-2
    AssignIntPop global int @choice@GLOBAL
    PushIntConst 0
    ReturnFromFunction
)";

// Turns the three marks in the script into the hashes of the handler functions, which is the form
// clickarea_add is given its handlers in. Each mark stands twice, once for each entry, so fill
// repeats until none is left.
std::string MenuGameText() {
    std::string text = kMenuGame;
    const auto fill = [&text](const std::string& mark, const char* function) {
        // The script already writes 0x before each mark, so the first two characters of the hash
        // text are dropped.
        const std::string hash = HashText(function).substr(2);
        // The search restarts from the beginning each time; it ends because the hash put in does
        // not contain the mark.
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.replace(at, mark.size(), hash);
    };
    fill("%PICK%", "on_pick");
    fill("%LEAVE%", "on_leave");
    fill("%ENTER%", "on_enter");
    return text;
}

class ClickAreaMenuSdlTest : public VmFixture {
protected:
    void SetUp() override {
        VmFixture::SetUp();
        // The driver has to be chosen before the sdl backend is switched to, and the result is
        // kept for LeaveSdlBackend in TearDown.
        hadVideoDriver_ = sdl_window_fixture::ChooseDummyVideoDriver();
        ASSERT_TRUE(platform::SwitchBackend(platform::kSdlBackend)) << SDL_GetError();
        ClearBuiltins();
        RegisterAllBuiltins();
        ResetMainWindowState();
        ResetMouseState();
        window = sdl_window_fixture::OpenMainWindow("menu", 320, 240, &sdlId);
        ASSERT_NE(window, platform::kNoWindow);
        // The pointer maps 1:1 onto the page under the window.
        displayPage_ = NewPage(320, 240, 1);
        SetDisplayPage(displayPage_);
        InitInput();
        game = Load("menu", MenuGameText());
        ASSERT_NE(game, nullptr);
    }
    void TearDown() override {
        // The page is taken off display before it is freed, so that the display is not left
        // pointing at freed memory.
        SetDisplayPage(nullptr);
        FreePage(displayPage_, 1);
        ClearInputSlots();
        ResetMainWindowState();
        ResetMouseState();
        ClearBuiltins();
        sdl_window_fixture::LeaveSdlBackend(hadVideoDriver_);
        VmFixture::TearDown();
    }
    // Starts the menu afresh on a new main thread, so that one test can run it several times. The
    // loaded script object is kept; threads, globals and input slots are not. ResetMouseState is
    // not called, so the pointer may still lie where the previous run put it.
    void StartMenu() {
        FreeAllThreads();
        ClearVariableTable(GetGlobalVars());
        ClearInputSlots();
        main_thread = NewThread(0);
        SwitchThread(main_thread);
        main_thread->frames[0].code = Function(game, "menu");
        // Lets the menu add both areas and start polling before a caller pushes events.
        Passes(2);
    }
    void Passes(int count) { script_run::RunFramePasses(count); }
    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
    SDL_Event Motion(int x, int y) const {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = sdlId;
        event.motion.x = x;
        event.motion.y = y;
        return event;
    }
    SDL_Event Button(bool down, int x, int y) const {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = sdlId;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        return event;
    }
    // The player points at (x, y), then clicks there.
    void PointAndClick(int x, int y) {
        // The move gets passes of its own because a click acts on the area already hovered; sent
        // together with the click, it might only enter the entry.
        Push(Motion(x, y));
        Passes(3);
        Push(Button(true, x, y));
        Push(Button(false, x, y));
        Passes(3);
    }

    TWindowHandle window = platform::kNoWindow;
    // SDL's own id of the window, filled in by OpenMainWindow; the pushed events carry it, and the
    // cursor test finds the native window by it.
    uint32_t sdlId = 0;
    TScriptObject* game = nullptr;
    bool hadVideoDriver_ = false;
    TPage* displayPage_ = nullptr;
};

TEST_F(ClickAreaMenuSdlTest, AClickOnAnEntryChoosesIt) {
    struct TCase {
        const char* what;
        int x, y;
        int32_t hoverBeforeClick;
        int32_t choice;
    };
    // The entries cover x 40 to 199, and y 40 to 79 or 100 to 139; the far edge, start plus size,
    // lies outside. So (190, 130) is in the second entry, y 90 falls in the gap, and x 200 = 40 +
    // 160 is just past the edge.
    const TCase cases[] = {
        {"the first entry", 60, 50, 1, 1},
        {"the second entry", 190, 130, 2, 2},
        {"between the entries nothing is chosen", 60, 90, 0, 0},
        {"the right edge of the second entry is outside it", 200, 120, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        StartMenu();
        EXPECT_EQ(GlobalInt("@choice@GLOBAL"), 0);
        // These are the steps of PointAndClick written out, because the hover has to be checked
        // between the move and the click.
        Push(Motion(c.x, c.y));
        Passes(3);
        EXPECT_EQ(GlobalInt("@hover@GLOBAL"), c.hoverBeforeClick);
        Push(Button(true, c.x, c.y));
        Push(Button(false, c.x, c.y));
        Passes(3);
        EXPECT_EQ(GlobalInt("@choice@GLOBAL"), c.choice);
        // The script leaves its loop once the choice is not 0 and then calls clickarea_clear;
        // otherwise it goes on polling with both areas.
        EXPECT_EQ(CountClickAreas(main_thread), c.choice != 0 ? 0 : 2) << "a chosen menu clears its areas";
    }
}

TEST_F(ClickAreaMenuSdlTest, ThePlayerMayPointAtOneEntryAndChooseTheOther) {
    StartMenu();
    Push(Motion(60, 50));
    Passes(3);
    EXPECT_EQ(GlobalInt("@hover@GLOBAL"), 1);
    // (60, 110) lies in the second entry. Moving there leaves the first entry and enters the
    // second before the button goes down, so the click passes on id 2 although 1 was hovered
    // earlier.
    PointAndClick(60, 110);
    EXPECT_EQ(GlobalInt("@choice@GLOBAL"), 2);
}

// The cursor code of the sdl backend: the hidden cursor (the empty cursor,
// or, where the driver has none, no cursor shown) and the confinement to
// the display area while a button is held in gesture mode.
TEST_F(ClickAreaMenuSdlTest, TheCursorIsHiddenAndConfinedThroughSdl) {
    StartMenu();
    SDL_Window* native = SDL_GetWindowFromID(sdlId);
    ASSERT_NE(native, nullptr);
    HideMouseCursor();
    SDL_Cursor* const shown = SDL_GetCursor();
    // SDL_QUERY only reads whether the cursor is shown and changes nothing, so the check does not
    // disturb what it tests.
    const bool hidden = SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE || (shown != nullptr && shown != SDL_GetDefaultCursor());
    EXPECT_TRUE(hidden);
    ShowMouseCursor();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());

    StartGestureMode(0, 0, 0);
    Push(Button(true, 60, 50));
    Passes(2);
    // SDL returns a pointer to the window's own rectangle, or null when the mouse is not confined,
    // so the values are read before the button is released.
    const SDL_Rect* clip = SDL_GetWindowMouseRect(native);
    ASSERT_NE(clip, nullptr);
    // The page's 640 x 480 from the client area's corner.
    EXPECT_EQ(std::vector<int>({clip->x, clip->y, clip->w, clip->h}), std::vector<int>({0, 0, 640, 480}));
    Push(Button(false, 60, 50));
    Passes(2);
    EXPECT_EQ(SDL_GetWindowMouseRect(native), nullptr);
    // TearDown does not end gesture mode, so the test does it here.
    EndGestureMode();
}

}  // namespace
