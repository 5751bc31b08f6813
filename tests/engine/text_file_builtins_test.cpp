// The text-file built-ins: comma fields, quoted fields and whole lines as
// the reading rules cut them, CR LF and Shift-JIS lines written and read
// back, an archive entry read only to its end, long lines in pieces, names
// that would leave the game folder, and handles that are stale or forged.
#include "engine/text_file_builtins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/archives.h"
#include "engine/debug_log.h"
#include "engine/user_data_path.h"
#include "tests/engine/builtin_call_fixture.h"
#include "tests/support/scratch.h"
#include "tools/archive_packer.h"

namespace {

// Binary mode keeps CR LF as stored, so the tests can compare exact bytes. A file that cannot be
// opened gives an empty string, so a search in a log that does not exist simply finds nothing.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Gives each test a scratch root with two sibling folders: game_ is the data folder that file_open
// reads from, user_ takes written files and the debug log. Because they are siblings, a file
// placed directly in root_ lies outside the game folder.
class TextFileBuiltinsTest : public BuiltinCallFixture {
protected:
    void SetUp() override {
        BuiltinCallFixture::SetUp();
        RegisterTextFileBuiltins();
        ResetArchives();
        root_ = MakeScratchFolder("textfiles");
        // With an empty root the paths below would become "/game" and "/user", so the set-up stops
        // here.
        ASSERT_FALSE(root_.empty());
        game_ = root_ + "/game";
        user_ = root_ + "/user";
        std::filesystem::create_directories(game_);
        std::filesystem::create_directories(user_);
        SetDataDir(game_.c_str());
        // The log is closed before the user folder changes, so that the next message goes to
        // debugout.log under user_, which is where Log() looks.
        CloseDebugLog();
        SetUserDataDir(user_.c_str());
    }
    void TearDown() override {
        // Open text files and the log are closed before remove_all deletes the folders they belong
        // to.
        CloseAllTextFiles();
        CloseDebugLog();
        SetUserDataDir("");
        ResetArchives();
        std::filesystem::remove_all(root_);
        BuiltinCallFixture::TearDown();
    }

    void WriteGameFile(const std::string& name, const std::string& bytes) const {
        // A fatal assertion in a helper returns from the helper only; the calling test is marked
        // as failed but runs on.
        ASSERT_TRUE(WriteWholeFile(game_ + "/" + name, bytes));
    }
    // Handles are unsigned 32-bit values while scripts carry signed ones. The casts here and in
    // the read helpers keep the bits, so a handle survives the round trip.
    uint32_t Open(const std::string& name) { return static_cast<uint32_t>(CallInt("file_open", {Text(name)})); }
    int ReadInt(uint32_t h) { return CallInt("file_read", {Int(static_cast<int32_t>(h))}); }
    std::string ReadText(uint32_t h) { return CallText("file_read$", {Int(static_cast<int32_t>(h))}); }
    std::string ReadLine(uint32_t h) { return CallText("file_read_line$", {Int(static_cast<int32_t>(h))}); }
    std::string Log() const { return ReadWhole(user_ + "/debugout.log"); }

    std::string root_;
    std::string game_;
    std::string user_;
};

TEST_F(TextFileBuiltinsTest, FieldsSkipCommentsAndEmptyLinesAndATrailingCommaGivesOneMore) {
    WriteGameFile("table.csv", "1,2 ; the first line\n\n// a comment line\n3,\n");
    const uint32_t h = Open("table.csv");
    ASSERT_NE(h, kNoTextFile);
    std::vector<int> got;
    // The fourth read is the empty field after "3," and the fifth is the end of the file. Both
    // give 0, so an integer read cannot tell an empty field from the end.
    for (int k = 0; k < 5; ++k) got.push_back(ReadInt(h));
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 0, 0}));
}

