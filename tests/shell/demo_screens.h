// What the demo's screens hold, pixel for pixel, as the tests that watch
// the running demo (headless and on a real X server) compute it from the
// functions that drew its pictures: the background and Mina, the boxes'
// borders and fills, the message window's frame; text and labels are told
// by pixels that differ from the boxes they lie on.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/jpeg_reader.h"
#include "graphics/pages.h"
#include "tools/demo_art.h"

namespace demo_screens {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;

// Where demo/start.asm places its parts, and its colours (0xRRGGBB).
struct TBox {
    int x, y, w, h;
    bool Holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};
inline constexpr TBox kChara{400, 120, 200, 360};
inline constexpr TBox kWindow{20, 340, 600, 130};
inline constexpr TBox kTextArea{44, 358, 552, 100};  // the window's text area on the screen
inline constexpr TBox kPlate{32, 304, 180, 34};
inline constexpr TBox kButtons{482, 8, 150, 28};
inline constexpr TBox kEntries[2] = {{140, 150, 360, 48}, {140, 214, 360, 48}};
inline constexpr uint32_t kBorder = 0xD2DCF5;
inline constexpr uint32_t kFill = 0x283264;
inline constexpr int kTextSize = 22;
inline constexpr int kTextPitch = 27;

// 0xRRGGBB of a script colour (r | g << 8 | b << 16).
inline uint32_t Rgb(uint32_t colour) { return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF); }

struct TPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB
    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

inline TPicture FromImage(const TDemoImage& image) {
    TPicture picture{image.width, image.height, {}};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) picture.rgb.push_back(Rgb(DemoImageColour(image, x, y)));
    return picture;
}

// The JPEG as the engine's reader decodes it.
inline TPicture DecodeJpeg(const std::string& path) {
    TPicture picture;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return picture;
    const int64_t size = static_cast<int64_t>(std::filesystem::file_size(path));
    TPage* page = DecodeJpgFrom(file, size, 0);
    std::fclose(file);
    if (page == nullptr) return picture;
    picture.width = page->width;
    picture.height = page->height;
    for (int y = 0; y < page->height; ++y)
        for (int x = 0; x < page->width; ++x) {
            const uint8_t* p = PagePixel(page, x, y);
            picture.rgb.push_back(static_cast<uint32_t>(p[2] << 16 | p[1] << 8 | p[0]));
        }
    FreePage(page, 1);
    return picture;
}


// A source pixel drawn over a destination pixel through an alpha value of
// the picture file (255 opaque), as the compositor's masked copy does.
inline uint32_t Blend(uint32_t destination, uint32_t source, int fileAlpha) {
    const int m = 255 - fileAlpha;  // the alpha page: 0 opaque
    if (m >= 254) return destination;
    if (m <= 1) return source;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = destination >> shift & 0xFF, s = source >> shift & 0xFF;
        out |= ((c * static_cast<uint32_t>(m + 1) + s * static_cast<uint32_t>(256 - m)) >> 8) << shift;
    }
    return out;
}

// The screen below the message window and the buttons: the background and
// Mina over it.
inline uint32_t SceneBelow(const TPicture& background, const TDemoImage& mina, int x, int y) {
    const uint32_t below = background.At(x, y);
    if (!kChara.Holds(x, y)) return below;
    const int cx = x - kChara.x, cy = y - kChara.y;
    return Blend(below, Rgb(DemoImageColour(mina, cx, cy)), DemoImageAlpha(mina, cx, cy));
}

// What a screen with a line of text (a speaker's name on the plate when
// `named`) must show, with the menu over it when `menu`. Pixels of the text
// and of the labels differ from the boxes they lie on; everything else is
// checked exactly.
inline void ExpectScreen(const TPicture& shown, const TPicture& background, bool named, bool menu, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(shown.width, kWidth) << "no picture was taken";
    const TDemoImage mina = DrawDemoCharacter();
    const TPicture frame = FromImage(DrawDemoWindowFrame());
    int wrong = 0, textInk = 0, inkOutsideLine = 0, plateInk = 0, buttonInk = 0;
    int firstInkX = kWidth, lastInkX = -1;
    int entryInk[2] = {0, 0};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t pixel = shown.At(x, y);
            bool inEntry = false;
            for (int k = 0; k < 2 && menu; ++k) {
                const TBox& e = kEntries[k];
                if (!e.Holds(x, y)) continue;
                inEntry = true;
                const bool border = x < e.x + 2 || y < e.y + 2 || x >= e.x + e.w - 2 || y >= e.y + e.h - 2;
                if (border) wrong += pixel != kBorder;
                else if (pixel != kFill) ++entryInk[k];
            }
            if (inEntry) continue;
            if (kButtons.Holds(x, y)) {
                // Two boxes with labels; their borders and the gap between
                // them are known.
                const int bx = x - kButtons.x, by = y - kButtons.y;
                const bool gap = bx >= 72 && bx < 78;
                const int left = bx < 72 ? 0 : 78;
                const bool border = !gap && (bx < left + 2 || bx >= left + 70 || by < 2 || by >= 26);
                if (gap) wrong += pixel != SceneBelow(background, mina, x, y);
                else if (border) wrong += pixel != kBorder;
                else if (pixel != kFill) ++buttonInk;
                continue;
            }
            if (kPlate.Holds(x, y) && named) {
                const int px = x - kPlate.x, py = y - kPlate.y;
                const bool border = px < 2 || py < 2 || px >= kPlate.w - 2 || py >= kPlate.h - 2;
                if (border) wrong += pixel != kBorder;
                else if (pixel != kFill) ++plateInk;
                continue;
            }
            if (kWindow.Holds(x, y)) {
                const uint32_t expected = frame.At(x - kWindow.x, y - kWindow.y);
                if (pixel == expected) continue;
                if (!kTextArea.Holds(x, y)) {
                    ++wrong;
                    continue;
                }
                ++textInk;
                firstInkX = std::min(firstInkX, x);
                lastInkX = std::max(lastInkX, x);
                if (y >= kTextArea.y + kTextPitch) ++inkOutsideLine;
                continue;
            }
            const uint32_t expected = SceneBelow(background, mina, x, y);
            if (pixel != expected && wrong++ < 5)
                ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << pixel << ", not " << expected;
        }
    EXPECT_EQ(wrong, 0) << "pixels of the background, Mina, the boxes' borders and the window's frame";
    // A line of about 15 to 18 full-width characters of 22 pixels.
    EXPECT_GT(textInk, 15 * 20) << "the line's text in the window";
    EXPECT_GE(lastInkX - firstInkX, 13 * kTextSize) << "the text runs along the line";
    EXPECT_EQ(inkOutsideLine, 0) << "the line takes one row of the window";
    EXPECT_GT(buttonInk, 2 * 20) << "the buttons' labels";
    if (named) {
        EXPECT_GT(plateInk, 2 * 15) << "the speaker's name";
    }
    for (int k = 0; k < 2 && menu; ++k) EXPECT_GT(entryInk[k], 6 * 20) << "entry " << k + 1 << "'s label";
}

}  // namespace demo_screens
