// The demo game on a real X server (Xvfb): at its first line its window
// shows the park, Mina, the message window with the line and the menu bar
// above them, as the X server's own screen grab finds them. Skips only when Xvfb is not installed. The X connection
// lives in a forked child, so what the X library keeps at exit is not this
// program's leak.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "demo_screens.h"
#include "engine_run_fixture.h"
#include "xvfb_server.h"

// Xlib's short macro names would shadow GoogleTest's own; they go after it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None
#undef Bool
#undef Status

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

class DisplayXvfbTest : public testing::Test {
protected:
    void SetUp() override {
        if (access(xvfb_server::kXvfb, X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_NO_FATAL_FAILURE(xvfb_server::StartXvfb(kScreenWidth, kScreenHeight, &server_, &display_));
    }
    void TearDown() override { xvfb_server::StopXvfb(server_); }
    pid_t server_ = 0;
    std::string display_;
};

// The screen as the X server holds it, 0x00RRGGBB words.
bool GrabScreen(Display* x, std::vector<uint32_t>* pixels) {
    XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, kScreenWidth, kScreenHeight, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    pixels->resize(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x0 = 0; x0 < kScreenWidth; ++x0) {
            const unsigned long pixel = XGetPixel(image, x0, y);
            (*pixels)[static_cast<size_t>(y) * kScreenWidth + x0] =
                static_cast<uint32_t>(((pixel & image->red_mask) >> 16 & 0xFF) << 16 |
                                      ((pixel & image->green_mask) >> 8 & 0xFF) << 8 | (pixel & image->blue_mask & 0xFF));
        }
    XDestroyImage(image);
    return true;
}

// Where the game picture's point (0, 0) lies on the screen: the one place
// where probes of the park, spread over the parts nothing covers at the
// first line, all show the picture's own pixels.
bool FindPicture(const std::vector<uint32_t>& screen, const demo_screens::TPicture& park, int* left, int* top) {
    const struct {
        int x, y;
    } probes[] = {{0, 0}, {5, 150}, {120, 60}, {250, 200}, {330, 290}, {60, 260}, {390, 40}, {300, 120}};
    for (int y = 0; y + demo_screens::kHeight <= kScreenHeight; ++y)
        for (int x = 0; x + demo_screens::kWidth <= kScreenWidth; ++x) {
            bool all = true;
            for (const auto& p : probes)
                if (screen[static_cast<size_t>(y + p.y) * kScreenWidth + x + p.x] != park.At(p.x, p.y)) {
                    all = false;
                    break;
                }
            if (!all) continue;
            *left = x;
            *top = y;
            return true;
        }
    return false;
}

// In the child: once the first line shows, the screen as the X server
// holds it, into `file`. The exit code says what failed (0: nothing).
int GrabDemoScreen(const std::string& display, const std::string& file) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) return 2;
    std::vector<uint32_t> screen;
    const bool grabbed = GrabScreen(x, &screen);
    XCloseDisplay(x);
    if (!grabbed) return 3;
    WriteWholeFile(file, std::string(reinterpret_cast<const char*>(screen.data()), screen.size() * sizeof(uint32_t)));
    return 0;
}

TEST_F(DisplayXvfbTest, TheDemosWindowShowsItsPicturesTextAndMenuBar) {
    const std::string built = std::string(LUMETO_BINARY_DIR) + "/demo/game";
    ASSERT_TRUE(std::filesystem::exists(built + "/lumeto.env")) << "the build makes the demo game folder";
    const std::string folder = engine_run::MakeGameFolder("demo-xvfb");
    std::filesystem::copy(built, folder, std::filesystem::copy_options::recursive |
                                             std::filesystem::copy_options::overwrite_existing);
    // The desktop libraries SDL loads on X (D-Bus among them) keep memory
    // of their own until the process ends; the leak checker would count it
    // against the engine.
    const pid_t engine = engine_run::StartEngine(
        folder, {"LUMETO_BACKEND=sdl", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "DISPLAY=" + display_,
                 "ASAN_OPTIONS=detect_leaks=0"});
    // The first line stays a second in auto mode; its text is out at once.
    ASSERT_TRUE(engine_run::WaitForFileText(folder + "/debugout.log", "line 11"))
        << engine_run::ReadFileText(folder + "/.stderr");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string display = display_;
    const std::string file = folder + "/screen.rgb";
    EXPECT_EXIT(_exit(GrabDemoScreen(display, file)), testing::ExitedWithCode(0), "");
    const engine_run::TEngineResult result = engine_run::WaitEngine(engine, folder);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;

    const std::string bytes = engine_run::ReadFileText(file);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kScreenWidth) * kScreenHeight * 4);
    std::vector<uint32_t> screen(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    std::memcpy(screen.data(), bytes.data(), bytes.size());
    const demo_screens::TPicture park = demo_screens::FromImage(DrawDemoPark());
    int left = 0, top = 0;
    ASSERT_TRUE(FindPicture(screen, park, &left, &top)) << "the park is on the screen";
    demo_screens::TPicture shown{demo_screens::kWidth, demo_screens::kHeight, {}};
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            shown.rgb.push_back(screen[static_cast<size_t>(top + y) * kScreenWidth + left + x]);
    demo_screens::ExpectScreen(shown, park, true, false, "the park and Mina's first line on the X server");

    // The menu bar: the rows above the picture, one colour of the bar's
    // own with the entries' names written on it.
    ASSERT_GE(top, 20) << "room for a menu bar above the picture";
    std::map<uint32_t, int> colours;
    for (int y = top - 20; y < top; ++y)
        for (int x = left; x < left + demo_screens::kWidth; ++x) ++colours[screen[static_cast<size_t>(y) * kScreenWidth + x]];
    const auto bar = std::max_element(colours.begin(), colours.end(),
                                      [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_GT(bar->second, demo_screens::kWidth * 20 / 2) << "the bar's colour";
    EXPECT_NE(bar->first, 0u) << "not the empty screen";
    EXPECT_GT(demo_screens::kWidth * 20 - bar->second, 300) << "the entries' names";
}

}  // namespace