TEST_F(TextFileBuiltinsTest, TextFieldsAndLinesFollowTheReadingRules) {
    struct Case {
        const char* content;
        // Entry k of calls produces entry k of expected, so both lists need the same length.
        // Mixing the two kinds of call shows that they share one reading position: after "a" is
        // taken from "a,b,c", the line reader returns "b,c".
        std::vector<const char*> calls;  // "$" file_read$, "L" file_read_line$
        std::vector<std::string> expected;
        const char* shows;
    };
    const Case cases[] = {
        {"\"y z\",\"\n", {"$", "$", "$"}, {"y z", "\"", ""}, "one pair of quotes goes; a lone quote stays; then the end"},
        {"a,b,c\n", {"$", "L", "L"}, {"a", "b,c", ""}, "the rest of the pending line, then the end"},
        {"  x , y  // note\n\n;all comment\nlast line; cut\n", {"$", "$", "L"}, {"x", "y", "last line"},
         "fields trimmed, comment lines skipped by the line reader too"},
        {"a,\nb\n", {"$", "$", "$"}, {"a", "", "b"}, "a trailing comma yields one more, empty, field"},
        {"a,\nb\n", {"$", "L", "L"}, {"a", "", "b"}, "its blank rest is read as an empty line"},
        {"\"\"\n", {"$"}, {""}, "two quotes enclose the empty text"},
    };
    for (const Case& c : cases) {
        WriteGameFile("case.txt", c.content);
        const uint32_t h = Open("case.txt");
        ASSERT_NE(h, kNoTextFile) << c.shows;
        for (size_t k = 0; k < c.calls.size(); ++k) {
            const std::string got = std::string(c.calls[k]) == "$" ? ReadText(h) : ReadLine(h);
            EXPECT_EQ(got, c.expected[k]) << c.shows << " (call " << k << ")";
        }
        // The next case overwrites the same file, so the handle is closed before that happens.
        CallInt("file_close", {Int(static_cast<int32_t>(h))});
    }
}

TEST_F(TextFileBuiltinsTest, ShiftJisLinesWithCrLfReadBackAsWritten) {
    // "表示" and "ソ" have the trail byte 0x5C; the comment after the field
    // still goes, the double-byte text stays whole.
    const std::string first = Sj("表示テスト");
    const std::string second = Sj("ソフト,２番");
    // The lone CR LF in the middle is an empty line and yields no field. The second read therefore
    // gives the first field of the last line, and the fourth read is already the end.
    WriteGameFile("sjis.txt", first + " ; " + Sj("注釈") + "\r\n\r\n" + second + "\r\n");
    const uint32_t h = Open("sjis.txt");
    EXPECT_EQ(ReadText(h), first);
    EXPECT_EQ(ReadText(h), Sj("ソフト"));
    EXPECT_EQ(ReadText(h), Sj("２番"));
    EXPECT_EQ(ReadText(h), "");
}

