// A scratch game folder for the reader tests: files written loose, into a
// data folder or into an archive, found through the data-file layer.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch.h"
#include "engine/archives.h"
#include "platform/headless/headless_control.h"
#include "platform/path_resolver.h"
#include "tools/archive_packer.h"

class SoundGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetArchives();
        root_ = MakeScratchFolder(LUMETO_BINARY_DIR "/test-scratch", "sound");
        ASSERT_FALSE(root_.empty());
        game_ = root_ + "/game";
        ASSERT_TRUE(WriteDataFolder(game_, {}));
        SetDataDir(platform::DiskPathToEngine(game_).c_str());
        platform::HeadlessClearShownBoxes();
    }
    void TearDown() override {
        ResetArchives();
        std::filesystem::remove_all(root_);
    }

    // A loose file in the game folder.
    void WriteLoose(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(WriteWholeFile(game_ + "/" + name, bytes));
    }
    // An archive of the files, registered.
    void WriteRegisteredArchive(const std::string& name, const std::vector<TPackFile>& files,
                                TPackFormat format = TPackFormat::kV3) {
        ASSERT_TRUE(WriteArchive(game_ + "/" + name + ".arc", format, files));
        ASSERT_GE(RegisterArchive(name.c_str(), 0), 1);
    }
    // A data folder of the files, registered.
    void WriteRegisteredFolder(const std::string& name, const std::vector<TPackFile>& files) {
        ASSERT_TRUE(WriteDataFolder(game_ + "/" + name, files));
        ASSERT_EQ(RegisterArchive(name.c_str(), 0), 0);
    }
    std::string DiskPath(const std::string& name) const { return game_ + "/" + name; }

    std::string root_;
    std::string game_;
};
