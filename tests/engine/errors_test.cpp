// The script error reporter: release-mode silence, the log line and box text,
// skip mode off, '%' in outside text, the Cancel exit, bounds; the
// release-mode flag.
#include "engine/errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/objects.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "engine/user_data_path.h"
#include "platform/headless/headless_control.h"
#include "platform/text_codec.h"
#include "engine/message_boxes.h"
#include "tests/support/scratch.h"

namespace {

class ReportScriptErrorTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = MakeScratchFolder("errors");
        SetUserDataDir(folder_.c_str());
        SetReleaseMode(0);
        ResetSkipModeState();
        platform::HeadlessClearBoxAnswers();
        platform::HeadlessClearShownBoxes();
    }
    void TearDown() override {
        SetUserDataDir("");
        SetReleaseMode(-1);
        ResetSkipModeState();
        platform::HeadlessClearBoxAnswers();
        std::filesystem::remove_all(folder_);
    }
    std::string Log() {
        std::ifstream in(folder_ / "debugout.log", std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    std::filesystem::path folder_;
};

TEST_F(ReportScriptErrorTest, ReleaseModeShowsNothingLogsNothingAndLeavesSkippingOn) {
    SetReleaseMode(1);
    SetSkipMode(kSkipModeForce);
    // Were a box shown, it would be answered and seen, not end the test.
    platform::HeadlessPushBoxAnswer(kBoxRetry);
    ReportScriptError("page_len_x : %s", "x");
    EXPECT_TRUE(platform::HeadlessShownBoxes().empty());
    EXPECT_FALSE(std::filesystem::exists(folder_ / "debugout.log"));
    EXPECT_TRUE(IsSkipping());
}

TEST_F(ReportScriptErrorTest, LogsAndShowsTheMessageAndStopsSkipping) {
    SetSkipMode(kSkipModeForce);
    platform::HeadlessPushBoxAnswer(kBoxRetry);
    ReportScriptError("page_len_x : ページが存在しません [%d]", 7);
    // Outside any script code there is no position to put in front.
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
    EXPECT_EQ(platform::HeadlessShownBoxes()[0], "page_len_x : ページが存在しません [7]");
    // The log holds the engine's code page, behind the date stamp.
    std::string expected = platform::FromUtf8("page_len_x : ページが存在しません [7]") + "\n";
    std::string log = Log();
    ASSERT_GE(log.size(), 12u);
    EXPECT_EQ(log.substr(11), " " + expected);
    EXPECT_FALSE(IsSkipping());
    EXPECT_EQ(IsSkipAll(), 0);
}

TEST_F(ReportScriptErrorTest, PercentInOutsideTextIsNotAConversion) {
    platform::HeadlessPushBoxAnswer(kBoxRetry);
    ReportScriptError("LoadObject : ファイル[%s.lmo]が存在しません。", "100%s%n%d");
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
    EXPECT_EQ(platform::HeadlessShownBoxes()[0], "LoadObject : ファイル[100%s%n%d.lmo]が存在しません。");
    EXPECT_EQ(ComposeScriptErrorText("50%d done"), "50%d done");
}

TEST_F(ReportScriptErrorTest, LongMessageIsCutInTheLogAndTheBox) {
    platform::HeadlessPushBoxAnswer(kBoxRetry);
    std::string longText(3000, 'm');
    ReportScriptError("%s", longText.c_str());
    std::string log = Log();
    EXPECT_EQ(log.size(), 12 + kDebugTextMax + 1);
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
    EXPECT_EQ(platform::HeadlessShownBoxes()[0], std::string(1023, 'm'));
}

TEST_F(ReportScriptErrorTest, CutLogLineNeverEndsInHalfACharacter) {
    // "m" then double-byte characters: the 2047-byte cut falls on a lead byte.
    std::string text = "m";
    while (text.size() < 3000) text += "\x82\xA0";
    EXPECT_EQ(ComposeScriptErrorText(text.c_str()).size(), kDebugTextMax);
    std::string even = "mm";
    while (even.size() < 3000) even += "\x82\xA0";
    EXPECT_EQ(ComposeScriptErrorText(even.c_str()).size(), kDebugTextMax - 1) << "the lone lead byte is dropped";
}

TEST_F(ReportScriptErrorTest, CancelEndsTheProgramWithMinusOne) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            platform::HeadlessPushBoxAnswer(kBoxCancel);
            ReportScriptError("thread(0)の終了には$system_end()を使用してください");
        },
        testing::ExitedWithCode(255), "");
}

