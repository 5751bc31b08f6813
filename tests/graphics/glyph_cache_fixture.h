// Test helper for the glyph cache: the text fixture with a data folder of
// its own, the open cache closed (unwritten) after every test, and the
// cache files of the user-data folder read and written by name.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/archives.h"
#include "graphics/glyph_cache.h"
#include "graphics/blitters.h"
#include "graphics/glyph_cache_builtins.h"
#include "graphics/glyph_cache_file.h"
#include "text_fixture.h"
#include "tools/archive_packer.h"

class GlyphCacheFixture : public TextFixture {
protected:
    void SetUp() override {
        TextFixture::SetUp();
        ResetArchives();
        data_ = folder_ + "/game";
        ASSERT_TRUE(WriteDataFolder(data_, {}));
        SetDataDir(data_.c_str());
        RegisterGlyphCacheBuiltins();
        CloseGlyphCache();
    }
    void TearDown() override {
        CloseGlyphCache();
        ResetArchives();
        TextFixture::TearDown();
    }

    // The disk path of a cache file in the user-data folder's "savedata".
    std::string UserCachePath(const std::string& face, int cellWidth, int cellHeight) const {
        std::string name;
        EXPECT_TRUE(MakeGlyphCacheFileName(face.c_str(), cellWidth, cellHeight, &name));
        return folder_ + "/savedata/" + platform::ToUtf8(name);
    }

    // The rows of a 24-bit page as bytes, to compare drawings.
    static std::vector<uint8_t> PageBytes(const TPage* page) {
        std::vector<uint8_t> bytes;
        for (int y = 0; y < page->height; ++y) {
            const uint8_t* row = PagePixel(page, 0, y);
            bytes.insert(bytes.end(), row, row + 3 * page->width);
        }
        return bytes;
    }

    // Draws the text in the state into a fresh black page of w x h and
    // returns its bytes (the page is freed).
    std::vector<uint8_t> Draw(TFontState state, const std::string& text, int w, int h, int* drawn = nullptr) {
        TPage* page = NewPage(w, h, 0);
        FillPageRect(page, TRect{0, 0, w, h}, 0);
        state.targetPage = PageHandle(page);
        TRect rect{};
        const int width = RenderText(&state, page, text.c_str(), &rect);
        if (drawn != nullptr) *drawn = width;
        std::vector<uint8_t> bytes = PageBytes(page);
        FreePage(page, 1);
        return bytes;
    }

    // A cache block set up for (face, cells) holding one glyph of `advance`
    // columns under `code`, each byte its row number.
    static void OneGlyphCache(TGlyphCache* cache, const std::string& face, int cellWidth, int cellHeight, int code,
                              int advance) {
        SetUpGlyphCache(cache, face.c_str(), cellWidth, cellHeight);
        std::vector<uint8_t> rows(static_cast<size_t>(advance) * (cellHeight / 4));
        for (size_t k = 0; k < rows.size(); ++k) rows[k] = static_cast<uint8_t>(k / advance);
        ASSERT_TRUE(StoreGlyph(cache, code, advance, rows.data(), advance));
    }

    std::string data_;
};
