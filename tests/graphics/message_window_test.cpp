// The message window around its layout: opening on the first text, the
// opcode repeating one line per call, a click wait in a PAUSE handler that
// yields and resumes, fast-forward dropping text, the voice log's marks,
// the last-message text, the built-ins and the reset.
#include "graphics/message_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <variant>

#include "engine/host_hooks.h"
#include "engine/skip_modes.h"
#include "graphics/display.h"
#include "message_fixture.h"

namespace {

using message_test::Code;
using message_test::Int;
using message_test::Raw;
using message_test::Str;
using message_test::Text;
using message_test::TStep;

using MessageWindowTest = MessageFixture;

// Checks the same ten letters twice: through the interpreter with handlers hooked, then by calling
// the opcode's step by hand to see its return value and what it does to the code pointer.
TEST_F(MessageWindowTest, TheFirstTextOpensTheWindowAndTheOpcodeRepeatsOneLinePerCall) {
    TPage* page = NewTarget(64, 64);
    Area(0, 0, 40, 200);
    GetMessageState()->targetPage = page->id;
    ASSERT_TRUE(RunSteps({Text("abcdefghij")}));
    // The opening event comes before the first line's. An area of 40 holds four letters of 10
    // pixels, so ten letters make lines of 4, 4 and 2.
    EXPECT_EQ(EventText(),
              "CONSOLE_ON(0,0) TEXT_DISP(0,0,40,20,0) TEXT_DISP(0,25,40,20,0) TEXT_DISP(0,50,20,20,0)");
    EXPECT_EQ(IsConsoleOn(), 1);

    // One step at a time, without handlers: each line is one call, and the
    // call after the last finds nothing pending and lets the code go on.
    ReleaseEventAll();
    // The first run has ended its thread, and the step needs a current frame to work on, so a new
    // thread 0 takes its place.
    FreeAllThreads();
    main_thread = NewThread(0);
    SwitchThread(main_thread);
    // The two bytes are the show opcode 0x0841, low byte first.
    uint8_t code[4] = {0x41, 0x08, 0, 0};
    // The pointer stands behind the opcode, as it does once the opcode has been fetched.
    CurrentFrame->code = code + 2;
    Area(0, 0, 40, 200);
    AddPendingText("abcdefghij");
    std::vector<int> results;
    // Three lines take three calls returning 1; the fourth finds nothing pending, returns 0 and
    // leaves the pointer behind the opcode.
    for (int k = 0; k < 4; ++k) {
        results.push_back(ShowPendingTextStep(2));
        EXPECT_EQ(CurrentFrame->code, code + (k < 3 ? 0 : 2)) << "back onto the opcode while text is left";
        // Plays the part of the next fetch: the step has moved the pointer back, and the following
        // call expects it behind the opcode again.
        CurrentFrame->code = code + 2;
    }
    EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 0}));
}

// The shared note function leaves the page handle out because it varies, so a built-in of this
// test's own reads it from the handler's frame.
TEST_F(MessageWindowTest, TextDispCarriesTheTargetPageAndTheNoWaitFlag) {
    TPage* page = NewTarget(64, 64);
    Area(0, 0, 100, 100);
    GetMessageState()->targetPage = page->id;
    SetConsoleOn(1);
    // Static, so that the lambda below can reach it without a capture.
    static uint32_t SeenPage = 0;
    static const TBuiltinEntry kPage[] = {PlainBuiltin("lumeto_test_page", [](int) {
        // The handler's argument count lies just below its locals and the first argument, the
        // page, one below that.
        SeenPage = static_cast<uint32_t>(CurrentThread->stack[CurrentFrame->localsBase - 2].i);
        PushInt(0);
        return 0;
    })};
    RegisterBuiltins(kPage);
    // Written out instead of using Start, whose TEXT_DISP handler would not call the page
    // built-in. The z code turns no-wait on before the text is shown, which gives the final 1 in
    // the expected event.
    TScriptObject* object = Load("page", ".func main\n    BuildMessageCode \"z\"\n    AddPendingText \"ab\"\n    message\n"
                                         "    ReturnFromFunction\n.func on_disp\n    CallBuiltinDrop lumeto_test_page 0\n"
                                         "    PushStringConst \"TEXT_DISP\"\n    CallBuiltinDrop lumeto_test_note 1\n"
                                         "    ReturnFromFunction\n");
    ASSERT_NE(object, nullptr);
    AddEventHandler(kEventTextDisp, Function(object, "on_disp"), 0, false);
    main_thread->frames[0].code = Function(object, "main");
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(SeenPage, page->id);
    EXPECT_EQ(EventText(), "TEXT_DISP(0,0,20,20,1)");
}

