// The menu bar and the status bar of a window as plain records the program
// fills (the shell from its menu model), drawn by the backend's view at the
// top and bottom of the window, outside the client area, as Windows draws
// them. Choosing a command posts WM_COMMAND with its id to the window.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_messages.h"

namespace platform {

inline constexpr int kMenuBarSeparator = 0;
inline constexpr int kMenuBarPopup = -1;

// A command (id > 0), a separator (id 0) or a pop-up (id -1 with children).
// Texts are UTF-8: "&" marks the accelerator ("&&" is a plain "&"), a tab
// comes before the shortcut text shown right-aligned.
struct TMenuBarItem {
    int id = kMenuBarSeparator;
    std::string text;
    bool greyed = false;
    bool checked = false;
    std::vector<TMenuBarItem> children;
};

struct TMenuBar {
    std::vector<TMenuBarItem> items;
};

// The window's menu bar; an empty bar removes it. Texts are made safe to
// draw here. False for an unknown window.
bool SetMenuBar(TWindowHandle window, const TMenuBar& bar);
// Null when the window has no menu bar.
const TMenuBar* GetMenuBar(TWindowHandle window);

// What the player does in the menu bar; the view calls these. Opening a
// top-level entry posts WM_INITMENU (the program refreshes its menu then);
// choosing an enabled command posts WM_COMMAND with the id in the low word
// and 0 in lParam. Nothing while a modal dialog runs over the window.
bool OpenMenuBar(TWindowHandle window);
bool ChooseMenuItem(TWindowHandle window, int id);

// The status bar: shown or not, and its one simple text.
bool SetStatusBarShown(TWindowHandle window, bool shown);
bool IsStatusBarShown(TWindowHandle window);
bool SetStatusBarText(TWindowHandle window, std::string_view engineText);
bool SetStatusBarTextUtf8(TWindowHandle window, std::string_view utf8);
std::string GetStatusBarTextUtf8(TWindowHandle window);

// Height in pixels the menu bar and the status bar take above and below the
// client area (0 when there is none or the backend draws none), for mapping
// window positions to client coordinates.
int GetMenuBarHeight(TWindowHandle window);
int GetStatusBarHeight(TWindowHandle window);

// A menu text split for drawing: the label without its "&" marks, the byte
// offset of the accelerator character in it (-1 none), that character
// lower-cased when it is ASCII (0 otherwise), and the shortcut text.
struct TMenuLabel {
    std::string label;
    int acceleratorOffset = -1;
    uint32_t accelerator = 0;
    std::string shortcut;
};
TMenuLabel SplitMenuText(std::string_view utf8);

}  // namespace platform
