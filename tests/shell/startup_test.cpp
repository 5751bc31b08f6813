// Start-up: the random generator, the archive lists, the user-data folder
// names, and the engine started as a child process on generated game
// folders that end in each of start-up's failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "tests/support/scratch.h"
#include "engine/random.h"
#include "engine_run_fixture.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/startup.h"
#include "tools/archive_packer.h"

namespace {

using engine_run::MakeGameFolder;
using engine_run::ProgramValue;
using engine_run::RunEngine;

TEST(StartupTest, RandomGeneratorFollowsTheClassicRecurrence) {
    // The C runtime's well-known first values after seeding with 1.
    SeedEngineRand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) EXPECT_EQ(EngineRand(), value);
    // Seeding again restarts the sequence; every value stays in 0..32767.
    SeedEngineRand(1);
    EXPECT_EQ(EngineRand(), 41);
    SeedEngineRand(0xDEADBEEF);
    for (int i = 0; i < 1000; ++i) {
        const int value = EngineRand();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, kEngineRandMax);
    }
}

TEST(StartupTest, ArchiveListsInRegistrationOrder) {
    const std::vector<TArchiveRegistration> update = GetUpdateArchiveList();
    ASSERT_EQ(update.size(), 26u);
    EXPECT_EQ(update[0].name, "update12");
    EXPECT_EQ(update[1].name, "hollowmere");  // no "update11"
    EXPECT_EQ(update[2].name, "update10");
    EXPECT_EQ(update[12].name, "update");
    EXPECT_EQ(update[13].name, "fastdata12");
    EXPECT_EQ(update[25].name, "fastdata");
    for (const TArchiveRegistration& entry : update) {
        EXPECT_EQ(entry.audioOnly, 0) << entry.name;
        EXPECT_FALSE(entry.developmentCache) << entry.name;
    }

    const std::vector<TArchiveRegistration> rest = GetRemainingArchiveList();
    ASSERT_EQ(rest.size(), 5u * 13u);
    const char* groups[] = {"scenario", "data", "slowdata", "stream", "voice"};
    for (int g = 0; g < 5; ++g) {
        const TArchiveRegistration& first = rest[g * 13];
        const TArchiveRegistration& last = rest[g * 13 + 12];
        EXPECT_EQ(first.name, std::string(groups[g]) + "12");
        EXPECT_EQ(last.name, groups[g]);
        // Stream and voice are audio only; every group but scenario is cached.
        EXPECT_EQ(last.audioOnly, g >= 3 ? 1 : 0) << groups[g];
        EXPECT_EQ(last.developmentCache, g != 0) << groups[g];
    }
}

// The names come from the getters, which refuse climbing names; the join
// converts them from the game's code page to the host's.
TEST(StartupTest, MyDocumentsFolderNamesAreKeptSafe) {
    struct TCase {
        const char* envText;
        const char* folder;
    };
    const TCase cases[] = {
        {"INSTFOL Studio\nINSTTO Game\n", "/docs/Studio/Game"},
        {"", "/docs/LumetoGames/LumetoGames"},
        {"INSTFOL ..\nINSTTO Game\n", "/docs/LumetoGames/Game"},
        {"INSTFOL a/../../x\nINSTTO Game\n", "/docs/LumetoGames/Game"},
        {"INSTFOL Studio\nINSTTO a\\b\n", "/docs/Studio/a/b"},
        {"INSTFOL Company\\Games\nINSTTO Title/Save\n", "/docs/Company/Games/Title/Save"},
        {"INSTFOL Company\\..\\..\nINSTTO Game\n", "/docs/LumetoGames/Game"},
        // CP932 "表": its trail byte is a backslash byte, not a level.
        {"INSTFOL \x95\x5C\\x\nINSTTO Game\n", "/docs/\xE8\xA1\xA8/x/Game"},
        {"INSTFOL My|Studio\nINSTTO Game|2\n", "/docs/My Studio/Game 2"},
        // CP932 "ソフト": its second trail byte is a backslash byte.
        {"INSTFOL \x83\x5C\x83\x74\x83\x67\nINSTTO Game\n", "/docs/\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88/Game"},
    };
    for (const TCase& row : cases) {
        FreeEnvFile();
        ResetConfigGetters();
        ParseEnvText(row.envText, std::strlen(row.envText));
        EXPECT_EQ(MakeMyDocumentsDataDir("/docs"), row.folder) << row.envText;
    }
    FreeEnvFile();
    ResetConfigGetters();
}

