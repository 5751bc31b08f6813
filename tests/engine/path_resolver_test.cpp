// The path resolver: Windows-style game paths to real paths on disk.
#include "tests/support/scratch.h"
#include "platform/path_resolver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/file_times.h"
#include "platform/text_codec.h"
#include "tools/archive_packer.h"

namespace {

// Builds a small tree for each test. Game is the base folder that names are resolved against, and
// outside.png lies next to it as a real file, so a refused climb cannot be mistaken for a missing
// file.
class PathResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = MakeScratchFolder("resolver");
        // A fatal failure in SetUp skips the test body, so no test runs with paths that start at
        // the file system root.
        ASSERT_FALSE(root_.empty());
        // Listings cached by an earlier test must not answer for the new folder.
        platform::ClearPathResolverCache();
        ASSERT_TRUE(WriteWholeFile(root_ + "/Game/Data/Sub/File.TXT", "file"));
        ASSERT_TRUE(WriteWholeFile(root_ + "/Game/背景/夜.PNG", "night"));
        ASSERT_TRUE(WriteWholeFile(root_ + "/Game/inside.png", "inside"));
        ASSERT_TRUE(WriteWholeFile(root_ + "/outside.png", "outside"));
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    // The resolver takes a base either as engine text or as a disk path. This turns the second
    // into the first; calls with Disk in their name get root_ unconverted.
    std::string Engine(const std::string& utf8) const { return platform::DiskPathToEngine(utf8); }
    // UTF-8 disk path without a separator at its end; the tests append "/..." themselves.
    std::string root_;
};

// Each part that exists takes the spelling found on disk. In the last row Game and Data are
// corrected that way, while new\made.txt does not exist and keeps the spelling of the request,
// with the separator turned round.
TEST_F(PathResolverTest, ComponentsMatchIgnoringCaseAndSeparators) {
    const std::string root = Engine(root_);
    struct Case {
        std::string enginePath;
        std::string disk;
        const char* why;
    } cases[] = {
        {root + "\\game\\DATA\\sub\\file.txt", root_ + "/Game/Data/Sub/File.TXT", "backslashes, any case"},
        {root + "/GAME/data\\SUB/FILE.TXT", root_ + "/Game/Data/Sub/File.TXT", "mixed separators"},
        {root + "\\\\Game\\\\Data\\Sub\\.\\File.TXT", root_ + "/Game/Data/Sub/File.TXT",
         "doubled separators and dots"},
        {root + "\\game\\" + platform::FromUtf8("背景\\夜.png"), root_ + "/Game/背景/夜.PNG",
         "Shift-JIS names reach UTF-8 names"},
        {root + "\\game\\data\\new\\made.txt", root_ + "/Game/Data/new/made.txt",
         "missing parts are kept for creating"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::ResolvePath(c.enginePath), c.disk) << c.why;

    FILE* file = platform::OpenFile(root + "\\GAME\\data\\Sub\\file.txt", "rb");
    ASSERT_NE(file, nullptr);
    // Zero-filled and longer than the four bytes read, so the text is terminated for the
    // comparison below.
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, file), 4u);
    std::fclose(file);
    EXPECT_STREQ(text, "file");
}

// What counts is whether the path ever rises above the base. Data\..\INSIDE.png goes one down and
// one up, so it is allowed, and the dots stay in the result. In the lead byte row the parts are
// 0x81, "..", ".." and the file: one down, two up, so it is refused. Taking 0x81 and the slash as
// one character would hide one climb and let it through.
TEST_F(PathResolverTest, NamesFromGameDataStayBelowTheirBase) {
    const std::string base = Engine(root_ + "/Game");
    struct Case {
        const char* name;
        bool allowed;
        const char* disk;
    } cases[] = {
        {"inside.png", true, "/Game/inside.png"}, {"Data\\..\\INSIDE.png", true, "/Game/Data/../inside.png"},
        {"..\\outside.png", false, nullptr},      {"data\\..\\..\\outside.png", false, nullptr},
        {"\\etc\\passwd", false, nullptr},        {"/etc/passwd", false, nullptr},
        {"C:\\windows\\win.ini", false, nullptr},
        // A lead byte without its trail byte does not hide the separator after it.
        {"\x81/..\\..\\outside.png", false, nullptr},
    };
    for (const Case& c : cases) {
        std::string disk;
        ASSERT_EQ(platform::ResolveContainedPath(base, c.name, &disk), c.allowed) << c.name;
        if (c.allowed) {
            EXPECT_EQ(disk, root_ + c.disk) << c.name;
        }
        std::string diskBased;
        // The variant with a disk base must reach the same verdict for every name. Its result is
        // checked by the file it leads to, not by spelling.
        EXPECT_EQ(platform::ResolveContainedDiskPath(root_ + "/Game", c.name, &diskBased), c.allowed)
            << c.name;
        if (c.allowed) {
            EXPECT_TRUE(platform::IsRegularFile(diskBased)) << c.name;
        }
    }
}

TEST_F(PathResolverTest, BaseEndingInATrailByte5CStillGetsItsSeparator) {
    // The second byte of "表" in Shift-JIS is 0x5C, the backslash.
    ASSERT_TRUE(WriteWholeFile(root_ + "/ゲーム表/start.lmo", "obj"));
    const std::string base = Engine(root_ + "/ゲーム表");
    // Confirms the premise: the last byte equals a backslash although it is half of a character. A
    // join that looked only at that byte would leave out the separator and look for the name glued
    // to the folder's.
    ASSERT_EQ(base.back(), '\\');
    std::string disk;
    ASSERT_TRUE(platform::FindContainedFile(base, "start.lmo", &disk));
    EXPECT_EQ(disk, root_ + "/ゲーム表/start.lmo");

    struct Case {
        std::string path;
        std::string ended;
    } cases[] = {{base, base + "\\"}, {"a\\", "a\\"}, {"a/", "a/"}, {"a", "a\\"}, {"", ""}};
    // The first row gains a second 0x5C because its last byte is no separator. A real separator of
    // either kind is not doubled, and the empty path stays empty instead of turning into the root.
    for (Case& c : cases) {
        std::string path = c.path;
        platform::EndWithSeparator(&path);
        EXPECT_EQ(path, c.ended) << c.path;
    }
}

