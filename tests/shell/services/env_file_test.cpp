// Tests of the environment-file reader and the lookups by key.
#include "shell/services/env_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/archives.h"
#include "platform/path_resolver.h"
#include "tools/archive_packer.h"

namespace fs = std::filesystem;

namespace {

// Checks the environment-file reader from raw text up to files found on disk or in an archive.
// Tables of small texts go through ParseEnvText, and the results are read either from the entry
// list itself or through the lookups with a default. The load tests make a scratch folder the
// current directory, put an archive or a loose file there and call LoadEnvFile. The parsed entries
// are shared by the whole process, so they are freed around each test and between table rows; an
// earlier entry of the same key could otherwise answer for a later row.
struct TParseCase {
    const char* what;
    std::string text;
    const char* key;
    std::optional<std::string> expected;  // none: the key has no entry
};

// Used to build texts of an exact line count; a count of 0 gives an empty string.
std::string Repeat(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

class EnvFileTest : public ::testing::Test {
protected:
    void SetUp() override { FreeEnvFile(); }
    void TearDown() override { FreeEnvFile(); }

    // Walks the list instead of calling GetEnvString, so that null tells a missing entry from an
    // empty or default value. The first match is returned, and the pointer belongs to the entry,
    // so it must not be used after FreeEnvFile.
    static const char* Lookup(const char* key) {
        for (const TEnvEntry* entry = GetEnvEntries(); entry != nullptr; entry = entry->next) {
            if (std::strcmp(entry->key, key) == 0) return entry->value;
        }
        return nullptr;
    }
};

TEST_F(EnvFileTest, ParserEdgeCases) {
    const TParseCase cases[] = {
        {"key and value", "MAX_FPS 30\n", "MAX_FPS", "30"},
        {"several blanks and tabs separate", "MAX_FPS \t  \t60\n", "MAX_FPS", "60"},
        {"a third token is ignored", "TITLEBAR first second\n", "TITLEBAR", "first"},
        {"a key alone gives no entry", "MAX_FPS\nOTHER 1\n", "MAX_FPS", std::nullopt},
        {"a key alone at the end of the file", "MAX_FPS", "MAX_FPS", std::nullopt},
        {"line starting with a blank is a comment", " MAX_FPS 30\n", "MAX_FPS", std::nullopt},
        {"line starting with a tab is a comment", "\tMAX_FPS 30\n", "MAX_FPS", std::nullopt},
        {"line starting with a slash is a comment", "/MAX_FPS 30\n", "/MAX_FPS", std::nullopt},
        {"line starting with two slashes is a comment", "//MAX_FPS 30\n", "//MAX_FPS", std::nullopt},
        {"[EOF] ends the file", "[EOF]\nMAX_FPS 30\n", "MAX_FPS", std::nullopt},
        {"[EOF] with more on its line ends the file", "[EOF]rest of line\nMAX_FPS 30\n", "MAX_FPS", std::nullopt},
        {"[EOF] later in a line does not end it", "A x [EOF]\nMAX_FPS 30\n", "MAX_FPS", "30"},
        {"entries before [EOF] stay", "MAX_FPS 30\n[EOF]\nAGGSKIP 2\n", "MAX_FPS", "30"},
        {"first entry of a key wins", "MAX_FPS 30\nMAX_FPS 60\n", "MAX_FPS", "30"},
        {"keys are case-sensitive", "max_fps 30\n", "MAX_FPS", std::nullopt},
        {"bar becomes a blank", "TITLEBAR My|Game\n", "TITLEBAR", "My Game"},
        {"bar before a hyphen", "ALTGENDER |-\n", "ALTGENDER", " -"},
        {"bar as trail byte of a double-byte character is kept", "NAME \x83|x|\n", "NAME", "\x83|x "},
        {"CR LF line ends", "MAX_FPS 30\r\nAGGSKIP 2\r\n", "AGGSKIP", "2"},
        {"control bytes end the value", "MAX_FPS 30\x01junk\n", "MAX_FPS", "30"},
        {"Ctrl+Z ends the text", "MAX_FPS 30\n\x1A" "AGGSKIP 2\n", "AGGSKIP", std::nullopt},
        {"value 99 blanks after the key", "KEY" + std::string(99, ' ') + "v\n", "KEY", "v"},
        {"value 100 blanks after the key is too far", "KEY" + std::string(100, ' ') + "v\n", "KEY", std::nullopt},
        {"line 400 is read", Repeat("/comment\n", 399) + "KEY v\n", "KEY", "v"},
        {"line 401 is not read", Repeat("\n", 400) + "KEY v\n", "KEY", std::nullopt},
        {"a line of 511 bytes goes on as the next line",
         "LONG " + std::string(506, 'x') + "NEXT val\n", "NEXT", "val"},
        {"the first 511 bytes of a long line",
         "LONG " + std::string(506, 'x') + "NEXT val\n", "LONG", std::string(506, 'x')},
        {"a zero byte separates like a blank", std::string("KEY\0 v\n", 7), "KEY", "v"},
    };
    for (const TParseCase& row : cases) {
        SCOPED_TRACE(row.what);
        FreeEnvFile();
        // The size is passed along, so a zero byte inside the text reaches the parser instead of
        // ending it.
        ParseEnvText(row.text.data(), row.text.size());
        const char* value = Lookup(row.key);
        if (!row.expected) {
            EXPECT_EQ(value, nullptr) << value;
        } else {
            // Building a string from a null pointer is undefined, so a missing entry has to stop
            // the test here.
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(std::string(value), *row.expected);
        }
    }
}

// Duplicates stay in the list in file order; it is the lookup that settles on the first, so A
// gives 1 and not 3.
TEST_F(EnvFileTest, EntriesKeepFileOrderWithDuplicates) {
    const std::string text = "A 1\nB 2\nA 3\n";
    ParseEnvText(text.data(), text.size());
    std::string seen;
    for (const TEnvEntry* entry = GetEnvEntries(); entry != nullptr; entry = entry->next) {
        seen += std::string(entry->key) + "=" + entry->value + ";";
    }
    EXPECT_EQ(seen, "A=1;B=2;A=3;");
    EXPECT_EQ(GetEnvInt("A", -7), 1);
}

TEST_F(EnvFileTest, IntegerValues) {
    // Text without digits gives 0, not the caller's default, and numbers outside the int range
    // stop at its nearest end: 2147483648 gives INT_MAX.
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"30", 30},          {"-5", -5},           {"+7", 7},
        {"12abc", 12},       {"abc", 0},           {"-", 0},
        {"|5", 5},  // the bar is a blank, and leading blanks are skipped
        {"2147483647", INT_MAX},   {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},   {"-2147483649", INT_MIN},
        {"99999999999999999999999", INT_MAX},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.value);
        // Each row uses the key NUM again, and the first entry of a key wins, so the previous
        // row's entry has to go.
        FreeEnvFile();
        std::string text = std::string("NUM ") + row.value + "\n";
        ParseEnvText(text.data(), text.size());
        EXPECT_EQ(GetEnvInt("NUM", -12345), row.expected);
    }
    // The default comes back only when the key has no entry; -12345 is a value that no row
    // expects.
    EXPECT_EQ(GetEnvInt("MISSING", -12345), -12345);
}

