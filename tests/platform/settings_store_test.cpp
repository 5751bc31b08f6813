// Tests of the file-backed settings store: values survive a restart, writes
// are atomic, and no key level or value name reaches outside its key.
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the settings store against a new temporary folder for each test and checks it from two
// sides: through its own read, list and delete calls, and by looking straight at the files below
// the folder. The store's folder and its rename failure switch are process-wide, so SetUp points
// the store at the new folder before a test writes anything, and TearDown resets both before the
// folder goes. Some tests write into the store's file by hand to play damage, and others fork
// children to play a restart or a second program. Children leave through an immediate exit, so
// they never reach TearDown and delete the folder under the parent.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "settings-XXXXXX";
        // mkdtemp replaces the six X characters in place, which is why the pattern is a writable
        // string and holds the real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        platform::SetSettingsFolderForTest(folder_);
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT while renames are set to fail would otherwise pass
        // that state on to the next test.
        platform::SetSettingsRenameFailureForTest(false);
        platform::SetSettingsFolderForTest("");
        fs::remove_all(folder_);
    }

    static std::string ReadString(std::string_view key, std::string_view name) {
        int type = 0;
        std::string data;
        // A failed read becomes a text that no test stores, so one string comparison covers both
        // presence and content. The type is dropped; tests that care about it call ReadSetting
        // themselves.
        if (!platform::ReadSetting(platform::kSettingsUser, key, name, &type, &data)) return "<missing>";
        return data;
    }

    static std::string FileText(const fs::path& path) {
        // Binary mode keeps line ends as they are, so two results are equal only if the files
        // match byte for byte. A file that cannot be opened gives an empty text.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Every file and folder below the store, relative to it.
    std::vector<std::string> Tree() const {
        std::vector<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
            paths.push_back(fs::relative(entry.path(), folder_).string());
        }
        // Directory iteration has no fixed order, so two listings can be compared only once
        // sorted.
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    std::string folder_;
};

// Three levels, parted by single backslashes; each becomes one folder on disk.
constexpr const char* kKey = "Software\\LUMETO_SYSTEM\\LUMETO_RUNTIME";

