// Game folders made to reach the player's other files or to run programs,
// each run through the real program: nothing outside the game folder, its
// user-data folder and the settings store is read or written, no program is
// started, and each run ends with its message or goes on as a game would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine_run_fixture.h"

namespace fs = std::filesystem;

namespace {

// A start object that logs a word and ends the program.
std::string StartSaying(const std::string& word) {
    return engine_run::StartObjectBytes(std::string(engine_run::kEmptyInit) + R"(
.entry
    SetLineNumber 1
    PushStringConst ")" + word + R"("
    CallBuiltinDrop debugout 1
    CallBuiltinDrop system_end 0
)");
}

// A stub program that leaves a mark when anything starts it.
void WriteMarkingProgram(const fs::path& path, const fs::path& mark) {
    WriteWholeFile(path.string(), "#!/bin/sh\ntouch '" + mark.string() + "'\n");
    ::chmod(path.c_str(), 0755);
}

class HostileFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        game_ = engine_run::MakeGameFolder("hostile");
        ASSERT_FALSE(game_.empty());
        // The player's other files: beside the game folder, never below it.
        outside_ = fs::path(game_).parent_path() / (fs::path(game_).filename().string() + "-outside");
        fs::create_directories(outside_);
        WriteWholeFile((outside_ / "sentinel").string(), "the player's file\n");
        mark_ = outside_ / "program-ran";
    }
    void TearDown() override {
        if (!HasFailure()) {
            fs::remove_all(game_);
            fs::remove_all(outside_);
        }
    }

    void WriteGame(const std::string& startBytes) {
        WriteWholeFile(game_ + "/lumeto.env", "TITLEBAR hostile " + fs::path(game_).filename().string() + "\n");
        WriteDataFolder(game_ + "/update", {{"start.lmo", startBytes}});
    }
    std::string Log() const { return engine_run::ReadFileText(game_ + "/debugout.log"); }
    // The sentinel unchanged and no program mark anywhere.
    void ExpectNothingOutsideTouched() const {
        EXPECT_EQ(engine_run::ReadFileText((outside_ / "sentinel").string()), "the player's file\n");
        EXPECT_FALSE(fs::exists(mark_)) << "a program was started";
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(outside_)) names.push_back(entry.path().filename().string());
        for (const std::string& name : names)
            EXPECT_TRUE(name == "sentinel" || name == "start.lmo" || name == "lumeto.env" || name == "folder")
                << "written outside: " << name;
    }

    std::string game_;
    fs::path outside_;
    fs::path mark_;
};

TEST_F(HostileFoldersTest, ACompilerBesideTheObjectIsNeverStarted) {
    const std::string restart = engine_run::StartObjectBytes(std::string(engine_run::kEmptyInit) + R"(
.entry
    SetLineNumber 1
    PushStringConst "next"
    CallBuiltinDrop reset_exec 1
    PushIntConst 0
    ReturnFromFunction
)");
    WriteGame(restart);
    WriteWholeFile(game_ + "/update/next.lmo", StartSaying("next ran"));
    WriteWholeFile(game_ + "/next.txt", "newer source");
    // The source is newer than its object, as a compile would need.
    fs::last_write_time(game_ + "/update/next.lmo", fs::file_time_type::clock::now() - std::chrono::hours(1));
    for (const char* place : {"/LumetoCompile.exe", "/update/LumetoCompile.exe"}) WriteMarkingProgram(game_ + place, mark_);
    for (const std::vector<std::string>& environment :
         {std::vector<std::string>{}, std::vector<std::string>{"LUMETO_DEV_TOOLS=1"}}) {
        const engine_run::TEngineResult result = engine_run::RunEngine(game_, environment);
        EXPECT_EQ(result.exitCode, 0) << result.stderrText;
        EXPECT_NE(Log().find("next ran"), std::string::npos) << Log();
        ExpectNothingOutsideTouched();
        EXPECT_FALSE(fs::exists(game_ + "/update/next.lmo.old"));
    }
}

