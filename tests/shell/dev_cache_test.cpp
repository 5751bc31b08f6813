// Tests of the development cache file, the local archive cache and editor
// probing.
#include "shell/dev_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dev_tools.h"
#include "platform/special_folders.h"
#include "engine/user_data_path.h"
#include "platform/file_times.h"
#include "platform/headless/headless_control.h"
#include "platform/path_resolver.h"

namespace fs = std::filesystem;

namespace {

// Replaces whatever the file held, so a test may write one path again and again. Binary mode keeps
// CR LF and missing final line breaks as given.
void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A game folder (the current folder during the test) and a cache folder.
class DevCacheTest : public ::testing::Test {
protected:
    // The current folder moves to the game folder before the resolver's cache is cleared, so paths
    // looked up in the test start from the new folder. The shown boxes are cleared too, because
    // the tests count them from zero.
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "devcache-XXXXXX";
        // mkdtemp replaces the six X's in place, which is why it gets the string's own buffer. The
        // result is a fresh name for each test, and the cache folder takes that name over in the
        // player's data folder.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        game_ = root_ / "game";
        // The cache lies in the player's own data folder, as the engine
        // takes only such a folder or one inside the game.
        cache_ = fs::path(platform::GetSpecialFolder(platform::TSpecialFolder::kData)) / root_.filename() / "cache";
        fs::create_directories(game_);
        fs::create_directories(cache_);
        previous_ = fs::current_path();
        fs::current_path(game_);
        platform::ClearPathResolverCache();
        ResetDevCache();
        platform::HeadlessClearShownBoxes();
    }
    void TearDown() override {
        // The test must leave the game folder before it is deleted, since it is still the current
        // folder.
        fs::current_path(previous_);
        ResetDevCache();
        SetUserDataDir("");
        fs::remove_all(root_);
        // The parent goes, not just the cache folder, because SetUp made both levels under the
        // player's data folder.
        fs::remove_all(cache_.parent_path());
    }
    fs::path root_, game_, cache_, previous_;
};