// std::_Exit runs no destructors, exit handlers or stream flushes, so the parent can find the
// values only if WriteSetting had already handed them to the file system when it returned.
TEST_F(SettingsStoreTest, ValuesSurviveARestartOfTheProgram) {
    // The writes happen in a child process that then ends; the parent
    // reads what reached the disk.
    EXPECT_EXIT(
        {
            platform::WriteSetting(platform::kSettingsUser, kKey, "MusicVolume", platform::kSettingString,
                                   "650", false);
            platform::WriteSetting(platform::kSettingsUser, kKey, "Editor", platform::kSettingString,
                                   "vi +%line% \"%fn%\"", true);
            platform::WriteSetting(platform::kSettingsUser, kKey, "MusicVolume", platform::kSettingString,
                                   "300", false);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadString(kKey, "MusicVolume"), "300");
    EXPECT_EQ(ReadString(kKey, "musicvolume"), "300");  // names ignore ASCII case
    EXPECT_EQ(ReadString(kKey, "Editor"), "vi +%line% \"%fn%\"");
    // Key levels ignore ASCII case just as value names do, although the folders were made with the
    // first spelling.
    EXPECT_EQ(ReadString("software\\lumeto_system\\LUMETO_RUNTIME", "Editor"), "vi +%line% \"%fn%\"");
    EXPECT_EQ(ReadString(kKey, "Missing"), "<missing>");
    // Starting at -1 shows up a count that was never filled in. The three writes used two names,
    // so two values are expected: the second MusicVolume replaced the first.
    int subkeys = -1, values = -1;
    ASSERT_TRUE(platform::QuerySettingsKey(platform::kSettingsUser, kKey, &subkeys, &values));
    EXPECT_EQ(subkeys, 0);
    EXPECT_EQ(values, 2);
}

TEST_F(SettingsStoreTest, FailedRenameLeavesTheOldFileWhole) {
    ASSERT_EQ(platform::WriteSetting(platform::kSettingsUser, kKey, "A", platform::kSettingString, "1", true), 0);
    ASSERT_EQ(platform::WriteSetting(platform::kSettingsUser, kKey, "B", platform::kSettingString, "2", true), 0);
    // Both values live in this one file, so a botched rewrite of A could lose B as well; that is
    // why B is read again at the end.
    fs::path valuesFile = fs::path(platform::GetSettingsKeyFolder(platform::kSettingsUser, kKey)) / ".values";
    const std::string before = FileText(valuesFile);
    const std::vector<std::string> treeBefore = Tree();

    platform::SetSettingsRenameFailureForTest(true);
    // One failing write changes a value that exists and the next adds a new one. Both must report
    // -1 and leave the file as it was.
    EXPECT_EQ(platform::WriteSetting(platform::kSettingsUser, kKey, "A", platform::kSettingString, "changed", true), -1);
    EXPECT_EQ(platform::WriteSetting(platform::kSettingsUser, kKey, "C", platform::kSettingString, "3", false), -1);
    platform::SetSettingsRenameFailureForTest(false);

    EXPECT_EQ(FileText(valuesFile), before);
    EXPECT_EQ(Tree(), treeBefore);  // no temporary file left behind
    EXPECT_EQ(ReadString(kKey, "A"), "1");
    EXPECT_EQ(ReadString(kKey, "B"), "2");
    EXPECT_EQ(ReadString(kKey, "C"), "<missing>");
}

TEST_F(SettingsStoreTest, NamesAndDataOfAnyBytesStayInTheirKey) {
    // The name with a zero byte needs its length given, 9, or the string would end after "zero".
    // The name ".values" equals that of the store's own file and must still be only a value inside
    // it.
    const std::string names[] = {
        "..\\..\\evil", "../../evil", "line\nbreak", "tab\tname", "100%", "=", "", ".values",
        std::string("zero\0byte", 9), "\x83\x5C\x83\x74\x83\x67",  // double-byte text whose trail byte is "\"
    };
    // Tab and line feed part the fields and lines of the values file and the percent sign starts
    // an escape, so each must be escaped to come back unchanged. Appending the name to the data
    // makes a mix-up between two values visible.
    const std::string data = "multi\nline\tdata with 100% and \r and \x01";
    for (const std::string& name : names) {
        ASSERT_EQ(platform::WriteSetting(platform::kSettingsUser, kKey, name, platform::kSettingString,
                                         data + name, false), 0)
            << name;
    }
    // Reading starts only after the last write, so a name that overwrote an earlier one would be
    // caught.
    for (const std::string& name : names) EXPECT_EQ(ReadString(kKey, name), data + name) << name;
    // One key folder holding its values file and its lock, and nothing else anywhere.
    std::vector<std::string> tree = Tree();
    EXPECT_EQ(tree, (std::vector<std::string>{"user", "user/Software", "user/Software/LUMETO_SYSTEM",
                                              "user/Software/LUMETO_SYSTEM/LUMETO_RUNTIME",
                                              "user/Software/LUMETO_SYSTEM/LUMETO_RUNTIME/.lock",
                                              "user/Software/LUMETO_SYSTEM/LUMETO_RUNTIME/.values"}));
}

TEST_F(SettingsStoreTest, KeyLevelsCannotLeaveTheRoot) {
    const struct {
        const char* level;
        bool valid;
    } cases[] = {
        {"..", true}, {".", true}, {".values", true}, {"a/b", true}, {"/etc", true},
        {"%2E%2E", true}, {"\x83\x5C", true},  // trail byte "\" is not a separator
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.level);
        std::string key = std::string("Software\\") + row.level;
        ASSERT_EQ(platform::WriteSetting(platform::kSettingsUser, key, "v", platform::kSettingString, "x", false), 0);
        EXPECT_EQ(ReadString(key, "v"), "x");
        fs::path keyFolder = platform::GetSettingsKeyFolder(platform::kSettingsUser, key);
        // Whatever the level contains, its folder must be a direct child of "Software": "a/b" may
        // not turn into a folder "b" inside "a", nor ".." into the parent.
        EXPECT_EQ(keyFolder.parent_path(), fs::path(folder_) / "user" / "Software");
        // The listing must give the level back as it was written, so the folder name has to be
        // decodable without loss. ".." and the literal "%2E%2E" are both stored here and each must
        // be listed as itself.
        std::vector<std::string> subkeys = platform::ListSettingsSubkeys(platform::kSettingsUser, "Software");
        EXPECT_NE(std::find(subkeys.begin(), subkeys.end(), row.level), subkeys.end());
    }
    // Nothing was created beside the two roots' folder.
    for (const auto& entry : fs::directory_iterator(folder_)) EXPECT_EQ(entry.path().filename(), "user");
    // Empty levels are not keys.
    EXPECT_EQ(platform::WriteSetting(platform::kSettingsUser, "Software\\\\x", "v", 1, "x", false), -1);
    EXPECT_EQ(platform::WriteSetting(platform::kSettingsUser, "\\Software", "v", 1, "x", false), -1);
    EXPECT_EQ(platform::WriteSetting(7, "Software", "v", 1, "x", false), -1);  // no such root
}

