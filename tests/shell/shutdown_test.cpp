// The shutdown paths with their exit codes and registry writes: system_end,
// SIGTERM and SIGINT (both the orderly message 0xA00B), the close box
// answered Yes or No, and Cancel in an error box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/scratch.h"
#include "engine_run_fixture.h"
#include "platform/headless/headless_control.h"
#include "platform/screen_saver.h"
#include "platform/settings_store.h"
#include "platform/window.h"
#include "shell/services/main_window.h"
#include "engine/message_boxes.h"
#include "shell/services/registry.h"
#include "shell/run_loop.h"
#include "shell/shutdown.h"
#include "shell/startup.h"

namespace {

using engine_run::MakeGameFolder;
using engine_run::ProgramValue;
using engine_run::RunEngine;
using engine_run::StartEngine;
using engine_run::StartObjectBytes;
using engine_run::WaitEngine;
using engine_run::WaitForFileText;

// What every orderly exit leaves: the running mark cleared, window mode
// recorded, the window's position stored.
void ExpectOrderlyExitValues(const std::string& folder, const std::string& what) {
    EXPECT_EQ(ProgramValue(folder, "AbnormalTerminateFlg"), "0") << what;
    EXPECT_EQ(ProgramValue(folder, "WinStat"), "0") << what;
    EXPECT_NE(ProgramValue(folder, "WinPosX"), "<missing>") << what;
    EXPECT_NE(ProgramValue(folder, "WinPosY"), "<missing>") << what;
}

// Start-up holds the screen saver off; the exit routine puts back what the
// desktop had, also when that was off, and only once.
TEST(ShutdownTest, ScreenSaverIsHeldOffAndPutBackAsItWas) {
    for (const bool desktopAllows : {true, false}) {
        platform::HeadlessSetScreenSaverEnabled(desktopAllows);
        SwitchScreenSaverOff();
        EXPECT_FALSE(platform::IsScreenSaverEnabled()) << desktopAllows;
        SwitchScreenSaverOff();  // a second switch keeps the first state
        RestoreScreenSaver();
        EXPECT_EQ(platform::IsScreenSaverEnabled(), desktopAllows);
        platform::HeadlessSetScreenSaverEnabled(!desktopAllows);
        RestoreScreenSaver();  // nothing left to put back
        EXPECT_EQ(platform::IsScreenSaverEnabled(), !desktopAllows);
    }
    platform::HeadlessSetScreenSaverEnabled(true);
}

TEST(ShutdownTest, SystemEndExitsWithZeroAfterWritingTheSettings) {
    const std::string folder = MakeGameFolder("system-end");
    WriteWholeFile(folder + "/lumeto.env", "TITLEBAR system_end\n");
    WriteWholeFile(folder + "/start.lmo", StartObjectBytes(std::string(engine_run::kEmptyInit) + ".entry\n CallBuiltinDrop system_end 0\n"));
    const engine_run::TEngineResult result = RunEngine(folder);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
    ExpectOrderlyExitValues(folder, "system_end");
}

// A start object whose entry returns at once: its "$init@GLOBAL" logs
// "ready", and then every run ends as soon as it starts.
constexpr char kEndingAtOnceStart[] = R"(
.func $init@GLOBAL
    SetLineNumber 1
    PushStringConst "ready"
    CallBuiltinDrop debugout 1
    PushIntConst 0
    ReturnFromFunction
.entry
    PushIntConst 0
    ReturnFromFunction
)";

TEST(ShutdownTest, TerminationSignalsShutDownInOrder) {
    const struct {
        const char* what;
        const char* start;  // the start object's text
        int signal;
    } cases[] = {
        {"waiting game, SIGTERM", engine_run::kWaitingStart, SIGTERM},
        {"waiting game, SIGINT", engine_run::kWaitingStart, SIGINT},
        // The run loop restarts it without end; the signal must still reach
        // the window between the runs.
        {"entry that returns at once, SIGTERM", kEndingAtOnceStart, SIGTERM},
    };
    int row = 0;
    for (const auto& c : cases) {
        const std::string folder = MakeGameFolder("signal");
        WriteWholeFile(folder + "/lumeto.env", "TITLEBAR signal_" + std::to_string(row++) + "\n");
        WriteDataFolder(folder + "/update", {{"start.lmo", StartObjectBytes(c.start)}});
        const pid_t child = StartEngine(folder);
        ASSERT_TRUE(WaitForFileText(folder + "/debugout.log", "ready")) << c.what;
        // While it runs the game is marked running.
        EXPECT_EQ(ProgramValue(folder, "AbnormalTerminateFlg"), "1") << c.what;
        kill(child, c.signal);
        const engine_run::TEngineResult result = WaitEngine(child, folder);
        EXPECT_EQ(result.exitCode, 0) << c.what << "\n" << result.stderrText;
        ExpectOrderlyExitValues(folder, c.what);
    }
}

