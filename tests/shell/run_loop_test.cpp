// The run loop, seen from outside: the engine runs generated game folders
// whose start object is loose or in each kind of container, the run mode
// follows the update and fast-data containers, the start event carries its
// three arguments, and a run that ends starts again from "start".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scratch.h"
#include "engine_run_fixture.h"
#include "tools/archive_packer.h"

namespace {

using engine_run::MakeGameFolder;
using engine_run::RunEngine;
using engine_run::StartObjectBytes;

// "$init@GLOBAL" hooks the start event and logs; each run logs its count,
// and the third run ends the game. The start event's name has the start
// event key as its CRC-32.
constexpr char kCountingStart[] = R"(
.func $init@GLOBAL
    SetLineNumber 1
    PushIntConst 0x68CE33E1          ; Crc32String("$on_start@GLOBAL")
    PushStringConst "START_EVENT_\xE9\xF4\x11 "
    CallBuiltinDrop event_hook 2
    PushStringConst "init"
    CallBuiltinDrop debugout 1
    PushIntConst 0
    ReturnFromFunction
.func $on_start@GLOBAL
    SetLineNumber 2
    PushVariable local int _from_load slot=-2
    PushVariable local string _text slot=-3
    PushVariable local int _window slot=-4
    PushStringConst "event"
    CallBuiltinDrop debugout 4
    PushIntConst 0
    ReturnFromFunction
.entry
    SetLineNumber 3
    PushIntConst 1
    AddAssignIntPop persistent int #runs@GLOBAL
    PushVariable persistent int #runs@GLOBAL
    PushStringConst "run"
    CallBuiltinDrop debugout 2
    PushVariable persistent int #runs@GLOBAL
    PushIntConst 3
    GreaterEqualInt
    JumpIfTrue finish
    PushIntConst 0
    ReturnFromFunction
finish:
    CallBuiltinDrop system_end 0
    PushIntConst 0
    ReturnFromFunction
)";

// The whole log of kCountingStart's three runs after its init: each run
// opened by the start event (0, "", 0) from the handler nested on frame 0.
constexpr char kCountingLog[] =
    "init \nstart.lms(1)\n-------------------\n"
    "event 0  0 \nstart.lms(2)\nstart.lms(0)\n-------------------\n"
    "run 1 \nstart.lms(3)\n-------------------\n"
    "event 0  0 \nstart.lms(2)\nstart.lms(0)\n-------------------\n"
    "run 2 \nstart.lms(3)\n-------------------\n"
    "event 0  0 \nstart.lms(2)\nstart.lms(0)\n-------------------\n"
    "run 3 \nstart.lms(3)\n-------------------\n";

enum class TPlace { Loose, ArchiveV1, ArchiveV2, ArchiveV3, DataFolder };

struct TPlaceCase {
    const char* what;
    TPlace place;
    const char* container;  // name of the archive or folder holding start.lmo
    bool developmentMode;   // what the containers decide
};

// "update" decides the mode: a data folder selects development mode, an
// archive of the newest format release mode; any other container or none
// leaves release mode.
const TPlaceCase kPlaceCases[] = {
    {"loose, no update", TPlace::Loose, "", false},
    {"scenario folder", TPlace::DataFolder, "scenario", false},
    {"update folder", TPlace::DataFolder, "update", true},
    {"update archive V3", TPlace::ArchiveV3, "update", false},
    {"update archive V2", TPlace::ArchiveV2, "update", false},
    {"scenario archive V1", TPlace::ArchiveV1, "scenario", false},
    {"fastdata folder", TPlace::DataFolder, "fastdata", true},
};

