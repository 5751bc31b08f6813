// The save and load dialogs driven as the player drives them: LOADSAVE's
// pages, rows, selection, thumbnail preview, "NEW" mark and Cancel, a slot
// saved and loaded again through it; the file dialogs with their proposed
// names, the save folder they keep saves in, files opened from elsewhere
// only for reading, and the current folder left alone.
#include "shell/save_dialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/user_data_path.h"
#include "engine/vm_reset.h"
#include "platform/dialog.h"
#include "platform/dialog_internal.h"
#include "platform/headless/headless_control.h"
#include "platform/text_codec.h"
#include "platform/window.h"
#include "resources/save_dialogs.h"
#include "shell/all_builtins.h"
#include "shell/save_files.h"
#include "shell/save_point.h"
#include "shell/services/main_window.h"
#include "shell/services/registry.h"
#include "shell/system_requests.h"
#include "shell/user_files.h"
#include "tests/engine/builtin_call_fixture.h"
#include "tests/shell/dialog_driver.h"
#include "tests/support/scratch.h"

namespace {

// Steps run later, while the dialog is open, so each helper captures its arguments by value. A
// step returning false is tried again on a later turn, and one returning true lets the next step
// begin.
TStep Type(int id, std::string utf8) {
    return [id, utf8](TDialog d) { return platform::TypeControlText(d, id, utf8); };
}
TStep SelectTab(int index) {
    return [index](TDialog d) { return platform::SelectTab(d, kLoadSaveTabId, index); };
}
// `row` counts from 0 on the page now shown, so the same row means another slot after SelectTab:
// row 3 is slot 104 on the first page and 204 on the second.
TStep SelectRow(int row) {
    return [row](TDialog d) { return platform::SelectListRow(d, kLoadSaveListId, row); };
}
// Lets `turns` idle turns pass (the dialog's timer runs meanwhile).
TStep Wait(int turns) {
    // The count lives behind a shared pointer because a step may be copied, and all copies must
    // count down together. Wait(10) answers false nine times and true on the tenth turn; 0 or 1
    // passes on the first.
    auto left = std::make_shared<int>(turns);
    return [left](TDialog) { return --*left <= 0; };
}
// Until the timer has followed the selection: OK enabled (or not).
TStep UntilOk(bool enabled) {
    // Passes as soon as the button has the wanted state, even on the first turn. It can therefore
    // wait for a change, but it can't show that a state lasts; Wait serves for that.
    return [enabled](TDialog d) { return platform::IsDlgItemEnabled(d, platform::IDOK) == enabled; };
}

std::string Cell(TDialog d, int row, int column) { return platform::ListViewGetCellUtf8(d, kLoadSaveListId, row, column); }

// Gives null when the dialog has no model or no control with this id. The pointer leads into the
// dialog's own model, so callers use it inside a step and copy out what they need before the
// dialog closes.
const platform::TControl* Control(TDialog d, int id) {
    const platform::TDialogModel* model = platform::FindDialogModel(d);
    if (model == nullptr) return nullptr;
    for (const platform::TControl& control : model->controls)
        if (control.id == id) return &control;
    return nullptr;
}

// A thumbnail whose every pixel tells its place: b = x, g = y, r = slot.
std::vector<uint8_t> Thumbnail(int width, int height, int seed) {
    // Three bytes a pixel, row by row from the top. Values are cut to a byte, so a place stays
    // distinct only below 256, and a width or height of 0 gives the empty vector that WriteSlot
    // uses for a save without a picture.
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            pixels.push_back(static_cast<uint8_t>(x));
            pixels.push_back(static_cast<uint8_t>(y));
            pixels.push_back(static_cast<uint8_t>(seed));
        }
    return pixels;
}

// The machine's save point resumes in this object.
constexpr char kSaverScript[] = R"(
.func main
    CallBuiltinDrop save_point 0
again:
    PushIntConst 1
    CallBuiltinDrop wait 1
    Jump again
)";

