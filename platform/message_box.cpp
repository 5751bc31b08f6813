// Message boxes at the platform edge: engine text to UTF-8, owner and title,
// then the backend's box.
#include "platform/message_box.h"

#include "platform/backend.h"
#include "platform/text_codec.h"

namespace platform {

int ShowMessageBox(std::string_view engineText, std::string_view engineTitle, TBoxButtons buttons, TBoxIcon icon,
                   bool topmost) {
    return ShowMessageBoxUtf8(ToUtf8(engineText), engineTitle, buttons, icon, topmost);
}

int ShowMessageBoxUtf8(std::string_view utf8Text, std::string_view engineTitle, TBoxButtons buttons, TBoxIcon icon,
                       bool topmost) {
    TMessageBoxRequest request;
    request.textUtf8 = std::string(utf8Text);
    request.titleUtf8 = ToUtf8(engineTitle);
    request.buttons = buttons;
    request.icon = icon;
    request.topmost = topmost;
    request.owner = GetForegroundWindow();
    return GetBackend().showMessageBox(request);
}

}  // namespace platform