TEST_F(SettingsStoreTest, KeysAreDeletedOnlyWithoutSubkeys) {
    // Writing to the inner key also creates "Software\A", which holds no value of its own.
    ASSERT_EQ(platform::WriteSetting(platform::kSettingsUser, "Software\\A\\B", "v", 1, "x", false), 0);
    EXPECT_EQ(platform::DeleteSettingsKey(platform::kSettingsUser, "Software\\A"), -1);
    EXPECT_TRUE(platform::SettingsKeyExists(platform::kSettingsUser, "Software\\A\\B"));
    // The lower-case spelling must find and delete the same key.
    EXPECT_EQ(platform::DeleteSettingsKey(platform::kSettingsUser, "Software\\a\\b"), 0);
    EXPECT_FALSE(platform::SettingsKeyExists(platform::kSettingsUser, "Software\\A\\B"));
    EXPECT_EQ(platform::DeleteSettingsKey(platform::kSettingsUser, "Software\\A"), 0);
    // Deleting a key that is already gone reports failure, not success.
    EXPECT_EQ(platform::DeleteSettingsKey(platform::kSettingsUser, "Software\\A"), -1);
    EXPECT_EQ(platform::DeleteSettingsKey(platform::kSettingsUser, ""), -1);  // never the root
    EXPECT_TRUE(fs::is_directory(fs::path(folder_) / "user"));
}

TEST_F(SettingsStoreTest, KeyHoldingAForeignFileStaysWithItsValues) {
    ASSERT_EQ(platform::WriteSetting(platform::kSettingsUser, kKey, "Kept", 1, "yes", false), 0);
    {
        // The unnamed stream closes at the end of this statement, so the file is complete on disk
        // before the delete is tried.
        std::ofstream(fs::path(platform::GetSettingsKeyFolder(platform::kSettingsUser, kKey)) / "note.txt") << "x";
    }
    // The folder cannot be removed while it holds a file the store did not make. The delete has to
    // find that out before it touches the values, or the key would stay behind emptied.
    EXPECT_EQ(platform::DeleteSettingsKey(platform::kSettingsUser, kKey), -1);
    EXPECT_EQ(ReadString(kKey, "Kept"), "yes");
}

TEST_F(SettingsStoreTest, DamagedLinesAreSkipped) {
    ASSERT_EQ(platform::WriteSetting(platform::kSettingsUser, kKey, "Good", 1, "yes", false), 0);
    fs::path valuesFile = fs::path(platform::GetSettingsKeyFolder(platform::kSettingsUser, kKey)) / ".values";
    {
        // A line is type, tab, name, tab, data. The added lines are, in order: one without tabs,
        // one whose type is no number, a good one of type 4, a second "good" that differs only in
        // case, and one that ends in half an escape with no line feed.
        std::ofstream out(valuesFile, std::ios::app | std::ios::binary);
        out << "garbage line\nx\tNoType\tv\n4\tNumber\t7\n1\tgood\tduplicate\n1\tTrailing\t%4";
    }
    // When two lines carry the same name, the first one counts.
    EXPECT_EQ(ReadString(kKey, "Good"), "yes");
    EXPECT_EQ(ReadString(kKey, "NoType"), "<missing>");
    int type = 0;
    std::string data;
    ASSERT_TRUE(platform::ReadSetting(platform::kSettingsUser, kKey, "Number", &type, &data));
    EXPECT_EQ(type, platform::kSettingDword);
    EXPECT_EQ(ReadString(kKey, "Trailing"), "%4");  // a cut escape stays as it is
}

}  // namespace

