// The built-ins that ask the player: file_write_open through the save
// dialog (names kept inside the user-data folder, Cancel creates nothing,
// replacing asks first), dialog_input$ through ENTER_STRING (only OK ends
// it).
#include "shell/services/text_dialog_builtins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/debug_log.h"
#include "engine/text_file_builtins.h"
#include "engine/user_data_path.h"
#include "platform/dialog.h"
#include "platform/virtual_keys.h"
#include "shell/services/env_file.h"
#include "shell/services/config_getters.h"
#include "tests/engine/builtin_call_fixture.h"
#include "tests/support/scratch.h"

namespace {

// Drives modal dialogs without a user: a test queues its steps with Play, then calls the built-in,
// and the dialog's idle turns run the queue through Player until a step ends the dialog. Look
// steps gather control texts in SeenTexts, which the test compares after the built-in has
// returned. The queue, its position and SeenTexts are shared by the whole group, so Play restarts
// the first two and SetUp empties the third. Results are then checked on disk, by reading the
// files in a scratch user-data folder.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// What the player does: one step per idle turn of the modal run.
std::vector<std::function<void(platform::TWindowHandle)>> PlayerSteps;
// Index of the step to run next. After a run it equals the number of steps taken, which shows
// whether a dialog ended early.
size_t NextStep = 0;
std::vector<std::string> SeenTexts;  // texts of the dialog's controls, as the player saw them

// The index moves on before the step runs, so an idle turn started from inside a step gets the
// following step and not the same one again. With the queue used up nothing happens, so a script
// has to contain a step that ends the dialog.
void Player(platform::TWindowHandle dialog) {
    if (NextStep < PlayerSteps.size()) PlayerSteps[NextStep++](dialog);
}

// The queue and the index are set before the driver is installed, so the first idle turn starts at
// step 0. A second Play in the same test drops what was left of the first.
void Play(std::vector<std::function<void(platform::TWindowHandle)>> steps) {
    PlayerSteps = std::move(steps);
    NextStep = 0;
    platform::HeadlessSetDialogDriver(Player);
}

// Id and text are captured by value, because the step runs long after this function has returned.
// The check inside the step fails the test when the control does not take the text.
auto Type(int id, std::string utf8) {
    return [id, utf8](platform::TWindowHandle d) { EXPECT_TRUE(platform::TypeControlText(d, id, utf8)); };
}
auto Click(int id) {
    return [id](platform::TWindowHandle d) { EXPECT_TRUE(platform::ClickControl(d, id)); };
}
// Appends to SeenTexts, so several Looks give their texts in the order of the steps.
auto Look(int id) {
    return [id](platform::TWindowHandle d) { SeenTexts.push_back(platform::GetDlgItemTextUtf8(d, id)); };
}

class TextDialogBuiltinsTest : public BuiltinCallFixture {
protected:
    void SetUp() override {
        BuiltinCallFixture::SetUp();
        RegisterTextFileBuiltins();
        RegisterTextDialogBuiltins();
        root_ = MakeScratchFolder("textdialogs");
        // With an empty root_ the user folder would become "/user" at the top of the disk, so
        // set-up stops before creating anything.
        ASSERT_FALSE(root_.empty());
        user_ = root_ + "/user";
        std::filesystem::create_directories(user_);
        // The log is closed before the folder changes, so that the lines of this test go to the
        // debugout.log under user_, where Log looks.
        CloseDebugLog();
        SetUserDataDir(user_.c_str());
        platform::HeadlessClearBoxAnswers();
        platform::HeadlessClearShownBoxes();
        SeenTexts.clear();
    }
    // The driver is removed first, so no later dialog runs these steps. Text files and the log are
    // closed before their folder is deleted.
    void TearDown() override {
        platform::HeadlessSetDialogDriver(nullptr);
        CloseAllTextFiles();
        CloseDebugLog();
        SetUserDataDir("");
        FreeEnvFile();
        ResetConfigGetters();
        std::filesystem::remove_all(root_);
        BuiltinCallFixture::TearDown();
    }

    int32_t WriteOpen(const std::string& proposed) { return CallInt("file_write_open", {Text(proposed)}); }
    // A log that was not written reads as empty text, so a search in it fails as a missing line
    // would.
    std::string Log() const { return ReadWhole(user_ + "/debugout.log"); }

