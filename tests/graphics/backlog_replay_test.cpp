// The backlog as scripts use it: what the message window logs, a page or
// block replayed through the window's own layout and events with the voice
// log rebuilt, and the history built-ins' results and bounds.
#include "graphics/backlog_builtins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/dev_tools.h"
#include "graphics/backlog.h"
#include "message_fixture.h"

namespace {

using message_test::Code;
using message_test::Int;
using message_test::Raw;
using message_test::Text;
using message_test::TStep;

// Tests describe script steps, run them through the message fixture, then compare the drawn text,
// the events and the backlog's records. Built-ins are called from script code as well, so each
// call also exercises the argument stack, and results come back through two global variables. The
// backlog and the voice log are shared state that outlives a test, so the fixture clears the voice
// log on entry and the backlog on exit.
class BacklogReplayTest : public MessageFixture {
protected:
    void SetUp() override {
        MessageFixture::SetUp();
        RegisterBacklogBuiltins();
        ClearVoiceLog();
    }
    void TearDown() override {
        ClearBacklog();
        MessageFixture::TearDown();
    }

    // A call of a built-in with int arguments (the first ends on top) whose
    // result goes to @r@GLOBAL.
    static TStep Call(const std::string& name, std::vector<int32_t> args = {}) {
        std::string lines;
        // For arguments {1, 2} this pushes 2 and then 1, followed by a call with a count of 2.
        for (auto it = args.rbegin(); it != args.rend(); ++it) lines += "    PushIntConst " + std::to_string(*it) + "\n";
        lines += "    CallBuiltin " + name + " " + std::to_string(args.size()) + "\n";
        // A name ending in $ returns a string and needs the string assignment. The result is
        // popped even when a test ignores it, otherwise it would stay on the stack and upset the
        // depth checks.
        lines += name.back() == '$' ? "    AssignStringPop global string @s@GLOBAL\n" : "    AssignIntPop global int @r@GLOBAL\n";
        return Raw(lines);
    }
    // Runs one call and gives its int result.
    int Result(const std::string& name, std::vector<int32_t> args = {}) {
        EXPECT_TRUE(RunSteps({Call(name, std::move(args))})) << name;
        return GlobalInt("@r@GLOBAL");
    }
    std::string TextResult(const std::string& name, std::vector<int32_t> args = {}) {
        EXPECT_TRUE(RunSteps({Call(name, std::move(args))})) << name;
        const TScriptValue* v = Global("@s@GLOBAL");
        // "(none)" marks a variable that was never assigned, which keeps it apart from the empty
        // string that some built-ins are expected to answer.
        return v != nullptr ? ValueText(v) : "(none)";
    }

