// File-system queries: listings, folder creation and finding programs.
#include "tests/support/scratch.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>


namespace {

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = MakeScratchFolder("filesystem");
        // With an empty root, a path such as root_ + "/a" would point to the top of the file
        // system.
        ASSERT_FALSE(root_.empty());
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::string root_;
};

TEST_F(FileSystemTest, MakeDirectoriesCreatesParentsAndRefusesAFileInTheWay) {
    EXPECT_TRUE(platform::MakeDirectories(root_ + "/a/b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(root_ + "/a/b/c"));
    // A folder that exists already counts as success, so callers need not check first.
    EXPECT_TRUE(platform::MakeDirectories(root_ + "/a/b/c"));  // already there
    ASSERT_TRUE(WriteWholeFile(root_ + "/file", "x"));
    EXPECT_FALSE(platform::MakeDirectories(root_ + "/file"));
    // Here the file stands in the middle of the path, so no folder can be created below it.
    EXPECT_FALSE(platform::MakeDirectories(root_ + "/file/below"));
}

TEST_F(FileSystemTest, ListingTellsKindsAndHiddenNames) {
    ASSERT_TRUE(WriteWholeFile(root_ + "/plain.png", "x"));
    ASSERT_TRUE(WriteWholeFile(root_ + "/.hidden", "x"));
    ASSERT_TRUE(platform::MakeDirectories(root_ + "/folder"));
    std::filesystem::create_symlink(root_ + "/folder", root_ + "/link");
    std::vector<platform::TDirectoryItem> items;
    ASSERT_TRUE(platform::ListDirectory(root_, &items));
    // The system lists entries in no fixed order. Sorting by bytes puts '.' (0x2E) before the
    // letters and matches the table below.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    // Four entries means that "." and ".." are left out. It also keeps the loop within the table.
    ASSERT_EQ(items.size(), 4u);
    struct TExpected {
        const char* name;
        bool hidden, isDirectory, isRegularFile;
    };
    const TExpected expected[] = {
        {".hidden", true, false, true},
        {"folder", false, true, false},
        {"link", false, true, false},  // kinds follow links
        {"plain.png", false, false, true},
    };
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(items[i].name, expected[i].name);
        EXPECT_EQ(items[i].hidden, expected[i].hidden);
        EXPECT_EQ(items[i].isDirectory, expected[i].isDirectory);
        EXPECT_EQ(items[i].isRegularFile, expected[i].isRegularFile);
    }
    EXPECT_FALSE(platform::ListDirectory(root_ + "/missing", &items));
}

TEST_F(FileSystemTest, ProgramsAreFoundOnPathOnlyWhenExecutable) {
    ASSERT_TRUE(WriteWholeFile(root_ + "/bin/tool", "#!/bin/sh\n"));
    ASSERT_TRUE(WriteWholeFile(root_ + "/bin/notes", "text"));
    ASSERT_TRUE(platform::MakeDirectories(root_ + "/bin/folder"));
    ::chmod((root_ + "/bin/tool").c_str(), 0755);
    ::chmod((root_ + "/bin/notes").c_str(), 0644);
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    const char* saved = std::getenv("PATH");
    std::string savedPath = saved ? saved : "";
    ::setenv("PATH", (root_ + "/nowhere::" + root_ + "/bin").c_str(), 1);
    // The search has to get past a folder that does not exist and an empty entry before it reaches
    // bin.
    EXPECT_EQ(platform::FindProgramOnPath("tool"), root_ + "/bin/tool");
    EXPECT_EQ(platform::FindProgramOnPath("notes"), "");
    // A folder usually has execute bits as well, so the permission alone is not enough to make it
    // a program.
    EXPECT_EQ(platform::FindProgramOnPath("folder"), "");
    EXPECT_EQ(platform::FindProgramOnPath("absent"), "");
    // A name with a slash skips the search and its execute check: notes has mode 0644 and is still
    // returned, while a missing file gives an empty text.
    EXPECT_EQ(platform::FindProgramOnPath(root_ + "/bin/notes"), root_ + "/bin/notes");  // a path as given
    EXPECT_EQ(platform::FindProgramOnPath(root_ + "/bin/absent"), "");
    ::setenv("PATH", savedPath.c_str(), 1);
}

TEST_F(FileSystemTest, VolumesOfTheScratchFolder) {
    ASSERT_TRUE(platform::MakeDirectories(root_ + "/sub"));
    EXPECT_TRUE(platform::IsSameVolume(root_, root_ + "/sub"));
    // A path that does not exist has no volume to compare, so the answer is false and not an
    // error.
    EXPECT_FALSE(platform::IsSameVolume(root_, root_ + "/missing"));
    EXPECT_EQ(platform::GetCurrentDirectoryDisk(), std::filesystem::current_path().string());
}

}  // namespace
