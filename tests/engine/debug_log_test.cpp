// The debug log: entry format, appending, release-mode silence.
#include "engine/debug_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/errors.h"
#include "engine/user_data_path.h"
#include "tests/support/scratch.h"

namespace {

// Bytes come back unchanged, zero bytes included. A file that cannot be opened reads as an empty
// string, so a missing log or record shows up as a failed comparison in the caller.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Gives each test a scratch folder as its user data folder, with release mode off so that entries
// are written. TearDown closes the log before it removes the folder, and resets the process-wide
// path and flag for later tests.
class DebugLogTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = MakeScratchFolder("debug-log");
        SetUserDataDir(folder_.c_str());
        SetReleaseMode(0);
    }
    void TearDown() override {
        CloseDebugLog();
        SetUserDataDir("");
        SetReleaseMode(-1);
        std::filesystem::remove_all(folder_);
    }
    std::string Log() { return ReadFile(folder_ / "debugout.log"); }
    std::filesystem::path folder_;
};

TEST(DebugLogEntry, DateTimePrefixBlankTextNewline) {
    // tm_year counts from 1900 and tm_mon from 0, so month 2 prints as 03 and month 11 as 12.
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 2;  // March
    when.tm_mday = 5;
    when.tm_hour = 14;
    when.tm_min = 12;
    EXPECT_EQ(FormatDebugLogEntry(when, "hello\nworld"), "260305_1412 hello\nworld\n");
    when.tm_year = 2009 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 31;
    when.tm_hour = 0;
    when.tm_min = 7;
    EXPECT_EQ(FormatDebugLogEntry(when, ""), "091231_0007 \n");
}

TEST(DebugLogEntry, TextIsCutAt2047Bytes) {
    std::tm when{};
    std::string text(3000, 'x');
    std::string entry = FormatDebugLogEntry(when, text.c_str());
    // The prefix is 12 bytes: six date digits, an underscore, four time digits and a blank. The
    // newline comes after the cut and is not counted in the limit.
    EXPECT_EQ(entry.size(), 12 + kDebugTextMax + 1);
    EXPECT_EQ(entry.substr(12), std::string(kDebugTextMax, 'x') + "\n");
}

TEST_F(DebugLogTest, AppendsOneLinePerEntryWithTodaysStamp) {
    auto today = [] {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char text[8];
        std::strftime(text, sizeof text, "%y%m%d", &local);
        return std::string(text);
    };
    const std::string before = today();  // a run across midnight may see either day
    DebugLog("first");
    DebugLog("second");
    const std::string after = today();
    std::string log = Log();
    // regex_match must cover the whole log, so a stray byte or a third entry fails too.
    std::regex line("([0-9]{6}_[0-9]{4}) first\n([0-9]{6}_[0-9]{4}) second\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(log, match, line)) << log;
    const std::string stamped = match[1].str().substr(0, 6);
    EXPECT_TRUE(stamped == before || stamped == after) << stamped;
}

TEST_F(DebugLogTest, ReleaseModeWritesNothing) {
    SetReleaseMode(1);
    DebugLog("silent");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "debugout.log"));
}

TEST_F(DebugLogTest, UnwritableFolderIsSkippedSilently) {
    // Two levels are missing, so checking the upper one shows that logging creates no folders.
    SetUserDataDir((folder_ / "missing" / "deeper").c_str());
    DebugLog("nowhere");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
}

TEST_F(DebugLogTest, OpenDebugLogHandsTheLogToTheDesktopOpener) {
    // A stand-in for xdg-open, found first on PATH, records its arguments.
    std::filesystem::path bin = folder_ / "bin";
    std::filesystem::create_directories(bin);
    std::filesystem::path record = folder_ / "opened";
    {
        // The inner block closes the stream, so the script is complete on disk and no longer open
        // for writing when it is run.
        std::ofstream script(bin / "xdg-open");
        // Written aside and moved into place, so the record appears whole.
        script << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << record.string() << ".part' && mv '" << record.string()
               << ".part' '" << record.string() << "'\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    std::string oldPath = getenv("PATH") != nullptr ? getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    OpenDebugLog();
    setenv("PATH", oldPath.c_str(), 1);
    // Waits up to 20 seconds (2000 steps of 10 ms). If the record never appears, the comparison
    // below sees an empty string and fails.
    for (int i = 0; i < 2000 && !std::filesystem::exists(record); ++i) usleep(10000);
    // The script ends each argument with a zero byte, so this also proves that exactly one
    // argument was passed.
    EXPECT_EQ(ReadFile(record), (folder_ / "debugout.log").string() + std::string(1, '\0'));
}

}  // namespace

namespace {

TEST_F(DebugLogTest, TheLogStopsGrowingAtItsLimitWithALastLineSayingSo) {
    const std::string text(2000, 'x');
    // An entry takes 12 + 2000 + 1 = 2013 bytes, so this many would overrun the limit.
    const long entries = kDebugLogLimit / 2000 + 10;
    for (long k = 0; k < entries; ++k) DebugLog(text.c_str());
    const std::string log = Log();
    EXPECT_LE(static_cast<long>(log.size()), kDebugLogLimit + 200);
    EXPECT_GT(static_cast<long>(log.size()), kDebugLogLimit - 4000);
    // Starting at size - 2 skips the final newline and finds the one before the last line.
    const size_t lastLine = log.rfind('\n', log.size() - 2);
    EXPECT_NE(log.find("debugout.log", lastLine), std::string::npos) << "the last line says the log is full";
    DebugLog("after");
    EXPECT_EQ(Log().size(), log.size()) << "nothing more is written";
    CloseDebugLog();
}

TEST_F(DebugLogTest, ALinkWhereTheLogBelongsIsNotFollowed) {
    // Lies beside the scratch folder, where TearDown does not reach, so the test removes it
    // itself.
    const std::filesystem::path elsewhere = folder_.parent_path() / (folder_.filename().string() + "-elsewhere");
    { std::ofstream(elsewhere) << "kept\n"; }
    CloseDebugLog();
    std::filesystem::create_symlink(elsewhere, folder_ / "debugout.log");
    DebugLog("into the link");
    EXPECT_EQ(ReadFile(elsewhere), "kept\n");
    CloseDebugLog();
    std::filesystem::remove(elsewhere);
}

}  // namespace