TEST_F(EnvFileTest, StringCopiesAreCutPaddedAndTerminated) {
    const std::string text = "TITLEBAR abcdef\n";
    ParseEnvText(text.data(), text.size());
    char buffer[8];
    // Filling with Z makes each byte that the call writes, or leaves alone, visible.
    std::memset(buffer, 'Z', sizeof buffer);
    // The length includes the terminator: with 4, three characters of abcdef and a zero byte are
    // written. The call returns the caller's own buffer.
    EXPECT_EQ(GetEnvString("TITLEBAR", buffer, 4, "dflt"), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'Z');  // nothing written past the given length

    std::memset(buffer, 'Z', sizeof buffer);
    GetEnvString("TITLEBAR", buffer, 8, nullptr);
    EXPECT_STREQ(buffer, "abcdef");
    // The text and its terminator take bytes 0 to 6, so a zero in byte 7 can only come from
    // padding.
    EXPECT_EQ(buffer[7], '\0');

    std::memset(buffer, 'Z', sizeof buffer);
    GetEnvString("MISSING", buffer, 8, "dflt");
    EXPECT_EQ(std::string(buffer, 8), std::string("dflt\0\0\0\0", 8));  // zero padded

    // A null default counts as an empty string.
    GetEnvString("MISSING", buffer, 8, nullptr);
    EXPECT_STREQ(buffer, "");
}