// A click waiting to be taken; 0 means none.
uint32_t PendingDecide = 0;
// Hands the click over a single time: the stamp is cleared as it is returned, so later queries get
// 0. Slots other than 130 get 0 and leave the click in place.
uint32_t TakeDecideOnce(int slot) {
    if (slot != 130 || PendingDecide == 0) return 0;
    const uint32_t stamp = PendingDecide;
    PendingDecide = 0;
    return stamp;
}

TEST_F(MessageWindowTest, AClickWaitInThePauseHandlerYieldsAndTheTextResumesAfterTheClick) {
    Area(0, 0, 200, 100);
    SetConsoleOn(1);
    GetHostHooks().takeInputTrigger = TakeDecideOnce;
    // Runs in the PAUSE handler after its note. The event target is set before the wait begins, so
    // the click has a place to continue at: the label, where a second note proves that the handler
    // resumed.
    const std::string waitForClick = "    SetEventTargetA clicked\n    PushIntConst -1\n    CallBuiltinDrop wait 1\n"
                                     "clicked:\n    PushStringConst \"clicked\"\n    CallBuiltinDrop lumeto_test_note 1\n";
    ReleaseEventAll();
    // Start is used without RunSteps because the test has to look at the thread halfway, while it
    // is still waiting.
    ASSERT_NE(Start({Text("abc"), Code("p"), Text("def")}, waitForClick), nullptr);
    EXPECT_EQ(RunPasses(20), 0) << "the thread waits for the click";
    EXPECT_EQ(DrawnText(), "abc@0,0");
    EXPECT_EQ(EventText(), "TEXT_DISP(0,0,30,20,0) PAUSE");
    // Frame 0 is main, so index 1 means that the handler's frame is still on the thread.
    EXPECT_EQ(main_thread->frameIndex, 1) << "inside the PAUSE handler";

    // The next query for slot 130 gets this stamp and ends the wait. Main then goes on behind the
    // p code, and "def" continues at x 30 on the same line.
    PendingDecide = 1;
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(DrawnText(), "abc@0,0 def@30,0");
    EXPECT_EQ(EventText(), "TEXT_DISP(0,0,30,20,0) PAUSE clicked TEXT_DISP(30,0,30,20,0)");
}

TEST_F(MessageWindowTest, FastForwardDropsTheTextAndReportsUnreadText) {
    Area(0, 0, 100, 100);
    SetConsoleOn(1);
    struct Case {
        int alreadyRead;
        const char* events;
    } cases[] = {{0, "TEXT_SKIP"}, {1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alreadyRead);
        SetSkipMode(kSkipModeNextChoice);
        SetAlreadyRead(c.alreadyRead);
        // RunSteps keeps the cursor, and the row before left it at 25; from there this row would
        // not end at 25.
        GetMessageState()->cursorY = 0;
        ASSERT_TRUE(RunSteps({Text("abc")}));
        EXPECT_EQ(DrawnText(), "") << "nothing is drawn";
        EXPECT_EQ(EventText(), c.events);
        EXPECT_EQ(GetMessageState()->cursorY, 25) << "the dropped text still ends its line";
        EXPECT_EQ(GetPendingText(), nullptr);
    }
    SetSkipMode(kSkipModeOff);
    // Skipping that is not fast-forward shows the text.
    SetSkipMode(kSkipModeForce);
    // The cursor was not put back, so this text is drawn on the line below the dropped one, at y
    // 25.
    ASSERT_TRUE(RunSteps({Text("abc")}));
    EXPECT_EQ(DrawnText(), "abc@0,25");
    SetSkipMode(kSkipModeOff);
}

