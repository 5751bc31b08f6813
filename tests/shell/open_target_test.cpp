// What the help file and the about links may open: web and mail addresses,
// and regular files inside the game folder, nothing else; F1 hands the help
// file to the desktop's opener as one absolute argument.
#include "shell/open_target.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/archives.h"
#include "engine/debug_log.h"
#include "engine/errors.h"
#include "engine/user_data_path.h"
#include "platform/backend.h"
#include "platform/text_codec.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "shell/main_window_handler.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/main_window.h"
#include "tests/support/scratch.h"

namespace {

// Counts error hook calls. The help test uses it as the sign that full screen was left before the
// opener ran.
int ErrorHookCalls = 0;
void CountErrorHook() { ++ErrorHookCalls; }

// Builds a scratch root with the game folder inside it and one file beside it, so a path can lead
// to a real file that is still out of bounds.
class OpenTargetTest : public testing::Test {
protected:
    void SetUp() override {
        platform::SwitchBackend(platform::kHeadlessBackend);
        root_ = MakeScratchFolder("open-target");
        game_ = root_ + "/game";
        std::filesystem::create_directories(game_ + "/Manual");
        ASSERT_TRUE(WriteWholeFile(game_ + "/Manual/Index.html", "help"));
        // The name goes through the engine's text encoding and back, so the file on disk has the
        // name that a lookup from engine text will produce.
        ASSERT_TRUE(WriteWholeFile(game_ + "/" + platform::ToUtf8(platform::FromUtf8("説明.txt")), "help"));
        // This file must exist; otherwise the rows that reach for it would be refused as missing
        // and prove nothing about the folder limit.
        ASSERT_TRUE(WriteWholeFile(root_ + "/outside.html", "not the game's"));
        std::filesystem::create_symlink(root_ + "/outside.html", game_ + "/link.html");
        SetDataDir(game_.c_str());
    }
    void TearDown() override {
        // The data folder setting is cleared so that later tests do not point at a deleted folder.
        SetDataDir("");
        std::filesystem::remove_all(root_);
    }
    std::string root_;
    std::string game_;
};

TEST_F(OpenTargetTest, AddressesAndGameFilesOnly) {
    const struct {
        const char* text;    // engine text (ASCII here, or converted below)
        const char* target;  // null: refused; "GAME/" stands for the game folder
    } cases[] = {
        {"https://example.com/", "https://example.com/"},
        {"HTTP://Example.com/a b;c", "HTTP://Example.com/a b;c"},
        {"mailto:help@example.com", "mailto:help@example.com"},
        {"manual\\index.html", "GAME/Manual/Index.html"},
        {"./Manual/INDEX.HTML", "GAME/Manual/Index.html"},
        {"http://", nullptr},
        {"ftp://example.com/", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"https://example.com/\nrm", nullptr},
        {"../outside.html", nullptr},
        {"Manual/../../outside.html", nullptr},
        {"/etc/hostname", nullptr},
        {"C:\\Windows\\notepad.exe", nullptr},
        {"link.html", nullptr},  // a link that leads out of the game folder
        {"Manual", nullptr},     // a folder
        {"missing.html", nullptr},
        {"", nullptr},
    };
    for (const auto& row : cases) {
        // Starts non-empty so that a refusal is seen to clear the target, not merely leave it
        // alone.
        std::string target = "unchanged";
        const bool chosen = ChooseOpenTarget(row.text, &target);
        EXPECT_EQ(chosen, row.target != nullptr) << row.text;
        if (row.target == nullptr) {
            EXPECT_EQ(target, "") << row.text;
            continue;
        }
        std::string expected = row.target;
        // Drops the four letters of GAME and keeps the slash: "GAME/Manual/Index.html" becomes the
        // game folder plus "/Manual/Index.html". The expected path has the case stored on disk,
        // whatever case the row asked for.
        if (expected.rfind("GAME/", 0) == 0) expected = game_ + expected.substr(4);
        EXPECT_EQ(target, expected) << row.text;
    }
    // A Japanese name in the game folder, given as engine text.
    std::string target;
    ASSERT_TRUE(ChooseOpenTarget(platform::FromUtf8("説明.txt"), &target));
    EXPECT_EQ(target, game_ + "/説明.txt");
}

class HelpFileTest : public OpenTargetTest {
protected:
    void SetUp() override {
        OpenTargetTest::SetUp();
        ResetMainWindowState();
        platform::TWindowDesc desc;
        desc.caption = "help";
        desc.proc = MainWindowProc;
        window_ = platform::CreateWindow(desc);
        SetMainWindow(window_);
        AddMessageHandler(MainWindowHandler);
        SetErrorHook(CountErrorHook);
        ErrorHookCalls = 0;
        SetReleaseMode(0);
        CloseDebugLog();
        // Puts debugout.log in the scratch root, where the test reads it.
        SetUserDataDir(root_.c_str());
        // An "xdg-open" first on the search path that records its arguments.
        const std::string bin = root_ + "/bin";
        std::filesystem::create_directories(bin);
        // Records the argument count and the first argument. It writes to a temporary name and
        // then renames it, so the polling reader never finds a half-written file.
        ASSERT_TRUE(WriteWholeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '" + root_ +
                                                          "/opened.tmp' && mv '" + root_ + "/opened.tmp' '" + root_ +
                                                          "/opened'\n"));
        ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
        // Copied into a string before setenv, which may invalidate the pointer getenv returned.
        // The fallback covers an unset PATH.
        savedPath_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
        // The old path stays behind the new folder because the script still needs to find mv.
        setenv("PATH", (bin + ":" + savedPath_).c_str(), 1);
    }
    // PATH is restored first and the base runs last, since the base deletes the folder that holds
    // the opener and the log.
    void TearDown() override {
        setenv("PATH", savedPath_.c_str(), 1);
        FreeEnvFile();
        ResetConfigGetters();
        CloseDebugLog();
        SetUserDataDir("");
        SetReleaseMode(-1);
        ResetMainWindowState();
        platform::DestroyWindow(window_);
        OpenTargetTest::TearDown();
    }
    // Polls every 10 ms and returns as soon as the file appears, so 5000 means at most 500 sleeps.
    // An empty string means that nothing was opened in time.
    std::string OpenedWith(int waitMs) const {
        const std::string path = root_ + "/opened";
        for (int k = 0; k < waitMs / 10 && !std::filesystem::exists(path); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::filesystem::exists(path) ? ReadWholeFileText(path) : std::string();
    }
    platform::TWindowHandle window_ = platform::kNoWindow;
    std::string savedPath_;
};

TEST_F(HelpFileTest, F1AndTheHelpCommandOpenTheHelpFileInsideTheGameFolder) {
    const struct {
        const char* environment;
        uint32_t message;
        // Passed as the message's first parameter: the key for WM_KEYDOWN, the command id for
        // WM_COMMAND.
        uint32_t code;
        bool opened;
        bool logged;  // the refusal is in the debug log
    } cases[] = {
        {"HELP_FILE manual\\index.html\n", platform::WM_KEYDOWN, platform::VK_F1, true, false},
        {"HELP_FILE manual\\index.html\n", platform::WM_COMMAND, 40028, true, false},
        {"HELP_FILE manual\\index.html\nOPALMENU 1\n", platform::WM_KEYDOWN, platform::VK_F1, false, false},
        {"HELP_FILE NONE\n", platform::WM_KEYDOWN, platform::VK_F1, false, false},
        {"", platform::WM_COMMAND, 40028, false, false},
        {"HELP_FILE ..\\outside.html\n", platform::WM_KEYDOWN, platform::VK_F1, false, true},
    };
    for (const auto& row : cases) {
        // Results of the previous row must go, or an old "opened" file would pass for this row's.
        std::filesystem::remove(root_ + "/opened");
        std::filesystem::remove(root_ + "/debugout.log");
        // Closed so that this row's messages go to a new file and not to one still open from
        // before.
        CloseDebugLog();
        ErrorHookCalls = 0;
        FreeEnvFile();
        ParseEnvText(row.environment, std::strlen(row.environment));
        // Reset after parsing, so that values read under the previous row's settings cannot decide
        // this one.
        ResetConfigGetters();
        platform::SendMessage(window_, row.message, row.code, 0);
        // A success ends the wait early, so its limit can be generous; a refusal always uses its
        // full 300 ms. The leading "1" is the argument count: the path arrives whole, as a single
        // argument.
        EXPECT_EQ(OpenedWith(row.opened ? 5000 : 300), row.opened ? "1\n" + game_ + "/Manual/Index.html" : "")
            << row.environment;
        EXPECT_EQ(ErrorHookCalls, row.opened ? 1 : 0) << row.environment << ": full screen is left first";
        // Only the path that leaves the game folder is logged. NONE, an unset HELP_FILE and
        // OPALMENU open nothing and leave no refusal in the log.
        const bool logged = ReadWholeFileText(root_ + "/debugout.log").find("refused to open") != std::string::npos;
        EXPECT_EQ(logged, row.logged) << row.environment;
    }
}

}  // namespace