TEST_F(PathResolverTest, RawShiftJisNamesOnDiskAreFoundToo) {
    // A file unpacked without conversion keeps its Shift-JIS bytes as name.
    const std::string raw = platform::FromUtf8("立ち絵.png");
    ASSERT_TRUE(WriteWholeFile(root_ + "/" + raw, "raw"));
    // Differs from the name on disk only in the case of its extension, so the match must work on
    // Shift-JIS bytes and ignore case at once.
    const std::string upper = platform::FromUtf8("立ち絵.PNG");
    std::string disk;
    ASSERT_TRUE(platform::ResolveContainedDiskPath(root_, upper, &disk));
    // The result keeps the raw bytes, since only that exact name opens the file.
    EXPECT_EQ(disk, root_ + "/" + raw);
}

TEST_F(PathResolverTest, RawShiftJisNamesOnDiskKeepTheirBytesAsEngineText) {
    const std::string raw = platform::FromUtf8("立ち絵.png");
    EXPECT_EQ(platform::DiskPathToEngine(raw), raw);
    EXPECT_EQ(platform::DiskPathToEngine("背景/" + raw), platform::FromUtf8("背景/") + raw)
        << "each component converted on its own";
    // Replacing unreadable bytes with a substitute character could make two different raw names
    // equal.
    EXPECT_NE(platform::DiskPathToEngine(platform::FromUtf8("あ.png")),
              platform::DiskPathToEngine(platform::FromUtf8("い.png")));
}

TEST_F(PathResolverTest, FileCreatedAfterAListingIsSeen) {
    const std::string base = root_ + "/Game";
    // An old folder: its listing is kept and must be dropped when it changes.
    ASSERT_TRUE(platform::SetFileWriteTime(base, platform::UnixTimeToFileTime(1000000000, 0)));
    std::string disk;
    // Resolving a missing name succeeds, as it may be about to be created; this call also fills
    // the listing that the next write has to invalidate.
    ASSERT_TRUE(platform::ResolveContainedDiskPath(base, "LATER.png", &disk));
    EXPECT_FALSE(platform::IsRegularFile(disk));
    ASSERT_TRUE(WriteWholeFile(base + "/later.png", "x"));
    ASSERT_TRUE(platform::ResolveContainedDiskPath(base, "LATER.png", &disk));
    EXPECT_EQ(disk, base + "/later.png");
}

// The file query answers from cached listings; every change to the folder
// must still show at once, even one that puts the folder's time back.
TEST_F(PathResolverTest, FileQuerySeesEveryChangeToAListedFolder) {
    const std::string base = root_ + "/Game";
    const uint64_t old = platform::UnixTimeToFileTime(1000000000, 0);
    ASSERT_TRUE(platform::SetFileWriteTime(base, old));
    // The steps run in order, each on the folder the one before it left behind, so they cannot be
    // reordered or run alone.
    struct TStep {
        const char* what;
        std::function<void()> change;
        bool expectFile;
        const char* expectName;  // spelling on disk when found
    };
    const TStep steps[] = {
        {"missing at first", [] {}, false, nullptr},
        {"created in another case", [&] { ASSERT_TRUE(WriteWholeFile(base + "/Later.Png", "x")); }, true,
         "Later.Png"},
        {"renamed, folder time put back",
         [&] {
             std::filesystem::rename(base + "/Later.Png", base + "/LATER.PNG");
             // With the old time restored, the folder's write time alone no longer reveals the
             // rename.
             ASSERT_TRUE(platform::SetFileWriteTime(base, old));
         },
         true, "LATER.PNG"},
        {"removed", [&] { std::filesystem::remove(base + "/LATER.PNG"); }, false, nullptr},
        {"a folder of that name", [&] { std::filesystem::create_directory(base + "/later.png"); }, false,
         nullptr},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        std::string disk;
        EXPECT_EQ(platform::FindContainedFile(Engine(base), "later.png", &disk), step.expectFile);
        // Must come before the next query, which writes its own result into the same string.
        if (step.expectName) { EXPECT_EQ(disk, base + "/" + step.expectName); }
        // Same question through the disk base and with another case. In the last step the name
        // exists but is a folder, so both queries must say no.
        EXPECT_EQ(platform::FindContainedDiskFile(base, "LATER.png", &disk), step.expectFile);
    }
    // Names from game data still may not climb out.
    std::string disk;
    EXPECT_FALSE(platform::FindContainedFile(Engine(base), "..\\outside.png", &disk));
    EXPECT_FALSE(platform::FindContainedDiskFile(base, "..\\outside.png", &disk));
    EXPECT_TRUE(platform::FindContainedFile(Engine(base), platform::FromUtf8("背景\\夜.png"), &disk));
    EXPECT_EQ(disk, base + "/背景/夜.PNG");
}

TEST_F(PathResolverTest, CurrentDirectoryAsEngineText) {
    char cwd[4096];
    // getcwd fails when the path does not fit the buffer, and the array would then hold nothing
    // usable.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(platform::GetCurrentDirectoryEngine(), platform::FromUtf8(cwd));
}

}  // namespace
