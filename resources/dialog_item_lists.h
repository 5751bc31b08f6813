// Building a dialog's item list from parts, for layouts that share rows
// (the same rows in two variants of a dialog, or one row repeated lower
// down with other ids).
#pragma once
#include <array>
#include <cstddef>

#include "resources/dialog_resource.h"

// The parts' items one after another.
template <size_t... kCounts>
constexpr std::array<TDialogItem, (kCounts + ...)> JoinDialogItems(const std::array<TDialogItem, kCounts>&... parts) {
    std::array<TDialogItem, (kCounts + ...)> joined{};
    size_t at = 0;
    ((
         [&] {
             for (const TDialogItem& item : parts) joined[at++] = item;
         }()),
     ...);
    return joined;
}

// A slider row: its label from x 10 to `labelRight`, a word on each side
// of the slider (which ends at `sliderRight`), 40 wide; `top` is the
// slider's.
constexpr std::array<TDialogItem, 4> SliderRow(const char* label, const char* leftWord, const char* rightWord,
                                               int sliderId, int top, int labelRight, int sliderRight) {
    return {{
        {-1, TDialogItemKind::kStatic, label, 10, top + 4, labelRight, top + 24, false},
        {-1, TDialogItemKind::kStatic, leftWord, labelRight, top + 4, labelRight + 40, top + 24, false},
        {sliderId, TDialogItemKind::kSlider, "", labelRight + 40, top, sliderRight, top + 28, false},
        {-1, TDialogItemKind::kStatic, rightWord, sliderRight + 4, top + 4, sliderRight + 44, top + 24, false},
    }};
}

// The three window-size radios of group `group` in a box whose title stands
// at `top`, the radios reaching `right`.
constexpr std::array<TDialogItem, 4> WindowSizeItems(int id1280, int id1024, int id800, int top, int right,
                                                     int group) {
    return {{
        {-1, TDialogItemKind::kGroupBox, "ウインドウサイズ", 10, top, right + 10, top + 80, false},
        {id1280, TDialogItemKind::kRadio, "1280x720(実サイズ / 高速 / 推奨)", 20, top + 16, right, top + 36, false, group},
        {id1024, TDialogItemKind::kRadio, "1024x576", 20, top + 36, right, top + 56, false, group},
        {id800, TDialogItemKind::kRadio, "800x450", 20, top + 56, right, top + 76, false, group},
    }};
}

// A resource over a joined list.
template <size_t kCount>
constexpr TDialogResource MakeDialogResource(const char* name, const char* caption, int width, int height,
                                             const std::array<TDialogItem, kCount>& items) {
    return {name, caption, width, height, items.data(), kCount};
}
