// The dialog models as the views and backends read them; not for code above
// platform/.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace platform {

struct TListColumn {
    std::string title;  // UTF-8
    int width = 80;
};

// One control's state. Texts are UTF-8, already made safe to draw.
struct TControl {
    int id = kStaticId;
    TControlKind kind = TControlKind::kStatic;
    std::string text;
    TRect rect;
    int group = 0;
    uint32_t flags = 0;
    bool enabled = true;
    bool shown = true;
    int checked = BST_UNCHECKED;
    int minimum = 0;  // slider
    int maximum = 100;
    int position = 0;
    std::vector<std::string> items;  // tabs and combo boxes
    int selection = -1;              // tabs, combo boxes, list views
    std::vector<TListColumn> columns;
    std::vector<std::vector<std::string>> rows;
    std::vector<uint32_t> picture;  // 0x00RRGGBB
    int pictureWidth = 0;
    int pictureHeight = 0;
    uint64_t pictureVersion = 0;
};

enum class TDialogKind { kModal, kModeless, kChild };

struct TDialogModel {
    TWindowHandle window = kNoWindow;
    TWindowHandle owner = kNoWindow;  // the parent of a child page
    TDialogKind kind = TDialogKind::kModal;
    // Drawn inside the window of an owner (true whenever there is an owner);
    // a dialog without one is a native window of its own.
    bool hosted = false;
    std::string name;
    std::string captionUtf8;
    // The caption as first given to the window table; once the procedure
    // sets another (SetWindowText) the window's own caption is shown.
    std::string initialEngineCaption;
    bool flowLayout = false;
    bool closeBox = true;
    std::vector<TControl> controls;
    TDialogProc proc = nullptr;
    bool ended = false;
    intptr_t result = 0;
};

const TDialogModel* FindDialogModel(TWindowHandle dialog);
// Every dialog, oldest first.
std::vector<TWindowHandle> ListDialogs();
// The first window up the owner chain that is not drawn inside another:
// the native window a hosted dialog appears in (itself when not hosted).
TWindowHandle GetDialogHost(TWindowHandle dialog);
// The caption to draw (see initialEngineCaption).
std::string GetDialogCaption(TWindowHandle dialog);
// Whether the player's input reaches this dialog now: it (or the dialog its
// page belongs to) is the innermost modal run, or no modal run is open.
bool IsDialogTakingInput(TWindowHandle dialog);
// True while CreateWindow makes a hosted dialog: the backend then makes no
// native window for it.
bool IsCreatingHostedDialog();

}  // namespace platform
