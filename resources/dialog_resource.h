// The layout of a dialog as data: its controls with their ids, kinds,
// texts (UTF-8, they only go to the screen) and places.
#pragma once
#include <cstddef>

enum class TDialogItemKind {
    kStatic,
    kEdit,
    kButton,
    kListView,
    kTab,
    kPicture,
    kCheckBox,
    kSlider,
    kComboBox,
    kGroupBox,
    kRadio,
};

struct TDialogItem {
    int id;  // -1: a label nobody addresses
    TDialogItemKind kind;
    const char* text;
    int left;
    int top;
    int right;
    int bottom;
    bool isDefault;  // the button Enter presses
    int group = 0;   // radio buttons of one group share a number
};

struct TDialogResource {
    const char* name;
    const char* caption;
    int width;  // client size
    int height;
    const TDialogItem* items;
    size_t itemCount;
};
