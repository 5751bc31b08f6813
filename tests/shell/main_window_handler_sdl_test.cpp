// The main window handler under SDL's dummy video driver: a key pushed into
// SDL's queue and clicks on the drawn menu bar reach the handler, which
// posts the request or sets the mode; entering the menu refreshes which
// entries can be chosen.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/skip_modes.h"
#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_view.h"
#include "platform/window.h"
#include "resources/menus.h"
#include "shell/main_window_handler.h"
#include "shell/menu_bar_link.h"
#include "shell/save_point.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/input_state.h"
#include "shell/services/main_menu.h"
#include "shell/services/main_window.h"
#include "shell/services/mouse_state.h"
#include "shell/system_requests.h"
#include "sdl_window_fixture.h"

namespace {

class MainWindowHandlerSdlTest : public testing::Test {
protected:
    void SetUp() override {
        hadVideoDriver_ = sdl_window_fixture::ChooseDummyVideoDriver();
        ASSERT_TRUE(platform::SwitchBackend(platform::kSdlBackend)) << SDL_GetError();
        ResetMainWindowState();
        ResetMainWindowHandler();
        FreeEnvFile();
        ResetConfigGetters();
        ClearSystemRequests();
        ResetSkipModeState();
        ResetMouseState();
        SetSaveMenuEnabled(false);
        window_ = sdl_window_fixture::OpenMainWindow("handler under sdl", 640, 480, &sdlId_);
        ASSERT_NE(window_, platform::kNoWindow);
        AddMessageHandler(MainWindowHandler);
        SetMainMenu(BuildMenuModel("LUMETO_MAIN"));
        ShowMainMenuBar();
        platform::ShowWindow(window_, true);
        Frames(4);
    }
    void TearDown() override {
        SetMainMenu(TMenuModel{});
        ClearSystemRequests();
        ResetSkipModeState();
        SetSaveMenuEnabled(false);
        ResetMainWindowState();
        sdl_window_fixture::LeaveSdlBackend(hadVideoDriver_);
    }
    void Frames(int count) { sdl_window_fixture::DrawFrames(count); }
    void PushKey(SDL_Keycode key, SDL_Scancode scancode) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event event{};
            event.type = type;
            event.key.windowID = sdlId_;
            event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.sym = key;
            event.key.keysym.scancode = scancode;
            SDL_PushEvent(&event);
        }
    }
    void ClickAt(const platform::TRect& rect) {
        sdl_window_fixture::PushClickAt(sdlId_, rect);
        Frames(4);
    }
    // Opens the file pop-up (unless a click on a grey entry left it open)
    // and clicks the command in it.
    void ChooseFromFileMenu(int id) {
        platform::TRect file;
        ASSERT_TRUE(platform::SdlViewMenuTitleRect(window_, 0, &file));
        if (platform::SdlViewOpenMenuIndex(window_) != 0) ClickAt(file);
        platform::TRect item;
        ASSERT_TRUE(platform::SdlViewMenuItemRect(window_, id, &item)) << id;
        ClickAt(item);
    }
    // The index of a top-level command on the bar.
    static int TitleIndexOf(int id) {
        const TMenuModel* model = GetMainMenu();
        for (size_t i = 0; i < model->items.size(); ++i)
            if (model->items[i].id == id) return static_cast<int>(i);
        return -1;
    }

    platform::TWindowHandle window_ = platform::kNoWindow;
    uint32_t sdlId_ = 0;
    bool hadVideoDriver_ = false;
};

TEST_F(MainWindowHandlerSdlTest, F2AsksForTheSaveScreenOnlyWhileSavingIsAllowed) {
    PushKey(SDLK_F2, SDL_SCANCODE_F2);
    Frames(4);
    EXPECT_EQ(GetPendingSystemRequest(), 0);
    SetSaveMenuEnabled(true);
    PushKey(SDLK_F2, SDL_SCANCODE_F2);
    Frames(4);
    EXPECT_EQ(GetPendingSystemRequest(), 3);
}

TEST_F(MainWindowHandlerSdlTest, ClickingMenuCommandsActs) {
    // A top-level command: auto mode, after a middle click.
    const int autoIndex = TitleIndexOf(40014);
    ASSERT_GE(autoIndex, 0);
    platform::TRect autoTitle;
    ASSERT_TRUE(platform::SdlViewMenuTitleRect(window_, autoIndex, &autoTitle));
    const int clicks = GetInputEventCount();
    ClickAt(autoTitle);
    EXPECT_EQ(IsAutoFlag(), 1);
    EXPECT_EQ(GetInputEventCount() - clicks, 1);

    // Entering the menu refreshes it: saving is not allowed, so the save
    // entry is grey and choosing it does nothing.
    ChooseFromFileMenu(40009);
    EXPECT_EQ(GetPendingSystemRequest(), 0);
    EXPECT_EQ(platform::SdlViewOpenMenuIndex(window_), 0) << "a grey entry keeps the menu open";
    // Closed and entered again, the menu is refreshed once more.
    platform::TRect file;
    ASSERT_TRUE(platform::SdlViewMenuTitleRect(window_, 0, &file));
    ClickAt(file);
    SetSaveMenuEnabled(true);
    ChooseFromFileMenu(40009);
    EXPECT_EQ(GetPendingSystemRequest(), 3);
    ChooseFromFileMenu(40010);
    EXPECT_EQ(GetPendingSystemRequest(), 1);
}

}  // namespace