// Gives each test a main window, scratch settings and a paused script with a captured save point.
// The usual course is Play with the player's steps first, then CallInt, which opens the dialog and
// lets those steps act; results the steps collect are valid only after CallInt returns.
class SaveDialogsTest : public BuiltinCallFixture {
protected:
    void SetUp() override {
        BuiltinCallFixture::SetUp();
        RegisterAllBuiltins();
        ResetMainWindowState();
        window_ = OpenTestMainWindow("saves");
        ASSERT_NE(window_, platform::kNoWindow);
        // These settings and queues are shared by the whole process, so an earlier test's folder,
        // pending load, request or box answer would otherwise steer this one.
        ResetSaveDialogFolder();
        ResetSaveFiles();
        SetLoadRequested(false);
        ClearSystemRequests();
        platform::HeadlessClearBoxAnswers();
        platform::HeadlessClearShownBoxes();
        TScriptObject* object = Load("saver", kSaverScript);
        ASSERT_NE(object, nullptr);
        // Thread 0 is pointed at the start of main by hand; the pass below then runs it from
        // there.
        main_thread->frames[0].code = Function(object, "main");
        // Both switches must be on before the pass runs, since save_point captures no machine
        // state while saving is disabled.
        SetSaveMenuEnabled(true);
        SetSavePointEnabled(true);
        // One pass takes the script through save_point and into its wait. Without it there would
        // be no captured state for WriteSlot and the save dialogs to write.
        RunPasses(1);
        saves_ = std::string(UserDataDir()) + "/savedata";
    }
    void TearDown() override {
        // Steps hold references to locals of the test body, which has already returned here, so
        // the driver goes before anything else is taken down.
        platform::HeadlessSetDialogDriver(nullptr);
        GetSaveThumbnail().clear();
        // The dimensions are cleared along with the pixels, as the header must not promise a
        // thumbnail that is no longer there.
        GetSavePointHeader().thumbnailWidth = GetSavePointHeader().thumbnailHeight = 0;
        ResetSaveFiles();
        ResetSaveDialogFolder();
        // Tests that request a load leave the machine in kVmLoadSave; the next test must start
        // from a running one.
        SetVmState(kVmRun);
        platform::DestroyWindow(window_);
        // Done after the window is destroyed, so messages queued by its destruction are dropped
        // too.
        DropQueuedMessages();
        ResetMainWindowState();
        BuiltinCallFixture::TearDown();
    }

    // A slot file with this comment (engine text) and, when `width` is not
    // 0, a thumbnail.
    static void WriteSlot(int slot, const std::string& comment, int width = 0, int height = 0) {
        // Only the comment and thumbnail differ between slots. Everything else comes from the save
        // point captured in SetUp, and both values stay in the shared header until the next call
        // or TearDown.
        SetSavePointComment(comment.c_str());
        // The seed must fit one byte: slot 103 keeps its number, while 301 becomes 45.
        GetSaveThumbnail() = Thumbnail(width, height, slot % 256);
        GetSavePointHeader().thumbnailWidth = width;
        GetSavePointHeader().thumbnailHeight = height;
        ASSERT_TRUE(WriteSaveFile(SlotFilePath(slot).c_str()));
    }

    TWindowHandle window_ = platform::kNoWindow;
    std::string saves_;
    // A member, so it is built before SetUp runs and outlives TearDown; registry values written
    // anywhere in a test fall within its lifetime.
    TScratchSettings settings_;
};

// ---- LOADSAVE ----------------------------------------------------------------

