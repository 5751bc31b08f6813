// Full screen on the sdl backend under SDL's dummy video driver: the switch
// takes a display mode SDL lists, the SDL window is full screen at it with
// the picture centred, and window mode gives the window back its place and
// size.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/display.h"
#include "graphics/full_screen.h"
#include "graphics/pages.h"
#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/window.h"
#include "shell/services/main_window.h"

namespace {

TEST(FullScreenSdlTest, SwitchTakesAListedModeAndComesBack) {
    const bool hadVideoDriver = std::getenv("SDL_VIDEODRIVER") != nullptr;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_TRUE(platform::SwitchBackend(platform::kSdlBackend)) << SDL_GetError();
    ResetMainWindowState();
    ResetFullScreenState();
    // The dummy driver lists the one mode it has; the page is smaller.
    platform::TDisplayMode listed;
    ASSERT_TRUE(platform::EnumDisplayMode(0, &listed));
    const int pageWidth = listed.width / 2;
    const int pageHeight = listed.height / 2;
    SetMonitorAspectClass(DisplayModeAspectClass(listed.width, listed.height));

    platform::TWindowDesc desc;
    desc.caption = "full screen";
    desc.clientWidth = pageWidth;
    desc.clientHeight = pageHeight;
    desc.x = 40;
    desc.y = 30;
    desc.proc = MainWindowProc;
    const TWindowHandle window = platform::CreateWindow(desc);
    ASSERT_NE(window, platform::kNoWindow);
    SetMainWindow(window);
    AddMessageHandler(DisplayPaintHandler);
    platform::ShowWindow(window, true);
    TPage* page = NewPage(pageWidth, pageHeight, 0);
    SetDisplayPage(page);
    SetFullScreenFit(0);
    InitWindowGeometry(pageWidth, pageHeight, 0);
    platform::TRect before;
    ASSERT_TRUE(platform::GetWindowRect(window, &before));

    SwitchFullScreen(1);
    EXPECT_EQ(IsFullScreen(), 1);
    SDL_Window* native = SDL_GetWindowFromID(platform::SdlWindowId(window));
    ASSERT_NE(native, nullptr);
    EXPECT_NE(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN, 0u);
    platform::TRect client;
    platform::GetClientRect(window, &client);
    EXPECT_EQ(client.right, listed.width);
    EXPECT_EQ(client.bottom, listed.height);
    EXPECT_EQ(GetDisplayView().fullScreenOffsetX, -((listed.width - pageWidth) / 2));
    EXPECT_EQ(GetDisplayView().fullScreenOffsetY, -((listed.height - pageHeight) / 2));

    SwitchFullScreen(0);
    EXPECT_EQ(IsFullScreen(), 0);
    EXPECT_EQ(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN, 0u);
    platform::TRect after;
    platform::GetWindowRect(window, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    platform::GetClientRect(window, &client);
    EXPECT_EQ(client.right, pageWidth);
    EXPECT_EQ(client.bottom, pageHeight);

    SetDisplayPage(nullptr);
    FreePage(page, 1);
    ResetMainWindowState();
    SetFullScreenOffset(0, 0);
    SetMenuBarAutoHide(0);
    ResetFullScreenState();
    platform::SwitchBackend(platform::kHeadlessBackend);
    if (!hadVideoDriver) unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