void PlaceStartObject(const std::string& folder, TPlace place, const std::string& container, const std::string& bytes) {
    const std::vector<TPackFile> files = {{"start.lmo", bytes}};
    switch (place) {
        case TPlace::Loose: ASSERT_TRUE(WriteWholeFile(folder + "/start.lmo", bytes)); break;
        case TPlace::DataFolder: ASSERT_TRUE(WriteDataFolder(folder + "/" + container, files)); break;
        case TPlace::ArchiveV1: ASSERT_TRUE(WriteArchive(folder + "/" + container + ".arc", TPackFormat::kV1, files)); break;
        case TPlace::ArchiveV2: ASSERT_TRUE(WriteArchive(folder + "/" + container + ".arc", TPackFormat::kV2, files)); break;
        case TPlace::ArchiveV3: ASSERT_TRUE(WriteArchive(folder + "/" + container + ".arc", TPackFormat::kV3, files)); break;
    }
}

TEST(RunLoopTest, StartObjectFromEachPlaceRunsAndRestarts) {
    const std::string bytes = StartObjectBytes(kCountingStart);
    for (const TPlaceCase& row : kPlaceCases) {
        const std::string folder = MakeGameFolder("place");
        WriteWholeFile(folder + "/lumeto.env", "TITLEBAR run loop place\n");
        PlaceStartObject(folder, row.place, row.container, bytes);
        const engine_run::TEngineResult result = RunEngine(folder);
        EXPECT_EQ(result.exitCode, 0) << row.what << "\n" << result.stderrText;
        const std::string log = engine_run::LogWithoutStamps(folder);
        // Release mode: the debug log stays silent.
        EXPECT_EQ(log, row.developmentMode ? kCountingLog : "") << row.what;
    }
}

TEST(RunLoopTest, LastDecidingContainerWins) {
    // An "update" archive of the newest format, then a "fastdata" data
    // folder registered later: development mode.
    const std::string bytes = StartObjectBytes(kCountingStart);
    const std::string folder = MakeGameFolder("decide");
    WriteWholeFile(folder + "/lumeto.env", "TITLEBAR run loop decide\n");
    PlaceStartObject(folder, TPlace::ArchiveV3, "update", bytes);
    ASSERT_TRUE(WriteDataFolder(folder + "/fastdata", {{"note.txt", "x"}}));
    const engine_run::TEngineResult result = RunEngine(folder);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
    EXPECT_EQ(engine_run::LogWithoutStamps(folder), kCountingLog);
}

TEST(RunLoopTest, StartObjectWithoutEntryIsReported) {
    const std::string folder = MakeGameFolder("no-entry");
    WriteWholeFile(folder + "/lumeto.env", "TITLEBAR run loop no entry\n");
    PlaceStartObject(folder, TPlace::DataFolder, "update",
                     StartObjectBytes(".func $init@GLOBAL\n PushIntConst 0\n ReturnFromFunction\n"));
    const engine_run::TEngineResult result = RunEngine(folder);
    // Development mode: the report's Retry/Cancel box; its Cancel ends the run.
    EXPECT_EQ(result.exitCode, 255) << result.stderrText;
    EXPECT_NE(result.stderrText.find("[start.lms]実行関数が設定されていません。"), std::string::npos)
        << result.stderrText;
}

TEST(RunLoopTest, ReleaseStartObjectWithoutEntryEndsThroughTheExitHook) {
    const std::string folder = MakeGameFolder("no-entry-release");
    WriteWholeFile(folder + "/lumeto.env", "TITLEBAR run loop no entry release\n");
    PlaceStartObject(folder, TPlace::Loose, "",
                     StartObjectBytes(".func $init@GLOBAL\n PushIntConst 0\n ReturnFromFunction\n"));
    const engine_run::TEngineResult result = RunEngine(folder);
    EXPECT_EQ(result.exitCode, 255) << result.stderrText;
    EXPECT_NE(result.stderrText.find("実行関数が設定されていません"), std::string::npos) << result.stderrText;
    // The run-state mark says the game ended, not that it crashed.
    EXPECT_EQ(engine_run::ProgramValue(folder, "AbnormalTerminateFlg"), "0");
}

}  // namespace
