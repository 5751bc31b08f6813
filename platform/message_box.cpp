// Message boxes at the platform edge: engine text to UTF-8, owner and title,
// then a modal box drawn inside the owner's window when the backend draws
// there, else the backend's own box (before the window exists, headless).
#include "platform/message_box.h"

#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/dialog_internal.h"
#include "platform/text_codec.h"
#include "platform/ui_common.h"

namespace platform {
namespace {

constexpr int kBoxTextId = 0xFFFF;

struct TBoxButton {
    int id;
    const char* text;
};

std::vector<TBoxButton> ButtonsOf(TBoxButtons buttons) {
    switch (buttons) {
        case TBoxButtons::kButtonsOk: return {{IDOK, "OK"}};
        case TBoxButtons::kButtonsOkCancel: return {{IDOK, "OK"}, {IDCANCEL, "キャンセル"}};
        case TBoxButtons::kButtonsYesNo: return {{IDYES, "はい(&Y)"}, {IDNO, "いいえ(&N)"}};
        case TBoxButtons::kButtonsRetryCancel: return {{IDRETRY, "再試行(&R)"}, {IDCANCEL, "キャンセル"}};
    }
    return {{IDOK, "OK"}};
}

const char* IconMark(TBoxIcon icon) {
    switch (icon) {
        case TBoxIcon::kIconStop: return "× ";
        case TBoxIcon::kIconExclamation: return "！ ";
        case TBoxIcon::kIconQuestion: return "？ ";
        case TBoxIcon::kIconNone: break;
    }
    return "";
}

// A button ends the box with its id. Esc and the close box give Cancel
// where the box has one, OK in a box with only OK, and nothing in a Yes/No
// box, as Windows' boxes do.
TLResult BoxProc(TWindowHandle box, uint32_t message, TWParam wParam, TLParam) {
    if (message != WM_COMMAND) return 0;
    const int id = static_cast<int>(LowWord(wParam));
    if (id == IDCANCEL && !HasDlgItem(box, IDCANCEL)) {
        if (HasDlgItem(box, IDOK) && !HasDlgItem(box, IDYES)) EndDialog(box, IDOK);
        return 1;
    }
    if (HasDlgItem(box, id)) EndDialog(box, id);
    return 1;
}

int ShowInWindowBox(const TMessageBoxRequest& request) {
    TDialogTemplate box;
    box.name = "MESSAGEBOX";
    box.caption = request.titleUtf8;
    box.flowLayout = true;
    box.closeBox = request.buttons != TBoxButtons::kButtonsYesNo;
    TControlTemplate text;
    text.id = kBoxTextId;
    text.text = std::string(IconMark(request.icon)) + request.textUtf8;
    box.controls.push_back(text);
    bool first = true;
    for (const TBoxButton& button : ButtonsOf(request.buttons)) {
        TControlTemplate control;
        control.id = button.id;
        control.kind = TControlKind::kButton;
        control.text = button.text;
        control.flags = first ? kControlDefault : 0;
        first = false;
        box.controls.push_back(control);
    }
    const intptr_t result = DialogBox(request.owner, box, BoxProc);
    // A box that could not be made still needs an answer: the backend's own.
    if (result < 0) return GetBackend().showMessageBox(request);
    return static_cast<int>(result);
}

}  // namespace

int ShowMessageBox(std::string_view engineText, std::string_view engineTitle, TBoxButtons buttons, TBoxIcon icon,
                   bool topmost) {
    return ShowMessageBoxUtf8(ToUtf8(engineText), engineTitle, buttons, icon, topmost);
}

int ShowMessageBoxUtf8(std::string_view utf8Text, std::string_view engineTitle, TBoxButtons buttons, TBoxIcon icon,
                       bool topmost) {
    TMessageBoxRequest request;
    request.textUtf8 = SanitizeUtf8(utf8Text);
    request.titleUtf8 = ToDisplayText(engineTitle);
    request.buttons = buttons;
    request.icon = icon;
    request.topmost = topmost;
    request.owner = GetForegroundWindow();
    const TBackend& backend = GetBackend();
    if (request.owner != kNoWindow && backend.drawsBoxesInWindow && backend.drawsBoxesInWindow(request.owner))
        return ShowInWindowBox(request);
    return backend.showMessageBox(request);
}

}  // namespace platform
