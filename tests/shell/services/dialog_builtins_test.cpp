// The debug-log and message-box built-ins called through the dispatcher:
// each box's result for each button, the argument text they show, the
// release-mode rules and the stack entry of debugout.
#include "shell/services/dialog_builtins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/builtin_names.h"
#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "engine/user_data_path.h"
#include "engine/values.h"
#include "platform/clipboard.h"
#include "platform/headless/headless_control.h"
#include "shell/services/main_window.h"
#include "engine/message_boxes.h"
#include "tests/support/scratch.h"

namespace {

class DialogBuiltinsTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = MakeScratchFolder("dialog-builtins");
        SetUserDataDir(folder_.c_str());
        SetReleaseMode(0);
        ResetSkipModeState();
        RegisterDebugBuiltins();
        platform::HeadlessClearBoxAnswers();
        platform::HeadlessClearShownBoxes();
        SwitchThread(NewThread(0));
    }
    void TearDown() override {
        FreeAllThreads();
        SetUserDataDir("");
        SetReleaseMode(-1);
        ResetSkipModeState();
        platform::HeadlessClearBoxAnswers();
        std::filesystem::remove_all(folder_);
    }

    // Calls the built-in with the arguments 1, 2.5 and "abc" (first on top)
    // and returns its int result.
    int Call(const char* name) {
        PushString("abc");
        PushFloat(2.5f);
        PushInt(1);
        bool retry = false;
        DispatchBuiltin(ComputeBuiltinSelector(name), 3, 0, &retry);
        EXPECT_FALSE(retry) << name;
        int result = TopValue()->i;
        EXPECT_EQ(TopValue()->type, kTypeInt) << name;
        PopValue();
        EXPECT_EQ(StackDepth(), 0) << name;  // exactly one result was left
        return result;
    }

    std::string Log() {
        std::ifstream in(folder_ / "debugout.log", std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    std::filesystem::path folder_;
};

TEST_F(DialogBuiltinsTest, EveryBoxAnswersForEveryButton) {
    struct Case {
        const char* buttons;  // the suffix shared by the four icon variants
        int pressed;
        int expected;
    };
    const Case cases[] = {
        {"ok", kBoxOk, 0},  // an OK-only box reports nothing
        {"okcancel", kBoxOk, 1},
        {"okcancel", kBoxCancel, 0},
        {"yesno", kBoxYes, 1},
        {"yesno", kBoxNo, 0},
        {"retrycancel", kBoxRetry, 1},
        {"retrycancel", kBoxCancel, 0},  // a script's box never ends the program
    };
    const char* icons[] = {"dialog_", "dialog_warning_", "dialog_ask_", "dialog_error_"};
    for (const char* icon : icons) {
        for (const Case& c : cases) {
            std::string name = std::string(icon) + c.buttons;
            platform::HeadlessClearShownBoxes();
            platform::HeadlessPushBoxAnswer(c.pressed);
            EXPECT_EQ(Call(name.c_str()), c.expected) << name << " pressed " << c.pressed;
            ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u) << name;
            EXPECT_EQ(platform::HeadlessShownBoxes()[0], "1 2.500000 abc ") << name;
        }
    }
}

TEST_F(DialogBuiltinsTest, BoxesSwitchSkippingOff) {
    SetSkipMode(kSkipModeForce);
    platform::HeadlessPushBoxAnswer(kBoxOk);
    Call("dialog_ok");
    EXPECT_FALSE(IsSkipping());
    // Error-icon boxes switch it off once more after the box: the dialog
    // hook here stands for anything that turns skipping on while it is open.
    SetDialogHook([] { SetSkipMode(kSkipModeForce); });
    for (const char* name : {"dialog_error_ok", "debugout_dialog"}) {
        platform::HeadlessPushBoxAnswer(kBoxOk);
        Call(name);
        EXPECT_EQ(GetFastStat(), 0) << name;
    }
    platform::HeadlessPushBoxAnswer(kBoxOk);
    Call("dialog_ok");
    EXPECT_NE(GetFastStat(), 0) << "other boxes switch it off only before";
    SetDialogHook(nullptr);
    SetSkipMode(kSkipModeOff);
}