TEST_F(SaveDialogsTest, LoadingShowsElevenPagesOfTenSlotsAndCancelChoosesNothing) {
    // A slot number is the page times 100 plus the row, both counted from 1. Slot 301 is thus the
    // first row of page 3, while the list numbers the rows straight through and shows it as 21.
    WriteSlot(301, Sj("第一章∵森の中"));
    WriteSlot(302, Sj("ただのコメント"));
    std::string title, prompt;
    int tabs = 0;
    bool unusedGone = false, okEnabled = true;
    std::vector<std::vector<std::string>> page1, page3;
    // Returns a step that copies every cell of the page shown when it runs. It takes a pointer to
    // the result because the step outlives this call; the vectors must last until the dialog has
    // closed.
    const auto readPage = [](std::vector<std::vector<std::string>>* out) {
        return Do([out](TDialog d) {
            for (int row = 0; row < platform::ListViewGetRowCount(d, kLoadSaveListId); ++row) {
                std::vector<std::string> cells;
                for (int column = 0; column < kLoadSaveColumnCount; ++column) cells.push_back(Cell(d, row, column));
                out->push_back(cells);
            }
        });
    };
    Play({Do([&](TDialog d) {
              title = platform::ToUtf8(platform::GetWindowText(d));
              prompt = platform::GetDlgItemTextUtf8(d, kLoadSavePromptId);
              tabs = static_cast<int>(Control(d, kLoadSaveTabId)->items.size());
              unusedGone = !platform::HasDlgItem(d, kLoadSaveUnusedId);
              okEnabled = platform::IsDlgItemEnabled(d, platform::IDOK);
          }),
          readPage(&page1), SelectTab(2), readPage(&page3), Click(platform::IDCANCEL)});
    // The first argument 1 means loading and 0 saving. The second is the slot to mark as newest,
    // here 302, which is why the second row of page 3 carries NEW. Cancel gives -1.
    EXPECT_EQ(CallInt("loadsave_dialog", {Int(1), Int(302)}), -1);
    EXPECT_EQ(title, "データのロード");
    EXPECT_EQ(prompt, "ロードするデータを選択してください");
    EXPECT_EQ(tabs, 11) << "ten pages and Auto / Quick";
    EXPECT_TRUE(unusedGone);
    EXPECT_FALSE(okEnabled) << "nothing chosen yet";
    ASSERT_EQ(page1.size(), 10u);
    EXPECT_EQ(page1[0][0], "  1");
    EXPECT_EQ(page1[9][0], " 10");
    ASSERT_EQ(page3.size(), 10u);
    // The date depends on when the test runs, so this compares the cell with itself and the next
    // check asks only that it isn't empty.
    EXPECT_EQ(page3[0], (std::vector<std::string>{" 21", "第一章", "森の中", page3[0][3], ""}))
        << "a comment with ∵ is a chapter title and a text";
    EXPECT_FALSE(page3[0][3].empty()) << "the slot's date";
    EXPECT_EQ(page3[1], (std::vector<std::string>{" 22", "", "ただのコメント", page3[1][3], "NEW"}));
    EXPECT_EQ(page3[9][0], " 30");
    EXPECT_EQ(page3[9][3], "") << "slot 310 has no file";
    // The stored number is the first slot of the page: tab index 2 is page 3, giving 301. It is
    // kept although the dialog was cancelled.
    EXPECT_EQ(ReadProgramRegInt("LOADSAVEDLG_NumBase", 0), 301) << "the page shown last is kept";
}

TEST_F(SaveDialogsTest, ASelectedSlotShowsItsTextsAndThumbnailAndOkChoosesIt) {
    WriteSlot(103, Sj("第二章∵海"), 6, 4);
    // Opens the dialog on page 1, where row index 2 is 101 + 2 = 103, the slot just written.
    WriteProgramRegInt("LOADSAVEDLG_NumBase", 101);
    std::vector<std::string> texts;
    std::vector<uint32_t> picture;
    int pictureWidth = 0, pictureHeight = 0;
    // Row 4 is slot 105, which has no file, so OK stays greyed; moving to row 2 must then enable
    // it. Waiting for OK also makes sure the timer has filled the texts and preview before they
    // are read.
    Play({SelectRow(4), UntilOk(false), SelectRow(2), UntilOk(true), Do([&](TDialog d) {
              texts = {platform::GetDlgItemTextUtf8(d, kLoadSaveChapterId),
                       platform::GetDlgItemTextUtf8(d, kLoadSaveCommentId)};
              // The picture is copied here because the control goes away with the dialog.
              const platform::TControl* preview = Control(d, kLoadSavePreviewId);
              picture = preview->picture;
              pictureWidth = preview->pictureWidth;
              pictureHeight = preview->pictureHeight;
          }),
          Click(platform::IDOK)});
    EXPECT_EQ(CallInt("loadsave_dialog", {Int(1), Int(-1)}), 103);
    EXPECT_EQ(texts, (std::vector<std::string>{"第二章", "海"}));
    // The sizes are asserted first because the loop indexes the picture by them, up to 3 * 6 + 5 =
    // 23. That last pixel, at (5, 3), should read 0x670305: slot 103 in red, y in green, x in
    // blue.
    ASSERT_EQ(pictureWidth, 6);
    ASSERT_EQ(pictureHeight, 4);
    // The preview is the file's thumbnail, pixel for pixel (0x00RRGGBB).
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(picture[static_cast<size_t>(y * 6 + x)], 103u << 16 | y << 8 | x);
}