TEST(ShutdownTest, ErrorBoxCancelEndsWithMinusOneAndClearsTheMark) {
    // A call of a function no object defines: the report's Cancel ends it.
    const std::string folder = MakeGameFolder("cancel");
    WriteWholeFile(folder + "/lumeto.env", "TITLEBAR cancel\n");
    WriteWholeFile(folder + "/start.lmo", StartObjectBytes(std::string(engine_run::kEmptyInit) + ".entry\n CallScriptFunction $missing@GLOBAL 0\n"));
    const engine_run::TEngineResult result = RunEngine(folder);
    EXPECT_EQ(result.exitCode, 255) << result.stderrText;
    EXPECT_NE(result.stderrText.find("DD7654D9"), std::string::npos) << result.stderrText;
    EXPECT_EQ(ProgramValue(folder, "AbnormalTerminateFlg"), "0");
    // The emergency exit writes no window settings.
    EXPECT_EQ(ProgramValue(folder, "WinPosX"), "<missing>");
}

// The close box needs a box answer, so these run start-up in a death-test
// child of this process, where the headless box queue can be filled.
class CloseBoxTest : public testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Leak checking stays on in the child: a leak changes its exit code.
        setenv("ASAN_OPTIONS", "detect_leaks=1", 1);
        // The box answers come from the headless queue, whatever ran before.
        setenv("LUMETO_BACKEND", "headless", 1);
        // A fixed folder per test: the death-test child runs this set-up again
        // (wiping it before its run) and the parent then reads what it left.
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        // Within this test's scratch folder, which the child shares.
        folder_ = ScratchRoot() + "/close-box/" + name;
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        WriteWholeFile(folder_ + "/lumeto.env", "TITLEBAR close_box\n");
        WriteDataFolder(folder_ + "/update", {{"start.lmo", StartObjectBytes(engine_run::kWaitingStart)}});
    }

    // Runs in the child: the game folder as working folder and its own
    // settings, lock and home folders.
    void StartGameHere() {
        if (chdir(folder_.c_str()) != 0) std::_Exit(120);
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        platform::SetSettingsFolderForTest(folder_ + "/.config/lumeto/settings");
        StartUp("", 1);
    }

    std::string folder_;
};

TEST_F(CloseBoxTest, YesEndsWithZeroAfterWritingTheSettings) {
    EXPECT_EXIT(
        {
            platform::HeadlessPushBoxAnswer(kBoxYes);
            StartGameHere();
            platform::PostMessage(GetMainWindow(), platform::WM_CLOSE, 0, 0);
            RunLoop();
        },
        testing::ExitedWithCode(0), "");
    ExpectOrderlyExitValues(folder_, "close Yes");
}

// Checks, inside the game, the marks a declined close leaves.
int32_t CheckRunningMarks(TWindowHandle, uint32_t message, TWParam, TLParam) {
    if (message != platform::WM_APP) return 0;
    char flag[16];
    char winStat[16];
    ReadProgramRegString("AbnormalTerminateFlg", "", flag, sizeof flag);
    ReadProgramRegString("WinStat", "", winStat, sizeof winStat);
    // The question was asked (one box) after the settings were written (the
    // window position only comes from that write): a close that did nothing
    // would leave the start-up marks alone and pass the mark check too.
    char winPos[16];
    ReadProgramRegString("WinPosX", "", winPos, sizeof winPos);
    const bool asked = platform::HeadlessShownBoxes().size() == 1 && winPos[0] != '\0';
    std::_Exit(asked && std::string(flag) == "1" && std::string(winStat) == "0" ? 40 : 41);
}

TEST_F(CloseBoxTest, NoKeepsTheGameRunningAndMarkedRunning) {
    EXPECT_EXIT(
        {
            platform::HeadlessPushBoxAnswer(kBoxNo);
            StartGameHere();
            AddMessageHandler(CheckRunningMarks);
            // The question writes the settings first (the running mark
            // becomes 0); No marks the game running again.
            platform::PostMessage(GetMainWindow(), platform::WM_CLOSE, 0, 0);
            platform::PostMessage(GetMainWindow(), platform::WM_APP, 0, 0);
            RunLoop();
        },
        testing::ExitedWithCode(40), "");
}

TEST_F(CloseBoxTest, ShutdownMessageNeedsNoQuestion) {
    EXPECT_EXIT(
        {
            // No box answer queued: a question would be answered No.
            StartGameHere();
            platform::PostMessage(GetMainWindow(), 0xA00B, 0, 0);
            RunLoop();
        },
        testing::ExitedWithCode(0), "");
    ExpectOrderlyExitValues(folder_, "0xA00B");
}

TEST_F(CloseBoxTest, CloseQueuedBehindAShutdownAsksNothing) {
    EXPECT_EXIT(
        {
            // A No would mark the torn-down game running again.
            platform::HeadlessPushBoxAnswer(kBoxNo);
            StartGameHere();
            platform::PostMessage(GetMainWindow(), 0xA00B, 0, 0);
            platform::PostMessage(GetMainWindow(), platform::WM_CLOSE, 0, 0);
            RunLoop();
        },
        testing::ExitedWithCode(0), "");
    ExpectOrderlyExitValues(folder_, "0xA00B, then a close");
}

}  // namespace
