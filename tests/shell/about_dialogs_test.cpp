// The about and user-support boxes, driven as the player would through the
// headless dialog driver: which box opens in which mode, what it shows, what
// OK stores, a right click closing like Cancel, and the link opening only
// web and mail addresses through the desktop's opener.
#include "shell/about_dialogs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/dev_tools.h"
#include "engine/script_position.h"
#include "platform/backend.h"
#include "platform/headless/headless_control.h"
#include "platform/text_codec.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "shell/main_window_handler.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/main_window.h"
#include "shell/services/registry.h"
#include "tests/support/scratch.h"
#include "tests/support/vm_fixture.h"

namespace {

using TStep = std::function<void(platform::TWindowHandle)>;
// The script that Play sets and Player works through. It is global because the driver is a plain
// function that receives only the dialog.
std::vector<TStep> Steps;
size_t NextStep = 0;
int Opened = 0;  // dialogs the driver saw

// Runs one step per call from the driver. The index moves on before the step runs, so a step that
// makes the driver call again continues with the next one. Opened counts calls made while no step
// has run yet, so a script needs at least one step. Nothing happens once the steps are used up;
// the last step therefore has to close the box.
void Player(platform::TWindowHandle dialog) {
    if (NextStep == 0) ++Opened;
    if (NextStep < Steps.size()) Steps[NextStep++](dialog);
}

// Must come before the command that opens the box, because the steps run while that command is
// being handled. The driver stays installed until TearDown.
void Play(std::vector<TStep> steps) {
    Steps = std::move(steps);
    NextStep = 0;
    Opened = 0;
    platform::HeadlessSetDialogDriver(Player);
}

// Gets one entry for each Look step, in the order they run. Cleared in SetUp, not by Play.
std::vector<std::string> SeenTexts;
TStep Look(int id) {
    return [id](platform::TWindowHandle d) { SeenTexts.push_back(platform::GetDlgItemTextUtf8(d, id)); };
}
TStep Click(int id) {
    return [id](platform::TWindowHandle d) { EXPECT_TRUE(platform::ClickControl(d, id)) << id; };
}
TStep Type(int id, std::string utf8) {
    // The text is captured by value, since the step runs long after Type has returned.
    return [id, utf8](platform::TWindowHandle d) { EXPECT_TRUE(platform::TypeControlText(d, id, utf8)); };
}
TStep Has(int id, bool present) {
    return [id, present](platform::TWindowHandle d) { EXPECT_EQ(platform::HasDlgItem(d, id), present) << id; };
}
TStep IsChecked(int id, bool checked) {
    return [id, checked](platform::TWindowHandle d) {
        EXPECT_EQ(platform::IsDlgButtonChecked(d, id) == platform::BST_CHECKED, checked) << id;
    };
}

// Lets the link test see that the error hook ran once for an address that is opened and not at all
// for one that is refused.
int ErrorHookCalls = 0;
void CountErrorHook() { ++ErrorHookCalls; }

class AboutBoxTest : public VmFixture {
protected:
    // State left by an earlier test is reset before the new window and its handler are registered,
    // as a later reset could undo them. The empty environment comes last, so each test starts
    // without any variables and with freshly loaded options.
    void SetUp() override {
        VmFixture::SetUp();
        ResetMainWindowState();
        platform::TWindowDesc desc;
        desc.caption = "about";
        desc.proc = MainWindowProc;
        window = platform::CreateWindow(desc);
        ASSERT_NE(window, platform::kNoWindow);
        SetMainWindow(window);
        AddMessageHandler(MainWindowHandler);
        SetErrorHook(CountErrorHook);
        ErrorHookCalls = 0;
        SeenTexts.clear();
        folder_ = MakeScratchFolder("about");
        UseEnvironment("");
    }
    void TearDown() override {
        // Taken away first, so that no leftover step can act while the rest is torn down.
        platform::HeadlessSetDialogDriver(nullptr);
        // An empty savedPath_ means that no recording opener was installed and PATH was never
        // touched.
        if (!savedPath_.empty()) setenv("PATH", savedPath_.c_str(), 1);
        FreeEnvFile();
        ResetConfigGetters();
        ResetDevToolsState();
        ResetMainWindowState();
        platform::DestroyWindow(window);
        std::filesystem::remove_all(folder_);
        VmFixture::TearDown();
    }
    // The old variables are freed before the new text is parsed, and the getters are reset after
    // it, so that they answer from the new text. Loading the debug options comes last and replaces
    // those in force; a test that sets its own options has to do so after this call.
    void UseEnvironment(const std::string& text) {
        FreeEnvFile();
        ParseEnvText(text.data(), text.size());
        ResetConfigGetters();
        LoadDebugOptions();
    }
    // Sent, not posted: the call returns after the handler is done, so the checks that follow see
    // the outcome of the whole dialog.
    void Command(int id) { platform::SendMessage(window, platform::WM_COMMAND, static_cast<platform::TWParam>(id), 0); }