TEST_F(SaveDialogsTest, AnEmptySlotCanBeChosenOnlyWhenSaving) {
    // Loading: the empty row keeps OK greyed, and a right click cancels.
    bool okEnabled = true;
    // OK must stay greyed, which is no change to wait for, so a fixed ten turns give the timer
    // time to act on the selection before the button is read.
    Play({SelectRow(5), Wait(10), Do([&](TDialog d) { okEnabled = platform::IsDlgItemEnabled(d, platform::IDOK); }),
          [](TDialog d) { return platform::RightClickDialog(d, 5, 5); }});
    EXPECT_EQ(CallInt("loadsave_dialog", {Int(1), Int(-1)}), -1);
    EXPECT_FALSE(okEnabled);

    // Saving: a stored Auto / Quick page opens page 1, which has no such tab.
    WriteProgramRegInt("LOADSAVEDLG_NumBase", 1101);
    // `tab` starts at -1, a value no selected tab has, so the 0 checked below must come from the
    // dialog.
    int tabs = 0, tab = -1;
    std::string okText;
    Play({Do([&](TDialog d) {
              tabs = static_cast<int>(Control(d, kLoadSaveTabId)->items.size());
              tab = platform::TabGetSelection(d, kLoadSaveTabId);
              okText = platform::GetDlgItemTextUtf8(d, platform::IDOK);
          }),
          SelectRow(5), UntilOk(true), Click(platform::IDOK)});
    // Row index 5 on page 1 is 101 + 5 = 106. No such file exists, yet saving returns it, while
    // the same row could not be chosen for loading above.
    EXPECT_EQ(CallInt("loadsave_dialog", {Int(0), Int(-1)}), 106);
    EXPECT_EQ(tabs, 10);
    EXPECT_EQ(tab, 0);
    EXPECT_EQ(okText, "セーブ");
}

