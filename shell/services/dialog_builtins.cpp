// The built-ins that write to the debug log or show message boxes:
// debugout, debugout_dialog and the sixteen dialog_* boxes.
#include "shell/services/dialog_builtins.h"

#include <string>

#include "engine/debug_log.h"
#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/interpreter.h"
#include "engine/skip_modes.h"
#include "engine/values.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "shell/services/clipboard.h"
#include "shell/services/main_window.h"
#include "engine/message_boxes.h"

namespace {

// Which button counts as the positive answer of a box.
int PositiveButton(platform::TBoxButtons buttons) {
    // The value is compared with what the message box returns. Retry, Yes and OK are positive only
    // where the box also offers a refusal.
    switch (buttons) {
        case platform::kButtonsOkCancel:
            return kBoxOk;
        case platform::kButtonsYesNo:
            return kBoxYes;
        case platform::kButtonsRetryCancel:
            return kBoxRetry;
        case platform::kButtonsOk:
            break;
    }
    return 0;  // an OK-only box has no choice to report
}

// Skipping off and one frame, so the player sees the scene the box is about;
// then the box owned by the main window with its caption as title.
int ShowScriptBox(const std::string& text, platform::TBoxButtons buttons, platform::TBoxIcon icon) {
    // Skipping goes off before the frame is drawn, so that frame is drawn with skipping already
    // off. The frame hook is optional and is tested for null.
    SetSkipMode(kSkipModeOff);
    if (GetPassHooks().updateFrame != nullptr) GetPassHooks().updateFrame();
    CallDialogHook();
    TWindowHandle owner = GetMainWindow();
    // Without a main window there is nothing to bring forward, and the box is shown all the same.
    if (owner != platform::kNoWindow) platform::SetForegroundWindow(owner);
    return platform::ShowMessageBox(text, GetWindowTitle(), buttons, icon, false);
}

// Shared body of the sixteen dialog built-ins: it pushes exactly one result, 1 for the positive
// button and 0 for anything else. Only the stop icon brings the release-mode shortcut and the log
// entry; the other icons show their box in release mode too.
int RunDialog(int argumentCount, platform::TBoxButtons buttons, platform::TBoxIcon icon) {
    const bool errorIcon = icon == platform::kIconStop;
    if (errorIcon) {
        if (GetReleaseMode() == 1) {
            // A shipped game goes on as if the player had agreed.
            PushInt(buttons == platform::kButtonsOk ? 0 : 1);
            return 0;
        }
        // Logged before the box opens, so the entry exists while the box is still waiting for an
        // answer. Logging and text building both use the arguments and come before the result is
        // pushed.
        DebugLogStack(argumentCount);
    }
    int pressed = ShowScriptBox(FormatArgumentText(argumentCount), buttons, icon);
    // ShowScriptBox switched skipping off already; doing it again afterwards covers a skip mode
    // that came on while the frame or the box was running.
    if (errorIcon) SetSkipMode(kSkipModeOff);
    int positive = PositiveButton(buttons);
    // The zero test keeps an OK-only box at 0 whatever was pressed. For a yes/no box, Yes matches
    // kBoxYes and gives 1, while No gives 0.
    PushInt(positive != 0 && pressed == positive ? 1 : 0);
    return 0;
}

// Writes to the log in release mode as well, unlike debugout_dialog, and leaves 0 as its result.
int BuiltinDebugout(int argumentCount) {
    DebugLogStack(argumentCount);
    PushInt(0);
    return 0;
}

// In release mode nothing is logged, copied or shown, yet 0 is still pushed, so a script sees the
// same result in both modes.
int BuiltinDebugoutDialog(int argumentCount) {
    if (GetReleaseMode() != 1) {
        // The text returned by the log call is reused for the clipboard and the box, so all three
        // show the same words.
        std::string text = DebugLogStack(argumentCount);
        // Also arms the append flag, so the text of an error box that follows is added behind this
        // one. A failure to set the clipboard is ignored and the box still appears.
        SetClipboardText(text.c_str());
        ShowScriptBox(text, platform::kButtonsOk, platform::kIconStop);
        SetSkipMode(kSkipModeOff);  // an error-icon box, like dialog_error_*
    }
    PushInt(0);
    return 0;
}

// A table entry is a plain function taking only the argument count, so buttons and icon are fixed
// as template arguments and each pair gets a function of its own.
template <platform::TBoxButtons Buttons, platform::TBoxIcon Icon>
int BuiltinDialog(int argumentCount) {
    return RunDialog(argumentCount, Buttons, Icon);
}

// The script names follow a grid of four button sets by four icons. The name and the template
// arguments of a row are not checked against each other, so both must be changed together.
const TBuiltinEntry kDebugBuiltins[] = {
    PlainBuiltin("debugout", BuiltinDebugout),
    PlainBuiltin("debugout_dialog", BuiltinDebugoutDialog),
    PlainBuiltin("dialog_ok", BuiltinDialog<platform::kButtonsOk, platform::kIconNone>),
    PlainBuiltin("dialog_okcancel", BuiltinDialog<platform::kButtonsOkCancel, platform::kIconNone>),
    PlainBuiltin("dialog_yesno", BuiltinDialog<platform::kButtonsYesNo, platform::kIconNone>),
    PlainBuiltin("dialog_retrycancel", BuiltinDialog<platform::kButtonsRetryCancel, platform::kIconNone>),
    PlainBuiltin("dialog_warning_ok", BuiltinDialog<platform::kButtonsOk, platform::kIconExclamation>),
    PlainBuiltin("dialog_warning_okcancel", BuiltinDialog<platform::kButtonsOkCancel, platform::kIconExclamation>),
    PlainBuiltin("dialog_warning_yesno", BuiltinDialog<platform::kButtonsYesNo, platform::kIconExclamation>),
    PlainBuiltin("dialog_warning_retrycancel", BuiltinDialog<platform::kButtonsRetryCancel, platform::kIconExclamation>),
    PlainBuiltin("dialog_ask_ok", BuiltinDialog<platform::kButtonsOk, platform::kIconQuestion>),
    PlainBuiltin("dialog_ask_okcancel", BuiltinDialog<platform::kButtonsOkCancel, platform::kIconQuestion>),
    PlainBuiltin("dialog_ask_yesno", BuiltinDialog<platform::kButtonsYesNo, platform::kIconQuestion>),
    PlainBuiltin("dialog_ask_retrycancel", BuiltinDialog<platform::kButtonsRetryCancel, platform::kIconQuestion>),
    PlainBuiltin("dialog_error_ok", BuiltinDialog<platform::kButtonsOk, platform::kIconStop>),
    PlainBuiltin("dialog_error_okcancel", BuiltinDialog<platform::kButtonsOkCancel, platform::kIconStop>),
    PlainBuiltin("dialog_error_yesno", BuiltinDialog<platform::kButtonsYesNo, platform::kIconStop>),
    PlainBuiltin("dialog_error_retrycancel", BuiltinDialog<platform::kButtonsRetryCancel, platform::kIconStop>),
};

}  // namespace

void RegisterDebugBuiltins() {
    RegisterBuiltins(kDebugBuiltins);
}

// The count comes from the array itself and follows added rows. The pointer for it must not be
// null; the returned table is static and not to be freed.
const TBuiltinEntry* GetDebugBuiltins(size_t* count) {
    *count = sizeof kDebugBuiltins / sizeof kDebugBuiltins[0];
    return kDebugBuiltins;
}