TEST(StartupTest, CreateFolderPathMakesEveryLevel) {
    const std::string base = MakeGameFolder("folders");
    const std::string deep = base + "/a/b/c";
    EXPECT_EQ(CreateFolderPath(deep.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_EQ(CreateFolderPath(deep.c_str()), 0);  // already there
    WriteWholeFile(base + "/file", "x");
    EXPECT_EQ(CreateFolderPath((base + "/file/below").c_str()), 1);
}

// Start-up failures: each ends with its message on stderr (headless boxes
// print there) and exit code -1, never a crash.
TEST(StartupTest, MissingEnvironmentFileEndsWithItsMessage) {
    const std::string folder = MakeGameFolder("no-env");
    const engine_run::TEngineResult result = RunEngine(folder);
    EXPECT_EQ(result.exitCode, 255) << result.stderrText;
    EXPECT_NE(result.stderrText.find("起動に必要なファイルが不足しています。"), std::string::npos) << result.stderrText;
    // Nothing ran: the running mark was never set.
    EXPECT_EQ(ProgramValue(folder, "AbnormalTerminateFlg"), "<missing>");
}

// A client size no allocation can hold ends the start with the memory box,
// before the game is marked running (a size of 0 stays the getters' case).
TEST(StartupTest, ClientSizeThatCannotBeAllocatedEndsWithTheMemoryMessage) {
    for (const char* size : {"CLIENT_WIDTH 100000\nCLIENT_HEIGHT 100000\n", "CLIENT_WIDTH 2147483647\nCLIENT_HEIGHT 2\n",
                             "CLIENT_WIDTH -640\n", "CLIENT_HEIGHT -1\n"}) {
        SCOPED_TRACE(size);
        const std::string folder = MakeGameFolder("huge");
        WriteWholeFile(folder + "/lumeto.env", std::string("TITLEBAR huge client\n") + size);
        WriteWholeFile(folder + "/start.lmo", engine_run::StartObjectBytes(std::string(engine_run::kEmptyInit) +
                                                                            ".entry\n CallBuiltinDrop system_end 0\n"));
        const engine_run::TEngineResult result = RunEngine(folder);
        EXPECT_EQ(result.exitCode, 255) << result.stderrText;
        EXPECT_NE(result.stderrText.find("メモリ容量が不足しています。処理を中断します。"), std::string::npos)
            << result.stderrText;
        EXPECT_EQ(ProgramValue(folder, "AbnormalTerminateFlg"), "<missing>");
    }
}

// A game folder may hold a link to a shared engine binary: started from
// another folder, the program's own folder is the one it was started as
// (the link's), not the binary's, so the game's files are found there.
TEST(StartupTest, ProgramFolderIsTheFolderItWasStartedFrom) {
    const struct {
        const char* how;
        const char* argv0;  // "GAME" stands for the game folder
        bool onPath;        // the game folder is on $PATH
    } cases[] = {
        {"absolute path of the link", "GAME/play", false},
        {"path of the link relative to the working folder", "../game/play", false},
        {"bare name found on the path", "play", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string root = MakeGameFolder("linked");
        const std::string game = root + "/game";
        const std::string elsewhere = root + "/elsewhere";
        std::filesystem::create_directories(game);
        std::filesystem::create_directories(elsewhere);
        std::filesystem::create_symlink(engine_run::LumetoBinary(), game + "/play");
        WriteWholeFile(game + "/lumeto.env", "TITLEBAR linked engine\n");
        WriteWholeFile(game + "/start.lmo", engine_run::StartObjectBytes(std::string(engine_run::kEmptyInit) +
                                                                          ".entry\n CallBuiltinDrop system_end 0\n"));
        std::string argv0 = c.argv0;
        if (argv0.rfind("GAME", 0) == 0) argv0 = game + argv0.substr(4);
        std::vector<std::string> env;
        if (c.onPath) env.push_back("PATH=" + game + ":/usr/bin:/bin");
        const engine_run::TEngineResult result =
            engine_run::WaitEngine(engine_run::StartEngine(game, env, "", {elsewhere, argv0}), game);
        EXPECT_EQ(result.exitCode, 0) << result.stderrText;
        EXPECT_EQ(result.stderrText.find("起動に必要なファイルが不足しています"), std::string::npos) << result.stderrText;
    }
}

TEST(StartupTest, MissingStartObjectEndsWithTheLoaderMessage) {
    const std::string folder = MakeGameFolder("no-start");
    WriteWholeFile(folder + "/lumeto.env", "TITLEBAR no start object\n");
    const engine_run::TEngineResult result = RunEngine(folder);
    EXPECT_EQ(result.exitCode, 255) << result.stderrText;
    EXPECT_NE(result.stderrText.find("LumetoObj"), std::string::npos) << result.stderrText;
    EXPECT_NE(result.stderrText.find("[start]"), std::string::npos) << result.stderrText;
    // Cancel ran the emergency exit: the running mark is cleared again.
    EXPECT_EQ(ProgramValue(folder, "AbnormalTerminateFlg"), "0");
}

TEST(StartupTest, DamagedArchiveEndsWithItsMessage) {
    const std::string folder = MakeGameFolder("damaged");
    WriteWholeFile(folder + "/lumeto.env", "TITLEBAR damaged archive\n");
    TPackDamage damage;
    damage.countTooLarge = true;
    ASSERT_TRUE(WriteArchive(folder + "/scenario.arc", TPackFormat::kV3, {{"start.lmo", "x"}}, damage));
    const engine_run::TEngineResult result = RunEngine(folder);
    EXPECT_EQ(result.exitCode, 255) << result.stderrText;
    EXPECT_NE(result.stderrText.find("破損しています"), std::string::npos) << result.stderrText;
}

}  // namespace
