// Menu-bar and status-bar records per window and what the player does with
// them; the view draws what is here.
#include "platform/menu_bar.h"

#include <map>

#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/dialog_internal.h"
#include "platform/ui_common.h"
#include "platform/window.h"

namespace platform {
namespace {

// Keeps one record per window for its menu bar and status bar; setters store cleaned text and call
// NoteUiChanged, while getters read the record back. Player actions change nothing here: they are
// checked against the stored menu and the active modal dialog, then posted to the window as
// messages. Bar heights come from the backend instead.
struct TBars {
    TMenuBar menu;
    bool hasMenu = false;
    bool statusShown = false;
    std::string statusText;
};

std::map<TWindowHandle, TBars> WindowBars;

void SanitizeItems(std::vector<TMenuBarItem>* items) {
    for (TMenuBarItem& item : *items) {
        item.text = SanitizeUtf8(item.text);
        SanitizeItems(&item.children);
    }
}

// Searches depth first, so when an id occurs twice the first one in menu order wins, nested
// entries included.
const TMenuBarItem* FindItem(const std::vector<TMenuBarItem>& items, int id) {
    for (const TMenuBarItem& item : items) {
        if (item.id == id) return &item;
        if (const TMenuBarItem* inner = FindItem(item.children, id)) return inner;
    }
    return nullptr;
}

// A modal dialog drawn over this window holds the player's input, as a
// dialog disables its owner on Windows.
bool IsHeldByModal(TWindowHandle window) {
    const TWindowHandle modal = GetActiveModalDialog();
    return modal != kNoWindow && GetDialogHost(modal) == window;
}

}  // namespace

bool SetMenuBar(TWindowHandle window, const TMenuBar& bar) {
    if (!IsWindow(window)) return false;
    TBars& bars = WindowBars[window];
    bars.menu = bar;
    // Only the stored copy is cleaned; the caller's bar stays as it was.
    SanitizeItems(&bars.menu.items);
    // An empty bar just clears this flag, because the record also carries the window's status bar.
    bars.hasMenu = !bars.menu.items.empty();
    NoteUiChanged();
    return true;
}

const TMenuBar* GetMenuBar(TWindowHandle window) {
    auto found = WindowBars.find(window);
    // Records are kept by handle, so the window itself is checked too. The pointer returned leads
    // into the record, and the next SetMenuBar changes what it shows.
    if (found == WindowBars.end() || !found->second.hasMenu || !IsWindow(window)) return nullptr;
    return &found->second.menu;
}

bool OpenMenuBar(TWindowHandle window) {
    if (!GetMenuBar(window) || IsHeldByModal(window)) return false;
    return PostMessage(window, WM_INITMENU, 0, 0);
}

bool ChooseMenuItem(TWindowHandle window, int id) {
    const TMenuBar* bar = GetMenuBar(window);
    // Separators have id 0 and pop-ups -1, so neither can be chosen as a command.
    if (!bar || id <= 0 || IsHeldByModal(window)) return false;
    const TMenuBarItem* item = FindItem(bar->items, id);
    if (!item || item->greyed) return false;
    return PostMessage(window, WM_COMMAND, MakeWParam(id, 0), 0);
}

bool SetStatusBarShown(TWindowHandle window, bool shown) {
    if (!IsWindow(window)) return false;
    WindowBars[window].statusShown = shown;
    NoteUiChanged();
    return true;
}

bool IsStatusBarShown(TWindowHandle window) {
    auto found = WindowBars.find(window);
    return found != WindowBars.end() && found->second.statusShown && IsWindow(window);
}

bool SetStatusBarText(TWindowHandle window, std::string_view engineText) {
    return SetStatusBarTextUtf8(window, ToDisplayText(engineText));
}

bool SetStatusBarTextUtf8(TWindowHandle window, std::string_view utf8) {
    if (!IsWindow(window)) return false;
    WindowBars[window].statusText = SanitizeUtf8(utf8);
    NoteUiChanged();
    return true;
}

std::string GetStatusBarTextUtf8(TWindowHandle window) {
    auto found = WindowBars.find(window);
    return found == WindowBars.end() ? std::string() : found->second.statusText;
}

int GetMenuBarHeight(TWindowHandle window) {
    const TBackend& backend = GetBackend();
    int menu = 0, status = 0;
    // A backend may leave getBarHeights null; that counts as no bars and gives 0.
    if (!backend.getBarHeights || !backend.getBarHeights(window, &menu, &status)) return 0;
    return menu;
}

int GetStatusBarHeight(TWindowHandle window) {
    const TBackend& backend = GetBackend();
    int menu = 0, status = 0;
    if (!backend.getBarHeights || !backend.getBarHeights(window, &menu, &status)) return 0;
    return status;
}

TMenuLabel SplitMenuText(std::string_view utf8) {
    TMenuLabel split;
    const size_t tab = utf8.find('\t');
    // Without a tab the position is npos, and substr then takes the whole text.
    const std::string_view label = utf8.substr(0, tab);
    if (tab != std::string_view::npos) split.shortcut = std::string(utf8.substr(tab + 1));
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] != '&') {
            split.label += label[i];
            continue;
        }
        if (i + 1 >= label.size()) break;  // a lone "&" at the end shows nothing
        if (label[i + 1] == '&') {
            split.label += '&';
            ++i;
            continue;
        }
        // Only the first single "&" sets the accelerator; later ones are just dropped. "Save &As",
        // a tab and "F12" give label "Save As", offset 5, accelerator 'a' and shortcut "F12".
        if (split.acceleratorOffset < 0) {
            split.acceleratorOffset = static_cast<int>(split.label.size());
            const unsigned char next = static_cast<unsigned char>(label[i + 1]);
            // A byte from 0x80 up is just part of a UTF-8 character, so the accelerator stays 0
            // while the offset is still set.
            if (next < 0x80) split.accelerator = (next >= 'A' && next <= 'Z') ? next + ('a' - 'A') : next;
        }
    }
    return split;
}

}  // namespace platform