    // Two pages as a script shows them; the window ends behind the second.
    void ShowTwoPages() {
        Area(0, 0, 40, 200);
        SetConsoleOn(1);
        ASSERT_TRUE(RunSteps({Code("w"), Text("abcdef"), Code("p"), Code("n"), Text("gh"), Code("w"), Text("ijklmnop"),
                              Code("p"), Code("n"), Text("qr")}));
        // The later position lookups depend on exactly these ten records. A fatal assertion leaves
        // only this helper, not the calling test.
        ASSERT_EQ(backlog_test::RecordText(), "\\w abcdef \\p \\n gh \\w ijklmnop \\p \\n qr");
    }
    // The position of the record with this string (codes with their backslash).
    static int32_t PositionOf(const std::string& record, int skip = 0) {
        // The walk starts at the newest record, so skip counts newer matches to pass over: with
        // two clears logged, "\\w" with skip 0 is the second page's and with skip 1 the first
        // page's.
        for (int32_t at = FindBacklogRecordBefore(kBacklogEnd); at >= 0; at = FindBacklogRecordBefore(at)) {
            const std::string r = (IsBacklogCodeRecord(at) ? "\\" : "") + GetBacklogRecordString(at);
            // The comparison comes first, so skip goes down only on a match.
            if (r == record && skip-- == 0) return at;
        }
        // A miss must not look like -1 or -2, which the built-ins take as requests for the last
        // page and the last block.
        return -99;
    }
};

TEST_F(BacklogReplayTest, ATextLongerThanTheWindowIsLoggedOnceAsOneRecord) {
    // A height of 50 has room for two lines of 25, while sixteen letters need four, so the window
    // has to clear itself partway through the text.
    Area(0, 0, 40, 50);
    SetConsoleOn(1);
    ASSERT_TRUE(RunSteps({Text("abcdefghijklmnop")}));
    EXPECT_EQ(message_test::DrawnLines().size(), 4u);
    EXPECT_EQ(EventText().find("CONSOLE_CLS") != std::string::npos, true) << "the text ran below the window";
    EXPECT_EQ(backlog_test::RecordText(), "abcdefghijklmnop");
}

TEST_F(BacklogReplayTest, TheLastPageIsDrawnAgainThroughTheWindowsLayout) {
    ShowTwoPages();
    const std::string before = backlog_test::RecordText();
    // The last page starts at the second clear, so the replay covers "ijklmnop", the pause, the
    // newline and "qr".
    ASSERT_TRUE(RunSteps({Call("console_replay", {-1})}));
    EXPECT_EQ(DrawnText(), "ijkl@0,0 mnop@0,25 qr@0,50") << "from the top of a cleared window, as first shown";
    EXPECT_EQ(EventText(), "CONSOLE_CLS TEXT_DISP(0,0,40,20,0) TEXT_DISP(0,25,40,20,0) PAGE_CODE CRLF "
                           "TEXT_DISP(0,50,20,20,0)")
        << "the pause is replayed as a page code";
    EXPECT_EQ(GlobalInt("@r@GLOBAL"), 0);
    EXPECT_EQ(message_test::MainStackDepth(), 0) << "the argument is dropped once, at the end";
    EXPECT_EQ(backlog_test::RecordText(), before) << "nothing replayed is logged again";
    EXPECT_EQ(IsBacklogReplaying(), 0);
    EXPECT_EQ(std::string(GetMessageRecord()).find("qr"), std::string::npos)
        << "replayed text is not shown text of the development record";
    // The frame word is free again: the same frame can replay once more.
    ASSERT_TRUE(RunSteps({Call("console_replay", {-1}), Call("console_replay", {-1})}));
    EXPECT_EQ(DrawnText(), "ijkl@0,0 mnop@0,25 qr@0,50 ijkl@0,0 mnop@0,25 qr@0,50");
    // The window is the scripts' again.
    ASSERT_TRUE(RunSteps({Text("s")}));
    // A live text is logged once more, which shows that the replay's hold on logging has ended.
    EXPECT_EQ(backlog_test::Records().back(), "s");
}

TEST_F(BacklogReplayTest, ReplaysStopAtTheNextPageOrAfterAPausedNewline) {
    // Starting at the first clear, the replay draws "abcdef", meets the pause and stops at the
    // newline behind it, so "gh" is not drawn. Starting at "gh", there is no pause, and the second
    // page's clear is what stops it.
    struct Case {
        const char* record;  // where the replay starts (or "-1", "-2")
        int skip;
        const char* drawn;
        const char* events;
        const char* what;
    } cases[] = {
        {"-2", 0, "qr@0,0", "CONSOLE_CLS TEXT_DISP(0,0,20,20,0)",
         "the last block: its newline clears the window instead"},
        {"\\w", 1, "abcd@0,0 ef@0,25", "CONSOLE_CLS TEXT_DISP(0,0,40,20,0) TEXT_DISP(0,25,20,20,0) PAGE_CODE",
         "a block from the clear up to the newline after its pause"},
        {"\\w", 0, "ijkl@0,0 mnop@0,25", "CONSOLE_CLS TEXT_DISP(0,0,40,20,0) TEXT_DISP(0,25,40,20,0) PAGE_CODE",
         "the second page's first block"},
        {"gh", 0, "gh@0,0", "CONSOLE_CLS TEXT_DISP(0,0,20,20,0)",
         "a page starting with a text clears the window first; the next clear ends it"},
        {"\\n", 1, "gh@0,0", "CONSOLE_CLS TEXT_DISP(0,0,20,20,0)", "a block from the first page's newline"},
    };
    ShowTwoPages();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string start = c.record;
        // The two negative requests are passed on as they are; any other string is looked up among
        // the records.
        const int32_t position = start == "-1" ? -1 : start == "-2" ? -2 : PositionOf(start, c.skip);
        ASSERT_NE(position, -99);
        // The cursor is moved away from the origin on purpose: text drawn at 0,0 then proves that
        // the replay cleared the window first, since it would otherwise begin at 30,100.
        GetMessageState()->cursorX = 30;
        GetMessageState()->cursorY = 100;
        ASSERT_TRUE(RunSteps({Call("console_replay", {position})}));
        EXPECT_EQ(DrawnText(), c.drawn);
        EXPECT_EQ(EventText(), c.events);
        EXPECT_EQ(IsBacklogReplaying(), 0);
    }
}

