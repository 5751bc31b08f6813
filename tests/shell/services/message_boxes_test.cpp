// The five message boxes: hooks, clipboard copies, buttons, results, the
// 1023-byte cut, Cancel ending the program and the headless way out.
#include "shell/services/message_boxes.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/backend.h"
#include "platform/clipboard.h"
#include "platform/headless/headless_control.h"
#include "platform/window.h"
#include "shell/services/clipboard.h"
#include "shell/services/main_window.h"

namespace {

// Shows each message box on the headless backend, which takes queued answers instead of a user's
// clicks and records the texts and titles shown. A test queues an answer, calls the box and then
// compares the return value, the recorded text, the clipboard and hookLog, to which the hooks
// append. SetUp clears answers, records and log and gives the clipboard a known text, since all of
// these are shared between tests. Boxes that end the program run inside EXPECT_EXIT.
std::string hookLog;
void ErrorHook() { hookLog += "error;"; }
void DialogHook() { hookLog += "dialog;"; }
// This hook also writes to stderr because it runs in the death test's child process: what it adds
// to hookLog there never reaches the parent, while stderr is what EXPECT_EXIT matches.
void ExitHook() {
    hookLog += "exit;";
    std::fprintf(stderr, "exit hook ran\n");
}

class MessageBoxesTest : public testing::Test {
protected:
    void SetUp() override {
        platform::SwitchBackend(platform::kHeadlessBackend);
        platform::HeadlessClearBoxAnswers();
        platform::HeadlessClearShownBoxes();
        platform::TWindowDesc desc;
        desc.caption = "Game Title";
        desc.proc = MainWindowProc;
        // The caption of the main window becomes the title of the boxes, which the first test
        // checks.
        SetMainWindow(platform::CreateWindow(desc));
        hookLog.clear();
        SetErrorHook(ErrorHook);
        SetDialogHook(DialogHook);
        SetExitHook(ExitHook);
        PutClipboardText("");  // disarm any append left by another test
        // This goes to the platform directly, not through the service, so it does not arm an
        // append: a later error text replaces it instead of following it.
        platform::WriteClipboardText("before");
    }
    void TearDown() override {
        SetErrorHook(nullptr);
        SetDialogHook(nullptr);
        SetExitHook(nullptr);
        platform::HeadlessClearBoxAnswers();
    }
};

// One call of a box with its queued answer. The boxes share a printf-style signature, so one
// pointer type serves them all; AskYesNo turns the button into 1 or 0, while the others return the
// button code.
struct TBoxCase {
    const char* name;
    int (*show)(const char*, ...);
    int answer;
    int expectedResult;
    const char* expectedHook;
    bool copiesToClipboard;
};

TEST_F(MessageBoxesTest, EachBoxRunsItsHookCopiesItsTextAndReturnsItsResult) {
    const TBoxCase cases[] = {
        {"error retry: Retry", ShowErrorRetryBox, kBoxRetry, kBoxRetry, "error;", true},
        {"error", ShowErrorBox, kBoxOk, kBoxOk, "error;", true},
        {"warning", ShowWarningBox, kBoxOk, kBoxOk, "dialog;", true},
        {"info", ShowInfoBox, kBoxOk, kBoxOk, "dialog;", false},
        {"yes/no: Yes", AskYesNo, kBoxYes, 1, "dialog;", false},
        {"yes/no: No", AskYesNo, kBoxNo, 0, "dialog;", false},
    };
    for (const TBoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        hookLog.clear();
        platform::HeadlessClearShownBoxes();
        // The clipboard is reset for each case, because an earlier box may have copied the same
        // text and would hide a missing copy.
        PutClipboardText("");
        platform::WriteClipboardText("before");
        // The answer must be queued before the call, since the box takes it while being shown.
        platform::HeadlessPushBoxAnswer(c.answer);
        EXPECT_EQ(c.show("value %d of %s", 12, "file.lmo"), c.expectedResult);
        EXPECT_EQ(hookLog, c.expectedHook);
        ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
        EXPECT_EQ(platform::HeadlessShownBoxes()[0], "value 12 of file.lmo");
        EXPECT_EQ(platform::HeadlessShownBoxTitles()[0], "Game Title");
        EXPECT_EQ(platform::ReadClipboardText(), c.copiesToClipboard ? "value 12 of file.lmo" : "before");
    }
}

TEST_F(MessageBoxesTest, TextCopiedJustBeforeAnErrorLandsInFrontOfIt) {
    // Text set through the service stays armed for the next error, which is appended to it rather
    // than replacing it.
    ASSERT_EQ(SetClipboardText("script.lmo line 12\n"), 0);
    ShowErrorBox("bad value %d", 5);
    EXPECT_EQ(platform::ReadClipboardText(), "script.lmo line 12\nbad value 5");
}

TEST_F(MessageBoxesTest, LongTextIsCutTo1023Bytes) {
    const std::string outside(3000, 'a');
    ShowInfoBox("%s", outside.c_str());
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
    // The limit applies to the formatted text, not to the format string, which is only two
    // characters long here.
    EXPECT_EQ(platform::HeadlessShownBoxes()[0], std::string(1023, 'a'));
}

TEST_F(MessageBoxesTest, CutNeverLeavesHalfADoubleByteCharacter) {
    // 600 double-byte characters: byte 1023 of the cut text is a lead byte.
    std::string outside;
    for (int i = 0; i < 600; i++) outside += "\x83\x65";  // "テ" in code page 932
    ShowInfoBox("%s", outside.c_str());
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
    std::string expected;
    // 1023 bytes hold 511 pairs (1022 bytes) and one lone lead byte, which is dropped. The 511
    // characters take 1533 bytes in UTF-8, so the limit counts the bytes before conversion.
    for (int i = 0; i < 511; i++) expected += "テ";
    EXPECT_EQ(platform::HeadlessShownBoxes()[0], expected);
}

TEST_F(MessageBoxesTest, OutsideTextIsShownAsItIsNotReadAsAFormat) {
    // The inserted text contains conversions of its own. Formatting the finished text a second
    // time would read arguments that do not exist, and %n would even write through one.
    ShowWarningBox("missing %s", "%s%n%d.png");
    EXPECT_EQ(platform::HeadlessShownBoxes().back(), "missing %s%n%d.png");
}

TEST_F(MessageBoxesTest, EngineTextIsShownAsUtf8) {
    // "エラー" in Shift-JIS.
    ShowErrorBox("%s", "\x83\x47\x83\x89\x81\x5B");
    EXPECT_EQ(platform::HeadlessShownBoxes().back(), "エラー");
}

TEST_F(MessageBoxesTest, Utf8TextsReachTheBoxWholeAndAreCutOnACharacterBoundary) {
    platform::HeadlessPushBoxAnswer(kBoxYes);
    // The Utf8 variants take text that is already UTF-8 and must not convert it from Shift-JIS,
    // which would garble it.
    EXPECT_EQ(AskYesNoUtf8("종료하시겠습니까?"), 1);
    EXPECT_EQ(platform::HeadlessShownBoxes().back(), "종료하시겠습니까?");
    // 400 three-byte characters: the cut at 1023 bytes keeps 341 whole ones.
    std::string long_text;
    for (int i = 0; i < 400; i++) long_text += "파";
    // Without a queued answer this box would end the process instead of returning.
    platform::HeadlessPushBoxAnswer(kBoxRetry);
    EXPECT_EQ(ShowErrorRetryBoxUtf8(long_text.c_str()), kBoxRetry);
    // substr counts bytes: 341 characters of 3 bytes each are 1023.
    EXPECT_EQ(platform::HeadlessShownBoxes().back(), long_text.substr(0, 341 * 3));
}

TEST_F(MessageBoxesTest, CancelRunsTheExitHookAndEndsWithMinusOne) {
    EXPECT_EXIT(
        {
            platform::HeadlessPushBoxAnswer(kBoxCancel);
            ShowErrorRetryBox("fatal");
        },
        testing::ExitedWithCode(255), "exit hook ran");
}

// No answer is pushed here, and SetUp has emptied the queue. OK boxes then return kBoxOk and the
// yes/no question counts as No.
TEST_F(MessageBoxesTest, WithNoAnswerQueuedEachBoxTakesItsWayOutAndSaysSoOnStderr) {
    struct TDefault {
        const char* name;
        int (*show)(const char*, ...);
        int expected;
    };
    const TDefault cases[] = {
        {"error", ShowErrorBox, kBoxOk},
        {"warning", ShowWarningBox, kBoxOk},
        {"info", ShowInfoBox, kBoxOk},
        {"yes/no", AskYesNo, 0},
    };
    for (const TDefault& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture has to start before the box is shown and be collected in the same pass, as
        // only one stderr capture can be active at a time.
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.show("unattended %s", c.name), c.expected);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(std::string("unattended ") + c.name), std::string::npos) << said;
    }
    // Retry/Cancel never answers Retry by itself, so a batch run cannot loop.
    EXPECT_EXIT(ShowErrorRetryBox("unattended retry"), testing::ExitedWithCode(255), "unattended retry");
}

}  // namespace
