// Test helper for the text renderer and the free-text built-ins: the boxes
// fonts of tests/platform/test_font_file.h added as run-time fonts (one
// plain, one whose family holds 明朝), the renderer's state let go after
// every test, a scratch user-data folder for the debug log, and built-in
// calls with text arguments.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "engine/skip_modes.h"
#include "engine/user_data_path.h"
#include "graphics/display.h"
#include "graphics/font_builtins.h"
#include "graphics/fonts.h"
#include "graphics/text_renderer.h"
#include "page_fixture.h"
#include "platform/font_faces.h"
#include "platform/test_font_file.h"
#include "platform/text_codec.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "support/scratch.h"

class TextFixture : public PageFixture {
protected:
    // Engine texts (CP932) of the faces the tests use.
    static std::string Sjis(const char* utf8) { return platform::FromUtf8(utf8); }
    static std::string BoxesFace() { return "Lumeto Boxes"; }
    static std::string MinchoFace() { return Sjis("ルメト明朝"); }

    void SetUp() override {
        PageFixture::SetUp();
        platform::SetActiveCodePage(932);
        folder_ = MakeScratchFolder("text");
        ASSERT_FALSE(folder_.empty());
        ASSERT_TRUE(SetUserDataDir(folder_.c_str()));
        UseEnv("");
        AddTestFonts();
        RegisterFontBuiltins();
        // As the program does: a thread reset frees its font states.
        InstallFontStateHooks();
        SetAntiAliasMode(1);
        SetSkipMode(kSkipModeOff);
    }
    void TearDown() override {
        FreeTextRendererState();
        RemoveFont();
        SetAntiAliasMode(1);
        SetSkipMode(kSkipModeOff);
        FreeEnvFile();
        ResetConfigGetters();
        SetUserDataDir("");
        PageFixture::TearDown();
    }

    // The environment file's text (UTF-8 keys and values).
    static void UseEnv(const std::string& text) {
        FreeEnvFile();
        ResetConfigGetters();
        ParseEnvText(text.data(), text.size());
    }

    // Adds the boxes fonts (again after a test removed the run-time fonts).
    void AddTestFonts() {
        if (platform::FindFontFace("Lumeto Boxes", platform::kPitchDefault).fellBack == 0) return;
        const std::string plain = folder_ + "/boxes.ttf";
        const std::string mincho = folder_ + "/mincho.ttf";
        ASSERT_TRUE(WriteWholeFile(plain, BuildTestFont(BoxesFontLayout("Lumeto Boxes"))));
        ASSERT_TRUE(WriteWholeFile(mincho, BuildTestFont(BoxesFontLayout("ルメト明朝"))));
        ASSERT_TRUE(platform::AddApplicationFont(plain));
        ASSERT_TRUE(platform::AddApplicationFont(mincho));
    }

    // A state drawing into `page` at (x, y) in a face at size/width.
    static TFontState State(TPage* page, const std::string& face, int size, int width, int x = 0, int y = 0) {
        TFontState state = MakeDefaultFontState();
        SetFontStateFace(&state, face.c_str());
        state.size = size;
        state.width = width;
        state.targetPage = PageHandle(page);
        state.cursorX = x;
        state.cursorY = y;
        return state;
    }

    // The renderer's mask bytes of the last text, row by row, `w` x `h`.
    static std::vector<std::vector<int>> MaskRows(int w, int h) {
        const TPage* mask = GetGlyphMaskPage();
        std::vector<std::vector<int>> rows;
        if (mask == nullptr) return rows;
        for (int y = 0; y < h && y < mask->height; ++y) {
            std::vector<int> row;
            for (int x = 0; x < w && x < mask->width; ++x) row.push_back(*PagePixel(mask, x, y));
            rows.push_back(row);
        }
        return rows;
    }

    // A pixel of a 24-bit page as r | g << 8 | b << 16.
    static int Colour(const TPage* page, int x, int y) {
        const uint8_t* p = PagePixel(page, x, y);
        return p[2] | p[1] << 8 | p[0] << 16;
    }

    std::string DebugLogText() const {
        std::ifstream in(folder_ + "/debugout.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Calls a built-in with int and text arguments (the first ends on top)
    // and returns its int result.
    using TTextArg = std::variant<int32_t, std::string>;
    static int CallText(const char* name, std::initializer_list<TTextArg> args) {
        const int depth = StackDepth();
        std::vector<TTextArg> list(args);
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (std::holds_alternative<std::string>(*it)) PushString(std::get<std::string>(*it).c_str());
            else PushInt(std::get<int32_t>(*it));
        }
        bool retry = false;
        DispatchBuiltin(ComputeBuiltinSelector(name), static_cast<int>(list.size()), 0, &retry);
        EXPECT_FALSE(retry) << name;
        EXPECT_EQ(StackDepth(), depth + 1) << name;
        const int result = TopValue()->i;
        PopValue();
        return result;
    }

    std::string folder_;
};