// A loaded object with a small code block that frames can point into.
TScriptObject* LoadTestObject(const char* name) {
    std::vector<uint8_t> bytes(16, 0);
    std::memcpy(bytes.data(), "LumetoObjV1.000", 15);
    auto put32 = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put32(0xFFFFFFFFu);  // no entry
    put32(100);          // lines
    put32(0);            // no functions
    put32(16);           // code size
    bytes.resize(bytes.size() + 16, 0);
    return LoadScriptObjectFromBytes(name, bytes.data(), bytes.size());
}

class ScriptPositionTest : public ReportScriptErrorTest {
protected:
    void SetUp() override {
        ReportScriptErrorTest::SetUp();
        SwitchThread(NewThread(0));
    }
    void TearDown() override {
        FreeAllThreads();
        FreeAllObjects();
        ReportScriptErrorTest::TearDown();
    }
    // Frame k runs in object names[k] at lines[k] (frame 0 outermost).
    void EnterFrames(const std::vector<const char*>& names, const std::vector<int>& lines) {
        for (size_t k = 0; k < names.size(); ++k) {
            if (k > 0) PushFrame(CurrentThread);
            TCallFrame& frame = CurrentThread->frames[k];
            frame.code = names[k] != nullptr ? LoadTestObject(names[k])->code + 2 : nullptr;
            frame.currentLine = lines[k];
        }
    }
};

TEST_F(ScriptPositionTest, PrefixWithZeroToThreeCallersAndMore) {
    struct Case {
        std::vector<const char*> objects;
        std::vector<int> lines;
        const char* expected;
    };
    const Case cases[] = {
        {{"start"}, {12}, "START.LMO(12) : msg"},
        {{"a", "b"}, {3, 7}, "A.LMO(3).B.LMO(7) : msg"},
        {{"a", "b", "c"}, {3, 7, 9}, "A.LMO(3).B.LMO(7).C.LMO(9) : msg"},
        {{"a", "b", "c", "d"}, {3, 7, 9, 20}, "A.LMO(3).B.LMO(7).C.LMO(9).D.LMO(20) : \nmsg"},
        // Only the three innermost callers are shown.
        {{"a", "b", "c", "d", "e"}, {3, 7, 9, 20, 5}, "B.LMO(7).C.LMO(9).D.LMO(20).E.LMO(5) : \nmsg"},
        // The current code in no object: the message alone.
        {{"a", nullptr}, {3, 7}, "msg"},
        // A '%' in an object name is text, not a conversion.
        {{"100%s"}, {1}, "100%S.LMO(1) : msg"},
    };
    for (const Case& c : cases) {
        FreeAllThreads();
        SwitchThread(NewThread(0));
        EnterFrames(c.objects, c.lines);
        platform::HeadlessClearShownBoxes();
        platform::HeadlessPushBoxAnswer(kBoxRetry);
        ReportScriptError("%s", "msg");
        ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u) << c.expected;
        EXPECT_EQ(platform::HeadlessShownBoxes()[0], c.expected);
    }
}

TEST_F(ScriptPositionTest, DebugoutEntryNamesTheSourceInLowerCase) {
    EnterFrames({"START"}, {4});
    PushString("abc");
    PushFloat(2.5f);
    PushInt(1);
    EXPECT_EQ(DebugLogStack(3), "1 2.500000 abc \nstart.lms(4)\n-------------------");
    std::string log = Log();
    ASSERT_GT(log.size(), 11u);
    EXPECT_EQ(log.substr(11), " 1 2.500000 abc \nstart.lms(4)\n-------------------\n");
    SetReleaseMode(1);
    EXPECT_EQ(DebugLogStack(3), "");
}

TEST(ReleaseModeFlag, FoldsRegistrationResults) {
    struct Case {
        int before;
        int kind;
        int after;
    };
    const Case cases[] = {
        {-1, -2, -2},             // start of the update pass
        {-2, 0, 0},               // a data folder with files: development
        {-2, 2, 1},               // an archive of the newest format: release
        {0, 2, 1},                // the last deciding registration wins
        {1, 0, 0},    {0, 1, 0},  // older archive formats leave the flag
        {-2, -1, -2},             // nothing registered
        {1, 3, 1},
    };
    for (const Case& c : cases) {
        SetReleaseMode(c.before);
        UpdateReleaseMode(c.kind);
        EXPECT_EQ(GetReleaseMode(), c.after) << c.before << " + " << c.kind;
    }
    SetReleaseMode(-1);
}

}  // namespace
