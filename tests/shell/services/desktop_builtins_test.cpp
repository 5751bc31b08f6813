// The desktop built-ins: which addresses open_url hands to the desktop's
// opener (as one argument, after the before-error hook) and which it
// refuses; the drop-accept mode and the dropped file's name.
#include "shell/services/desktop_builtins.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/debug_log.h"
#include "engine/user_data_path.h"
#include "shell/services/dropped_file.h"
#include "shell/services/main_window.h"
#include "tests/engine/builtin_call_fixture.h"
#include "tests/support/scratch.h"

namespace {

// Checks how open_url turns text into an address, hands it to the desktop's opener, and how
// drag_accept_files treats the dropped file's name. The address rules are tested directly on
// MakeOpenableAddress; the rest goes through the built-ins, with a small shell script standing in
// for xdg-open on the search path. The script leaves its arguments in a file of the scratch
// folder, which the tests wait for and read back. PATH, the user data folder, the error hook and
// the drop state belong to the whole process, so the fixture sets them for a test and puts them
// back afterwards.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The hook receives no argument, so its count is kept at file level; SetUp zeroes it for each
// test.
int ErrorHookCalls = 0;
void CountErrorHook() { ++ErrorHookCalls; }

TEST(OpenableAddressTest, OnlyWebAndMailAddressesAreOpened) {
    struct Case {
        std::string text;
        bool opens;
        std::string address;
        const char* shows;
    };
    const Case cases[] = {
        {"www.example.com/a?b=c", true, "http://www.example.com/a?b=c", "a bare address gets http://"},
        {"http://example.com", true, "http://example.com", "http is kept, not doubled"},
        {"HTTPS://example.com/x", true, "HTTPS://example.com/x", "https in any case"},
        {"mailto:support@example.com", true, "mailto:support@example.com", "a mail address"},
        {"file:///etc/passwd", true, "http://file:///etc/passwd", "another scheme only ever becomes a web address"},
        {"-x --help", true, "http://-x --help", "nothing can begin like an option"},
        {"", false, "", "nothing after the scheme"},
        {"https://", false, "", "a scheme alone"},
        {"example.com\nsecond", false, "", "a control byte"},
        {std::string(3000, 'a'), true, "http://" + std::string(kAddressMax - 7, 'a'), "cut to 2047 bytes in all"},
    };
    for (const Case& c : cases) {
        // A fresh string for each row, so a refused row also shows that no partial address is left
        // in the output.
        std::string address;
        EXPECT_EQ(MakeOpenableAddress(c.text, &address), c.opens) << c.shows;
        EXPECT_EQ(address, c.address) << c.shows;
    }
}

class DesktopBuiltinsTest : public BuiltinCallFixture {
protected:
    void SetUp() override {
        BuiltinCallFixture::SetUp();
        RegisterDesktopBuiltins();
        folder_ = MakeScratchFolder("desktop");
        ASSERT_FALSE(folder_.empty());
        // The log is closed before the folder changes, so that a log file still open from earlier
        // does not take this test's entries.
        CloseDebugLog();
        SetUserDataDir(folder_.c_str());
        ErrorHookCalls = 0;
        SetErrorHook(CountErrorHook);
    }
    void TearDown() override {
        SetErrorHook(nullptr);
        // Only a test that installed the opener has a saved path; the others leave PATH alone.
        if (!savedPath_.empty()) setenv("PATH", savedPath_.c_str(), 1);
        CloseDebugLog();
        SetUserDataDir("");
        SetDragAccept(0);
        ClearDroppedFile();
        std::filesystem::remove_all(folder_);
        BuiltinCallFixture::TearDown();
    }

    // An "xdg-open" first on the search path that writes its argument count
    // and first argument to a file.
    void InstallRecordingOpener() {
        const std::string bin = folder_ + "/bin";
        std::filesystem::create_directories(bin);
        // The script writes to opened.tmp and renames it, so the file named opened appears only
        // when complete. For the single argument "a b" it holds "1", a line break and "a b"; an
        // address split at the blank would give the count 2.
        const std::string script = "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '" + folder_ +
                                   "/opened.tmp' && mv '" + folder_ + "/opened.tmp' '" + folder_ + "/opened'\n";
        ASSERT_TRUE(WriteWholeFile(bin + "/xdg-open", script));
        // The script must be executable, or the path search would pass over it.
        ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
        savedPath_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
        // The old path stays behind the new folder because the script itself needs mv from it.
        setenv("PATH", (bin + ":" + savedPath_).c_str(), 1);
    }
    // What the opener received, once it has run.
    std::string Opened() const {
        const std::string path = folder_ + "/opened";
        // The opener runs on its own, so this polls up to 500 times at 10 ms, about 5 seconds. If
        // the file never comes, ReadWhole returns an empty string and the caller's comparison
        // fails.
        for (int k = 0; k < 500 && !std::filesystem::exists(path); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ReadWhole(path);
    }

    std::string folder_;
    std::string savedPath_;
};

TEST_F(DesktopBuiltinsTest, OpenUrlHandsTheAddressToTheOpenerAsOneArgument) {
    InstallRecordingOpener();
    // The blank and the semicolon would split or end the address if it passed through a shell
    // unquoted; the recorded count of 1 shows that it arrived whole.
    EXPECT_EQ(CallInt("open_url", {Text("example.com/search?q=a b;c")}), 0);
    EXPECT_EQ(ErrorHookCalls, 1) << "full screen is left first";
    EXPECT_EQ(Opened(), "1\nhttp://example.com/search?q=a b;c");
}

TEST_F(DesktopBuiltinsTest, ARefusedAddressOpensNothingAndIsLogged) {
    InstallRecordingOpener();
    // The result is 0 here just as for an opened address, so the log entry and the untouched hook
    // count are what tell a refusal apart.
    EXPECT_EQ(CallInt("open_url", {Text("https://")}), 0);
    EXPECT_EQ(ErrorHookCalls, 0);
    EXPECT_NE(ReadWhole(folder_ + "/debugout.log").find("open_url : refused"), std::string::npos);
    // A wrongly started opener would need a moment to write its file, so checking at once would
    // prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/opened"));
}

TEST_F(DesktopBuiltinsTest, DragAcceptStoresTheModeAndClearsTheNameWhenOn) {
    SetDroppedFile("C:\\game\\script.lms");
    EXPECT_EQ(CallText("get_drag_filename$", {}), "C:\\game\\script.lms");
    EXPECT_EQ(CallInt("drag_accept_files", {Int(0)}), 0);
    EXPECT_EQ(GetDragAccept(), 0);
    EXPECT_EQ(CallText("get_drag_filename$", {}), "C:\\game\\script.lms") << "switching off keeps the name";
    // Mode 2 shows that the number itself is stored, not just on or off.
    EXPECT_EQ(CallInt("drag_accept_files", {Int(2)}), 0);
    EXPECT_EQ(GetDragAccept(), 2);
    EXPECT_EQ(CallText("get_drag_filename$", {}), "") << "switching on clears it";
}

}  // namespace