TEST(DevCacheLines, CommentsBlanksAndLongLines) {
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a path, a blank, a semicolon and a comment", "/cache/dir ; the cache\n", {"/cache/dir"}},
        {"a double-slash comment", "vi +%line% %fn% // editor\n", {"vi +%line% %fn%"}},
        {"a whole-line comment is not counted", "// note\n; note\nfirst\n", {"first"}},
        {"blank and white lines are not counted", "\n  \t\nfirst\n\nthird\n", {"first", "third"}},
        {"ends are trimmed", "\t  spaced value \r\n", {"spaced value"}},
        {"CR LF and no final line break", "a\r\nb", {"a", "b"}},
        {"a line longer than 511 bytes goes on as the next", std::string(511, 'x') + "tail\n",
         {std::string(511, 'x'), "tail"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // The text goes in as pointer and length. In the last row 511 x's and "tail" make 515
        // characters before the line break, so the first line takes 511 and the remaining 4 become
        // the second.
        EXPECT_EQ(ParseDevCacheLines(row.text.data(), row.text.size()), row.lines);
    }
}

TEST_F(DevCacheTest, FixedDiskKeepsTheUserFolderButCachesNothing) {
    // The opening comment does not count as a line, so the folder is still the first one; the
    // blank and the comment behind it are cut off before the path is used.
    WriteFile(game_ / "fastread.inf", "; development cache\n" + cache_.string() + " ; local copies\nsecond\n");
    ReadDevCacheFirstPass();
    EXPECT_STREQ(GetArchiveCacheFolder(), "");  // same (fixed) volume
    EXPECT_EQ(fs::path(UserDataDir()), cache_);
    // Taking the folder also creates "savedata" in it, though SetUp made nothing below the cache
    // folder.
    EXPECT_TRUE(fs::is_directory(cache_ / "savedata"));
}

TEST_F(DevCacheTest, TextFileIsTheFallbackAndItsThirdLineIsNoEditor) {
    // No fastread.inf exists here, so the .txt file is read. Its third line looks like a complete
    // editor command, which makes it a fair check that such a line has no effect.
    WriteFile(game_ / "fastread.txt", cache_.string() + "\nunused\nmyedit -n%line% \"%fn%\"\nfourth\n");
    SetEditorCommand("none");
    ReadDevCacheFirstPass();
    EXPECT_EQ(fs::path(UserDataDir()), cache_);
    // A command from the game folder would run whatever the folder names.
    EXPECT_STREQ(GetEditorCommand(), "none");
}

TEST_F(DevCacheTest, AFolderOutsideTheGameAndThePlayersFoldersIsRefused) {
    fs::create_directories(root_ / "outside");
    // Seen from the game folder, the second and third spellings lead to the same outside folder as
    // the first; the backslash form shows that both separators are understood.
    const std::string cases[] = {(root_ / "outside").string(), "..\\outside", "../outside", "/etc"};
    for (const std::string& line : cases) {
        SCOPED_TRACE(line);
        // Set again in each round, so a refusal shows as this value surviving and not as a
        // leftover of the row before.
        SetUserDataDir("/unchanged");
        WriteFile(game_ / "fastread.inf", line + "\n");
        ReadDevCacheFirstPass();
        EXPECT_STREQ(UserDataDir(), "/unchanged");
        EXPECT_STREQ(GetArchiveCacheFolder(), "");
        EXPECT_FALSE(fs::exists(root_ / "outside" / "savedata"));
    }
    // A folder inside the game is taken.
    WriteFile(game_ / "fastread.inf", "local\n");
    ReadDevCacheFirstPass();
    // A relative line is taken from the game folder, so "local" becomes a full path there.
    EXPECT_EQ(fs::path(UserDataDir()), game_ / "local");
}

TEST_F(DevCacheTest, NoFileDoesNothing) {
    SetUserDataDir("/unchanged");
    ReadDevCacheFirstPass();
    EXPECT_STREQ(UserDataDir(), "/unchanged");
    EXPECT_STREQ(GetArchiveCacheFolder(), "");
    EXPECT_STREQ(GetEditorCommand(), "none");
}

TEST_F(DevCacheTest, ArchiveIsCopiedWhenNewAndWhenNewerOnly) {
    SetArchiveCacheFolder(cache_.c_str());  // as on a game drive that is not a fixed disk
    const fs::path source = game_ / "data.arc";
    const fs::path copy = cache_ / "data.arc";
    WriteFile(source, "archive v1");
    // File times count units of 100 ns. The margin of 2500 is therefore 0.25 ms, 2000 is 0.2 ms
    // and 10000000 is one second.
    const uint64_t t0 = platform::GetFileWriteTime(source.string());
    ASSERT_NE(t0, 0u);

    // The argument is the archive's name without ".arc". The cache holds no copy yet, which counts
    // as a new archive and has a message of its own, unlike the update below.
    CacheArchiveOnDisk("data");
    EXPECT_EQ(FileText(copy), "archive v1");
    // The copy takes over the source's time, not the time of copying; later calls compare the two
    // to decide whether the source is newer.
    EXPECT_EQ(platform::GetFileWriteTime(copy.string()), t0);
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
    EXPECT_EQ(platform::HeadlessShownBoxes()[0], "[data]が新規に作成されました。キャッシュします");

    // Unchanged, or newer by no more than 0.25 ms: the copy stays (its
    // bytes are changed here so that a needless copy would show).
    const struct {
        const char* what;
        uint64_t sourceTime;
        bool copied;
    } cases[] = {
        {"same time", t0, false},
        {"newer by exactly the margin", t0 + 2500, false},
        {"newer by 0.2 ms", t0 + 2000, false},
        {"older", t0 - 10000000, false},
        {"newer by one second", t0 + 10000000, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        platform::HeadlessClearShownBoxes();
        // Writing sets a new file time, so the times must be set after this line and before the
        // call.
        WriteFile(copy, "stale copy");
        ASSERT_TRUE(platform::SetFileWriteTime(copy.string(), t0));
        ASSERT_TRUE(platform::SetFileWriteTime(source.string(), row.sourceTime));
        CacheArchiveOnDisk("data");
        EXPECT_EQ(FileText(copy), row.copied ? "archive v1" : "stale copy");
        if (row.copied) {
            ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
            EXPECT_EQ(platform::HeadlessShownBoxes()[0], "[data]が更新されました。キャッシュします");
            // After an update the copy carries the new source time, so the next call would find
            // the two equal.
            EXPECT_EQ(platform::GetFileWriteTime(copy.string()), row.sourceTime);
        } else {
            EXPECT_TRUE(platform::HeadlessShownBoxes().empty());
        }
    }
    // No temporary file is left in the cache.
    std::vector<std::string> names;
    // Other files in the folder would show up in this list, so it also catches a half-written copy
    // under another name.
    for (const auto& entry : fs::directory_iterator(cache_)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"data.arc"});
}

TEST_F(DevCacheTest, DiscardRecopiesAndAMissingSourceClearsTheCopy) {
    // Here the folder ends in a slash, in the test above it does not; both must lead to the same
    // copy.
    SetArchiveCacheFolder((cache_.string() + "/").c_str());
    WriteFile(game_ / "voice.arc", "voices");
    WriteFile(cache_ / "voice.arc", "stale but same time");
    // With equal times the copy would normally stay, as the test above shows, so the recopy can
    // come from the discard setting alone.
    platform::SetFileWriteTime((cache_ / "voice.arc").string(),
                               platform::GetFileWriteTime((game_ / "voice.arc").string()));
    SetDiscardArchiveCache(1);
    CacheArchiveOnDisk("voice");
    EXPECT_EQ(FileText(cache_ / "voice.arc"), "voices");

    // Switched off again, so that the deletion below is due to the missing source.
    SetDiscardArchiveCache(0);
    platform::HeadlessClearShownBoxes();
    fs::remove(game_ / "voice.arc");
    CacheArchiveOnDisk("voice");
    EXPECT_FALSE(fs::exists(cache_ / "voice.arc"));
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
    EXPECT_EQ(platform::HeadlessShownBoxes()[0], "[voice]のオリジナルファイルが開けません。キャッシュを消去します");

    // Neither source nor copy: nothing at all.
    platform::HeadlessClearShownBoxes();
    CacheArchiveOnDisk("voice");
    EXPECT_TRUE(platform::HeadlessShownBoxes().empty());
    EXPECT_FALSE(fs::exists(cache_ / "voice.arc"));

    // Without a cache folder nothing is copied.
    SetArchiveCacheFolder("");
    // The source exists now, so the empty cache folder is the one thing that can hold the copy
    // back.
    WriteFile(game_ / "data.arc", "x");
    CacheArchiveOnDisk("data");
    EXPECT_FALSE(fs::exists(cache_ / "data.arc"));
}

}  // namespace