// Voices heard by the window's hook: name and force flag.
std::vector<std::string>& Voices() {
    // The hook below is a lambda without captures, so it reaches the list through this function.
    static std::vector<std::string> Heard;
    return Heard;
}

TEST_F(BacklogReplayTest, AReplayRebuildsTheVoiceLogAndARedrawStartsNoVoice) {
    CodePage(949);
    Area(0, 0, 60, 200);
    SetConsoleOn(1);
    GetMessageWindowHooks().startVoice = [](const char* name, int, int force, int, int) {
        // A trailing "!" marks a forced voice, so the plain names expected below also show that
        // the replay did not force them.
        Voices().push_back(std::string(name) + (force != 0 ? "!" : ""));
    };
    // Two voice codes stand before the second quotation, which gives one log entry with two files.
    // The third quotation is never closed, so its height cannot come from a closing bracket.
    ASSERT_TRUE(RunSteps({Code("w"), Code("v0voice01"), Text("「ab」"), Code("v0voice02"), Code("v0voice03"),
                          Text("「cdefghij」"), Code("v0voice04"), Text("「k")}));
    // Taken now because the drawn text covers only the latest run, and the replays below replace
    // it.
    const std::string shown = DrawnText();
    EXPECT_EQ(GetVoiceLogCount(), 0) << "shown live, voices are not logged";
    struct Case {
        const char* builtin;
        const char* voices;
        int noWait;
        const char* what;
    } cases[] = {
        {"console_replay", "voice01 voice02 voice03 voice04", 0, "a replay runs the voices, not forced"},
        {"console_redraw", "", 1, "a redraw runs no voice and shows without waiting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both lists are emptied for each row, so the three entries checked below must come from
        // this row's own run, including the redraw that starts no voice.
        Voices().clear();
        ClearVoiceLog();
        ASSERT_TRUE(RunSteps({Call(c.builtin, {-1})}));
        EXPECT_EQ(DrawnText(), shown) << "the lines fall as they were shown";
        std::string heard;
        for (const std::string& v : Voices()) heard += (heard.empty() ? "" : " ") + v;
        EXPECT_EQ(heard, c.voices);
        // The last field of the event is the no-wait flag: 0 for the replay, 1 for the redraw.
        EXPECT_NE(EventText().find(std::string("TEXT_DISP(0,0,60,20,") + std::to_string(c.noWait) + ")"), std::string::npos)
            << EventText();
        EXPECT_EQ(GetMessageState()->noWait, 0) << "the no-wait flag is cleared at the end";
        // Three quotations with voices: their files, tops and heights.
        ASSERT_EQ(GetVoiceLogCount(), 3);
        // The entries adjoin: the second starts at 25 and is 75 high, which is three lines, so the
        // third starts at 100.
        const struct {
            const char* first;
            const char* more;
            int top, height;
        } entries[] = {{"voice01", "", 0, 25}, {"voice02", "voice03", 25, 75}, {"voice04", "", 100, 25}};
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(n);
            const TVoiceLogEntry* e = GetVoiceLogEntry(n);
            EXPECT_STREQ(e->firstFile, entries[n].first);
            EXPECT_STREQ(e->moreFiles, entries[n].more);
            EXPECT_EQ(e->top, entries[n].top);
            EXPECT_EQ(e->height, entries[n].height) << "the open last one reaches the end of the page";
        }
    }
    // The voice built-ins read the rebuilt log; entries outside it answer 0 and "".
    EXPECT_EQ(Result("console_voice_count"), 3);
    EXPECT_EQ(TextResult("console_voice_file$", {1}), "voice02");
    EXPECT_EQ(TextResult("console_voice_more$", {1}), "voice03");
    EXPECT_EQ(Result("console_voice_top", {1}), 25);
    // The answer is the entry's height, 75; its lower edge in the window would be 25 + 75 = 100.
    EXPECT_EQ(Result("console_voice_bottom", {1}), 75);
    // With three entries in the log, 5 is past the last one, and the others probe below zero and
    // at or beyond the log's capacity.
    for (int32_t n : {-1, 5, kVoiceLogEntries, 100000}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(TextResult("console_voice_file$", {n}), "");
        EXPECT_EQ(TextResult("console_voice_more$", {n}), "");
        EXPECT_EQ(Result("console_voice_top", {n}), 0);
        EXPECT_EQ(Result("console_voice_bottom", {n}), 0);
    }
}

