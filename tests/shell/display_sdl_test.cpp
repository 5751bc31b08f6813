// The display page in the sdl backend's window under SDL's dummy video
// driver, read back from the renderer: the page's pixels below the menu
// bar, a mouse point mapped through a scaled view to the page point under
// it, a paint that uploads only its rectangle, one frame shown per pump
// however many paints it took, a window expose that repaints everything,
// and the reduced window following in the texture.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "graphics/blitters.h"
#include "graphics/display.h"
#include "graphics/full_screen.h"
#include "graphics/pages.h"
#include "platform/backend.h"
#include "platform/menu_bar.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/window.h"
#include "resources/menus.h"
#include "shell/menu_bar_link.h"
#include "shell/services/input.h"
#include "shell/services/input_state.h"
#include "shell/services/main_menu.h"
#include "shell/services/main_window.h"
#include "shell/services/mouse_state.h"
#include "sdl_window_fixture.h"

namespace {

constexpr uint32_t kFirstTestMessage = 0x0400 + 77;  // WM_USER + 77
int RepaintsToAsk = 0;

// After a paint, asks for one more through a posted message, so that one
// pump takes two paints.
int32_t SecondPaintAsker(TWindowHandle window, uint32_t message, TWParam, TLParam) {
    if (message == platform::WM_PAINT && RepaintsToAsk > 0) {
        --RepaintsToAsk;
        platform::PostMessage(window, kFirstTestMessage, 0, 0);
    }
    if (message == kFirstTestMessage) {
        TRect rect{0, 0, 8, 8};
        InvalidatePageRect(&rect);
    }
    return 0;
}

int CellColour(int row, int column) { return 0x203040 + row * 0x400000 + column * 0x50; }

// The 0x00RRGGBB word of a script colour (r | g << 8 | b << 16).
uint32_t Pixel(int colour) {
    return static_cast<uint32_t>(((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF));
}

class DisplaySdlTest : public testing::Test {
protected:
    void SetUp() override {
        hadVideoDriver_ = sdl_window_fixture::ChooseDummyVideoDriver();
        ASSERT_TRUE(platform::SwitchBackend(platform::kSdlBackend)) << SDL_GetError();
        ResetMainWindowState();
        window_ = sdl_window_fixture::OpenMainWindow("display", 160, 120, &sdlId_);
        ASSERT_NE(window_, platform::kNoWindow);
        AddMessageHandler(DisplayPaintHandler);
        InitInput();
        platform::ShowWindow(window_, true);
        page_ = CellPage(160, 120);
        SetDisplayPage(page_);
        Frames(4);
    }
    void TearDown() override {
        SetDisplayPage(nullptr);
        for (TPage* page : pages_) FreePage(page, 1);
        ResetMainWindowState();
        SetWindowReduction(0);
        InitWindowGeometry(0, 0, 0);
        sdl_window_fixture::LeaveSdlBackend(hadVideoDriver_);
    }
    TPage* CellPage(int w, int h) {
        TPage* page = NewPage(w, h, 0);
        pages_.push_back(page);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                FillPageRect(page, TRect{column * (w / 4), row * (h / 3), w / 4, h / 3}, CellColour(row, column));
        return page;
    }
    void Frames(int count) { sdl_window_fixture::DrawFrames(count); }
    // The rendered window, read back.
    void ReadBack() {
        ASSERT_TRUE(platform::SdlReadWindowPixels(window_, &pixels_, &width_, &height_)) << SDL_GetError();
    }
    uint32_t Rendered(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x] & 0xFFFFFF; }
    void PushWindowEvent(Uint8 kind) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = sdlId_;
        event.window.event = kind;
        SDL_PushEvent(&event);
    }

    TWindowHandle window_ = platform::kNoWindow;
    uint32_t sdlId_ = 0;
    TPage* page_ = nullptr;
    std::vector<TPage*> pages_;
    std::vector<uint32_t> pixels_;
    int width_ = 0, height_ = 0;
    bool hadVideoDriver_ = false;
};

TEST_F(DisplaySdlTest, ThePageLiesBelowTheMenuBarAndMousePointsMapThroughTheView) {
    SetMainMenu(BuildMenuModel("LUMETO_MAIN"));
    ShowMainMenuBar();
    Frames(4);
    const int bar = platform::GetMenuBarHeight(window_);
    ASSERT_GT(bar, 0);
    ReadBack();
    ASSERT_EQ(width_, 160);
    ASSERT_EQ(height_, 120 + bar);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(Rendered(column * 40 + 20, bar + row * 40 + 20), Pixel(CellColour(row, column)))
                << row << ", " << column;

    // Doubled: the window shows the page's top-left quarter, and a pointer
    // at window point (100, 60) stands on page point (50, 30).
    SetView(0, 0, 160, 120, 2000, 2000);
    Frames(2);
    ReadBack();
    EXPECT_EQ(Rendered(20, bar + 20), Pixel(CellColour(0, 0)));
    EXPECT_EQ(Rendered(100, bar + 60), Pixel(CellColour(0, 1)));
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = sdlId_;
    move.motion.x = 100;
    move.motion.y = bar + 60;
    SDL_PushEvent(&move);
    Frames(2);
    SnapshotInput();
    EXPECT_EQ(GetMouseX(), 50);
    EXPECT_EQ(GetMouseY(), 30);
}

TEST_F(DisplaySdlTest, APaintUploadsItsRectangleAndAPumpShowsOneFrame) {
    // The client picture changes outside any paint: the texture keeps what
    // was presented, and a paint of a small rectangle uploads that alone.
    platform::FillClientRect(window_, platform::TRect{0, 0, 160, 120}, 0x0000FF);
    FillPageRect(page_, TRect{0, 0, 160, 120}, 0x00FF00);
    TRect small{10, 10, 20, 20};
    InvalidatePageRect(&small);
    Frames(1);
    ReadBack();
    EXPECT_EQ(Rendered(15, 15), Pixel(0x00FF00)) << "the painted rectangle";
    EXPECT_EQ(Rendered(100, 100), Pixel(CellColour(2, 2))) << "the rest of the texture as it was";

    // Two paints in one pump: one frame.
    AddMessageHandler(SecondPaintAsker);
    RepaintsToAsk = 1;
    const int before = platform::SdlPresentCount(window_);
    InvalidatePageRect(&small);
    PumpMessages();
    EXPECT_EQ(RepaintsToAsk, 0) << "the second paint was asked for";
    EXPECT_EQ(platform::SdlPresentCount(window_), before + 1);
    RemoveMessageHandler(SecondPaintAsker);

    // An expose repaints the whole window: a change nobody reported shows.
    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    Frames(2);
    ReadBack();
    EXPECT_EQ(Rendered(100, 100), Pixel(0x00FF00));
}

TEST_F(DisplaySdlTest, TheReducedWindowsPictureFollowsInTheTexture) {
    TPage* screen = CellPage(1280, 720);
    SetWindowReduction(1);
    InitWindowGeometry(1280, 720, 0);
    SetDisplayPage(screen);
    ApplyWindowReduction();
    Frames(4);
    ReadBack();
    ASSERT_EQ(width_, 1024);
    ASSERT_EQ(height_, 576);
    EXPECT_EQ(Rendered(128, 96), Pixel(CellColour(0, 0)));
    EXPECT_EQ(Rendered(3 * 256 + 128, 2 * 192 + 96), Pixel(CellColour(2, 3)));
    EXPECT_EQ(WindowToPageX(512), 640);
}

}  // namespace
