// Test helper for sprites and the frame compositor: the page fixture with
// the sprite built-ins registered, a display page of 2 x 2 tiles (160 x 212
// at the default CLIENT_WIDTH of 640), the virtual clock, and every sprite,
// map and environment entry gone after each test.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_clock.h"
#include "graphics/blitters.h"
#include "graphics/compositor.h"
#include "graphics/dirty_tiles.h"
#include "graphics/display.h"
#include "graphics/frame_limiter.h"
#include "graphics/sprite_builtins.h"
#include "graphics/sprite_release.h"
#include "graphics/sprites.h"
#include "page_fixture.h"
#include "platform/time.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"

class SpriteFixture : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        RegisterSpriteBuiltins();
        platform::UseVirtualClock(true);
        platform::SetVirtualClock(100000);
        SetPassTick(5000);
        ResetFrameLimiter();
        display_ = Page24(160, 212);
        SetDisplayPage(display_);
        CreateDisplayDirtyMap(1);
    }
    void TearDown() override {
        ReleaseSpriteAll();
        SetDisplayPage(nullptr);
        ClearRedrawLock();
        ResetFrameLimiter();
        FreeEnvFile();
        ResetConfigGetters();
        platform::UseVirtualClock(false);
        PageFixture::TearDown();
    }

    // Environment entries for the getters ("KEY value" lines).
    static void SetEnvironment(const std::string& text) {
        FreeEnvFile();
        ParseEnvText(text.data(), text.size());
        ResetConfigGetters();
        ResetFrameLimiter();
    }

    // A sprite showing the whole page at (x, y) on `dest` (the display page
    // when null).
    TSprite* Show(TPage* page, int x, int y, TPage* dest = nullptr) {
        TSprite* s = NewSprite(page, 0, 0, page->width, page->height, dest != nullptr ? dest : display_);
        s->x = x;
        s->y = y;
        return s;
    }
    // A page of one colour (r | g << 8 | b << 16).
    TPage* Solid(int w, int h, int colour) {
        TPage* page = Page24(w, h);
        FillPageRect(page, TRect{0, 0, w, h}, colour);
        return page;
    }
    // The tile bytes of a map as a text, one line a row ("10\n01\n").
    static std::string Tiles(const TDirtyMap* map) {
        std::string text;
        for (int r = 0; r < map->rows; ++r) {
            for (int c = 0; c < map->columns; ++c) text += map->tiles[r * map->columns + c] ? '1' : '0';
            text += '\n';
        }
        return text;
    }
    static void ClearTiles(TDirtyMap* map) {
        for (int k = 0; k < map->rows * map->columns; ++k) map->tiles[k] = 0;
        map->dirty = 0;
    }
    // The colour of a 24-bit pixel as r | g << 8 | b << 16.
    static int Colour(const TPage* page, int x, int y) {
        const uint8_t* p = PagePixel(page, x, y);
        return p[2] | p[1] << 8 | p[0] << 16;
    }

    TPage* display_ = nullptr;
};
