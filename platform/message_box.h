// Modal message boxes at the platform edge: buttons, icon, topmost flag,
// result codes as Windows gives them (1 OK, 2 Cancel, 4 Retry, 6 Yes, 7 No).
#pragma once
#include <string_view>

namespace platform {

enum TBoxButtons { kButtonsOk, kButtonsOkCancel, kButtonsYesNo, kButtonsRetryCancel };
enum TBoxIcon { kIconNone, kIconStop, kIconExclamation, kIconQuestion };

// Shows a box owned by the main window (when there is one). Texts are engine
// text (active code page), converted here. Headless: the answer comes from
// the test queue, else the box's way out (OK, Cancel for Retry/Cancel, No
// for Yes/No) with the text on stderr.
int ShowMessageBox(std::string_view engineText, std::string_view engineTitle, TBoxButtons buttons, TBoxIcon icon,
                   bool topmost);

// The same with the text already in UTF-8: for the engine's own texts that
// the active code page cannot hold (the Korean ones under code page 932).
int ShowMessageBoxUtf8(std::string_view utf8Text, std::string_view engineTitle, TBoxButtons buttons, TBoxIcon icon,
                       bool topmost);

}  // namespace platform
