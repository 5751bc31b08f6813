// Menu model to platform menu bar, the status bar's start-up text and the
// modal runs' frame hook.
#include "shell/menu_bar_link.h"

#include "engine/interpreter.h"
#include "platform/dialog.h"
#include "platform/window.h"

namespace {

// Appends the converted entries to `out` in model order and calls itself for submenus, so the
// nesting is kept. The popup and separator markers are exchanged for the platform's own; other ids
// pass through unchanged and come back as command ids.
void ConvertItems(const std::vector<TMenuItem>& items, std::vector<platform::TMenuBarItem>* out) {
    for (const TMenuItem& item : items) {
        platform::TMenuBarItem converted;
        converted.id = item.id == kMenuPopup ? platform::kMenuBarPopup
                       : item.id == kMenuSeparator ? platform::kMenuBarSeparator
                                                   : item.id;
        converted.text = item.text;
        converted.greyed = item.greyed;
        converted.checked = item.checked;
        ConvertItems(item.children, &converted.children);
        out->push_back(std::move(converted));
    }
}

// Compares position by position and goes into submenus, so a reordered menu counts as changed. Two
// empty lists are equal.
bool SameItems(const std::vector<platform::TMenuBarItem>& a, const std::vector<platform::TMenuBarItem>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].text != b[i].text || a[i].greyed != b[i].greyed ||
            a[i].checked != b[i].checked || !SameItems(a[i].children, b[i].children))
            return false;
    }
    return true;
}

// The bar handed on last; the platform stores its own sanitised copy.
platform::TMenuBar HandedBar;
// Tells "nothing handed on yet" from "an empty bar handed on", which HandedBar alone could not
// show. It also keeps RedrawMainMenuBar idle until the bar has been shown.
bool BarHanded = false;

void SyncMenuBar(TWindowHandle window) {
    const TMenuModel* model = GetMainMenu();
    if (!model || window == platform::kNoWindow) return;
    platform::TMenuBar bar = MenuBarFromModel(*model);
    // The work is skipped only if the entries match and the window still has a bar; a window that
    // has lost its bar gets it again even when the model is unchanged.
    if (BarHanded && SameItems(bar.items, HandedBar.items) && platform::GetMenuBar(window)) return;
    // On failure the record of the last bar stays as it was, so a later sync tries again.
    if (!platform::SetMenuBar(window, bar)) return;
    HandedBar = std::move(bar);
    BarHanded = true;
}

// Both hooks may be unset, in which case no frame is made. updateFrame runs only after isFrameDue
// has agreed.
void ModalFrame() {
    TPassHooks& hooks = GetPassHooks();
    if (hooks.isFrameDue && hooks.updateFrame && hooks.isFrameDue(0)) hooks.updateFrame();
}

}  // namespace

platform::TMenuBar MenuBarFromModel(const TMenuModel& model) {
    platform::TMenuBar bar;
    ConvertItems(model.items, &bar.items);
    return bar;
}

void ShowMainMenuBar() {
    // Forgetting the earlier hand-over forces the bar to be set even if its entries are the same.
    BarHanded = false;
    SyncMenuBar(GetMainWindow());
    AddMessageHandler(MenuBarSyncHandler);
}

int32_t MenuBarSyncHandler(TWindowHandle window, uint32_t message, TWParam, TLParam) {
    // The main window handler, earlier in the chain, has already refreshed
    // the model for these.
    if (window == GetMainWindow() &&
        (message == platform::WM_INITMENU || message == platform::WM_COMMAND || message == platform::WM_TIMER))
        SyncMenuBar(window);
    // The message is only observed, so 0 leaves it to be handled further.
    return 0;
}

void RedrawMainMenuBar() {
    // Menu state refreshes that come before ShowMainMenuBar must not put a bar on the window.
    if (BarHanded) SyncMenuBar(GetMainWindow());
}

void ShowDevelopmentStatusBar() {
    const TWindowHandle window = GetMainWindow();
    platform::SetStatusBarShown(window, true);
    platform::SetStatusBarTextUtf8(window,
                                   "ヘルプ -> バージョン情報で変数のウオッチが可能です　↑この部分にゴミが出るのは"
                                   "デバッグモードでの仕様です。製品では大丈夫です");
}

void InstallModalFrameHook() {
    platform::TModalHooks hooks;
    hooks.frame = ModalFrame;
    platform::SetModalHooks(hooks);
}
