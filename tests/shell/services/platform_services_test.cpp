// Platform services: window centring, special folders, the input-method
// filter, the boot dialog and the system queries.
#include "shell/services/platform_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/backend.h"
#include "platform/headless/headless_control.h"
#include "platform/window.h"

namespace {

// Checks the platform services on a headless screen of fixed size: placing windows, finding the
// documents folder, switching the input method, showing the boot dialog and querying the machine.
// Each test calls a service and then reads the effect back through the platform layer or the
// handler chain. SetUp creates a main window that the input-method tests reach through
// GetMainWindow. TearDown takes the notify filter out of the chain and sets the screen size to
// 1920 x 1080, since both are global.
class PlatformServicesTest : public testing::Test {
protected:
    void SetUp() override {
        platform::SwitchBackend(platform::kHeadlessBackend);
        // The expected coordinates in the centring tests are worked out from this size.
        platform::HeadlessSetScreenSize(1024, 768);
        platform::TWindowDesc desc;
        desc.caption = "main";
        desc.proc = MainWindowProc;
        SetMainWindow(platform::CreateWindow(desc));
    }
    void TearDown() override {
        RemoveMessageHandler(ImeNotifyFilter);
        platform::HeadlessSetScreenSize(1920, 1080);
    }
    static TWindowHandle MakeWindow(int x, int y, int width, int height) {
        platform::TWindowDesc desc;
        desc.caption = "dialog";
        desc.x = x;
        desc.y = y;
        desc.clientWidth = width;
        desc.clientHeight = height;
        return platform::CreateWindow(desc);
    }
};

// One window size with the position expected after centring, either on the 1024 x 768 screen or
// over the reference window.
struct TCentreCase {
    const char* name;
    int width, height;
    bool overReference;  // reference window at (100, 50) sized 400 x 300
    int expectedX, expectedY;
};

TEST_F(PlatformServicesTest, CenterWindowCentresOverTheReferenceAndKeepsOnScreen) {
    const TCentreCase cases[] = {
        {"on the screen", 200, 100, false, 412, 334},
        {"over a window", 200, 100, true, 200, 150},
        {"larger than the screen sits at 0", 1500, 900, false, 0, 0},
        {"over a window, pushed in from the left", 700, 100, true, 0, 150},
    };
    const TWindowHandle reference = MakeWindow(100, 50, 400, 300);
    for (const TCentreCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The start position (5, 5) matches no expected position, so a call that moved nothing
        // would fail.
        const TWindowHandle window = MakeWindow(5, 5, c.width, c.height);
        // Over the reference, a width of 200 gives x = 100 + (400 - 200) / 2 = 200. A width of 700
        // gives 100 + (400 - 700) / 2 = -50, which is raised to 0. On the screen, 1500 x 900 would
        // land at (-238, -66) and is raised to (0, 0).
        CenterWindow(window, c.overReference ? reference : platform::kNoWindow);
        platform::TRect rect;
        ASSERT_TRUE(platform::GetWindowRect(window, &rect));
        EXPECT_EQ(rect.left, c.expectedX);
        EXPECT_EQ(rect.top, c.expectedY);
        EXPECT_EQ(rect.right - rect.left, c.width);  // size unchanged
        platform::DestroyWindow(window);
    }
}

TEST_F(PlatformServicesTest, CenterWindowPullsBackFromTheRightAndBottomEdges) {
    const TWindowHandle reference = MakeWindow(900, 700, 100, 60);
    const TWindowHandle window = MakeWindow(0, 0, 300, 200);
    // Centring alone gives x = 900 + (100 - 300) / 2 = 800 and y = 700 + (60 - 200) / 2 = 630. The
    // window would then end at 1100 and 830, past the screen, so it is pulled back to 724 and 568.
    CenterWindow(window, reference);
    platform::TRect rect;
    platform::GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 1024 - 300);
    EXPECT_EQ(rect.top, 768 - 200);
}

