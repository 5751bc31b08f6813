// The demo scene as the player sees it on the headless backend: the
// window's picture at three moments (the park with Mina and her first
// line, the choice, the evening path) holds what the scene draws there,
// pixel for pixel outside the text; and a save through the scene's corner
// button, a look at the save screen through F2, and a load through F3 bring
// the saved line back with its screen. The game runs in a death-test child
// of this process, where a handler in the main window's chain watches the
// debug log, takes the pictures and plays the player's part.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_screens.h"
#include "engine_run_fixture.h"
#include "platform/headless/headless_control.h"
#include "platform/settings_store.h"
#include "platform/time.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "shell/run_loop.h"
#include "shell/services/main_window.h"
#include "shell/startup.h"
#include "tools/demo_art.h"

namespace {

using namespace demo_screens;

// ---- In the child: the watcher in the main window's handler chain. ----

// One thing the watcher does once the debug log holds `entry` for the
// `count`-th time and `delayMs` more have passed on the game's clock.
struct TStep {
    const char* entry;
    int count;
    int delayMs;
    enum { kCapture, kPoint, kClick, kRightClick, kKey } action;
    int x, y;          // kPoint, kClick, kRightClick; the key for kKey
    const char* file;  // kCapture: where the picture goes
};

std::string GameFolder;
std::vector<TStep> Steps;
size_t NextStep = 0;
uint32_t SeenAt = 0;
bool Seen = false;
uint32_t StepStartedAt = 0;
constexpr uint32_t kStepTimeoutMs = 20000;  // on the game's clock

int CountEntries(const std::string& log, const std::string& entry) {
    int count = 0;
    for (size_t at = log.find(" " + entry + " \n"); at != std::string::npos; at = log.find(" " + entry + " \n", at + 1))
        ++count;
    return count;
}

void Capture(TWindowHandle window, const char* file) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) pixels.push_back(platform::HeadlessClientPixel(window, x, y));
    WriteWholeFile(GameFolder + "/" + file,
                   std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(uint32_t)));
}

int32_t WatchScene(TWindowHandle window, uint32_t message, TWParam, TLParam) {
    if (message != platform::WM_TIMER || NextStep >= Steps.size()) return 0;
    const TStep& step = Steps[NextStep];
    if (!Seen) {
        if (CountEntries(engine_run::ReadFileText(GameFolder + "/debugout.log"), step.entry) < step.count) {
            // A scene stuck before the step fails the test, not its time limit.
            if (platform::GetTickMs() - StepStartedAt > kStepTimeoutMs) {
                std::fprintf(stderr, "the scene never logged \"%s\" %d times\n", step.entry, step.count);
                std::_Exit(121);
            }
            return 0;
        }
        Seen = true;
        SeenAt = platform::GetTickMs();
    }
    if (platform::GetTickMs() - SeenAt < static_cast<uint32_t>(step.delayMs)) return 0;
    switch (step.action) {
    case TStep::kCapture: Capture(window, step.file); break;
    case TStep::kPoint: platform::HeadlessInjectMouseMove(window, step.x, step.y); break;
    case TStep::kClick:
    case TStep::kRightClick: {
        const int button = step.action == TStep::kClick ? 0 : 1;
        platform::HeadlessInjectMouseButton(window, button, true, step.x, step.y);
        platform::HeadlessInjectMouseButton(window, button, false, step.x, step.y);
        break;
    }
    case TStep::kKey:
        platform::HeadlessInjectKey(window, static_cast<uint32_t>(step.x), true);
        platform::HeadlessInjectKey(window, static_cast<uint32_t>(step.x), false);
        break;
    }
    ++NextStep;
    Seen = false;
    StepStartedAt = platform::GetTickMs();
    return 0;
}

// ---- In the parent: the pictures the child took. ----

TPicture ReadCapture(const std::string& path) {
    const std::string bytes = engine_run::ReadFileText(path);
    TPicture picture;
    if (bytes.size() != static_cast<size_t>(kWidth) * kHeight * 4) return picture;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.rgb.resize(static_cast<size_t>(kWidth) * kHeight);
    std::memcpy(picture.rgb.data(), bytes.data(), bytes.size());
    for (uint32_t& pixel : picture.rgb) pixel &= 0xFFFFFF;
    return picture;
}

class DemoSceneTest : public testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        setenv("ASAN_OPTIONS", "detect_leaks=1", 1);
        setenv("LUMETO_BACKEND", "headless", 1);
        const std::string built = std::string(LUMETO_BINARY_DIR) + "/demo/game";
        ASSERT_TRUE(std::filesystem::exists(built + "/lumeto.env")) << "the build makes the demo game folder";
        // A fixed folder per test: the death-test child runs this set-up
        // again (wiping it first), and the parent reads what it left.
        folder_ = ScratchRoot() + "/demo-scene/" + testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        std::filesystem::copy(built, folder_, std::filesystem::copy_options::recursive);
    }
    // In the child: the game with the watcher, to its end.
    [[noreturn]] void PlayScene(const std::vector<TStep>& steps) {
        if (chdir(folder_.c_str()) != 0) std::_Exit(120);
        setenv("HOME", (folder_ + "/.home").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        platform::SetSettingsFolderForTest(folder_ + "/.config/lumeto/settings");
        GameFolder = folder_;
        Steps = steps;
        StepStartedAt = platform::GetTickMs();
        StartUp("", 1);
        AddMessageHandler(WatchScene);
        RunLoop();
    }
    std::string folder_;
};