namespace {

TEST_F(SettingsStoreTest, DamagedTypeFieldsAreSkippedWithoutArithmeticOnThem) {
    ASSERT_EQ(platform::WriteSetting(platform::kSettingsUser, kKey, "Kept", 1, "yes", false), 0);
    const fs::path values = platform::GetSettingsKeyFolder(platform::kSettingsUser, kKey) + "/.values";
    // The first number does not fit a 32-bit int, the second is plain digits, and the third starts
    // as a number but ends in a letter.
    std::ofstream(values, std::ios::app) << "9999999999\tHuge\tx\n"
                                         << "99999\tFive\tx\n"
                                         << "12a\tLetters\tx\n";
    EXPECT_EQ(ReadString(kKey, "Huge"), "<missing>");
    EXPECT_EQ(ReadString(kKey, "Letters"), "<missing>");
    // A type number the store has no name for is still accepted as long as it is well formed.
    EXPECT_EQ(ReadString(kKey, "Five"), "x");
    EXPECT_EQ(ReadString(kKey, "Kept"), "yes");
}

TEST_F(SettingsStoreTest, TemporaryFilesOfEndedWritersAreRemoved) {
    ASSERT_EQ(platform::WriteSetting(platform::kSettingsUser, kKey, "A", 1, "1", false), 0);
    const fs::path folder = platform::GetSettingsKeyFolder(platform::kSettingsUser, kKey);
    // A child that ends leaves a pid nobody uses any more.
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    // Until it is waited for, an ended child remains as a zombie and its pid still counts as
    // existing, so the file below would look like a running writer's.
    waitpid(ended, nullptr, 0);
    // The name of a temporary file carries its writer's pid, which tells whether that writer still
    // runs. The test's own pid stands for the live one.
    const fs::path stale = folder / (".values.tmp-" + std::to_string(ended) + "-3");
    const fs::path live = folder / (".values.tmp-" + std::to_string(getpid()) + "-4");
    std::ofstream(stale) << "half";
    std::ofstream(live) << "half";
    // The result is the number of files removed: the stale one only.
    EXPECT_EQ(platform::RemoveStaleSettingsFiles(platform::kSettingsUser, kKey), 1);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live)) << "a running writer's file stays";
    EXPECT_EQ(ReadString(kKey, "A"), "1");
}

// Both children keep replacing the same values file. Unless reading the old values and putting the
// new file in place happen under one lock across processes, a child would write back a copy that
// lacks what the other had just added.
TEST_F(SettingsStoreTest, TwoProcessesWritingOneKeyKeepEachOthersValues) {
    constexpr int kEach = 60;
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        children[k] = fork();
        if (children[k] == 0) {
            for (int i = 0; i < kEach; ++i) {
                // The child's index is part of the name, so the two never write the same value and
                // each lost one can be counted.
                const std::string name = "P" + std::to_string(k) + "_" + std::to_string(i);
                if (platform::WriteSetting(platform::kSettingsUser, kKey, name, 1, "v", false) != 0) _exit(1);
            }
            _exit(0);
        }
        ASSERT_GT(children[k], 0);
    }
    // Both children must have ended before the count, or values still to come would look lost.
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    int found = 0;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < kEach; ++i)
            found += ReadString(kKey, "P" + std::to_string(k) + "_" + std::to_string(i)) == "v" ? 1 : 0;
    // 2 children with 60 names each: 120 values, none missing.
    EXPECT_EQ(found, 2 * kEach);
}

}  // namespace