TEST_F(BacklogReplayTest, TheHistoryBuiltinsCountAndFindPagesAndBlocks) {
    ShowTwoPages();
    // Records: 0 \w  1 abcdef  2 \p  3 \n  4 gh  5 \w  6 ijklmnop  7 \p  8 \n  9 qr
    const int32_t w0 = PositionOf("\\w", 1), n3 = PositionOf("\\n", 1), w5 = PositionOf("\\w"), n8 = PositionOf("\\n");
    ASSERT_LT(w0, n3);
    ASSERT_LT(w5, n8);
    // The rows run in order on one unchanged backlog. Counting blocks back from the end gives n8,
    // w5, n3 and w0 for 1 to 4, and larger counts stay at w0. Although a console_prev row asks in
    // page mode, console_next from w0 still answers the block n3 and not the page w5.
    struct Case {
        const char* builtin;
        std::vector<int32_t> args;
        int32_t expected;
        const char* what;
    } cases[] = {
        {"console_num_hist", {}, 2, "two pages"},
        {"console_num_block", {}, 3, "1 + the two blocks before the last page"},
        {"console_hist_pos", {1}, n8, "the last block"},
        {"console_hist_pos", {0}, n8, "1 or less: the last block"},
        {"console_hist_pos", {-40}, n8, "a count below 1 as well"},
        {"console_hist_pos", {2}, w5, "the second block back"},
        {"console_hist_pos", {4}, w0, "the oldest block"},
        {"console_hist_pos", {1000}, w0, "a count past the records stays at the oldest"},
        {"console_prev", {n8}, w5, "the block before"},
        {"console_prev", {-2}, n8, "-2: the last block"},
        {"console_prev", {-1}, w5, "-1 asks in page mode"},
        {"console_prev", {w0}, w0, "none before the oldest"},
        {"console_prev", {-3}, -3, "a position below the buffer comes back"},
        {"console_prev", {40001}, 40001, "a position past the end comes back"},
        {"console_next", {w0}, n3, "the block after"},
        {"console_next", {n3}, w5, "the next page's clear is the next block"},
        {"console_next", {n8}, n8, "none after the last"},
        {"console_next", {-1}, kBacklogEnd, "-1 stands for the end"},
        {"console_next", {-7}, -7, "a position below the buffer comes back"},
        {"console_prev_page", {-1}, w5, "the last page"},
        {"console_prev_page", {w5}, w0, "the page before"},
        {"console_prev_page", {w0}, w0, "none before the first"},
        {"console_next_page", {w0}, w5, "the page after"},
        {"console_next_page", {w5}, w5, "none after the last"},
        {"console_next_page", {60000}, 60000, "past the end comes back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Result(c.builtin, c.args), c.expected) << c.builtin;
    }

    EXPECT_EQ(Result("console_hist_trim"), 0);
    EXPECT_EQ(backlog_test::RecordText(), "\\w") << "the two newest pages are gone, the first clear stays";
    ASSERT_TRUE(RunSteps({Call("console_hist_clear")}));
    EXPECT_EQ(backlog_test::RecordText(), "");
    // The whole buffer is checked because a walk back stops at the first zero length and would
    // miss bytes left further forward. The fatal check stops at the first bad byte instead of
    // reporting thousands.
    for (size_t k = 0; k < kBacklogBufferSize; ++k) ASSERT_EQ(GetBacklogBuffer()[k], 0) << k;
    // The built-in answers 0 here just as it did after a real trim, so only the record text tells
    // the two cases apart.
    EXPECT_EQ(Result("console_hist_trim"), 0);
    EXPECT_EQ(backlog_test::RecordText(), "") << "no clear to keep: nothing moves";

    // A fresh backlog.
    EXPECT_EQ(Result("console_num_hist"), 1);
    EXPECT_EQ(Result("console_num_block"), 1);
    EXPECT_EQ(Result("console_prev_page", {-1}), kBacklogEnd);
    EXPECT_EQ(Result("console_hist_pos", {3}), kBacklogEnd);
    ASSERT_TRUE(RunSteps({Call("console_replay", {-1})}));
    EXPECT_EQ(GlobalInt("@r@GLOBAL"), 0);
    // Even the initial clear is left out, so a script replaying an empty history does not wipe the
    // window.
    EXPECT_EQ(EventText(), "") << "nothing to replay";
    EXPECT_EQ(IsBacklogReplaying(), 0);
}

TEST_F(BacklogReplayTest, SuspendingKeepsTextsAndCodesOutUntilResumed) {
    Area(0, 0, 200, 200);
    SetConsoleOn(1);
    // The counter goes 2, 1, 0: "a" and the newline fall under 2, "b" still under 1, and "c" comes
    // after the last resume.
    ASSERT_TRUE(RunSteps({Call("console_hist_suspend"), Call("console_hist_suspend"), Text("a"), Code("n"),
                          Call("console_hist_resume"), Text("b"), Call("console_hist_resume"), Text("c")}));
    EXPECT_EQ(backlog_test::RecordText(), "c") << "kept out while the counter is above 0";
    EXPECT_EQ(GetBacklogSuspendCount(), 0);
}

TEST_F(BacklogReplayTest, OutsideOrUnusualStartsEndTheReplayOrAreClearedFirst) {
    ShowTwoPages();
    // The rows share one backlog, so records added by one row are still there for the next. Each
    // start is therefore worked out anew.
    struct Case {
        std::vector<TStep> extra;  // records appended by a script first
        int32_t position;          // -99: the first extra record
        const char* events;
        const char* what;
    } cases[] = {
        {{}, -5, "", "a position below the buffer shows nothing"},
        {{}, 40000, "", "the end shows nothing"},
        {{}, 123456, "", "past the end shows nothing"},
        {{message_test::Str("go"), Code("x")}, -99, "CONSOLE_CLS X_CONTROL(go)",
         "a first code other than a clear is followed by one"},
        {{Int(0xFF), Int(-1), Code("c"), Text("z")}, -99, "TEXT_DISP(30,100,10,20,0)",
         "a colour is not replayed; the first call is spent on it, so nothing clears the window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t position = c.position;
        if (!c.extra.empty()) {
            // Appending shifts older records: count back from the end.
            const size_t before = backlog_test::Records().size();
            ASSERT_TRUE(RunSteps(c.extra));
            position = kBacklogEnd;
            // One step back for each record added: after a colour code and "z", two steps from the
            // end land on the colour code.
            for (size_t k = before; k < backlog_test::Records().size(); ++k) position = FindBacklogRecordBefore(position);
        }
        // Set only after the extra steps have run, since their colour code and text would change
        // these values. The odd colour shows later whether the replay applied a logged one, and
        // the cursor shows whether the window was cleared: "z" at 30,100 means it was not.
        GetMessageState()->colour = 0x123456;
        GetMessageState()->cursorX = 30;
        GetMessageState()->cursorY = 100;
        ASSERT_TRUE(RunSteps({Call("console_replay", {position})}));
        EXPECT_EQ(EventText(), c.events);
        EXPECT_EQ(GlobalInt("@r@GLOBAL"), 0);
        // Starts that show nothing leave the replay early, and they too must drop the argument and
        // release the replay state.
        EXPECT_EQ(message_test::MainStackDepth(), 0);
        EXPECT_EQ(IsBacklogReplaying(), 0);
        EXPECT_EQ(GetMessageState()->colour, 0x123456);
    }
}

}  // namespace
