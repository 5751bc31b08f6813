// The demo game on a real X server (Xvfb): its window shows the picture
// its script draws into the display page, as the X server's own screen
// grab finds it. Skips only when Xvfb is not installed. The X connection
// lives in a forked child, so what the X library keeps at exit is not this
// program's leak.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine_run_fixture.h"

// Xlib's short macro names would shadow GoogleTest's own; they go after it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None
#undef Bool
#undef Status

extern char** environ;

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// The demo's colours as the screen shows them (0x00RRGGBB) and where they
// lie on its 640 x 480 page.
constexpr uint32_t kBackground = 0x203060;
constexpr uint32_t kBand = 0xE04030;
constexpr uint32_t kGreen = 0x40C060;
constexpr uint32_t kYellow = 0xF0D040;
constexpr int kBandX = 40, kBandY = 40;

class DisplayXvfbTest : public testing::Test {
protected:
    void SetUp() override {
        if (access(kXvfb, X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const std::string fd = std::to_string(pipeFds[1]);
        const std::string size = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
        std::vector<std::string> args = {kXvfb, "-displayfd", fd, "-screen", "0", size, "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        ASSERT_EQ(posix_spawn(&server_, kXvfb, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        char c = 0;
        while (read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
        close(pipeFds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        display_ = ":" + number;
    }
    void TearDown() override {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
    }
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

// Where page point (0, 0) lies on the screen: the band's top-left corner is
// the first band pixel in reading order, with the background above it.
bool FindPage(const std::vector<uint32_t>& screen, int* left, int* top) {
    for (int y = 1; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            if (screen[static_cast<size_t>(y) * kScreenWidth + x] != kBand) continue;
            if (screen[static_cast<size_t>(y - 1) * kScreenWidth + x] != kBackground) return false;
            *left = x - kBandX;
            *top = y - kBandY;
            return true;
        }
    return false;
}

// In the child: looks at the screen until the demo's page shows, then
// checks its parts. The exit code says what failed (0: nothing).
int CheckDemoPicture(const std::string& display) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) return 2;
    // The picture stays for half a second and more; look until it shows.
    std::vector<uint32_t> screen;
    int left = 0, top = 0;
    bool found = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!found && std::chrono::steady_clock::now() < deadline) {
        if (!GrabScreen(x, &screen)) return 3;
        found = FindPage(screen, &left, &top);
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(x);
    if (!found) return 4;
    const auto at = [&](int px, int py) { return screen[static_cast<size_t>(top + py) * kScreenWidth + left + px]; };
    struct Probe {
        int x, y;
        uint32_t pixel;
    } probes[] = {
        {20, 20, kBackground}, {320, 100, kBand},   {599, 159, kBand},   {320, 200, kBackground},
        {120, 300, kGreen},    {239, 399, kGreen}, {480, 300, kYellow}, {639, 479, kBackground},
    };
    int wrong = 0;
    for (const Probe& p : probes) {
        if (at(p.x, p.y) == p.pixel) continue;
        std::fprintf(stderr, "page (%d, %d): %06X, not %06X\n", p.x, p.y, at(p.x, p.y), p.pixel);
        ++wrong;
    }
    std::fflush(nullptr);
    return wrong == 0 ? 0 : 5;
}

TEST_F(DisplayXvfbTest, TheDemosWindowShowsThePictureItsScriptDraws) {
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
    ASSERT_TRUE(engine_run::WaitForFileText(folder + "/debugout.log", "screen 640 480"))
        << engine_run::ReadFileText(folder + "/.stderr");

    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string display = display_;
    EXPECT_EXIT(_exit(CheckDemoPicture(display)), testing::ExitedWithCode(0), "");

    const engine_run::TEngineResult result = engine_run::WaitEngine(engine, folder);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
}

}  // namespace
