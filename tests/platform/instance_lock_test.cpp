// The single-instance lock file: names, folder choice and the lock itself.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/instance_lock.h"

using namespace platform;

namespace {

TEST(SingleInstanceTest, LockNamesAreSafeAndDistinct) {
    struct TCase {
        const char* title;
        const char* name;
    };
    const TCase cases[] = {
        {"My Game", "lumeto-My Game.lock"},
        {"a/b", "lumeto-a%2Fb.lock"},
        {"a%2Fb", "lumeto-a%252Fb.lock"},  // '%' itself is escaped, so the two stay apart
        {"..", "lumeto-...lock"},
        {"\x82\xa0", "lumeto-%82%A0.lock"},  // Shift-JIS bytes
        {"", "lumeto-.lock"},
    };
    for (const TCase& row : cases) EXPECT_EQ(InstanceLockFileName(row.title), row.name) << row.title;

    const std::string longA = InstanceLockFileName(std::string(300, 'a').c_str());
    const std::string longB = InstanceLockFileName((std::string(299, 'a') + "b").c_str());
    EXPECT_LT(longA.size(), 255u);
    EXPECT_NE(longA, longB);
}

TEST(SingleInstanceTest, FolderFollowsTheEnvironment) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved != nullptr ? saved : "";
    const std::string folder = std::filesystem::temp_directory_path() / "lumeto-lock-folder-test";
    std::filesystem::create_directories(folder);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    EXPECT_EQ(InstanceLockFolder(), folder);
    // Without a runtime folder the lock files go to a private folder of this
    // user below the shared temporary folder.
    setenv("XDG_RUNTIME_DIR", (folder + "/missing").c_str(), 1);
    const char* savedTemp = std::getenv("TMPDIR");
    const std::string savedTempValue = savedTemp != nullptr ? savedTemp : "";
    setenv("TMPDIR", folder.c_str(), 1);
    const std::string own = folder + "/lumeto-" + std::to_string(getuid());
    EXPECT_EQ(InstanceLockFolder(), own);
    struct stat info;
    ASSERT_EQ(lstat(own.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A link planted in its place is not followed.
    std::filesystem::remove_all(own);
    std::filesystem::create_directory_symlink(folder, own);
    EXPECT_EQ(InstanceLockFolder(), "");
    EXPECT_EQ(AcquireInstanceLock("planted link"), kInstanceFailed);
    std::filesystem::remove(own);
    if (savedTemp != nullptr) setenv("TMPDIR", savedTempValue.c_str(), 1);
    else unsetenv("TMPDIR");
    if (saved != nullptr) setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
}

TEST(SingleInstanceTest, SecondHolderIsRefusedUntilTheFirstEnds) {
    const std::string title = "single instance test " + std::to_string(getpid());
    ASSERT_EQ(AcquireInstanceLock(title.c_str()), kInstanceAcquired);
    // Another process asks for the same title while this one holds it.
    pid_t child = fork();
    if (child == 0) _exit(AcquireInstanceLock(title.c_str()));
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kInstanceRunning);
    // A different title is not affected.
    child = fork();
    if (child == 0) _exit(AcquireInstanceLock((title + " other").c_str()));
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), kInstanceAcquired);

    ReleaseInstanceLock();
    child = fork();
    if (child == 0) _exit(AcquireInstanceLock(title.c_str()));
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), kInstanceAcquired);
}

}  // namespace