    std::string root_;
    std::string user_;
};

TEST_F(TextDialogBuiltinsTest, TheChosenFileIsWrittenInsideTheUserFolder) {
    // Look comes before Type, because typing replaces the proposed name.
    Play({Look(kSaveNameEditId), Type(kSaveNameEditId, "memo"), Click(platform::IDOK)});
    const int32_t h = WriteOpen(Sj("提案.txt"));
    // Has to stop the test: the handle 0 accepts lines silently, and the failure would only show
    // later as a missing file.
    ASSERT_NE(h, 0);
    EXPECT_EQ(SeenTexts, (std::vector<std::string>{"提案.txt"})) << "the script's name is proposed";
    CallInt("file_puts", {Int(h), Text(Sj("表示ソ"))});
    CallInt("file_puts", {Int(h), Text("second")});
    CallInt("file_close", {Int(h)});
    EXPECT_EQ(ReadWhole(user_ + "/memo.txt"), Sj("表示ソ") + "\r\nsecond\r\n") << "a name without extension gets .txt";
    EXPECT_TRUE(platform::HeadlessShownBoxes().empty());
}

TEST_F(TextDialogBuiltinsTest, CancelCreatesNothing) {
    Play({Type(kSaveNameEditId, "kept.txt"), Click(platform::IDCANCEL)});
    EXPECT_EQ(WriteOpen("kept.txt"), 0);
    // The handle 0 takes lines and closes without touching any file.
    EXPECT_EQ(CallInt("file_puts", {Int(0), Text("x")}), 0);
    EXPECT_EQ(CallInt("file_close", {Int(0)}), 0);
    // The loop also passes on an empty folder; it fails only if something besides the log was
    // created.
    for (const auto& entry : std::filesystem::directory_iterator(user_))
        EXPECT_EQ(entry.path().filename(), "debugout.log") << "no file but the log";
}

TEST_F(TextDialogBuiltinsTest, ReplacingAnExistingFileIsAskedFirst) {
    ASSERT_TRUE(WriteWholeFile(user_ + "/Old.txt", "old\r\n"));
    // No: the dialog stays, and the player then cancels.
    platform::HeadlessPushBoxAnswer(kBoxNo);
    // The third step can run only if the answer No has left the dialog open; it then ends it with
    // Cancel, which gives the handle 0.
    Play({Type(kSaveNameEditId, "old.TXT"), Click(platform::IDOK), Click(platform::IDCANCEL)});
    EXPECT_EQ(WriteOpen("x"), 0);
    // Stops the test when no question was asked, since the next line reads entry 0.
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
    EXPECT_NE(platform::HeadlessShownBoxes()[0].find("は既に存在します"), std::string::npos);
    EXPECT_EQ(ReadWhole(user_ + "/Old.txt"), "old\r\n");

    // Yes: the file, found ignoring case, is replaced when it is closed.
    platform::HeadlessPushBoxAnswer(kBoxYes);
    // The answer has to be queued before the dialog runs, because the question comes up inside the
    // click on OK.
    Play({Type(kSaveNameEditId, "old.TXT"), Click(platform::IDOK)});
    const int32_t h = WriteOpen("x");
    ASSERT_NE(h, 0);
    CallInt("file_puts", {Int(h), Text("new")});
    CallInt("file_close", {Int(h)});
    EXPECT_EQ(ReadWhole(user_ + "/Old.txt"), "new\r\n");
    // On a disk that minds case, a second file beside Old.txt would mean that the existing name
    // had not been found.
    EXPECT_FALSE(std::filesystem::exists(user_ + "/old.TXT"));
}

TEST_F(TextDialogBuiltinsTest, NamesThatLeaveTheUserFolderAreRefusedAndLogged) {
    std::filesystem::create_directories(user_ + "/sub");
    std::filesystem::create_directories(root_ + "/elsewhere");
    // The name "link\escape.txt" has neither '..' nor a drive, so it can be refused only by
    // finding out where the link leads.
    std::filesystem::create_directory_symlink(root_ + "/elsewhere", user_ + "/link");
    struct Case {
        const char* name;
        bool refused;
        const char* relative;  // where an accepted name goes
        const char* shows;
    };
    const Case cases[] = {
        {"..\\escape.txt", true, "", "a parent folder"},
        {"sub\\..\\..\\escape.txt", true, "", "a climb behind a folder"},
        {"sub\\..\\inside.txt", true, "", "any '..' in a written name"},
        {"/tmp/escape.txt", true, "", "an absolute path"},
        {"C:\\escape.txt", true, "", "a drive"},
        {"link\\escape.txt", true, "", "a link inside that leads outside"},
        {"SUB\\notes.txt", false, "sub/notes.txt", "a folder found ignoring case"},
        {"new\\deeper\\notes.txt", false, "new/deeper/notes.txt", "folders still to be made"},
    };
    for (const Case& c : cases) {
        TUserTextFile file;
        // The result is read only for accepted names. For "SUB\notes.txt" the base stays user_ and
        // the relative part becomes "sub/notes.txt", with the folder's spelling as on disk.
        EXPECT_EQ(ResolveUserTextFile(Sj(c.name), &file), !c.refused) << c.shows;
        if (!c.refused) {
            EXPECT_EQ(file.diskBase, user_) << c.shows;
            EXPECT_EQ(file.relative, c.relative) << c.shows;
        }
    }

    // Through the dialog: the handle 0 and a line in the log.
    Play({Type(kSaveNameEditId, "..\\escape.txt"), Click(platform::IDOK)});
    // OK on a refused name ends the dialog as Cancel does, with the handle 0; there is no third
    // step to close it.
    EXPECT_EQ(WriteOpen("x"), 0);
    EXPECT_NE(Log().find("file_write_open : refused a name outside the user-data folder: ..\\escape.txt"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(root_ + "/escape.txt"));
    EXPECT_TRUE(std::filesystem::is_empty(root_ + "/elsewhere"));
}

TEST_F(TextDialogBuiltinsTest, ALongChosenPathIsReportedAndUsed) {
    // 200 letters and the added ".txt" make a file name of 204 bytes, before the folder is
    // counted.
    const std::string name(200, 'n');
    Play({Type(kSaveNameEditId, name), Click(platform::IDOK)});
    const int32_t h = WriteOpen("x");
    ASSERT_NE(h, 0);
    // The message is only a notice: the handle is already known not to be 0, and the file exists
    // after closing.
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
    EXPECT_EQ(platform::HeadlessShownBoxes()[0], "파일명이 너무 깁니다");
    CallInt("file_close", {Int(h)});
    EXPECT_TRUE(std::filesystem::exists(user_ + "/" + name + ".txt"));
}

TEST_F(TextDialogBuiltinsTest, TheInputDialogShowsItsTextsAndOnlyOkEndsIt) {
    // The bar in TITLEBAR stands for a space in the caption, so "私の|ゲーム" is expected as "私の ゲーム".
    const std::string env = "TITLEBAR " + Sj("私の|ゲーム") + "\n";
    ParseEnvText(env.data(), env.size());
    std::string caption;
    // Six steps, with Escape as the fourth. If Escape closed the dialog, the typing and the click
    // on OK would not run and NextStep would stop at 4.
    Play({Look(kInputPromptId), Look(kInputEditId),
          [&caption](platform::TWindowHandle d) { caption = platform::GetWindowText(d); },
          [](platform::TWindowHandle d) { platform::PressDialogKey(d, platform::VK_ESCAPE); },
          Type(kInputEditId, "名無し"), Click(platform::IDOK)});
    EXPECT_EQ(CallText("dialog_input$", {Text(Sj("名前を入力")), Text(Sj("初期"))}), Sj("名無し"));
    EXPECT_EQ(SeenTexts, (std::vector<std::string>{"名前を入力", "初期"}));
    EXPECT_EQ(caption, Sj("私の ゲーム"));
    EXPECT_EQ(NextStep, 6u) << "Escape did not end it";

    // Without the initial text the field starts empty; the entry is cut at
    // 2047 bytes.
    SeenTexts.clear();
    // SeenTexts still held the texts of the first dialog, hence the clearing above. The field is
    // looked at before typing, so it shows the initial text.
    Play({Look(kInputEditId), Type(kInputEditId, std::string(3000, 'e')), Click(platform::IDOK)});
    EXPECT_EQ(CallText("dialog_input$", {Text("prompt")}), std::string(2047, 'e'));
    EXPECT_EQ(SeenTexts, (std::vector<std::string>{""}));
}

}  // namespace
