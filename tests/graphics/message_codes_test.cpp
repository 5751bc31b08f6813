// Message-window control codes: the code strings and their fields, what
// each letter does to the window and which event it raises, the codes that
// 0x0842 builds from stack values (and the d letter), the one-shots, and
// the bounds on code operands and face names.
#include "graphics/message_codes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/array_builtins.h"
#include "engine/hash.h"
#include "message_fixture.h"

namespace {

using message_test::Code;
using message_test::Int;
using message_test::Raw;
using message_test::Str;
using message_test::Text;
using message_test::TextOnly;
using message_test::TStep;

using MessageCodesTest = MessageFixture;

// A code is one letter, then fields of "0x" and eight digits, then an optional text. Field n
// therefore starts at 1 + 10 x n: the first at 1, the second at 11. For the f code with four
// fields the face begins at 41, and its four letters make 45 bytes in all.
TEST(MessageCodeStringsTest, FieldsAreTenCharactersOfLowercaseHexReadBackDigitByDigit) {
    EXPECT_EQ(FormatMessageCode('c', {0x123456, -1}), "c0x001234560xffffffff");
    EXPECT_EQ(FormatMessageCode('x', {}, "hi"), "xhi");
    const std::string f = FormatMessageCode('f', {20, 10, 25, 0}, "face");
    EXPECT_EQ(f.size(), 45u);
    EXPECT_EQ(f.substr(CodeFieldOffset(4)), "face");
    struct Case {
        const char* code;
        size_t offset;
        int32_t value;
        const char* what;
    } cases[] = {
        {"l0x0000000a0xfffffff6", 1, 10, "the first field"},
        {"l0x0000000a0xfffffff6", 11, -10, "a negative value"},
        {"l0x0000000A", 1, 10, "upper-case digits are read too"},
        {"l0x00ff", 1, 0xFF, "a code that ends early gives the digits read so far"},
        {"l0x0000000a", 11, 0, "a field beyond the end is 0"},
        {"l0x0000zz0a", 1, 0x0A, "a byte that is no digit counts as 0"},
    };
    // Digits are gathered from the left and reading stops at the end of the string, so "0x00ff"
    // gives 0xFF and is not filled up on the right. Eight digits cover all 32 bits, which is how
    // fffffff6 comes back as -10.
    for (const Case& c : cases) EXPECT_EQ(ReadCodeField(c.code, c.offset), c.value) << c.what;
}

// The event constants are fixed numbers, while the names are hashed at run time. A changed
// constant or hash would break the link between an event and its name, and this comparison would
// show it.
TEST(MessageCodeStringsTest, EventKeysAreTheCrcOfTheirNames) {
    const std::pair<uint32_t, const char*> named[] = {
        {kEventCrlf, "CRLF"},           {kEventPause, "PAUSE"},          {kEventConsoleCls, "CONSOLE_CLS"},
        {kEventConsoleOn, "CONSOLE_ON"}, {kEventConsoleOff, "CONSOLE_OFF"}, {kEventNameDisp, "NAME_DISP"},
        {kEventXControl, "X_CONTROL"},
    };
    for (const auto& [key, name] : named) EXPECT_EQ(key, Crc32String(name)) << name;
}

// The arguments of one call to the voice hook, kept so that a test can look at them after the
// script has run.
struct TVoiceCall {
    std::string name;
    int loop, force, male, suppress;
};
// The list stands outside the test because the hook's parameters offer no way to hand it over. It
// outlives a single test, so whoever uses it has to clear it first.
std::vector<TVoiceCall> VoiceCalls;
void RecordVoice(const char* name, int loop, int force, int male, int suppress) {
    VoiceCalls.push_back({name, loop, force, male, suppress});
}

// Each case runs a short script in a freshly reset window, then compares the raised events as one
// line of text and, where a check is given, the window's state. Operands are pushed before their
// code, so the last one pushed is at depth 0.
TEST_F(MessageCodesTest, EachLetterChangesTheWindowAndRaisesItsEvent) {
    TPage* page = NewTarget(64, 64);
    struct Case {
        const char* what;
        std::vector<TStep> steps;
        const char* events;
        std::function<void(const TFontState&)> check;
    } cases[] = {
        {"n: the next line at the indent", {Text("abc"), Code("n")}, "TEXT_DISP(0,0,30,20,0) CRLF",
         [](const TFontState& s) {
             // The fixed backend makes each letter 10 wide and 20 high, hence the 30 in the event.
             // The newline moves down by the line pitch of 25, not by the height of 20.
             EXPECT_EQ(s.cursorX, 0);
             EXPECT_EQ(s.cursorY, 25);
         }},
        {"P: no-wait and speed back, PAGE_CODE", {Code("z"), Int(7), Code("s"), Code("P")}, "PAGE_CODE",
         [](const TFontState& s) {
             EXPECT_EQ(s.noWait, 0);
             EXPECT_EQ(s.speed, -1);
         }},
        {"p: no-wait and speed back, PAUSE", {Code("z"), Int(7), Code("s"), Code("p")}, "PAUSE",
         [](const TFontState& s) {
             EXPECT_EQ(s.noWait, 0);
             EXPECT_EQ(GetMessageSpeed(), -1);
         }},
        {"c: colour from depth 1, edge word from depth 0", {Int(0x123456), Int(0x01000000), Code("c")}, "",
         [](const TFontState& s) {
             EXPECT_EQ(s.colour, 0x123456);
             EXPECT_EQ(s.edge, 0x01000000);
         }},
        {"f: -1 fields take their defaults, 明朝 sets the Mincho flag",
         {Int(24), Int(-1), Int(-1), Str("ＭＳ 明朝"), Int(-1), Code("f")}, "",
         [](const TFontState& s) {
             EXPECT_EQ(s.size, 24);
             // The defaults follow from the size: 24 gives a width of 12, which is half, and a
             // pitch of 30, which is a quarter more.
             EXPECT_EQ(s.width, 12);
             EXPECT_EQ(s.pitch, 30);
             EXPECT_EQ(s.proportional, 0);
             EXPECT_EQ(s.mincho, 1);
             EXPECT_EQ(platform::ToUtf8(s.face), "ＭＳ 明朝");
         }},
        {"f: an empty face keeps the face", {Int(16), Int(7), Int(19), Str(""), Int(1), Code("f")}, "",
         [](const TFontState& s) {
             EXPECT_EQ(platform::ToUtf8(s.face), "ＭＳ ゴシック");
             EXPECT_EQ(s.width, 7);
             EXPECT_EQ(s.pitch, 19);
             EXPECT_EQ(s.proportional, 1);
         }},
        {"g: fields of -99 are left out, the first field comes first",
         {Int(1), Int(2), Int(-99), Int(4), Int(5), Int(6), Code("g")}, "GRAPH_CODE(1,2,4,5,6)", nullptr},
        {"l: the cursor", {Int(7), Int(9), Code("l")}, "",
         [](const TFontState& s) {
             EXPECT_EQ(s.cursorX, 7);
             EXPECT_EQ(s.cursorY, 9);
         }},
        {"o moves the cursor by an offset; r brings back the state of the o",
         {Int(10), Int(0), Code("l"), Int(3), Int(-4), Code("o"), Int(0x00FF00), Int(-1), Code("c"), Code("r")}, "",
         [](const TFontState& s) {
             // The o had moved the cursor to 13,-4 and the c had changed the colour. Both are
             // back, so r restores the whole saved state and not just the position.
             EXPECT_EQ(s.cursorX, 10);
             EXPECT_EQ(s.cursorY, 0);
             EXPECT_EQ(s.colour, 0xFFFFFF);
         }},
        {"o alone: the cursor is offset", {Int(10), Int(5), Code("l"), Int(3), Int(-4), Code("o")}, "",
         [](const TFontState& s) {
             // The offset is added to the position set by l: 10 + 3 is 13 and 5 - 4 is 1.
             EXPECT_EQ(s.cursorX, 13);
             EXPECT_EQ(s.cursorY, 1);
         }},
        {"s: the speed", {Int(3), Code("s")}, "", [](const TFontState&) { EXPECT_EQ(GetMessageSpeed(), 3); }},
        {"w: cursor home, indent, no-wait and speed back, last message and voice log emptied",
         {Code("w"), Text("abc"), Code("z"), Int(4), Code("s"), Code("w")},
         "CONSOLE_CLS TEXT_DISP(0,0,30,20,0) CONSOLE_CLS",
         [](const TFontState& s) {
             // The script ends with a second w, so these values are what that code leaves behind
             // after the text, the z and the s. The log count of 0 means something because the
             // loop below sets it to 1 before the script starts.
             EXPECT_EQ(s.cursorX, 0);
             EXPECT_EQ(s.cursorY, 0);
             EXPECT_EQ(s.noWait, 0);
             EXPECT_EQ(s.speed, -1);
             EXPECT_STREQ(GetLastMessageText(), "");
             EXPECT_EQ(GetVoiceLogCount(), 0);
         }},
        {"x: X_CONTROL with the text", {Str("go"), Code("x")}, "X_CONTROL(go)", nullptr},
        {"z: no-wait", {Code("z")}, "", [](const TFontState& s) { EXPECT_EQ(s.noWait, 1); }},
        {"an unknown letter does nothing", {Code("q0x00000001")}, "",
         [](const TFontState& s) { EXPECT_EQ(s.cursorX, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset comes first because it returns the window to its starting values. Backend,
        // area, target page and console are then set again for each case, so no case sees what an
        // earlier one changed.
        ResetMessageWindowState();
        SetMessageTextBackend(&message_test::kFixedBackend);
        Area(0, 0, 200, 200);
        GetMessageState()->targetPage = page->id;
        SetConsoleOn(1);
        // A voice log entry, which only w clears.
        SetVoiceLogCount(1);
        ASSERT_TRUE(RunSteps(c.steps));
        EXPECT_EQ(EventText(), c.events);
        EXPECT_EQ(message_test::MainStackDepth(), 0) << "every value used is popped";
        // Cases whose whole effect is an event have no check, and calling an empty std::function
        // would throw.
        if (c.check) c.check(*GetMessageState());
    }
}

// Logging, suspension and replay are tried in turn on one window, and the expected log stays the
// same after the first part. The area is 40 wide, so ten letters of 10 break into lines of 4, 4
// and 2.
TEST_F(MessageCodesTest, EveryCodeAndTextIsLoggedOnceUnlessSuspendedAndLiveCodesWaitOutAReplay) {
    Area(0, 0, 40, 200);
    SetConsoleOn(1);
    ASSERT_TRUE(RunSteps({Text("abcdefghij"), Code("n"), Code("z")}));
    EXPECT_EQ(message_test::DrawnLines().size(), 3u);
    EXPECT_EQ(backlog_test::RecordText(), "abcdefghij \\n \\z")
        << "a text of three lines is logged once, and each code once";

    SetBacklogSuspendCount(1);
    ASSERT_TRUE(RunSteps({Text("ab"), Code("n")}));
    EXPECT_EQ(backlog_test::RecordText(), "abcdefghij \\n \\z") << "nothing is logged while suspended";
    SetBacklogSuspendCount(0);

    SetBacklogReplaying(1);
    // The first script's z left no-wait at 1. It is cleared here, or the check below could not
    // tell whether the z was ignored during the replay.
    GetMessageState()->noWait = 0;
    ASSERT_TRUE(RunSteps({Code("z"), Code("n")}));
    EXPECT_EQ(GetMessageState()->noWait, 0) << "a script's code is ignored during a replay";
    EXPECT_EQ(EventText(), "");
    // Called directly, the code does not take the route of a script's code, so the replay does not
    // hold it back. The second argument of 0 marks it as not coming from a script; in the voice
    // test the same 0 arrives as a force of 0.
    ExecMessageCode("z", 0);
    EXPECT_EQ(GetMessageState()->noWait, 1) << "the replay's own codes run";
    EXPECT_EQ(backlog_test::RecordText(), "abcdefghij \\n \\z") << "and neither is logged";
    SetBacklogReplaying(0);
}

// The newline is dropped when the one-shot is set, the cursor is at 0,0 and the code is n. Each
// further case breaks one condition: a z in between uses up the one-shot, a drawn letter moves the
// cursor, and an open quotation changes the code. In the last case l brings the cursor home again,
// so that position is not what saves the newline.
TEST_F(MessageCodesTest, TheSkipNewlineOneShotDropsOneNewlineAtTheTopLeft) {
    CodePage(949);
    Area(0, 0, 200, 200);
    SetConsoleOn(1);
    struct Case {
        std::vector<TStep> steps;
        const char* events;
        const char* what;
    } cases[] = {
        {{Raw("    CallBuiltinDrop console_skip_top_newline 0\n"), Code("n")}, "", "at the top-left the n is dropped"},
        {{Raw("    CallBuiltinDrop console_skip_top_newline 0\n"), Code("z"), Code("n")}, "CRLF",
         "the one-shot lasts until the next code only"},
        {{Text("a"), Raw("    CallBuiltinDrop console_skip_top_newline 0\n"), Code("n")},
         "TEXT_DISP(0,0,10,20,0) CRLF", "away from the top-left the newline stays"},
        {{Text("「"), Int(0), Int(0), Code("l"), Raw("    CallBuiltinDrop console_skip_top_newline 0\n"), Code("n")},
         "TEXT_DISP(0,0,20,20,0) CRLF", "inside a quotation the n is built as N, which is not dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The window is not reset between these cases. The cursor has to go home or the top-left
        // condition would fail, and the z of the second case would otherwise leave no-wait at 1
        // for those after it.
        GetMessageState()->cursorX = 0;
        GetMessageState()->cursorY = 0;
        GetMessageState()->noWait = 0;
        ASSERT_TRUE(RunSteps(c.steps));
        EXPECT_EQ(EventText(), c.events);
    }
}

// The value is joined to the text still waiting, and the Text step that closes each script draws
// both as one line. An integer is written in decimal, a float with six decimals and a string as it
// is, while an array adds nothing and is still popped, leaving "ab".
TEST_F(MessageCodesTest, TheDLetterAppendsTheTopValueToThePendingText) {
    // The last case creates an array with dim_create#, which has to be registered before that
    // script runs.
    RegisterArrayBuiltins();
    Area(0, 0, 400, 200);
    SetConsoleOn(1);
    struct Case {
        std::vector<TStep> steps;
        const char* line;
    } cases[] = {
        {{TextOnly("a"), Int(12), Code("d"), Text("")}, "a12@0,0"},
        {{TextOnly("a"), Raw("    PushFloatConst 1.5\n"), Code("d"), Text("")}, "a1.500000@0,0"},
        {{Str("xy"), Code("d"), Text("z")}, "xyz@0,0"},
        {{TextOnly("a"), Raw("    PushIntConst 2\n    CallBuiltin dim_create# 1\n"), Code("d"), Text("b")}, "ab@0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        GetMessageState()->cursorX = 0;
        ASSERT_TRUE(RunSteps(c.steps));
        EXPECT_EQ(DrawnText(), c.line);
        EXPECT_EQ(message_test::MainStackDepth(), 0) << "every value used is popped";
    }
}

// In a v code the digit after the letter is the loop flag and the rest is the voice's name. The
// first two codes run in one script, so a one-shot that was not used up by the first would show in
// the second. The third is called directly, to compare its force value with that of a script's
// code.
TEST_F(MessageCodesTest, TheVCodeStartsTheVoiceWithTheOneShotsAndResetsThem) {
    UseEnv("VOICESKIPDEF 1\n");
    GetMessageWindowHooks().startVoice = RecordVoice;
    VoiceCalls.clear();
    ASSERT_TRUE(RunSteps({Raw("    CallBuiltinDrop set_voice_male 0\n"), Code("v1voice01"), Code("v0voice02")}));
    ExecMessageCode("v0voice03", 0);
    ASSERT_EQ(VoiceCalls.size(), 3u);
    EXPECT_EQ(VoiceCalls[0].name, "voice01");
    EXPECT_EQ(VoiceCalls[0].loop, 1);
    EXPECT_EQ(VoiceCalls[0].force, 1) << "a script's code forces";
    EXPECT_EQ(VoiceCalls[0].male, 1);
    EXPECT_EQ(VoiceCalls[0].suppress, 0) << "before any v code the one-shot is as the reset left it";
    EXPECT_EQ(VoiceCalls[1].loop, 0);
    EXPECT_EQ(VoiceCalls[1].male, 0) << "the male one-shot is used up";
    EXPECT_EQ(VoiceCalls[1].suppress, 1) << "the voice-skip one-shot goes back to VOICESKIPDEF";
    EXPECT_EQ(VoiceCalls[2].force, 0);
}

// The t code asks for 500 and the wait itself for 0, so the whole delay comes from the code. The
// virtual clock starts the wait at 200000: at 200400 the delayed script must still be waiting and
// the no-wait one must have ended, and at 200600 the delay is over.
TEST_F(MessageCodesTest, ATCodeDelaysTheNextWaitOfItsFrameUnlessNoWaitIsSet) {
    const std::vector<TStep> steps = {Int(500), Code("t"), Int(0), Raw("    CallBuiltinDrop wait 1\n")};
    for (int noWait : {0, 1}) {
        SCOPED_TRACE(noWait);
        GetMessageState()->noWait = noWait;
        // The second round must not meet events, threads or objects of the first. They are cleared
        // before a new main thread is made and switched to, because the script is started on the
        // current thread.
        ReleaseEventAll();
        FreeAllThreads();
        FreeAllObjects();
        main_thread = NewThread(0);
        SwitchThread(main_thread);
        ASSERT_NE(Start(steps), nullptr);
        // The clock is set before the first pass, so the wait counts from a known time and not
        // from whatever an earlier round left.
        platform::SetVirtualClock(200000);
        RunPasses(3);
        platform::SetVirtualClock(200400);
        const bool endedEarly = RunPasses(3) != 0;
        EXPECT_EQ(endedEarly, noWait == 1);
        platform::SetVirtualClock(200600);
        if (!endedEarly) {
            EXPECT_TRUE(RunToEnd());
        }
    }
}

// Three limits are tried with double-byte text: the operand of a code, the face name and the
// pending text. In each the cut must not leave half a character, and the log must name the full
// length and the limit.
TEST_F(MessageCodesTest, OverlongOperandsFaceNamesAndTextsAreCutAtACharacterBoundary) {
    Area(0, 0, 100, 200);
    SetConsoleOn(1);
    // Double-byte characters behind one single byte: a cut at an even count
    // would split one.
    std::string longText = "a";
    // In the game's code page each of these characters takes two bytes, so the text has 1 + 2 x
    // 1500 = 3001 bytes. Whole characters end at odd lengths, which is why 2045, or 1 + 2 x 1022,
    // fits under a limit of 2046.
    for (int k = 0; k < 1500; ++k) longText += "あ";
    ASSERT_TRUE(RunSteps({Str(longText), Code("x")}));
    ASSERT_EQ(message_test::RaisedEvents().size(), 1u);
    // The recorded event is in UTF-8, where these characters take three bytes each. It is turned
    // back into the code page before its length is compared with a limit counted there.
    const std::string shown = platform::FromUtf8(message_test::RaisedEvents()[0]);
    // "X_CONTROL(" + text + ")": the code holds its letter and 2045 bytes.
    EXPECT_EQ(shown.size(), std::string("X_CONTROL()").size() + 2045);
    EXPECT_NE(DebugLogText().find("control-code text of 3001 bytes cut to fit 2046 bytes"), std::string::npos);

    std::string face;
    // Twenty characters make 40 bytes. The field leaves 31 beside its closing zero, and since 31
    // would split the sixteenth character, 30 remain.
    for (int k = 0; k < 20; ++k) face += "ゴ";
    ASSERT_TRUE(RunSteps({Int(20), Int(-1), Int(-1), Str(face), Int(0), Code("f")}));
    EXPECT_EQ(std::strlen(GetMessageState()->face), 30u) << "15 whole characters of the 32-byte field";
    EXPECT_NE(DebugLogText().find("font face name of 40 bytes cut to fit 31 bytes"), std::string::npos);

    AddPendingText(platform::FromUtf8(longText));
    ASSERT_NE(GetPendingText(), nullptr);
    EXPECT_EQ(std::strlen(GetPendingText()), 1023u) << "a and 511 whole characters";
    // The first text filled the buffer exactly, as 1 + 2 x 511 is 1023. There is no room for even
    // one more single-byte letter, and the text already there must stay whole.
    AddPendingText(platform::FromUtf8("ab"));
    EXPECT_EQ(std::strlen(GetPendingText()), 1023u) << "appending to a full text adds nothing";
    EXPECT_NE(DebugLogText().find("message text of 3001 bytes cut to fit 1023 bytes"), std::string::npos);
    ResetMessage();
    // After a reset the pending text is a null pointer and not an empty string, so callers have to
    // test for null before they measure it.
    EXPECT_EQ(GetPendingText(), nullptr);
}

}  // namespace