TEST_F(SaveDialogsTest, TheAutoAndQuickPageNamesTheLastPlayAndQuickSaves) {
    // Set before any slot is written, because SlotFilePath works out the quick-save file from it.
    // With 5, slot 10003 is file 5 and 10004, one save older, is file 4.
    WriteProgramRegInt("QuickNum", 5);
    WriteSlot(10001, Sj("最後"));
    WriteSlot(10003, Sj("最新のクイック"));  // quick save 5
    WriteSlot(10004, Sj("その前"));          // quick save 4
    std::vector<std::vector<std::string>> rows;
    // Tab index 10 is the eleventh page. Its rows follow the slots from 10001: row 0 is the
    // last-play save, row 1 is blank, and row 3 is 10001 + 3 = 10004. Columns 0, 2 and 4 are the
    // label, the text and the mark.
    Play({SelectTab(10), Do([&](TDialog d) {
              for (int row = 0; row < 4; ++row)
                  rows.push_back({Cell(d, row, 0), Cell(d, row, 2), Cell(d, row, 4)});
          }),
          [](TDialog d) { return platform::ActivateListRow(d, kLoadSaveListId, 3); }});
    // A double click chooses the row at once.
    EXPECT_EQ(CallInt("loadsave_dialog", {Int(1), Int(-1)}), 10004);
    // Shows that slot 10003 really went to the file of the number in QuickNum, so the row order
    // above rests on the ring of quick saves.
    EXPECT_TRUE(UserFileExists("savedata\\lumeto_quick5.sav"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Auto", "最後", "NEW"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"Q 01", "最新のクイック", "NEW"}));
    EXPECT_EQ(rows[3], (std::vector<std::string>{"Q 02", "その前", ""}));
}

TEST_F(SaveDialogsTest, ASlotSavedThroughTheDialogLoadsAgainThroughIt) {
    TScriptValue* score = AppendVariable(GetGlobalVars(), Crc32String("@score@GLOBAL"));
    score->type = kTypeInt;
    score->scope = kScopeGlobal;
    score->i = 10;
    SetSaveMenuEnabled(true);
    SetSavePointEnabled(true);
    // SetUp's save point was captured before the variable existed, so the state is captured again
    // now that the score is 10.
    CaptureSavePoint();
    // Saving on page 2, row 4.
    Play({SelectTab(1), SelectRow(3), UntilOk(true), Click(platform::IDOK)});
    // Tab index 1 starts at slot 201 and row index 3 adds 3, giving 204. The dialog only chooses
    // the slot; do_save writes it.
    const int slot = CallInt("loadsave_dialog", {Int(0), Int(-1)});
    ASSERT_EQ(slot, 204);
    EXPECT_EQ(CallInt("do_save", {Int(slot)}), 0);
    // Loading: the dialog opens on page 2 with the slot marked NEW.
    std::string mark;
    // This first step passes only when page 2 is the one shown, so row 3 below can't be taken from
    // another page.
    Play({[&](TDialog d) {
              mark = Cell(d, 3, 4);
              return platform::TabGetSelection(d, kLoadSaveTabId) == 1;
          },
          SelectRow(3), UntilOk(true), Click(platform::IDOK)});
    ASSERT_EQ(CallInt("loadsave_dialog", {Int(1), Int(slot)}), 204);
    EXPECT_EQ(mark, "NEW");
    // Changed after saving, so the 10 checked at the end can only come from the file.
    Global("@score@GLOBAL")->i = 99;
    EXPECT_EQ(CallInt("do_load", {Int(slot)}), 0);
    // do_load only prepares the load and stops the machine. The test then does what must follow,
    // in this order: InitExec empties the machine and ApplyLoad rebuilds it from the prepared
    // save.
    ASSERT_EQ(VmState, kVmLoadSave);
    InitExec();
    ASSERT_EQ(ApplyLoad(), 1);
    EXPECT_EQ(GlobalInt("@score@GLOBAL"), 10);
}

// ---- the file dialogs --------------------------------------------------------

std::tm When(int year, int month, int day, int hour, int minute) {
    // std::tm counts years from 1900 and months from 0, so 2024 and March are stored as 124 and 2.
    // Fields not set here stay zero.
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    return when;
}

TEST(SaveFileNameTest, TheProposalSubstitutesAndNeverOverflows) {
    const std::tm when = When(2024, 3, 5, 9, 7);
    // The year has two digits and the other numbers are zero-padded. In UTF-8 this tail takes 33
    // bytes, which the length checks below depend on.
    const std::string tail = " (24년03월05일 09시07분).sav";
    struct {
        const char* comment;  // UTF-8, made engine text
        const char* proposal;
        const char* shows;
    } cases[] = {
        {"a?b", "a？b", "a question mark becomes its full-width form"},
        {"\\/:,;*?'<>|", "￥／：，；＊？”＜＞｜", "each substituted character"},
        {"前半㊥後半", "前半", "only the text before ㊥"},
        {"表示", "表示", "a double-byte character whose second byte is a backslash stays"},
        {"", "", "an empty comment"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(ProposeSaveFileName(platform::FromUtf8(row.comment).c_str(), when), row.proposal + tail) << row.shows;
    }
    // 127 question marks would become 254 bytes of substitutes (381 in
    // UTF-8): the comment is cut between characters so the name fits.
    const std::string many(127, '?');
    const std::string proposal = ProposeSaveFileName(many.c_str(), when);
    // Each substitute takes three bytes, so 75 of them and the 33-byte tail make exactly 258. The
    // lower bound asks for at least 73, so cutting far too much fails as well.
    EXPECT_LE(proposal.size(), 258u);
    EXPECT_GT(proposal.size(), 250u);
    EXPECT_TRUE(platform::IsValidUtf8(proposal));
    EXPECT_EQ(proposal.substr(proposal.size() - tail.size()), tail);
    EXPECT_EQ(proposal.substr(0, 3), "？");
}

std::string CurrentFolder() {
    // An empty string stands for a folder that can't be read or whose path doesn't fit the buffer.
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

TEST_F(SaveDialogsTest, SaveAsWritesTheProposedNameInTheSaveFolder) {
    SetSavePointComment(Sj("森で?").c_str());
    // Set so that the check after the dialog can show that a save under a name clears it.
    SetLoadRequested(true);
    const std::string before = CurrentFolder();
    std::string proposed, folderShown;
    Play({Do([&](TDialog d) {
              proposed = platform::GetDlgItemTextUtf8(d, kSaveFileNameId);
              folderShown = platform::GetDlgItemTextUtf8(d, kSaveFileFolderId);
          }),
          Click(platform::IDOK)});
    EXPECT_EQ(CallInt("save_as_dialog", {}), 0);
    // Only the first nine bytes are compared, three characters of three bytes each, because the
    // date behind them is that of the run.
    ASSERT_EQ(proposed.substr(0, 9), "森で？");
    EXPECT_EQ(folderShown, saves_);
    EXPECT_TRUE(std::filesystem::is_regular_file(saves_ + "/" + proposed));
    EXPECT_FALSE(IsLoadRequested());
    EXPECT_EQ(GetSaveDialogFolder(), saves_);
    EXPECT_EQ(CurrentFolder(), before) << "the dialog keeps its own folder";

    // The saved file is listed the next time; choosing it asks before it is
    // replaced.
    std::vector<std::string> listed;
    // The answer must be queued before the dialog runs, since the question comes up while CallInt
    // is still inside it.
    platform::HeadlessPushBoxAnswer(kBoxYes);
    Play({Do([&](TDialog d) {
              for (int row = 0; row < platform::ListViewGetRowCount(d, kSaveFileListId); ++row)
                  listed.push_back(platform::ListViewGetCellUtf8(d, kSaveFileListId, row, 0));
          }),
          [](TDialog d) { return platform::SelectListRow(d, kSaveFileListId, 0); }, Click(platform::IDOK)});
    EXPECT_EQ(CallInt("save_as_dialog", {}), 0);
    EXPECT_EQ(listed, (std::vector<std::string>{proposed}));
    // The boxes were last cleared in SetUp, so a count of one also shows that the first save,
    // under a new name, asked nothing.
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
    EXPECT_NE(platform::HeadlessShownBoxes()[0].find("이미 있습니다"), std::string::npos);
}

TEST_F(SaveDialogsTest, SavesNeverLeaveTheSaveFolder) {
    const std::string outside = MakeScratchFolder("outside");
    // Creates the save folder along with its subfolder; nothing has been saved yet, and the link
    // below needs a folder to stand in.
    std::filesystem::create_directories(saves_ + "/sub");
    std::filesystem::create_directory_symlink(outside, saves_ + "/link");
    // Three ways out: straight up, down one and up two, and through a link whose path has no
    // \"..\" at all. The last can only be caught by following the link.
    const char* refused[] = {"../escape.sav", "sub/../../escape.sav", "link/escape.sav"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        platform::HeadlessClearShownBoxes();
        // The refused OK leaves the dialog open, so a Cancel step has to close it, and that gives
        // the -1.
        Play({Type(kSaveFileNameId, name), Click(platform::IDOK), Click(platform::IDCANCEL)});
        EXPECT_EQ(CallInt("save_as_dialog", {}), -1);
        ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u) << "refused with a box, the dialog stayed";
        EXPECT_EQ(platform::HeadlessShownBoxes()[0], "세이브 폴더 안에만 저장할 수 있습니다");
    }
    Play({Type(kSaveFileNameId, outside + "/escape"), Click(platform::IDOK), Click(platform::IDCANCEL)});
    EXPECT_EQ(CallInt("save_as_dialog", {}), -1);
    // Covers the link and the absolute path, which both lead into this folder. The two names with
    // \"..\" would have landed in the user data folder, checked next.
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    EXPECT_FALSE(std::filesystem::exists(std::string(UserDataDir()) + "/escape.sav"));

    // A folder below the save folder is fine, and a name without an
    // extension gets ".sav"; Cancel writes nothing.
    Play({Type(kSaveFileNameId, "sub\\mine"), Click(platform::IDOK)});
    EXPECT_EQ(CallInt("save_as_dialog", {}), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(saves_ + "/sub/mine.sav"));
    // The folder of an accepted name is remembered, so the cancelled name below would have gone
    // into sub, and that is where its absence is checked.
    EXPECT_EQ(GetSaveDialogFolder(), saves_ + "/sub");
    Play({Type(kSaveFileNameId, "never"), Click(platform::IDCANCEL)});
    EXPECT_EQ(CallInt("save_as_dialog", {}), -1);
    EXPECT_FALSE(std::filesystem::exists(saves_ + "/sub/never.sav"));
}

TEST_F(SaveDialogsTest, AFileFromElsewhereIsOpenedForReadingOnly) {
    ASSERT_TRUE(WriteSaveFile(SlotFilePath(7).c_str()));
    const std::string outside = MakeScratchFolder("elsewhere");
    const std::string chosen = outside + "/kept.sav";
    std::filesystem::copy_file(saves_ + "/lumeto_0007.sav", chosen);
    // Time and contents are noted before any dialog runs, to show later that loading neither
    // rewrote nor touched the file.
    const auto before = std::filesystem::last_write_time(chosen);
    const std::string bytes = ReadWholeFileText(chosen);
    ASSERT_TRUE(WriteWholeFile(outside + "/other.sav", "not a save file at all"));

    // A file of another kind loads nothing; a save loads.
    Play({Type(kSaveFileNameId, outside + "/other.sav"), Click(platform::IDOK)});
    // OK accepts the name since the file exists; reading it then fails. The folder is remembered
    // all the same, which lets the next dialog find \"kept\" by its bare name, with \".sav\"
    // added.
    EXPECT_EQ(CallInt("load_by_name_dialog", {}), -1);
    EXPECT_NE(VmState, kVmLoadSave);
    EXPECT_FALSE(IsLoadRequested());
    std::string startFolder;
    Play({Do([&](TDialog d) { startFolder = platform::GetDlgItemTextUtf8(d, kSaveFileFolderId); }),
          Type(kSaveFileNameId, "kept"), Click(platform::IDOK)});
    EXPECT_EQ(CallInt("load_by_name_dialog", {}), 0);
    EXPECT_EQ(startFolder, outside) << "the next dialog starts where the last file was chosen";
    EXPECT_EQ(VmState, kVmLoadSave);
    EXPECT_TRUE(IsLoadRequested());
    EXPECT_EQ(ReadWholeFileText(chosen), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(chosen), before);
    // Drops the load just requested and sets the machine running again, so the following dialogs
    // start from an ordinary state.
    SetVmState(kVmRun);
    ResetSaveFiles();

    // A save started from there goes back to the save folder; a missing file
    // is not opened.
    std::string saveFolder;
    Play({Do([&](TDialog d) { saveFolder = platform::GetDlgItemTextUtf8(d, kSaveFileFolderId); }),
          Click(platform::IDCANCEL)});
    EXPECT_EQ(CallInt("save_as_dialog", {}), -1);
    EXPECT_EQ(saveFolder, saves_);
    platform::HeadlessClearShownBoxes();
    // As with a refused save, the box leaves the dialog open and Cancel must end it.
    Play({Type(kSaveFileNameId, "missing.sav"), Click(platform::IDOK), Click(platform::IDCANCEL)});
    EXPECT_EQ(CallInt("load_by_name_dialog", {}), -1);
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
    EXPECT_NE(platform::HeadlessShownBoxes()[0].find("파일을 찾을 수 없습니다"), std::string::npos);
}

TEST_F(SaveDialogsTest, ANameOf192BytesOrMoreIsRefused) {
    // Exactly the first length refused, counted before \".sav\" is added. Here OK is the last
    // step, unlike the refusals for a wrong folder, which need a Cancel after them.
    const std::string name(192, 'n');
    Play({Type(kSaveFileNameId, name), Click(platform::IDOK)});
    EXPECT_EQ(CallInt("save_as_dialog", {}), -1);
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
    EXPECT_EQ(platform::HeadlessShownBoxes()[0], "파일명이 너무 깁니다");
    EXPECT_FALSE(std::filesystem::exists(saves_ + "/" + name + ".sav"));
}

TEST_F(SaveDialogsTest, TheMenuRequestsSaveAndLoadUnderAName) {
    SetSavePointComment("menu");
    Play({Type(kSaveFileNameId, "by menu"), Click(platform::IDOK)});
    // A request is posted only when it is accepted, and it is carried out in the next pass. The
    // dialog opens inside RunPasses, so the steps must be given to Play beforehand.
    if (AcceptSystemRequest(kRequestSaveByName) != 0) PostSystemRequest(kRequestSaveByName);
    EXPECT_EQ(RunPasses(1), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(saves_ + "/by menu.sav"));

    Play({Click(platform::IDCANCEL)});
    if (AcceptSystemRequest(kRequestLoadByName) != 0) PostSystemRequest(kRequestLoadByName);
    EXPECT_EQ(RunPasses(1), 0) << "cancelled: nothing happens";
    Play({Type(kSaveFileNameId, "by menu.sav"), Click(platform::IDOK)});
    if (AcceptSystemRequest(kRequestLoadByName) != 0) PostSystemRequest(kRequestLoadByName);
    // A chosen save stops the pass with kVmLoadSave, the signal to reset and apply the load; the
    // cancelled dialog above returned 0 and the script went on.
    EXPECT_EQ(RunPasses(1), kVmLoadSave);
    EXPECT_EQ(GetCurrentSystemRequest(), kRequestLoadByName);
}

}  // namespace