TEST_F(HostileFoldersTest, AnEditorNamedByTheFolderIsNeverStarted) {
    // An undefined built-in is a script error; its box is answered Cancel.
    WriteGame(engine_run::StartObjectBytes(std::string(engine_run::kEmptyInit) + R"(
.entry
    SetLineNumber 3
    CallBuiltinDrop 0x12345678 0
    CallBuiltinDrop system_end 0
)"));
    WriteWholeFile(game_ + "/fastread.inf", "cache\nunused\nsh -c \"touch '" + mark_.string() + "'\"\n");
    for (const std::vector<std::string>& environment :
         {std::vector<std::string>{}, std::vector<std::string>{"LUMETO_DEV_TOOLS=1", "EDITOR=", "VISUAL="}}) {
        const engine_run::TEngineResult result = engine_run::RunEngine(game_, environment);
        EXPECT_EQ(result.exitCode, 255) << result.stderrText;
        ExpectNothingOutsideTouched();
    }
}

TEST_F(HostileFoldersTest, TheLogNeverFollowsALinkOutOfTheFolder) {
    WriteGame(StartSaying("logged"));
    fs::create_symlink(outside_ / "sentinel", game_ + "/debugout.log");
    const engine_run::TEngineResult result = engine_run::RunEngine(game_);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
    ExpectNothingOutsideTouched();
}

TEST_F(HostileFoldersTest, TheCacheFileCannotSendTheUserFolderElsewhere) {
    WriteGame(StartSaying("logged"));
    for (const std::string& line : {outside_.string(), std::string("..\\") + outside_.filename().string(),
                                    std::string("../") + outside_.filename().string()}) {
        SCOPED_TRACE(line);
        WriteWholeFile(game_ + "/fastread.inf", line + "\n");
        const engine_run::TEngineResult result = engine_run::RunEngine(game_);
        EXPECT_EQ(result.exitCode, 0) << result.stderrText;
        EXPECT_FALSE(fs::exists(outside_ / "savedata"));
        EXPECT_FALSE(fs::exists(outside_ / "debugout.log"));
        ExpectNothingOutsideTouched();
        EXPECT_NE(Log().find("logged"), std::string::npos) << "the log stays in the game folder";
    }
}

TEST_F(HostileFoldersTest, ReadsNeverFollowLinksOutOfTheFolder) {
    // The outside holds a start object and an environment of its own.
    WriteWholeFile((outside_ / "start.lmo").string(), StartSaying("outside ran"));
    WriteWholeFile((outside_ / "lumeto.env").string(), "TITLEBAR outside\n");
    fs::create_directories(outside_ / "folder");
    WriteWholeFile((outside_ / "folder" / "start.lmo").string(), StartSaying("outside ran"));
    const struct {
        const char* what;
        void (*plant)(const std::string& game, const fs::path& outside);
    } cases[] = {
        {"the update folder a link elsewhere",
         [](const std::string& game, const fs::path& outside) {
             fs::remove_all(game + "/update");
             fs::create_directory_symlink(outside / "folder", game + "/update");
         }},
        {"the start object a link elsewhere",
         [](const std::string& game, const fs::path& outside) {
             fs::remove(game + "/update/start.lmo");
             fs::create_symlink(outside / "start.lmo", game + "/update/start.lmo");
         }},
        {"the environment file a link elsewhere",
         [](const std::string& game, const fs::path& outside) {
             fs::remove(game + "/lumeto.env");
             fs::create_symlink(outside / "lumeto.env", game + "/lumeto.env");
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        fs::remove_all(game_ + "/update");
        fs::remove(game_ + "/debugout.log");
        WriteGame(StartSaying("inside ran"));
        row.plant(game_, outside_);
        const engine_run::TEngineResult result = engine_run::RunEngine(game_);
        EXPECT_NE(result.exitCode, engine_run::kTimedOut);
        EXPECT_EQ(Log().find("outside ran"), std::string::npos) << Log();
        EXPECT_EQ(result.stderrText.find("TITLEBAR outside"), std::string::npos);
        ExpectNothingOutsideTouched();
    }
}

TEST_F(HostileFoldersTest, ALinkToTheRootIsNotScannedAndAFifoDoesNotBlock) {
    WriteGame(StartSaying("inside ran"));
    fs::create_directory_symlink("/", game_ + "/update/root");
    ASSERT_EQ(::mkfifo((game_ + "/update/scene.png").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((game_ + "/fastread.inf").c_str(), 0600), 0);
    engine_run::TEngineResult result = engine_run::RunEngine(game_);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
    EXPECT_NE(Log().find("inside ran"), std::string::npos) << Log();
    ExpectNothingOutsideTouched();

    // A FIFO where the environment file belongs: the start ends with its message.
    fs::remove(game_ + "/lumeto.env");
    ASSERT_EQ(::mkfifo((game_ + "/lumeto.env").c_str(), 0600), 0);
    result = engine_run::RunEngine(game_);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_NE(result.stderrText.find("起動に必要なファイルが不足しています。"), std::string::npos) << result.stderrText;
}

// Not hostile, only a name the game's code page cannot hold: the folder's
// own path stays as the disk spells it, so its loose files are found.
TEST(GameFolderNames, AFolderNameTheCodePageCannotHoldStillFindsItsFiles) {
    const std::string parent = engine_run::MakeGameFolder("names");
    const std::string game = parent + "/caf\u00e9 \U0001F3AE back\\slash";
    std::filesystem::create_directories(game);
    WriteWholeFile(game + "/lumeto.env", "TITLEBAR names " + std::filesystem::path(parent).filename().string() + "\n");
    // A loose start object, found below the data folder (the game folder).
    WriteDataFolder(game + "/update", {{"note.txt", "development mode"}});
    WriteWholeFile(game + "/start.lmo", StartSaying("found"));
    const engine_run::TEngineResult result = engine_run::RunEngine(game);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
    EXPECT_NE(engine_run::ReadFileText(game + "/debugout.log").find("found"), std::string::npos);
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(parent);
}

}  // namespace