TEST_F(MessageWindowTest, QuotationsMarkTheVoiceLogEntryThatHasAVoice) {
    CodePage(949);
    Area(0, 0, 60, 200);
    SetConsoleOn(1);
    // Height runs from the first line's top to the last line's bottom, counted in pitches: the
    // long quotation breaks into lines at 0, 25 and 50, so it is 50 + 25 = 75 high.
    struct Case {
        const char* text;
        int count, top, height, open;
        const char* what;
    } cases[] = {
        {"「ab」", 1, 0, 25, 0, "a one-line quotation"},
        {"「abcdefgh」", 1, 0, 75, 0, "its height reaches the bottom of its last line"},
        {"「abcdefgh", 1, 0, 0, 1, "an open quotation has no height yet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearVoiceLog();
        // Entry 0 needs a voice file before the quotation is shown, or it is not counted, as the
        // end of this test checks.
        std::strcpy(GetVoiceLogEntry(0)->firstFile, "voice01");
        // Puts the cursor back to the top, so that each quotation starts at 0.
        Area(0, 0, 60, 200);
        ASSERT_TRUE(RunSteps({Text(c.text)}));
        EXPECT_EQ(GetVoiceLogCount(), c.count);
        EXPECT_EQ(GetVoiceLogEntry(0)->top, c.top);
        EXPECT_EQ(GetVoiceLogEntry(0)->height, c.height);
        EXPECT_EQ(GetVoiceLogEntry(0)->open, c.open);
    }
    ClearVoiceLog();
    ASSERT_TRUE(RunSteps({Text("「ab」")}));
    EXPECT_EQ(GetVoiceLogCount(), 0) << "an entry without a voice file is not counted";
}

TEST_F(MessageWindowTest, TheLastMessageIsTheFirstLineSinceTheClear) {
    Area(0, 0, 40, 200);
    SetConsoleOn(1);
    // The w code clears "ab" away. "cd" takes 20 of the 40 pixels, "ef" fills the line and "ghij"
    // goes to the next, which leaves "cdef".
    ASSERT_TRUE(RunSteps({Text("ab"), Code("w"), Text("cd"), Text("efghij")}));
    EXPECT_STREQ(GetLastMessageText(), "cdef") << "texts on the first line, not those before the clear or below";
    // The two zeros are pushed for the o code. "ab" is shown between o and r and is left out, so
    // the text after r becomes the first.
    ASSERT_TRUE(RunSteps({Code("w"), Int(0), Int(0), Code("o"), Text("ab"), Code("r"), Text("cd")}));
    EXPECT_STREQ(GetLastMessageText(), "cd") << "text drawn while an o state is saved is left out";
    const std::string get = "    CallBuiltin get_last_msg$ 0\n    AssignStringPop global string @last@GLOBAL\n";
    // A new script still reads "cd", because RunSteps replaces the thread and its objects but not
    // the window's state.
    ASSERT_TRUE(RunSteps({Raw(get)}));
    ASSERT_NE(Global("@last@GLOBAL"), nullptr);
    EXPECT_STREQ(ValueText(Global("@last@GLOBAL")), "cd");
}

// A plain built-in through the dispatcher with int and text arguments (the
// first ends on top); its int result.
int Call(const char* name, std::initializer_list<std::variant<int32_t, std::string>> args) {
    std::vector<std::variant<int32_t, std::string>> list(args);
    // Pushed from last to first, so the first argument ends on top: {30, 40} pushes 40, then 30.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (std::holds_alternative<std::string>(*it)) PushString(platform::FromUtf8(std::get<std::string>(*it)).c_str());
        else PushInt(std::get<int32_t>(*it));
    }
    bool retry = false;
    uint32_t selectors[2];
    GetBuiltinSelectors(name, selectors);
    DispatchBuiltin(selectors[0], static_cast<int>(list.size()), 0, &retry);
    // The result has to be read before it is popped; popping it leaves the stack as it was before
    // the arguments were pushed, if the built-in took them all.
    const int result = TopValue()->i;
    PopValue();
    return result;
}

