// MakeUserDataPath: joining, conversion of engine names, and refusal of paths
// that would not fit or would leave the user-data folder.
#include "engine/user_data_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class UserDataPathTest : public testing::Test {
protected:
    void TearDown() override { SetUserDataDir(""); }
};

TEST_F(UserDataPathTest, JoinsFolderAndEngineName) {
    struct Case {
        const char* folder;
        const char* relative;
        const char* expected;
    };
    const Case cases[] = {
        {"/home/a/Game", "debugout.log", "/home/a/Game/debugout.log"},
        {"/home/a/Game/", "debugout.log", "/home/a/Game/debugout.log"},  // no doubled separator
        {"", "debugout.log", "debugout.log"},                            // empty folder: name alone
        {"/g", "savedata\\lumeto_system.lss", "/g/savedata/lumeto_system.lss"},
        // "表" is 0x95 0x5C in CP932: its second byte is not a separator.
        {"/g", "savedata\\fc_\x95\x5C_024x024.fcd", "/g/savedata/fc_\xE8\xA1\xA8_024x024.fcd"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetUserDataDir(c.folder));
        EXPECT_STREQ(MakeUserDataPath(c.relative), c.expected) << c.folder << " + " << c.relative;
    }
}

TEST_F(UserDataPathTest, RefusesPathsThatWouldNameAnotherFile) {
    ASSERT_TRUE(SetUserDataDir("/g"));
    const char* refused[] = {
        "",                         // no file at all
        "..\\secret.txt",           // climbs out
        "savedata\\..\\..\\x.sav",  // climbs out further down
        "/etc/passwd",              // absolute
        "C:\\x.log",                // a drive
    };
    for (const char* relative : refused) {
        EXPECT_STREQ(MakeUserDataPath(relative), "") << relative;
    }
    // A name that merely contains dots is fine.
    EXPECT_STREQ(MakeUserDataPath("a..b.log"), "/g/a..b.log");
}

TEST_F(UserDataPathTest, LongPathIsRefusedNotCut) {
    std::string folder = "/" + std::string(240, 'd');
    ASSERT_TRUE(SetUserDataDir(folder.c_str()));
    // 241-byte folder + "/" + 17 bytes = 259: fits exactly.
    std::string fits(17, 'f');
    EXPECT_EQ(std::string(MakeUserDataPath(fits.c_str())), folder + "/" + fits);
    std::string tooLong(18, 'f');
    EXPECT_STREQ(MakeUserDataPath(tooLong.c_str()), "");
}

TEST_F(UserDataPathTest, FolderThatDoesNotFitIsRefused) {
    ASSERT_TRUE(SetUserDataDir("/keep"));
    std::string huge(kUserDataDirSize, 'x');
    EXPECT_FALSE(SetUserDataDir(huge.c_str()));
    EXPECT_STREQ(UserDataDir(), "/keep");
}

}  // namespace