TEST_F(PlatformServicesTest, CenterOnScreenDoesNotClamp) {
    const TWindowHandle window = MakeWindow(0, 0, 1200, 100);
    CenterOnScreen(window);
    platform::TRect rect;
    platform::GetWindowRect(window, &rect);
    // The result is -88: unlike CenterWindow, this call lets a window that is too wide hang over
    // both sides equally.
    EXPECT_EQ(rect.left, (1024 - 1200) / 2);
}

TEST_F(PlatformServicesTest, MyDocumentsComesFromXdgElseHomeDocuments) {
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ASSERT_FALSE(home.empty());
    const std::string configHome = home + "/services-config";
    std::filesystem::create_directories(configHome);
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because setenv may invalidate the pointer getenv returned. Afterwards
    // the pointer only tells whether the variable was set at all.
    const std::string savedConfigHome = previous ? previous : "";
    setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    // The variable outranks the file and the default, so it must be gone before those two can be
    // tested.
    unsetenv("XDG_DOCUMENTS_DIR");
    char path[260];

    // With neither variable nor file, the answer falls back to Documents under HOME.
    std::filesystem::remove(configHome + "/user-dirs.dirs");
    ASSERT_EQ(GetSpecialFolderPath(platform::kNoWindow, CSIDL_PERSONAL, path), 1);
    EXPECT_EQ(std::string(path), home + "/Documents");

    // The temporary stream closes at the end of this statement, so the file is complete before the
    // service reads it. The entry also checks that comment lines are skipped and $HOME is
    // expanded.
    std::ofstream(configHome + "/user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    ASSERT_EQ(GetSpecialFolderPath(platform::kNoWindow, CSIDL_PERSONAL, path), 1);
    EXPECT_EQ(std::string(path), home + "/Papers");

    // The file still names Papers, so this shows that the variable wins over it.
    setenv("XDG_DOCUMENTS_DIR", "/srv/docs", 1);
    ASSERT_EQ(GetSpecialFolderPath(platform::kNoWindow, CSIDL_PERSONAL, path), 1);
    EXPECT_EQ(std::string(path), "/srv/docs");

    // A path longer than the caller's 260-byte buffer is refused, not cut.
    setenv("XDG_DOCUMENTS_DIR", ("/" + std::string(300, 'd')).c_str(), 1);
    EXPECT_EQ(GetSpecialFolderPath(platform::kNoWindow, CSIDL_PERSONAL, path), 0);
    EXPECT_EQ(GetSpecialFolderPath(platform::kNoWindow, 0x7777, path), 0);
    unsetenv("XDG_DOCUMENTS_DIR");
    std::filesystem::remove_all(configHome);
    // An unset variable and an empty one are different states, so the variable is removed again if
    // it was not set before.
    if (previous) setenv("XDG_CONFIG_HOME", savedConfigHome.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

TEST_F(PlatformServicesTest, ImeOffInstallsTheNotifyFilterAndOnRemovesIt) {
    DisableIme();
    EXPECT_FALSE(platform::HeadlessIsTextInputOn(GetMainWindow()));
    // Adding serves as a probe here: 1 means the filter is already in the chain, and the chain
    // stays as it is.
    EXPECT_EQ(AddMessageHandler(ImeNotifyFilter), 1);  // already in the chain
    EnableIme();
    EXPECT_TRUE(platform::HeadlessIsTextInputOn(GetMainWindow()));
    // Removing works as the opposite probe: 1 means there was nothing to remove.
    EXPECT_EQ(RemoveMessageHandler(ImeNotifyFilter), 1);  // gone
    DisableIme();
    EXPECT_FALSE(platform::HeadlessIsTextInputOn(GetMainWindow()));
}

TEST_F(PlatformServicesTest, ImeNotifyFilterClaimsOnlyStatusWindowNotices) {
    struct TCase {
        uint32_t message;
        TWParam wParam;
        int32_t claimed;
    } cases[] = {
        {platform::WM_IME_NOTIFY, platform::IMN_CLOSESTATUSWINDOW, 1},
        {platform::WM_IME_NOTIFY, platform::IMN_OPENSTATUSWINDOW, 1},
        {platform::WM_IME_NOTIFY, 3, 0},
        {platform::WM_KEYDOWN, 1, 0},
    };
    for (const TCase& c : cases) {
        SetMessageResult(55);
        // The filter is called directly, because its return value, the claim, is not visible
        // through MainWindowProc.
        EXPECT_EQ(ImeNotifyFilter(GetMainWindow(), c.message, c.wParam, 0), c.claimed) << c.message << "/" << c.wParam;
    }
    // A claimed notice leaves result 0 for the window procedure.
    DisableIme();
    EXPECT_EQ(MainWindowProc(GetMainWindow(), platform::WM_IME_NOTIFY, platform::IMN_OPENSTATUSWINDOW, 0), 0);
}

TEST_F(PlatformServicesTest, BootDialogShownTwiceKeepsOneAndClosesOnce) {
    // A dialog left open by another test would upset the return values checked below.
    const size_t before = platform::IsWindow(GetBootDialog()) ? 1 : 0;
    ASSERT_EQ(before, 0u);
    ASSERT_EQ(ShowBootDialog(platform::kNoWindow, "NAMECACHE"), 0);
    // The handle is kept because the second ShowBootDialog replaces the dialog, and the test then
    // checks that the old window is gone.
    const TWindowHandle first = GetBootDialog();
    ASSERT_TRUE(platform::IsWindow(first));
    EXPECT_EQ(platform::GetWindowText(first), "BOOTING LUMETO...");
    // Centred on the screen by its WM_INITDIALOG.
    platform::TRect rect;
    platform::GetWindowRect(first, &rect);
    // The width is taken from the window itself, so the check does not depend on the size given in
    // the template.
    EXPECT_EQ(rect.left, (1024 - (rect.right - rect.left)) / 2);

    ASSERT_EQ(ShowBootDialog(platform::kNoWindow, "NAMECACHE"), 0);
    EXPECT_FALSE(platform::IsWindow(first));
    EXPECT_TRUE(platform::IsWindow(GetBootDialog()));
    EXPECT_EQ(CloseBootDialog(), 0);
    // 0 means a dialog was closed, 1 that none was open.
    EXPECT_EQ(CloseBootDialog(), 1);
    EXPECT_EQ(ShowBootDialog(platform::kNoWindow, "NO_SUCH_TEMPLATE"), -1);
}

TEST_F(PlatformServicesTest, AnyCommandEndsTheBootDialog) {
    ASSERT_EQ(ShowBootDialog(platform::kNoWindow, "NAMECACHE"), 0);
    const TWindowHandle dialog = GetBootDialog();
    // SendMessage returns only after the dialog has handled the command, so the window can be
    // checked at once without pumping.
    platform::SendMessage(dialog, platform::WM_COMMAND, 2, 0);
    EXPECT_FALSE(platform::IsWindow(dialog));
    EXPECT_EQ(CloseBootDialog(), 1);
}

// The queries against what the system itself reports, read beside them.
TEST_F(PlatformServicesTest, SystemQueriesMeasureThisMachine) {
    EXPECT_EQ(GetProcessorCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
#if defined(__x86_64__)
    EXPECT_EQ(CpuHasMmx(), 1);  // every x86-64 processor has MMX
#endif
    // Stays 0 if the file or its MemAvailable line is missing, which the assertion below reports
    // instead of comparing against nothing.
    uint64_t kernelBytes = 0;
    if (FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kilobytes = 0;
        while (std::fgets(line, sizeof line, meminfo))
            if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) kernelBytes = kilobytes * 1024ull;
        std::fclose(meminfo);
    }
    ASSERT_GT(kernelBytes, 0u) << "no MemAvailable in /proc/meminfo";
    const uint32_t memory = GetFreePhysicalMemory();
    // The service answers in 32 bits. With 8 GiB available, the kernel figure is 8589934592, above
    // 4294967295, and the expected answer is 1073741824 (1 GiB), not the largest 32-bit value.
    if (kernelBytes >= 0xFFFFFFFFull) {
        EXPECT_EQ(memory, 1073741824u) << "a figure past 32 bits gives the saturated answer";
    } else {
        // Other programs move the figure between the two readings.
        EXPECT_NEAR(static_cast<double>(memory), static_cast<double>(kernelBytes), kernelBytes / 4.0);
    }
}

}  // namespace
