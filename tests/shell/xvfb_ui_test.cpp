// The demo's main menu on a real X server (Xvfb): its Japanese titles are
// drawn with the CJK font, not as the box of a missing glyph. Skips only
// when Xvfb is not installed. The X connection lives in a forked child, so
// what the X libraries keep at exit is not this program's leak.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/menu_bar.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_view.h"
#include "platform/window.h"
#include "shell/services/main_window.h"
#include "shell/menu_bar_link.h"
#include "resources/menus.h"
#include "shell/services/main_menu.h"
#include "sdl_window_fixture.h"
#include "xvfb_server.h"

namespace {

class XvfbInterfaceTest : public testing::Test {
protected:
    void SetUp() override {
        if (access(xvfb_server::kXvfb, X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
        std::string display;
        ASSERT_NO_FATAL_FAILURE(xvfb_server::StartXvfb(1024, 768, &server_, &display));
        const char* oldDisplay = std::getenv("DISPLAY");
        const char* oldDriver = std::getenv("SDL_VIDEODRIVER");
        oldDisplay_ = oldDisplay ? oldDisplay : "";
        oldDriver_ = oldDriver ? oldDriver : "";
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    // In the child: the sdl backend on the X server and the demo's menu.
    void OpenWindow() {
        ASSERT_TRUE(platform::SwitchBackend(platform::kSdlBackend)) << SDL_GetError();
        ResetMainWindowState();
        window_ = sdl_window_fixture::OpenMainWindow("demo", 800, 600, nullptr);
        ASSERT_NE(window_, platform::kNoWindow);
        SetMainMenu(BuildMenuModel("LUMETO_MAIN"));
        ShowMainMenuBar();
        platform::ShowWindow(window_, true);
        Frames(4);
    }
    void TearDown() override {
        xvfb_server::StopXvfb(server_);
        if (oldDisplay_.empty()) unsetenv("DISPLAY");
        else setenv("DISPLAY", oldDisplay_.c_str(), 1);
        if (oldDriver_.empty()) unsetenv("SDL_VIDEODRIVER");
        else setenv("SDL_VIDEODRIVER", oldDriver_.c_str(), 1);
    }
    void Frames(int count) { sdl_window_fixture::DrawFrames(count); }
    // The pixels of the first title of a one-entry bar titled `title`.
    std::vector<uint32_t> TitlePixels(const char* title, int width, int height) {
        platform::TMenuBar bar;
        bar.items = {{platform::kMenuBarPopup, title, false, false, {}}};
        platform::SetMenuBar(window_, bar);
        Frames(4);
        platform::TRect rect;
        EXPECT_TRUE(platform::SdlViewMenuTitleRect(window_, 0, &rect));
        std::vector<uint32_t> pixels;
        int frameWidth = 0, frameHeight = 0;
        EXPECT_TRUE(platform::SdlReadWindowPixels(window_, &pixels, &frameWidth, &frameHeight));
        std::vector<uint32_t> crop;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                crop.push_back(pixels[static_cast<size_t>(rect.top + y) * frameWidth + rect.left + x] & 0xFFFFFF);
        return crop;
    }
    pid_t server_ = 0;
    TWindowHandle window_ = platform::kNoWindow;
    std::string oldDisplay_;
    std::string oldDriver_;
    void CheckJapaneseTitles();
};

TEST_F(XvfbInterfaceTest, TheDemosMenuShowsItsJapaneseTextsWithRealGlyphs) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            OpenWindow();
            if (!HasFailure()) CheckJapaneseTitles();
            std::fflush(nullptr);
            _exit(HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

void XvfbInterfaceTest::CheckJapaneseTitles() {
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    EXPECT_GT(platform::GetMenuBarHeight(window_), 0);
    // Every character of the demo's menu titles is in the font.
    for (uint32_t c : {0x30D5u /* フ */, 0x8A2Du /* 設 */, 0x753Bu /* 画 */, 0x30D8u /* ヘ */})
        EXPECT_TRUE(platform::SdlViewHasGlyph(window_, c)) << std::hex << c;
    EXPECT_FALSE(platform::SdlViewHasGlyph(window_, 0xE000)) << "a private-use character has no glyph";

    // Drawn: two real characters differ from two missing ones, while any
    // two missing ones look the same (the fallback box).
    const std::vector<uint32_t> exitText = TitlePixels("終了", 48, 20);
    const std::vector<uint32_t> missing = TitlePixels("\xEE\x80\x80\xEE\x80\x81", 48, 20);
    const std::vector<uint32_t> otherMissing = TitlePixels("\xEE\x80\x82\xEE\x80\x83", 48, 20);
    EXPECT_EQ(missing, otherMissing);
    EXPECT_NE(exitText, missing);
    int distinct = 0;
    for (uint32_t pixel : exitText) distinct += pixel != exitText.front();
    EXPECT_GT(distinct, 30) << "the glyphs have strokes";

    // Korean texts come from the merged Korean font.
    TitlePixels("종료", 48, 20);
    EXPECT_TRUE(platform::SdlViewHasGlyph(window_, 0xC885 /* 종 */));
}

}  // namespace