TEST_F(MessageWindowTest, TheBuiltinsSetAndAskTheWindow) {
    TPage* display = NewTarget(80, 60);
    SetDisplayPage(display);
    TPage* page = NewTarget(64, 64);
    // A reference to the live state, so it shows the effect of each call without being fetched
    // again.
    const TFontState& s = *GetMessageState();

    Call("console_set", {static_cast<int32_t>(page->id), 10, 20, 300, 200});
    EXPECT_EQ(s.targetPage, page->id);
    EXPECT_EQ(s.left, 10);
    EXPECT_EQ(s.top, 20);
    EXPECT_EQ(s.areaWidth, 300);
    EXPECT_EQ(s.areaHeight, 200);
    EXPECT_EQ(s.cursorX, 10);
    EXPECT_EQ(s.cursorY, 20);
    EXPECT_EQ(BoxCount(), 0);
    // Besides testing the missing page, this moves the area to 0,0, which the caret checks further
    // down rely on.
    Call("console_set", {static_cast<int32_t>(page->id + 999), 0, 0, 640, 480});
    EXPECT_EQ(BoxesContaining("console_set : ページが存在しません"), 1);
    EXPECT_EQ(s.targetPage, display->id) << "a page that is not live gives the display page";

    Call("console_color", {0x102030});
    EXPECT_EQ(s.colour, 0x102030);
    EXPECT_EQ(s.edge, -1);
    Call("console_color", {0x102030, 0x02000000});
    EXPECT_EQ(s.edge, 0x02000000);
    // With just a face and a size, the half width comes out as half the size and the pitch as five
    // quarters of it: 32 gives 16 and 40. The next font call passes its own values, and those are
    // kept.
    Call("console_font", {"ＭＳ 明朝", 32});
    EXPECT_EQ(s.size, 32);
    EXPECT_EQ(s.width, 16);
    EXPECT_EQ(s.pitch, 40);
    EXPECT_EQ(s.mincho, 1);
    EXPECT_EQ(Call("console_font_height_get", {}), 32);
    Call("console_font", {"ＭＳ ゴシック", 20, 9, 22, 1});
    EXPECT_EQ(s.width, 9);
    EXPECT_EQ(s.pitch, 22);
    EXPECT_EQ(s.proportional, 1);
    EXPECT_EQ(s.mincho, 0);
    // The area starts at 0,0 here, so positions in the window and on the page agree.
    Call("console_locate", {30, 40});
    EXPECT_EQ(Call("caret_x", {}), 30);
    EXPECT_EQ(Call("caret_y", {}), 40);
    EXPECT_EQ(Call("caret_abs_x", {}), 30);
    EXPECT_EQ(Call("caret_abs_y", {}), 40);
    // Each record's letter (a code's first byte behind its backslash).
    auto letters = [] {
        std::string out;
        for (const std::string& r : backlog_test::Records()) out += r.size() > 1 && r[0] == '\\' ? r[1] : '?';
        return out;
    };
    // Two colour calls, two font calls and one locate; the console_set calls leave no record.
    EXPECT_EQ(letters(), "ccffl") << "colour, font and locate go through control codes";
    // The record holds the arguments in hexadecimal: 30 is 0x1e and 40 is 0x28.
    EXPECT_EQ(backlog_test::Records().back(), "\\l0x0000001e0x00000028");
    Call("console_set", {static_cast<int32_t>(page->id), 10, 20, 300, 200});
    // Takes page coordinates: with the area at 10,20, the point 15,27 is 5,7 inside the window.
    Call("console_set_caret", {15, 27});
    EXPECT_EQ(Call("caret_x", {}), 5);
    EXPECT_EQ(Call("caret_y", {}), 7);
    EXPECT_EQ(Call("caret_abs_x", {}), 15);
    EXPECT_EQ(letters(), "ccffl") << "setting the caret is no control code";
    Call("console_nowait_on", {});
    EXPECT_EQ(s.noWait, 1);
    Call("console_nowait_off", {});
    EXPECT_EQ(s.noWait, 0);
    // TearDown frees the pages made by NewTarget, so the display must stop pointing at one first.
    SetDisplayPage(nullptr);
}

