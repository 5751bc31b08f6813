// Start-up glyph caches: nothing to build without a face and size, an
// existing cache file is kept, and a configured cache the renderer cannot
// build yet is reported as not built.
#include "graphics/glyph_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/user_data_path.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"

namespace {

class GlyphCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "glyphs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        ASSERT_TRUE(SetUserDataDir(folder_.c_str()));
    }
    void TearDown() override {
        FreeEnvFile();
        ResetConfigGetters();
        SetUserDataDir("");
        std::filesystem::remove_all(folder_);
    }
    static void UseEnv(const std::string& text) {
        FreeEnvFile();
        ResetConfigGetters();
        ParseEnvText(text.data(), text.size());
    }
    std::string folder_;
};

TEST_F(GlyphCacheTest, BuildsOnlyWhatIsConfiguredAndMissing) {
    UseEnv("");
    EXPECT_EQ(BuildGlyphCache(), 0) << "no face";
    UseEnv("FC_NAME Gothic\nFC_WIDTH 0\nFC_HEIGHT 12\n");
    EXPECT_EQ(BuildGlyphCache(), 0) << "no width";
    UseEnv("FC_NAME Gothic\nFC_WIDTH 6\nFC_HEIGHT 12\nFC_NAME2 Mincho\nFC_WIDTH2 8\nFC_HEIGHT2 16\n");
    EXPECT_EQ(BuildGlyphCache(), -1) << "configured, and no renderer to build it";
    std::filesystem::create_directories(folder_ + "/savedata");
    std::ofstream(folder_ + "/savedata/fc_Gothic_024x048.fcd") << "cache";
    EXPECT_EQ(BuildGlyphCache(), 0) << "an existing file is never rebuilt";
    EXPECT_EQ(BuildGlyphCache2(), -1) << "the second key set names another file";
    UseEnv("FC_NAME Gothic\nFC_WIDTH 6\nFC_HEIGHT 12\nFONTCACHESMART 1\n");
    EXPECT_EQ(BuildGlyphCache(), -1) << "the smart cache has its own name";
}

}  // namespace
