// Full screen on the sdl backend under SDL's dummy video driver: the switch
// takes a display mode SDL lists, the SDL window is full screen at it with
// the picture centred; the menu bar shown over the screen leaves the picture
// in place under it; and window mode gives the window back its place and
// size.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/blitters.h"
#include "graphics/display.h"
#include "graphics/full_screen.h"
#include "graphics/pages.h"
#include "platform/backend.h"
#include "platform/menu_bar.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/window.h"
#include "shell/services/main_window.h"

namespace {

// The rendered pixel (0x00RRGGBB) at a window point.
uint32_t Rendered(TWindowHandle window, int x, int y) {
    platform::SdlDrawWantedFrames();
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!platform::SdlReadWindowPixels(window, &pixels, &width, &height) || x >= width || y >= height) return 0;
    return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF;
}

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
    // Stripes 4 rows high, each its own colour: a picture moved up or down
    // shows another.
    TPage* page = NewPage(pageWidth, pageHeight, 0);
    for (int row = 0; row < pageHeight; row += 4)
        FillPageRect(page, TRect{0, row, pageWidth, 4}, (row / 4) * 0x010100 + 0x40);
    SetDisplayPage(page);
    platform::TMenuBar bar;
    platform::TMenuBarItem game;
    game.id = 100;
    game.text = "&Game";
    bar.items.push_back(game);
    platform::SetMenuBar(window, bar);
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
    EXPECT_EQ(platform::GetMenuBarHeight(window), 0) << "full screen hides the menu bar";

    PumpMessages();
    const int probeX = listed.width / 2;
    const int probeY = listed.height / 2;
    const uint32_t withoutBar = Rendered(window, probeX, probeY);
    ShowMenuBar(1);
    const int barHeight = platform::GetMenuBarHeight(window);
    EXPECT_GT(barHeight, 0) << "the bar is over the screen";
    EXPECT_EQ(GetMenuBarShift(), barHeight) << "the picture is drawn higher by the bar";
    PumpMessages();
    EXPECT_EQ(Rendered(window, probeX, probeY), withoutBar) << "the picture stays in place under the bar";
    ShowMenuBar(0);
    EXPECT_EQ(platform::GetMenuBarHeight(window), 0);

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