    // An "xdg-open" first on the search path that writes its argument count
    // and first argument to a file.
    void InstallRecordingOpener() {
        const std::string bin = folder_ + "/bin";
        std::filesystem::create_directories(bin);
        // The script writes to a temporary name and then renames it. OpenedWith waits for the
        // final name to exist and so cannot read a half-written file.
        const std::string script = "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '" + folder_ + "/opened.tmp' && mv '" +
                                   folder_ + "/opened.tmp' '" + folder_ + "/opened'\n";
        ASSERT_TRUE(WriteWholeFile(bin + "/xdg-open", script));
        ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
        // The old path is kept behind the new folder, because the script itself still needs to
        // find mv. Call this once per test: a second call would save the altered path as the
        // original.
        savedPath_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", (bin + ":" + savedPath_).c_str(), 1);
    }
    // What the opener received (empty when it did not run within the wait).
    std::string OpenedWith(int waitMs = 5000) const {
        const std::string path = folder_ + "/opened";
        // The opener is a separate process, so its result is polled for every 10 ms, up to 500
        // times by default. When nothing is expected, the whole wait is spent, which is why such
        // callers pass a shorter one.
        for (int k = 0; k < waitMs / 10 && !std::filesystem::exists(path); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::filesystem::exists(path) ? ReadWholeFileText(path) : std::string();
    }

    platform::TWindowHandle window = platform::kNoWindow;
    std::string folder_;
    std::string savedPath_;
};

TEST_F(AboutBoxTest, ReleaseModeShowsThePlainBoxWhoseOkStoresNothing) {
    SetReleaseMode(1);
    UseEnvironment("APPNAME Game|Name\nVERSION v1.2\nCOPYRIGHT (c)|us\nURL https://example.com/\n");
    WriteProgramRegInt("ReprotNoVoice", 1);
    // The options were already loaded by UseEnvironment, so they are loaded again to pick up the
    // value just written to the registry.
    LoadDebugOptions();
    SetWatchList("@kept");
    Play({Has(kAboutReportNoVoiceId, false), Has(kAboutWatchListId, false), Look(kAboutTextId), Look(kAboutLinkId),
          Click(platform::IDOK)});
    Command(40004);
    EXPECT_EQ(Opened, 1);
    EXPECT_EQ(SeenTexts, (std::vector<std::string>{"\nGame Name\nv1.2\n\n(c) us", "https://example.com/"}));
    EXPECT_EQ(GetReportNoVoice(), 1) << "the plain box keeps the options";
    EXPECT_STREQ(GetWatchList(), "@kept");
    EXPECT_EQ(ReadProgramRegInt("ReprotNoVoice", -1), 1);
}

TEST_F(AboutBoxTest, DevelopmentBoxShowsAndStoresTheOptionsAndTheCurrentPosition) {
    TScriptObject* scene = Load("scene.lmo", ".func main\n    PushIntConst 0\n    ReturnFromFunction\n");
    ASSERT_NE(scene, nullptr);
    // The position shown is taken from the running frame: its code gives the object, scene.lmo
    // shown as SCENE, and currentLine gives the 42.
    CurrentFrame->code = Function(scene, "main");
    CurrentFrame->currentLine = 42;
    UseEnvironment("");
    SetEditorCommand("gedit %fn%");
    SetWatchList("@a");
    // Start: voice reports off, picture reports on, logs on, auto-open on.
    SetDebugOptions({0, 1, 1, 1, 1, 0});
    // The initial states are checked before any click, as a click flips the box. Voice reports go
    // from 0 to 1, picture logs from 1 to 0 and fast voice from 0 to 1; the options not clicked
    // must be stored as they were.
    Play({Has(kAboutReportNoVoiceId, true), IsChecked(kAboutReportNoVoiceId, false),
          IsChecked(kAboutReportNoPicId, true), IsChecked(kAboutAutoOpenErrorLineId, true),
          Look(kAboutWatchListId), Look(kAboutEditorId), Look(kAboutLinkId),
          Click(kAboutReportNoVoiceId), Click(kAboutLogNoPicId), Click(kAboutFastVoicePlayId),
          Type(kAboutWatchListId, "@a #b"), Type(kAboutEditorId, "mousepad +%line% %fn%"), Click(platform::IDOK)});
    Command(40004);
    EXPECT_EQ(Opened, 1);
    EXPECT_EQ(SeenTexts, (std::vector<std::string>{"@a", "gedit %fn%", ""})) << "no URL: an empty link";
    EXPECT_STREQ(GetWindowTitle(), "SCENE(42)") << "the current position in the title";
    EXPECT_EQ(GetShownSourceLine(), 42);
    EXPECT_STREQ(GetShownSourceObject(), "SCENE");

    const TDebugOptions options = GetDebugOptions();
    EXPECT_EQ(options.reportNoVoice, 1);
    EXPECT_EQ(options.reportNoPic, 1);
    EXPECT_EQ(options.logNoPic, 0);
    EXPECT_EQ(options.fastVoicePlay, 1);
    // These key spellings are the ones the values are stored under, so they have to match exactly.
    // The default of -1 tells a missing value from a stored 0.
    for (const auto& [name, value] : {std::pair{"ReprotNoVoice", 1}, std::pair{"ReprotNoPic", 1},
                                      std::pair{"LogNoVoice", 1}, std::pair{"LogNoPic", 0},
                                      std::pair{"AutoOpenErrorLine", 1}, std::pair{"FastVoicePlay", 1}})
        EXPECT_EQ(ReadProgramRegInt(name, -1), value) << name;
    EXPECT_STREQ(GetWatchList(), "@a #b");
    EXPECT_STREQ(GetEditorCommand(), "mousepad +%line% %fn%");
    char text[300];
    ReadProgramRegString("WatchList", "", text, sizeof text);
    EXPECT_STREQ(text, "@a #b");
    ReadProgramRegString("Editor", "", text, sizeof text);
    EXPECT_STREQ(text, "mousepad +%line% %fn%");
}

TEST_F(AboutBoxTest, RightClickClosesLikeCancelWithoutStoring) {
    SetDebugOptions({0, 0, 1, 1, 1, 0});
    Play({Click(kAboutReportNoVoiceId), Type(kAboutWatchListId, "@changed"),
          [](platform::TWindowHandle d) { EXPECT_TRUE(platform::RightClickDialog(d, 5, 5)); }});
    Command(40004);
    EXPECT_EQ(Opened, 1);
    EXPECT_EQ(GetReportNoVoice(), 0);
    EXPECT_STREQ(GetWatchList(), "");
    // Getting the default back shows that the value was never written, not merely written as 0.
    EXPECT_EQ(ReadProgramRegInt("ReprotNoVoice", -1), -1);
}

TEST_F(AboutBoxTest, CtrlHeldShowsTheEngineCounters) {
    // The key has to be down before the command, as the box is filled while the command runs. It
    // is released and the messages pumped afterwards, so the pressed state does not linger.
    platform::HeadlessInjectKey(window, platform::VK_CONTROL, true);
    Play({Look(kAboutTextId), Click(platform::IDCANCEL)});
    Command(40004);
    platform::HeadlessInjectKey(window, platform::VK_CONTROL, false);
    PumpMessages();
    ASSERT_EQ(SeenTexts.size(), 1u);
    EXPECT_NE(SeenTexts[0].find("SPR(0) PAGE("), std::string::npos) << SeenTexts[0];
    EXPECT_NE(SeenTexts[0].find("\nThread(1)"), std::string::npos) << SeenTexts[0];
}

TEST_F(AboutBoxTest, LinkOpensWebAddressesOnlyAfterLeavingFullScreen) {
    InstallRecordingOpener();
    const struct {
        const char* url;
        const char* opened;  // what the opener got; null: it did not run
    } cases[] = {
        {"https://example.com/a|b;c", "1\nhttps://example.com/a b;c"},  // "|" is a blank
        {"javascript:alert(1)", nullptr},
        {"--help", nullptr},
    };
    for (const auto& row : cases) {
        // Without this, the file from the previous row would pass for a result of this one.
        std::filesystem::remove(folder_ + "/opened");
        ErrorHookCalls = 0;
        UseEnvironment(std::string("URL ") + row.url + "\n");
        Play({Click(kAboutLinkId), Click(platform::IDOK)});
        Command(40004);
        // The leading "1" is the argument count: the address, with its blank and semicolon, must
        // arrive as one argument and not be split or run by a shell.
        EXPECT_EQ(OpenedWith(row.opened != nullptr ? 5000 : 300), row.opened != nullptr ? row.opened : "") << row.url;
        EXPECT_EQ(ErrorHookCalls, row.opened != nullptr ? 1 : 0) << row.url;
    }
}

TEST_F(AboutBoxTest, UserSupportShowsItsTextWithLineBreaksAndItsLink) {
    // The environment text is in the engine's code page, so the literal is converted first; the
    // dialog texts are read back as UTF-8. Two marks in a row give an empty line.
    const std::string env = platform::FromUtf8("SUPPORTURL mailto:help@example.com\nSUPPORTSTR 平日▼10時から▼▼終\n");
    UseEnvironment(env);
    InstallRecordingOpener();
    Play({Look(kSupportTextId), Look(kAboutLinkId), Click(kAboutLinkId),
          [](platform::TWindowHandle d) { EXPECT_TRUE(platform::RightClickDialog(d, 1, 1)); }});
    Command(40041);
    EXPECT_EQ(Opened, 1);
    EXPECT_EQ(SeenTexts, (std::vector<std::string>{"平日\n10時から\n\n終", "mailto:help@example.com"}));
    EXPECT_EQ(OpenedWith(), "1\nmailto:help@example.com");
}

TEST(SupportTextTest, OnlyTheWholeMarkBecomesALineBreak) {
    // "▼" is 0x81 0xA5; a double-byte character whose trail byte is 0x81
    // followed by 0xA5 elsewhere is not the mark.
    const std::string mark = platform::FromUtf8("▼");
    ASSERT_EQ(mark, "\x81\xA5");
    EXPECT_EQ(ExpandSupportText("a" + mark + "b"), "a\nb");
    const std::string text = platform::FromUtf8("ア") + "\x81\x81\xA5";  // "ア", a character 0x81 0x81, 0xA5
    // The bytes are 83 41, 81 81, A5. A plain byte search would find 81 A5 starting at the trail
    // byte of the second character, so the text has to be walked character by character.
    EXPECT_EQ(ExpandSupportText(text), text);
}

}  // namespace