TEST_F(DemoSceneTest, ThePictureAtThreeMomentsHoldsWhatTheSceneDraws) {
    EXPECT_EXIT(PlayScene({
                    {"line 11", 1, 200, TStep::kCapture, 0, 0, "park.rgba"},
                    {"menu", 1, 200, TStep::kCapture, 0, 0, "menu.rgba"},
                    {"line 21", 1, 200, TStep::kCapture, 0, 0, "evening.rgba"},
                }),
                testing::ExitedWithCode(0), "");
    const TPicture park = FromImage(DrawDemoPark());
    ExpectScreen(ReadCapture(folder_ + "/park.rgba"), park, true, false, "the park, Mina's first line");
    ExpectScreen(ReadCapture(folder_ + "/menu.rgba"), park, true, true, "the choice over the park");
    const TPicture evening = DecodeJpeg(folder_ + "/bg_evening.jpg");
    ASSERT_EQ(evening.width, kWidth);
    ExpectScreen(ReadCapture(folder_ + "/evening.rgba"), evening, true, false, "the evening path");
}

TEST_F(DemoSceneTest, ASaveFromTheCornerAndALoadThroughF3BringTheLineBack) {
    const int slot2X = 320, slot2Y = 140 + 62 + 27;  // the second slot's middle
    const struct {
        int x, y;
    } picture{100, 100}, entry1{320, 174};  // a point on no area; the first entry's middle
    EXPECT_EXIT(PlayScene({
                    // During the second line: the save button, slot 2. The
                    // click ends auto mode, so from here on the player clicks
                    // through the lines and takes the first entry.
                    {"line 12", 1, 100, TStep::kPoint, 518, 22, nullptr},
                    {"line 12", 1, 200, TStep::kClick, 518, 22, nullptr},
                    {"slot screen 1", 1, 100, TStep::kPoint, slot2X, slot2Y, nullptr},
                    {"slot screen 1", 1, 200, TStep::kClick, slot2X, slot2Y, nullptr},
                    {"slot screen closed", 1, 100, TStep::kClick, picture.x, picture.y, nullptr},
                    {"menu", 1, 100, TStep::kPoint, entry1.x, entry1.y, nullptr},
                    {"menu", 1, 200, TStep::kClick, entry1.x, entry1.y, nullptr},
                    // On the evening path: F2 shows the save screen, a right
                    // click closes it; F3 shows the load screen, slot 2 loads.
                    {"line 21", 1, 100, TStep::kKey, platform::VK_F1 + 1, 0, nullptr},
                    {"slot screen 1", 2, 200, TStep::kRightClick, slot2X, slot2Y, nullptr},
                    {"slot screen closed", 2, 100, TStep::kKey, platform::VK_F1 + 2, 0, nullptr},
                    {"slot screen 2", 1, 200, TStep::kClick, slot2X, slot2Y, nullptr},
                    // The loaded line, on its screen again; then on to the end.
                    {"line 12", 2, 200, TStep::kCapture, 0, 0, "loaded.rgba"},
                    {"line 12", 2, 100, TStep::kClick, picture.x, picture.y, nullptr},
                    {"menu", 2, 100, TStep::kPoint, entry1.x, entry1.y, nullptr},
                    {"menu", 2, 200, TStep::kClick, entry1.x, entry1.y, nullptr},
                    {"line 21", 2, 100, TStep::kClick, picture.x, picture.y, nullptr},
                    {"line 22", 1, 100, TStep::kClick, picture.x, picture.y, nullptr},
                }),
                testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/savedata/lumeto_0002.sav"));
    // The game's entries in order, without their script positions.
    const std::string entries = engine_run::LogEntries(folder_);
    EXPECT_EQ(entries,
              "init \nstart \nscene bg_park \nline 11 \nline 12 \n"
              "slot screen 1 \nsaved 2 \nslot screen closed \n"
              "menu \nchoice 1 \nscene bg_evening \nline 21 \n"
              "slot screen 1 \nslot screen closed \n"
              "slot screen 2 \nload 2 \n"
              "loaded \nline 12 \nmenu \nchoice 1 \nscene bg_evening \nline 21 \nline 22 \nend \n");
    ExpectScreen(ReadCapture(folder_ + "/loaded.rgba"), FromImage(DrawDemoPark()), true, false,
                 "the park again after the load");
}

}  // namespace
