// The backlog as the program wires it: every backlog built-in is registered
// with its agreed kind, and a script's text reaches the backlog and is
// replayed through the program's text opcodes.
#include <gtest/gtest.h>

#include <string>

#include "engine/dispatcher.h"
#include "graphics/backlog.h"
#include "graphics/fonts.h"
#include "graphics/message_window.h"
#include "graphics/pages.h"
#include "graphics/text_renderer.h"
#include "shell/all_builtins.h"
#include "tests/support/vm_fixture.h"
#include "script_run_helpers.h"

namespace {

class BacklogRunTest : public VmFixture {
protected:
    void SetUp() override {
        VmFixture::SetUp();
        ClearBuiltins();
        RegisterAllBuiltins();
        ResetMessageWindowState();
        ClearBacklog();
    }
    void TearDown() override {
        ResetMessageWindowState();
        FreeTextRendererState();
        ClearBacklog();
        ClearBuiltins();
        VmFixture::TearDown();
    }
};

TEST_F(BacklogRunTest, EveryBacklogBuiltinIsRegisteredWithItsAgreedKind) {
    int found = 0;
    ASSERT_NO_FATAL_FAILURE(script_run::CheckAreaBuiltinKinds("backlog", &found));
    EXPECT_EQ(found, 18);
}

TEST_F(BacklogRunTest, AScriptsTextIsLoggedAndReplayedThroughTheProgram) {
    const std::string script = std::string(script_run::kMainOnConsolePage) +
                               "    BuildMessageCode \"w\"\n"
                               "    AddPendingText \"hello\"\n    message\n"
                               "    CallBuiltin caret_abs_x 0\n    AssignIntPop global int @shownx@GLOBAL\n"
                               "    PushIntConst 30\n    PushIntConst 50\n    CallBuiltinDrop console_set_caret 2\n"
                               "    CallBuiltin console_num_hist 0\n    AssignIntPop global int @pages@GLOBAL\n"
                               "    PushIntConst -1\n    CallBuiltin console_replay 1\n"
                               "    AssignIntPop global int @replay@GLOBAL\n"
                               "    ReturnFromFunction\n";
    TScriptObject* object = Load("history", script);
    ASSERT_NE(object, nullptr);
    main_thread->frames[0].code = Function(object, "main");
    ASSERT_TRUE(script_run::RunUntilEnded(20));
    EXPECT_EQ(BoxCount(), 0);
    EXPECT_EQ(GlobalInt("@pages@GLOBAL"), 1);
    EXPECT_EQ(GlobalInt("@replay@GLOBAL"), 0);
    // The clear and the text, newest last, and nothing logged by the replay.
    const int32_t text = FindBacklogRecordBefore(kBacklogEnd);
    EXPECT_EQ(GetBacklogRecordString(text), "hello");
    const int32_t clear = FindBacklogRecordBefore(text);
    EXPECT_EQ(GetBacklogCodeLetter(clear), 'w');
    EXPECT_EQ(FindBacklogRecordBefore(clear), -1);
    // The replay cleared the window and drew the text again from its
    // top-left, ending where the text first ended.
    const TFontState& s = *GetMessageState();
    EXPECT_GT(GlobalInt("@shownx@GLOBAL"), 4);
    EXPECT_EQ(s.cursorX, GlobalInt("@shownx@GLOBAL"));
    EXPECT_EQ(s.cursorY, 8);
    EXPECT_EQ(IsBacklogReplaying(), 0);
    FreePage(FindPage(static_cast<uint32_t>(GlobalInt("@page@GLOBAL"))), 1);
}

}  // namespace
