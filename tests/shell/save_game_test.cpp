// A game saved and loaded by the engine itself: the run resumes at the saved
// point with the saved variables, persistent variables and read marks
// survive a second run, and a save killed half-way leaves a whole file.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine_run_fixture.h"
#include "shell/save_format.h"
#include "tests/support/scratch.h"
#include "tools/sound_encoders.h"

namespace {

using engine_run::LogEntries;
using engine_run::MakeGameFolder;
using engine_run::ReadFileText;
using engine_run::RunEngine;
using engine_run::StartObjectBytes;

// The first pass starts the music and saves at "before" with @score 10,
// changes @score to 99 and loads: the load resumes at the save point with
// @score 10 and the music playing again, and goes on to "after load". Each run counts itself in #runs and logs whether line 1
// had been shown before.
constexpr char kSavingStart[] = R"(
.func $init@GLOBAL
    PushIntConst 0
    ReturnFromFunction
.entry
    SetLineNumber 1
    CallBuiltinDrop save_menu_enable 0
    CallBuiltinDrop save_enable 0
    PushIntConst 1
    AddAssignIntPop persistent int #runs@GLOBAL
    CallBuiltin is_already_read 0
    PushVariable persistent int #runs@GLOBAL
    PushStringConst "run"
    CallBuiltinDrop debugout 3
    PushIntConst 10
    AssignIntPop global int @score@GLOBAL
    PushStringConst "bgm"
    CallBuiltinDrop music 1
    PushStringConst "before"
    CallBuiltinDrop save_point 1
    SetLineNumber 2
    CallBuiltin music_stat 0
    PushVariable global int @score@GLOBAL
    PushStringConst "resumed"
    CallBuiltinDrop debugout 3
    PushVariable persistent int #loaded@GLOBAL
    JumpIfTrue after_load
    PushIntConst 1
    CallBuiltinDrop do_save 1
    PushIntConst 99
    AssignIntPop global int @score@GLOBAL
    PushIntConst 1
    AssignIntPop persistent int #loaded@GLOBAL
    PushIntConst 1
    CallBuiltinDrop do_load 1
    PushStringConst "not reached"
    CallBuiltinDrop debugout 1
after_load:
    SetLineNumber 3
    PushIntConst 0
    AssignIntPop persistent int #loaded@GLOBAL
    PushIntConst 1
    CallBuiltin get_save_info$ 1
    PushVariable global int @score@GLOBAL
    PushStringConst "after load"
    CallBuiltinDrop debugout 3
    CallBuiltinDrop system_end 0
    PushIntConst 0
    ReturnFromFunction
)";

TEST(SaveGameTest, LoadResumesAtTheSavePointAndProgressSurvivesTheNextRun) {
    const std::string folder = MakeGameFolder("saving");
    WriteWholeFile(folder + "/lumeto.env", "TITLEBAR saving game\nMUSICVOL 1000\n");
    ASSERT_TRUE(WriteDataFolder(folder + "/update", {{"start.lmo", StartObjectBytes(kSavingStart)}}));
    // A second of silence in a 44.1 kHz 16-bit stereo WAV, looped.
    WriteWholeFile(folder + "/bgm.wav", EncodePcmWav(std::vector<int16_t>(2 * 44100, 0), 2, 44100));
    engine_run::TEngineResult result = RunEngine(folder);
    ASSERT_EQ(result.exitCode, 0) << result.stderrText;
    EXPECT_EQ(LogEntries(folder),
              "run 1 0 \n"
              "resumed 10 1 \n"
              "resumed 10 1 \n"
              "after load 10 before \n");
    EXPECT_FALSE(ReadFileText(folder + "/savedata/lumeto_0001.sav").empty());
    EXPECT_FALSE(ReadFileText(folder + "/savedata/lumeto_system.lss").empty());
    EXPECT_FALSE(ReadFileText(folder + "/savedata/lumeto_readmark.lss").empty());

    // The second run counts on from the first and has read line 1 before.
    std::remove((folder + "/debugout.log").c_str());
    result = RunEngine(folder);
    ASSERT_EQ(result.exitCode, 0) << result.stderrText;
    EXPECT_EQ(LogEntries(folder).substr(0, 10), "run 2 1 \nr");
}

// Saves of a 9 MB thumbnail, one after another, for good.
constexpr char kSavingLoop[] = R"(
.func $init@GLOBAL
    PushIntConst 0
    ReturnFromFunction
.entry
    SetLineNumber 1
    CallBuiltinDrop save_menu_enable 0
    CallBuiltinDrop save_enable 0
again:
    PushIntConst 1500
    PushIntConst 2000
    CallBuiltinDrop capture_thumbnail 2
    PushIntConst 1
    AddAssignIntPop global int @generation@GLOBAL
    CallBuiltinDrop save_point 0
    PushIntConst 1
    CallBuiltinDrop do_save 1
    PushStringConst "saved"
    CallBuiltinDrop debugout 1
    Jump again
)";

// Whether the file holds a whole save: its size is what its header says.
bool IsWholeSave(const std::string& bytes) {
    if (bytes.size() < kSaveHeaderSize) return false;
    TSaveHeader header;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (!HasMagic(data, bytes.size(), kSaveMagic)) return false;
    DecodeSaveHeader(data, &header);
    const uint64_t size = kSaveHeaderSize + uint64_t{3} * header.thumbnailWidth * header.thumbnailHeight +
                          uint64_t{kSaveFrameSize} * (header.frameIndex + 1) +
                          uint64_t{16} * (header.globalCount + header.threadVarCount + header.localCount) +
                          static_cast<uint64_t>(header.blobSize);
    return size == bytes.size();
}

// The names and sizes of the files in a folder.
std::map<std::string, uintmax_t> FolderState(const std::string& folder) {
    std::map<std::string, uintmax_t> state;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code sizeError;
        state[entry.path().filename().string()] = entry.file_size(sizeError);
    }
    return state;
}

TEST(SaveGameTest, SaveKilledHalfWayLeavesAWholeFile) {
    const std::string folder = MakeGameFolder("killed");
    WriteWholeFile(folder + "/lumeto.env", "TITLEBAR killed save\n");
    ASSERT_TRUE(WriteDataFolder(folder + "/update", {{"start.lmo", StartObjectBytes(kSavingLoop)}}));
    const std::string saves = folder + "/savedata";
    const std::string save = saves + "/lumeto_0001.sav";
    for (int trial = 0; trial < 3; ++trial) {
        std::remove((folder + "/debugout.log").c_str());
        const pid_t child = engine_run::StartEngine(folder, {"ASAN_OPTIONS=detect_leaks=0"});
        ASSERT_TRUE(engine_run::WaitForFileText(folder + "/debugout.log", "saved")) << "trial " << trial;
        // The kill lands while the next save is being written: as soon as
        // any file of the folder changes.
        const auto before = FolderState(saves);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (FolderState(saves) == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        kill(child, SIGKILL);
        engine_run::WaitEngine(child, folder);
        EXPECT_TRUE(IsWholeSave(ReadFileText(save))) << "trial " << trial;
    }
}

}  // namespace