// The file is read through the data-file layer: loose first, else from a
// registered archive, and then only the entry's own bytes.
class EnvFileLoadTest : public EnvFileTest {
protected:
    void SetUp() override {
        EnvFileTest::SetUp();
        // mkdtemp replaces the X characters in place, so the string must be writable and
        // afterwards holds the real folder name.
        std::string pattern = ::testing::TempDir() + "envload-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        previous_ = fs::current_path();
        fs::current_path(folder_);
        ResetArchives();
        // The current folder has just changed, so paths resolved for an earlier test must not be
        // reused.
        platform::ClearPathResolverCache();
    }
    void TearDown() override {
        ResetArchives();
        // The old directory is restored before the scratch folder is removed, so the process is
        // never left in a deleted folder.
        fs::current_path(previous_);
        fs::remove_all(folder_);
        EnvFileTest::TearDown();
    }
    fs::path folder_, previous_;
};

TEST_F(EnvFileLoadTest, ReadsAnArchiveEntryAndNothingPastIt) {
    // The entry has no line break at its end while the others begin with one. A read running past
    // the entry would therefore see "LEAKED 1" as a line of its own, and MAX_FPS would still be
    // 30, so only the HasEnvKey check would notice.
    std::vector<TPackFile> files = {{"lumeto.env", "TITLEBAR FromArchive\nMAX_FPS 30"}};
    // Entries whose data follows the environment file's in the archive.
    bool oneFollows = false;
    for (int i = 0; i < 8; ++i) {
        std::string name = "other" + std::to_string(i) + ".txt";
        files.push_back({name, "\nLEAKED 1\n"});
        // Whether another entry lies behind this one depends on the keys made from the names, so
        // the test confirms that at least one does; without it the leak check could pass for
        // nothing.
        if (PackKey(TPackFormat::kV2, name) > PackKey(TPackFormat::kV2, "lumeto.env")) oneFollows = true;
    }
    ASSERT_TRUE(oneFollows);
    ASSERT_TRUE(WriteArchive((folder_ / "data.arc").string(), TPackFormat::kV2, files));
    // The result is the format found: 1 here for kV2, and 2 for the kV3 archive in the next test.
    ASSERT_EQ(RegisterArchive("data", 0), 1);

    EXPECT_EQ(LoadEnvFile(GetEnvFileName()), 0);
    char title[32];
    EXPECT_STREQ(GetEnvString("TITLEBAR", title, sizeof title, ""), "FromArchive");
    EXPECT_EQ(GetEnvInt("MAX_FPS", 0), 30);
    EXPECT_FALSE(HasEnvKey("LEAKED"));
}

TEST_F(EnvFileLoadTest, ALooseFileComesFirst) {
    ASSERT_TRUE(WriteArchive((folder_ / "data.arc").string(), TPackFormat::kV3,
                             {{"lumeto.env", "TITLEBAR FromArchive\n"}}));
    ASSERT_EQ(RegisterArchive("data", 0), 2);
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded. AGGSKIP stands only in the loose file, which shows that its text was the one
    // parsed.
    std::ofstream(folder_ / "lumeto.env", std::ios::binary) << "TITLEBAR Loose\r\nAGGSKIP 2\r\n";
    // The file was created after the last clearing, so a remembered failure to find it must not
    // hide it.
    platform::ClearPathResolverCache();
    EXPECT_EQ(LoadEnvFile("lumeto.env"), 0);
    char title[32];
    EXPECT_STREQ(GetEnvString("TITLEBAR", title, sizeof title, ""), "Loose");
    EXPECT_EQ(GetEnvInt("AGGSKIP", 0), 2);
}

TEST(EnvFileName, BlankResourceNameMeansDefaultFile) {
    // The archive test packs its entry as lumeto.env and loads it by this function, so changing
    // the default name breaks that test as well.
    EXPECT_STREQ(GetEnvFileName(), "lumeto.env");
}

}  // namespace