TEST_F(DialogBuiltinsTest, ReleaseModeSilencesOnlyTheErrorBoxes) {
    SetReleaseMode(1);
    struct Case {
        const char* name;
        int expected;
    };
    const Case silent[] = {
        {"dialog_error_ok", 0},          {"dialog_error_okcancel", 1}, {"dialog_error_yesno", 1},
        {"dialog_error_retrycancel", 1}, {"debugout_dialog", 0},       {"debugout", 0},
    };
    for (const Case& c : silent) {
        EXPECT_EQ(Call(c.name), c.expected) << c.name;
    }
    EXPECT_TRUE(platform::HeadlessShownBoxes().empty());
    EXPECT_FALSE(std::filesystem::exists(folder_ / "debugout.log"));
    platform::HeadlessPushBoxAnswer(kBoxYes);
    EXPECT_EQ(Call("dialog_yesno"), 1);
    EXPECT_EQ(platform::HeadlessShownBoxes().size(), 1u);
}

TEST_F(DialogBuiltinsTest, ErrorBoxesAndDebugoutWriteTheStackEntry) {
    CurrentThread->frames[0].currentLine = 4;
    EXPECT_EQ(Call("debugout"), 0);
    EXPECT_TRUE(platform::HeadlessShownBoxes().empty());
    platform::HeadlessPushBoxAnswer(kBoxNo);
    EXPECT_EQ(Call("dialog_error_yesno"), 0);
    std::string log = Log();
    // Outside any object the frame's position has no object name.
    const std::string entry = " 1 2.500000 abc \n?(4)\n-------------------\n";
    ASSERT_EQ(log.size(), 2 * (11 + entry.size())) << log;
    EXPECT_EQ(log.substr(11, entry.size()), entry);
    EXPECT_EQ(log.substr(11 + entry.size() + 11), entry);
}

TEST_F(DialogBuiltinsTest, DebugoutDialogShowsAndCopiesTheStackText) {
    platform::HeadlessPushBoxAnswer(kBoxOk);
    EXPECT_EQ(Call("debugout_dialog"), 0);
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
    EXPECT_EQ(platform::HeadlessShownBoxes()[0], "1 2.500000 abc \n?(0)\n-------------------");
    EXPECT_EQ(platform::ReadClipboardText(), "1 2.500000 abc \n?(0)\n-------------------");
}

// Scripts reach each built-in by its selector: every row of the table is
// registered under the selectors of its name with its own handler, and the
// selectors compiled scripts hold (the CRC-32 rule's values) find them.
TEST(DialogBuiltinsTable, EveryNameAnswersAtItsSelectorsWithItsOwnHandler) {
    ClearBuiltins();
    RegisterDebugBuiltins();
    size_t count = 0;
    const TBuiltinEntry* table = GetDebugBuiltins(&count);
    ASSERT_EQ(count, 18u);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(table[i].name);
        EXPECT_NE(FindBuiltinName(table[i].name), nullptr);
        uint32_t selectors[2] = {};
        const int n = GetBuiltinSelectors(table[i].name, selectors);
        ASSERT_GE(n, 1);
        for (int k = 0; k < n; ++k) {
            const TRegisteredBuiltin* registered = FindBuiltin(selectors[k]);
            ASSERT_NE(registered, nullptr);
            EXPECT_STREQ(registered->name, table[i].name);
            EXPECT_EQ(registered->handler, table[i].handler);
            EXPECT_EQ(registered->kind, table[i].kind);
        }
    }
    const struct {
        uint32_t selector;
        const char* name;
    } compiled[] = {
        {0x0A2058BB, "dialog_ok"}, {0x072DD9BC, "dialog_error_retrycancel"}, {0xB46A86F8, "debugout"}};
    for (const auto& c : compiled) {
        const TRegisteredBuiltin* registered = FindBuiltin(c.selector);
        ASSERT_NE(registered, nullptr) << c.name;
        EXPECT_STREQ(registered->name, c.name);
    }
    ClearBuiltins();
}

}  // namespace