TEST_F(MessageWindowTest, OpeningClosingAndClearingRaiseTheirEventsOnce) {
    Area(0, 0, 100, 100);
    const std::string isOn = "    CallBuiltin console_is_on 0\n    AssignIntPop global int @on@GLOBAL\n";
    // The last value pushed is the first argument, so 2 then 1 arrives as CONSOLE_ON(1,2). Opening
    // an open window and closing a closed one raise nothing, and console_off with one argument
    // reports 0 for the other. Clearing still raises its event with the window closed.
    ASSERT_TRUE(RunSteps({Int(2), Int(1), Raw("    CallBuiltinDrop console_on 2\n"), Raw(isOn),
                          Raw("    CallBuiltinDrop console_on 0\n"), Text("a"),
                          Int(4), Raw("    CallBuiltin console_off 1\n    AssignIntPop global int @off@GLOBAL\n"),
                          Raw("    CallBuiltinDrop console_off 0\n"), Raw("    CallBuiltinDrop console_cls 0\n")}));
    EXPECT_EQ(EventText(), "CONSOLE_ON(1,2) TEXT_DISP(0,0,10,20,0) CONSOLE_OFF(4,0) CONSOLE_CLS");
    EXPECT_EQ(GlobalInt("@on@GLOBAL"), 1);
    EXPECT_EQ(GlobalInt("@off@GLOBAL"), 0) << "the kept result of a frame-managing call";
    EXPECT_EQ(IsConsoleOn(), 0);
    // The frame-managing calls must take their arguments off main's stack; a value left behind
    // would show up here.
    EXPECT_EQ(message_test::MainStackDepth(), 0);

    SetBacklogReplaying(1);
    ASSERT_TRUE(RunSteps({Raw("    CallBuiltinDrop console_on 0\n")}));
    EXPECT_EQ(EventText(), "") << "no event during a replay";
    // The replay holds back the event, not the change: the window is open afterwards.
    EXPECT_EQ(IsConsoleOn(), 1);
    SetBacklogReplaying(0);
}

// Puts each piece of state into a value that differs from its reset one, resets once, then checks
// them one by one, the two one-shots by what the next codes do.
TEST_F(MessageWindowTest, ResetDropsThePendingTextFreesTheMaskAndClosesTheWindow) {
    UseEnv("VOICESKIPDEF 1\n");
    Area(0, 0, 100, 100);
    SetConsoleOn(1);
    SetBacklogSuspendCount(2);
    SetBacklogReplaying(1);  // a replay the reset cut short
    AddPendingText("abc");
    TRect rect{};
    // Drawing one letter creates the glyph mask page; the page count taken after it must then drop
    // by exactly one.
    RenderText(nullptr, nullptr, "a", &rect);
    ASSERT_NE(GetGlyphMaskPage(), nullptr);
    const int pages = CountPages();
    SetSkipTopNewlineOnce();
    ResetMessage();
    EXPECT_EQ(GetPendingText(), nullptr);
    EXPECT_EQ(GetGlyphMaskPage(), nullptr);
    EXPECT_EQ(CountPages(), pages - 1);
    EXPECT_EQ(IsConsoleOn(), 0);
    EXPECT_EQ(GetBacklogSuspendCount(), 0);
    EXPECT_EQ(IsBacklogReplaying(), 0) << "script codes count again";
    // The skip-newline one-shot is gone: an n at the top-left is a newline.
    SetConsoleOn(1);
    ASSERT_TRUE(RunSteps({Code("n")}));
    EXPECT_EQ(EventText(), "CRLF");
    // The voice-skip one-shot now holds VOICESKIPDEF.
    static int Suppress = -1;
    // TearDown puts the saved hooks back, so this one does not reach other tests.
    GetMessageWindowHooks().startVoice = [](const char*, int, int, int, int suppress) { Suppress = suppress; };
    ExecMessageCode("v0a", 0);
    EXPECT_EQ(Suppress, 1);
}

}  // namespace
