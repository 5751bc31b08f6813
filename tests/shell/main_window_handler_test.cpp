// The main window handler's dropped files: finished unread, the first drop
// saying once that dropped files are not built yet.
#include "shell/main_window_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/errors.h"
#include "engine/user_data_path.h"
#include "platform/backend.h"
#include "platform/file_drop.h"
#include "platform/headless/headless_control.h"
#include "platform/window.h"
#include "shell/services/main_window.h"
#include "tests/support/scratch.h"

namespace {

TWParam SeenDrop = 0;
int32_t RecordDrop(TWindowHandle, uint32_t message, TWParam wParam, TLParam) {
    if (message == platform::WM_DROPFILES) SeenDrop = wParam;
    return 0;
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(MainWindowHandlerTest, DropsAreFinishedUnreadAndTheFirstSaysWhy) {
    platform::SwitchBackend(platform::kHeadlessBackend);
    const std::string folder = MakeScratchFolder("drops");
    SetUserDataDir(folder.c_str());
    SetReleaseMode(0);
    platform::TWindowDesc desc;
    desc.caption = "drops";
    desc.proc = MainWindowProc;
    const TWindowHandle window = platform::CreateWindow(desc);
    ASSERT_NE(window, platform::kNoWindow);
    SetMainWindow(window);
    AddMessageHandler(RecordDrop);
    AddMessageHandler(MainWindowHandler);

    testing::internal::CaptureStderr();
    for (int k = 0; k < 2; ++k) {
        SeenDrop = 0;
        platform::HeadlessInjectDrop(window, {folder + "/script.lms"});
        PumpMessages();
        ASSERT_NE(SeenDrop, 0u);
        EXPECT_EQ(platform::DragQueryFileCount(SeenDrop), 0u) << "the drop was finished";
    }
    const std::string notice = "dropped files are not built yet";
    EXPECT_EQ(CountOf(testing::internal::GetCapturedStderr(), notice), 1u);
    EXPECT_EQ(CountOf(ReadWholeFileText(folder + "/debugout.log"), notice), 1u);

    ResetMainWindowState();
    platform::DestroyWindow(window);
    SetUserDataDir("");
    SetReleaseMode(-1);
    std::filesystem::remove_all(folder);
}

}  // namespace
