// The backlog's record buffer: the bytes of appended records, walking back
// and forward (the cut record at the front, the zeroed end of the walk),
// page and block starts, the searches and counts, trimming, the voice log's
// replayed files, and every search held to the buffer on arbitrary bytes.
#include "graphics/backlog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "backlog_records.h"

namespace {

// Appends the records ("\\" starts a code) to a cleared backlog; their
// positions, oldest first.
std::vector<int32_t> Build(const std::vector<std::string>& records) {
    ClearBacklog();
    for (const std::string& r : records) {
        if (!r.empty() && r[0] == '\\') AppendBacklogCode(r.c_str() + 1);
        else AppendBacklogText(r.c_str());
    }
    std::vector<int32_t> positions(records.size());
    int32_t at = kBacklogEnd;
    // A code's backslash stands in the record too: both kinds take the
    // string's length + 3.
    for (size_t k = records.size(); k-- > 0;) {
        at -= static_cast<int32_t>(records[k].size()) + 3;
        positions[k] = at;
    }
    return positions;
}

std::string Tail(size_t n) {
    std::string out;
    char hex[4];
    for (size_t k = kBacklogBufferSize - n; k < kBacklogBufferSize; ++k) {
        std::snprintf(hex, sizeof hex, "%02X", GetBacklogBuffer()[k]);
        out += (out.empty() ? "" : " ") + std::string(hex);
    }
    return out;
}

bool AllZeroBefore(size_t end) {
    for (size_t k = 0; k < end; ++k)
        if (GetBacklogBuffer()[k] != 0) return false;
    return true;
}

TEST(BacklogTest, RecordsArePackedAgainstTheEndNewestLast) {
    ClearBacklog();
    EXPECT_TRUE(AllZeroBefore(kBacklogBufferSize));
    AppendBacklogText("abc");
    EXPECT_EQ(Tail(6), "61 62 63 00 06 00") << "a text, NUL and its length (text + 3)";
    AppendBacklogCode("n");
    EXPECT_EQ(Tail(11), "61 62 63 00 06 00 5C 6E 00 05 00") << "a code behind a backslash, length code + 4";
    EXPECT_TRUE(AllZeroBefore(kBacklogBufferSize - 11)) << "the older bytes moved left, zeros in front";
    ClearBacklog();
    EXPECT_TRUE(AllZeroBefore(kBacklogBufferSize));
}

TEST(BacklogTest, RecordsAreWalkedBackAndForward) {
    const std::vector<int32_t> at = Build({"\\w", "abc", "\\p", "\\n", "", "de"});
    // Back from the end, one record a step, until the zeroed front.
    std::vector<int32_t> back;
    for (int32_t p = FindBacklogRecordBefore(kBacklogEnd); p >= 0; p = FindBacklogRecordBefore(p)) back.insert(back.begin(), p);
    EXPECT_EQ(back, at);
    EXPECT_EQ(FindBacklogRecordBefore(at[0]), -1) << "a length of 0 ends the walk";
    // Forward from the oldest to the end.
    std::vector<int32_t> forward;
    for (int32_t p = at[0]; p < kBacklogEnd; p = FindBacklogRecordAfter(p)) forward.push_back(p);
    EXPECT_EQ(forward, at);
    EXPECT_EQ(FindBacklogRecordAfter(at.back()), kBacklogEnd);
    EXPECT_EQ(backlog_test::RecordText(), "\\w abc \\p \\n  de") << "an empty text is a record too";
    EXPECT_TRUE(IsBacklogCodeRecord(at[2]));
    EXPECT_EQ(GetBacklogCodeLetter(at[2]), 'p');
    EXPECT_FALSE(IsBacklogCodeRecord(at[1]));
    EXPECT_EQ(GetBacklogCodeLetter(at[1]), 0);
    // Outside the buffer every walk ends.
    for (int32_t p : {-1, 0, 1, 40001}) EXPECT_EQ(FindBacklogRecordBefore(p), -1) << p;
    for (int32_t p : {-5, 40000, 40001}) EXPECT_EQ(FindBacklogRecordAfter(p), kBacklogEnd) << p;
    EXPECT_EQ(GetBacklogRecordString(-1), "");
    EXPECT_EQ(GetBacklogRecordString(kBacklogEnd), "");
}

TEST(BacklogTest, ARecordCutAtTheFrontEndsTheWalkBack) {
    ClearBacklog();
    AppendBacklogText(std::string(1000, 'x').c_str());
    const std::string y(1000, 'y');
    for (int k = 0; k < 39; ++k) AppendBacklogText(y.c_str());  // 39 x 1003 bytes: the x record loses 120
    const std::vector<std::string> records = backlog_test::Records();
    ASSERT_EQ(records.size(), 39u) << "the cut record is not walked onto";
    EXPECT_EQ(records.front(), y);
    const int32_t oldest = kBacklogEnd - 39 * 1003;
    EXPECT_EQ(FindBacklogRecordBefore(oldest), -1);
    EXPECT_EQ(GetBacklogBuffer()[0], 'x') << "the cut record's tail is still at the front";
    EXPECT_EQ(FindBacklogRecordAfter(0), oldest) << "walking forward from the tail reaches the first whole record";
    // A record too long for the whole buffer is not kept at all.
    const std::string huge(kBacklogBufferSize, 'z');
    AppendBacklogText(huge.c_str());
    EXPECT_EQ(backlog_test::Records().size(), 39u);
    EXPECT_EQ(GetBacklogBuffer()[0], 'x');
    // A whole record that starts below 3 is taken for a cut one too.
    ClearBacklog();
    AppendBacklogText(std::string(878, 'x').c_str());  // 881 bytes: starts at 2 once the rest is in
    for (int k = 0; k < 39; ++k) AppendBacklogText(y.c_str());
    EXPECT_EQ(GetBacklogBuffer()[1], 0);
    EXPECT_EQ(GetBacklogBuffer()[2], 'x');
    EXPECT_EQ(FindBacklogRecordBefore(oldest), -1);
    EXPECT_EQ(backlog_test::Records().size(), 39u);
}

// The backlog of the search cases, by index:
//  0 \w  1 A  2 \p  3 \n  4 B  5 \n  6 C  7 \p  8 \n  9 \w  10 \c  11 \w  12 D  13 \n  14 \n  15 E
// Pages start at 0, 9 and 11 (9 to 11 is empty); blocks also at 3, 8
// (n after p) and 14 (n after n), not at 5 and 13 (n after a text).
const std::vector<std::string> kHistory = {"\\w", "A", "\\p", "\\n", "B", "\\n", "C", "\\p",
                                           "\\n", "\\w", "\\c0x000000ff0xffffffff", "\\w", "D", "\\n", "\\n", "E"};

TEST(BacklogTest, PagesStartAtClearsAndBlocksAlsoAtNewlinesAfterAPauseOrNewline) {
    const std::vector<int32_t> at = Build(kHistory);
    std::string pages, blocks;
    for (size_t k = 0; k < at.size(); ++k) {
        SetBacklogMode(kBacklogPageMode);
        if (IsBacklogPageBreak(at[k])) pages += std::to_string(k) + " ";
        SetBacklogMode(kBacklogBlockMode);
        if (IsBacklogPageBreak(at[k])) blocks += std::to_string(k) + " ";
    }
    EXPECT_EQ(pages, "0 9 11 ");
    EXPECT_EQ(blocks, "0 3 8 9 11 14 ");
    for (int32_t p : {-2, -1, 40000, 40001}) EXPECT_TRUE(IsBacklogPageBreak(p)) << "outside the buffer: " << p;
    EXPECT_FALSE(IsBacklogPageBreak(at[1] + 1)) << "inside a record";
}

TEST(BacklogTest, SearchesFindThePageOrBlockBeforeAndAfter) {
    const std::vector<int32_t> at = Build(kHistory);
    constexpr int kEnd = 100;  // stands for kBacklogEnd in the rows
    constexpr int kAsGiven = 200;
    struct Case {
        bool next;
        TBacklogMode mode;
        int from;  // record index, kEnd, or a raw position with kAsGiven
        int32_t raw;
        int expected;  // record index, kEnd or kAsGiven
        const char* what;
    } cases[] = {
        {false, kBacklogPageMode, kAsGiven, kBacklogLastPage, 11, "-1: the last page, even with nothing seen"},
        {false, kBacklogBlockMode, kAsGiven, kBacklogLastPage, 11, "-1 asks in page mode whatever the mode"},
        {false, kBacklogPageMode, kAsGiven, kBacklogLastBlock, 14, "-2: the last block"},
        {false, kBacklogPageMode, kEnd, 0, 11, "the end itself walks as from the end"},
        {false, kBacklogPageMode, 11, 0, 0, "an empty page is passed over"},
        {false, kBacklogPageMode, 0, 0, 0, "the oldest page has none before it"},
        {false, kBacklogBlockMode, 14, 0, 11, "a block back to the clear"},
        {false, kBacklogBlockMode, 11, 0, 3, "clear and newline with nothing shown between are passed over"},
        {false, kBacklogBlockMode, 3, 0, 0, "back to the first clear"},
        {false, kBacklogPageMode, 13, 0, 11, "from inside a page to its start"},
        {false, kBacklogPageMode, 12, 0, 0, "from a page's first text: nothing of it is seen yet"},
        {false, kBacklogPageMode, kAsGiven, -3, kAsGiven, "below -2: as given"},
        {false, kBacklogPageMode, kAsGiven, 40001, kAsGiven, "past the end: as given"},
        {true, kBacklogPageMode, 0, 0, 11, "breaks with only codes between count as the last of them"},
        {true, kBacklogPageMode, 11, 0, 11, "the last page has none after it"},
        {true, kBacklogPageMode, 15, 0, 15, "the last record"},
        {true, kBacklogPageMode, kAsGiven, kBacklogLastPage, kEnd, "-1 stands for the end"},
        {true, kBacklogBlockMode, 0, 0, 3, "the next block"},
        {true, kBacklogBlockMode, 3, 0, 11, "the newline, clear, colour and clear in a row are one start"},
        {true, kBacklogBlockMode, 11, 0, 14, "a newline after a newline"},
        {true, kBacklogBlockMode, 14, 0, 14, "no block after the last"},
        {true, kBacklogBlockMode, kAsGiven, -2, kAsGiven, "-2 is no position here"},
        {true, kBacklogBlockMode, kAsGiven, 50000, kAsGiven, "past the end: as given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t from = c.from == kAsGiven ? c.raw : c.from == kEnd ? kBacklogEnd : at[static_cast<size_t>(c.from)];
        const int32_t expected = c.expected == kAsGiven ? c.raw
                                 : c.expected == kEnd   ? kBacklogEnd
                                                        : at[static_cast<size_t>(c.expected)];
        SetBacklogMode(c.mode);
        EXPECT_EQ(c.next ? FindNextBacklogPage(from) : FindPrevBacklogPage(from), expected);
    }
    // Only -1 and -2 change the mode.
    SetBacklogMode(kBacklogBlockMode);
    FindPrevBacklogPage(at[11]);
    EXPECT_EQ(GetBacklogMode(), kBacklogBlockMode);
    FindPrevBacklogPage(kBacklogLastPage);
    EXPECT_EQ(GetBacklogMode(), kBacklogPageMode);
    FindPrevBacklogPage(kBacklogLastBlock);
    EXPECT_EQ(GetBacklogMode(), kBacklogBlockMode);
}

TEST(BacklogTest, CountsAndBlockPositions) {
    const std::vector<int32_t> at = Build(kHistory);
    EXPECT_EQ(CountBacklogPages(), 2) << "the empty page between two clears is no page";
    EXPECT_EQ(CountBacklogBlocks(), 3) << "1 + the blocks before the last page";
    const struct {
        int n;
        size_t expected;
    } blocks[] = {{-5, 14}, {0, 14}, {1, 14}, {2, 11}, {3, 3}, {4, 0}, {5, 0}, {1000, 0}};
    for (const auto& b : blocks) EXPECT_EQ(FindBacklogBlockBack(b.n), at[b.expected]) << "block " << b.n;

    ClearBacklog();
    EXPECT_EQ(CountBacklogPages(), 1) << "a fresh backlog has one page";
    EXPECT_EQ(CountBacklogBlocks(), 1);
    EXPECT_EQ(FindBacklogBlockBack(3), kBacklogEnd);
    Build({"A", "\\p", "\\n", "B"});
    EXPECT_EQ(CountBacklogPages(), 1) << "text without a clear";
    EXPECT_EQ(CountBacklogBlocks(), 2) << "walked back from the end when no page starts";
}

TEST(BacklogTest, TrimDropsTheTwoNewestPagesAndKeepsTheClearBeforeThem) {
    struct Case {
        std::vector<std::string> records;
        bool trimmed;
        const char* after;
        const char* what;
    } cases[] = {
        {{"\\w", "A", "\\w", "B", "\\w", "C"}, true, "\\w A \\w", "three pages: the first and the clear after it stay"},
        {{"\\w", "A", "\\n"}, true, "\\w", "a single page keeps its clear"},
        {{"\\wide", "A", "\\w", "B"}, true, "\\wide", "a longer clear code is kept whole"},
        {{"A", "\\n", "B"}, false, "A \\n B", "no clear: nothing changes"},
        {{}, false, "", "an empty backlog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build(c.records);
        EXPECT_EQ(TrimBacklog(), c.trimmed);
        EXPECT_EQ(backlog_test::RecordText(), c.after);
        // Everything in front of the kept records is zero.
        size_t kept = 0;
        for (const std::string& r : backlog_test::Records()) kept += r.size() + 3;
        if (c.trimmed) {
            EXPECT_TRUE(AllZeroBefore(kBacklogBufferSize - kept));
        }
    }
}

TEST(BacklogTest, ReplayedVoicesFillTheOpenOrTheNextEntry) {
    struct Case {
        int count;
        int firstOpen;  // entry 0's open flag
        std::vector<std::string> names;
        int entry;
        const char* first;
        const char* more;
        const char* what;
    } cases[] = {
        {0, 0, {"v01"}, 0, "v01", "", "an empty log: the next entry"},
        {0, 0, {"v01", "v02", "v03"}, 0, "v01", "v02,v03", "further voices join the entry"},
        {1, 1, {"v02"}, 0, "x", "v02", "the counted entry while its quotation is open"},
        {1, 0, {"v02"}, 1, "v02", "", "a closed quotation: the next entry"},
        {0, 0, {"", "v01"}, 0, "v01", "", "an empty name is no voice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearVoiceLog();
        if (c.count > 0) std::strcpy(GetVoiceLogEntry(0)->firstFile, "x");
        GetVoiceLogEntry(0)->open = c.firstOpen;
        SetVoiceLogCount(c.count);
        for (const std::string& name : c.names) AddVoiceLogFile(name.c_str());
        EXPECT_STREQ(GetVoiceLogEntry(c.entry)->firstFile, c.first);
        EXPECT_STREQ(GetVoiceLogEntry(c.entry)->moreFiles, c.more);
        EXPECT_EQ(GetVoiceLogCount(), c.count) << "only the drawn quotation counts an entry";
    }
    // A full log takes nothing more.
    ClearVoiceLog();
    SetVoiceLogCount(kVoiceLogEntries);
    GetVoiceLogEntry(kVoiceLogEntries - 1)->open = 1;
    AddVoiceLogFile("v21");
    for (int n = 0; n < kVoiceLogEntries; ++n) EXPECT_STREQ(GetVoiceLogEntry(n)->firstFile, "") << n;
    EXPECT_EQ(GetVoiceLogEntry(-1), nullptr);
    EXPECT_EQ(GetVoiceLogEntry(kVoiceLogEntries), nullptr);
    // Names are bounded to the entry's fields.
    ClearVoiceLog();
    const std::string longName(400, 'a');
    AddVoiceLogFile(longName.c_str());
    AddVoiceLogFile(longName.c_str());
    EXPECT_EQ(std::strlen(GetVoiceLogEntry(0)->firstFile), kVoiceFileSize - 1);
    EXPECT_EQ(std::strlen(GetVoiceLogEntry(0)->moreFiles), kVoiceFileSize - 1);
    ClearVoiceLog();
}

// Save files bring backlog bytes from outside: on any bytes every search
// stays inside the buffer and answers a start it can stand behind.
TEST(BacklogTest, SearchesOnArbitraryBytesStayInsideAndAnswerStarts) {
    std::mt19937 random(28);
    const uint8_t alphabet[] = {0x00, 0x5C, 'w', 'n', 'p', 'v', 0x03, 0x04, 0x05, 0x06, 0xFF, 'a'};
    for (int round = 0; round < 40; ++round) {
        uint8_t* bytes = GetBacklogBuffer();
        for (size_t k = 0; k < kBacklogBufferSize; ++k) bytes[k] = alphabet[random() % sizeof alphabet];
        if (round % 4 == 0) bytes[kBacklogBufferSize - 1] = 0x9C;  // a huge last length
        for (int probe = 0; probe < 200; ++probe) {
            const int32_t p = static_cast<int32_t>(random() % (kBacklogBufferSize + 3));
            for (TBacklogMode mode : {kBacklogPageMode, kBacklogBlockMode}) {
                SetBacklogMode(mode);
                const int32_t prev = FindPrevBacklogPage(p);
                EXPECT_TRUE(prev == p || (prev >= 3 && prev < p && IsBacklogPageBreak(prev))) << p << " -> " << prev;
                SetBacklogMode(mode);
                const int32_t next = FindNextBacklogPage(p);
                EXPECT_TRUE(next == p || (next > p && next < kBacklogEnd && IsBacklogPageBreak(next))) << p << " -> " << next;
            }
            EXPECT_LE(GetBacklogRecordString(p).size(), kBacklogBufferSize);
            const int32_t after = FindBacklogRecordAfter(p);
            EXPECT_TRUE(after > p || after == kBacklogEnd);
        }
        EXPECT_GE(CountBacklogPages(), 1);
        EXPECT_GE(CountBacklogBlocks(), 1);
        TrimBacklog();
    }
    ClearBacklog();
}

}  // namespace