TEST_F(TextFileBuiltinsTest, AWrittenFileIsStoredAtCloseWithCrLfAndReadsBack) {
    const std::vector<std::string> lines = {Sj("一行目,表示"), "plain", Sj("三行目ソ")};
    // The set-up creates only user_, so the notes folder has to come into being along with the
    // file.
    const uint32_t h = OpenTextFileForWriting(user_, "notes/out.txt");
    ASSERT_NE(h, kNoTextFile);
    for (const std::string& line : lines) {
        // file_puts hands back the handle it was given rather than a count or a success flag.
        EXPECT_EQ(CallInt("file_puts", {Int(static_cast<int32_t>(h)), Text(line)}), static_cast<int32_t>(h));
    }
    // A newline inside a text is a line end of its own.
    CallInt("file_puts", {Int(static_cast<int32_t>(h)), Text("two\nparts")});
    EXPECT_FALSE(std::filesystem::exists(user_ + "/notes/out.txt")) << "nothing is written before the close";
    EXPECT_EQ(CallInt("file_close", {Int(static_cast<int32_t>(h))}), 0);
    EXPECT_EQ(ReadWhole(user_ + "/notes/out.txt"),
              lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\ntwo\r\nparts\r\n");

    // Read back through file_open with the user folder as the game folder.
    SetDataDir(user_.c_str());
    // The upper-case name with a backslash must find notes/out.txt: neither the letter case nor
    // the kind of separator matters when a file is opened.
    const uint32_t r = Open("NOTES\\OUT.TXT");
    ASSERT_NE(r, kNoTextFile);
    // The first line contains a comma, which the line reader keeps; file_read$ would stop there.
    EXPECT_EQ(ReadLine(r), lines[0]);
    EXPECT_EQ(ReadLine(r), lines[1]);
    EXPECT_EQ(ReadLine(r), lines[2]);
    EXPECT_EQ(ReadLine(r), "two");
    EXPECT_EQ(ReadLine(r), "parts");
    EXPECT_EQ(ReadLine(r), "");

    // Written again, the file is replaced as a whole.
    const uint32_t again = OpenTextFileForWriting(user_, "notes/out.txt");
    // The new content is far shorter than the old, so any bytes left over from the first version
    // would show up in the comparison.
    CallInt("file_puts", {Int(static_cast<int32_t>(again)), Text("only")});
    CloseTextFile(again);
    EXPECT_EQ(ReadWhole(user_ + "/notes/out.txt"), "only\r\n");
}

TEST_F(TextFileBuiltinsTest, AWrittenFileStopsGrowingAtItsLimit) {
    const uint32_t h = OpenTextFileForWriting(user_, "big.txt");
    const std::string chunk(1u << 20, 'b');
    // Each line is 1 MiB plus CR LF, so twenty of them go past the limit. The calls keep returning
    // true even after the file is full; only the log tells that lines were dropped.
    for (int k = 0; k < 20; ++k) ASSERT_TRUE(WriteTextFileLine(h, chunk.c_str()));
    ASSERT_TRUE(CloseTextFile(h));
    const auto size = std::filesystem::file_size(user_ + "/big.txt");
    EXPECT_LE(size, kWrittenTextMax);
    // A stored line takes 1048576 + 2 bytes. A remainder would mean that the limit had cut a line
    // in the middle instead of dropping it.
    EXPECT_EQ(size % (chunk.size() + 2), 0u) << "whole lines only";
    EXPECT_NE(Log().find("file_puts : the text file is full; further lines are dropped: big.txt"), std::string::npos);
}

TEST_F(TextFileBuiltinsTest, AnArchiveEntryIsReadOnlyToItsEnd) {
    // Without the entry's extent the reader would run on into the next
    // entry's bytes.
    ASSERT_TRUE(WriteArchive(game_ + "/data.arc", TPackFormat::kV3,
                             {{"first.txt", "1,2"}, {"second.txt", "7,8,9\n"}}));
    ASSERT_EQ(RegisterArchive("data", 0), kArchiveV3);
    for (const char* name : {"first.txt", "second.txt"}) {
        const uint32_t h = Open(name);
        std::vector<int> got;
        // One or two reads more than there are fields show that the end gives 0 again and again,
        // not bytes from the neighbour.
        for (int k = 0; k < 4; ++k) got.push_back(ReadInt(h));
        if (std::string(name) == "first.txt") EXPECT_EQ(got, (std::vector<int>{1, 2, 0, 0})) << name;
        else EXPECT_EQ(got, (std::vector<int>{7, 8, 9, 0})) << name;
    }
}

TEST_F(TextFileBuiltinsTest, ALongLineArrivesInPiecesOfAtMost2047Bytes) {
    WriteGameFile("long.txt", std::string(3000, 'x') + ",5\n");
    const uint32_t h = Open("long.txt");
    // The 3000 bytes arrive as 2047 and then 953. The cut is not a field boundary of its own, so
    // the next read gives the 5 behind the comma, not an empty field.
    EXPECT_EQ(ReadText(h).size(), kTextLinePieceMax);
    EXPECT_EQ(ReadText(h).size(), 3000 - kTextLinePieceMax);
    EXPECT_EQ(ReadInt(h), 5);
    EXPECT_EQ(ReadInt(h), 0);
}

TEST_F(TextFileBuiltinsTest, NamesThatLeaveTheGameFolderAreRefusedAndLogged) {
    // The target really exists and is readable, so an open that wrongly followed one of these
    // names would succeed and be noticed.
    ASSERT_TRUE(WriteWholeFile(root_ + "/secret.txt", "42\n"));
    std::filesystem::create_directories(game_ + "/sub");
    // The name "link.txt" looks harmless as text; only resolving the link shows that it leads out
    // of game_.
    std::filesystem::create_symlink(root_ + "/secret.txt", game_ + "/link.txt");
    WriteGameFile("inside.txt", "7\n");
    struct Case {
        const char* name;
        bool refused;
        const char* shows;
    };
    // What counts is where a name ends up, not whether it contains "..". "sub\..\..\secret.txt"
    // goes one down and two up and lands above game_, while "sub\..\inside.txt" goes one down and
    // one up and stays in it.
    const Case cases[] = {
        {"..\\secret.txt", true, "a parent folder"},
        {"sub\\..\\..\\secret.txt", true, "a climb hidden behind a folder"},
        {"/etc/hostname", true, "an absolute path"},
        {"C:\\secret.txt", true, "a drive"},
        {"link.txt", true, "a link inside that points outside"},
        {"sub\\..\\inside.txt", false, "a climb that stays inside is read"},
    };
    for (const Case& c : cases) {
        // Boxes from earlier rounds are cleared, so that the check below speaks of this open
        // alone.
        platform::HeadlessClearShownBoxes();
        const uint32_t h = Open(c.name);
        if (c.refused) {
            EXPECT_EQ(h, kNoTextFile) << c.shows;
            // The log grows over all the cases, so the search includes the name; a message from an
            // earlier case cannot satisfy it.
            EXPECT_NE(Log().find(std::string("refused a name outside the game folder: ") + c.name), std::string::npos)
                << c.shows;
            EXPECT_TRUE(platform::HeadlessShownBoxes().empty()) << c.shows << ": no Retry box for a refused name";
        } else {
            ASSERT_NE(h, kNoTextFile) << c.shows;
            EXPECT_EQ(ReadInt(h), 7) << c.shows;
        }
    }
}

TEST_F(TextFileBuiltinsTest, StaleAndForgedHandlesFindNothing) {
    WriteGameFile("a.txt", "1,2,3\n");
    const uint32_t open = Open("a.txt");
    // Opening the same file twice gives two separate handles, so one can be closed while the other
    // stays in use.
    const uint32_t closed = Open("a.txt");
    ASSERT_NE(open, closed);
    EXPECT_EQ(CallInt("file_close", {Int(static_cast<int32_t>(closed))}), 0);
    // A new value is needed here: if the old one came back, a script still holding it would read
    // from a file it never opened.
    const uint32_t reopened = Open("a.txt");
    EXPECT_NE(reopened, closed) << "a closed handle is not given again";
    // The values are a handle closed earlier, an invented one, -1 and 0. Each call must give its
    // neutral result: 0 or an empty text, and for file_puts the handle itself.
    const int32_t handles[] = {static_cast<int32_t>(closed), 0x7FFF1234, -1, 0};
    for (int32_t handle : handles) {
        EXPECT_EQ(CallInt("file_read", {Int(handle)}), 0) << handle;
        EXPECT_EQ(CallText("file_read$", {Int(handle)}), "") << handle;
        EXPECT_EQ(CallText("file_read_line$", {Int(handle)}), "") << handle;
        EXPECT_EQ(CallInt("file_puts", {Int(handle), Text("x")}), handle) << handle;
        EXPECT_EQ(CallInt("file_close", {Int(handle)}), 0) << handle;
    }
    EXPECT_NE(Log().find("file_read : the handle names no open text file"), std::string::npos);
    // The live handles were not disturbed.
    EXPECT_EQ(ReadInt(open), 1);
    // Each handle keeps its own position in the file: this one starts at 1 although the other has
    // already read that field.
    EXPECT_EQ(ReadInt(reopened), 1);
    EXPECT_EQ(ReadInt(open), 2);
    // A reading handle takes no lines, and nothing is written for it.
    CallInt("file_puts", {Int(static_cast<int32_t>(open)), Text("x")});
    EXPECT_EQ(ReadWhole(game_ + "/a.txt"), "1,2,3\n");
}

TEST_F(TextFileBuiltinsTest, OpensBeyondTheLimitAreRefused) {
    WriteGameFile("a.txt", "1\n");
    // The handles are dropped on purpose, as CloseAllTextFiles releases them below. The limit is
    // shared: once reading handles have used it up, opening for writing is refused too.
    for (size_t k = 0; k < kMaxOpenTextFiles; ++k) ASSERT_NE(Open("a.txt"), kNoTextFile) << k;
    EXPECT_EQ(Open("a.txt"), kNoTextFile);
    EXPECT_EQ(OpenTextFileForWriting(user_, "x.txt"), kNoTextFile);
    CloseAllTextFiles();
    // Success here shows that closing everything gives the places back.
    EXPECT_NE(Open("a.txt"), kNoTextFile);
}

}  // namespace
