// Desktop built-ins: web and mail addresses through the desktop's opener,
// the drop-accept mode and the dropped file's name, the wallpaper.
#include "shell/services/desktop_builtins.h"

#include "engine/builtin_arguments.h"
#include "engine/debug_log.h"
#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "engine/values.h"
#include "platform/code_page_text.h"
#include "platform/process.h"
#include "platform/text_codec.h"
#include "shell/services/dropped_file.h"
#include "shell/services/main_window.h"
#include "shell/services/platform_services.h"

namespace {

int DragAccept = 0;

constexpr std::string_view kOpenableSchemes[] = {"http://", "https://", "mailto:"};
constexpr std::string_view kDefaultScheme = "http://";

// The scheme the text begins with (ASCII letters in any case), or empty.
std::string_view SchemeOf(std::string_view text) {
    for (std::string_view scheme : kOpenableSchemes) {
        if (text.size() >= scheme.size() && platform::CompareTextNoCase(text.substr(0, scheme.size()), scheme) == 0)
            return scheme;
    }
    return {};
}

int BuiltinOpenUrl(int argumentCount) {
    const std::string text = TextArgument(argumentCount, 0);
    std::string address;
    if (!MakeOpenableAddress(text, &address)) {
        DebugLog(("open_url : refused an address that is not a web or mail address: " + text).c_str());
    } else {
        // The before-error hook leaves full screen, so the browser is seen.
        CallErrorHook();
        if (!platform::OpenWithDefaultProgram(platform::ToUtf8(address)))
            DebugLog(("open_url : the desktop's opener could not be started for " + address).c_str());
    }
    PushInt(0);
    return 0;
}

int BuiltinDragAcceptFiles(int argumentCount) {
    const int mode = IntArgument(argumentCount, 0);
    SetDragAccept(mode);
    // The window layer takes every drop; the main window's handler keeps
    // only those that arrive while the mode is on.
    if (mode != 0) ClearDroppedFile();
    PushInt(0);
    return 0;
}

int BuiltinGetDragFilename(int) {
    PushString(GetDroppedFile());
    return 0;
}

int BuiltinSetWallpaper(int argumentCount) {
    const std::string path = TextArgument(argumentCount, 0);
    int style = IntArgument(argumentCount, 1);
    if (style != 1 && style != 2) style = 0;
    PushInt(SetWallpaper(path.c_str(), style));
    return 0;
}

const TBuiltinEntry kDesktopBuiltins[] = {
    PlainBuiltin("open_url", BuiltinOpenUrl),
    PlainBuiltin("drag_accept_files", BuiltinDragAcceptFiles),
    PlainBuiltin("get_drag_filename$", BuiltinGetDragFilename),
    PlainBuiltin("set_wallpaper", BuiltinSetWallpaper),
};

}  // namespace

int GetDragAccept() { return DragAccept; }

void SetDragAccept(int mode) { DragAccept = mode; }

bool MakeOpenableAddress(std::string_view text, std::string* address) {
    address->clear();
    const std::string_view scheme = SchemeOf(text);
    std::string whole = scheme.empty() ? std::string(kDefaultScheme) + std::string(text) : std::string(text);
    whole = platform::CutText(whole, kAddressMax);
    const size_t schemeLength = scheme.empty() ? kDefaultScheme.size() : scheme.size();
    if (whole.size() <= schemeLength) return false;
    for (char c : whole) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    *address = std::move(whole);
    return true;
}

void RegisterDesktopBuiltins() { RegisterBuiltins(kDesktopBuiltins); }

const TBuiltinEntry* GetDesktopBuiltins(size_t* count) {
    *count = sizeof kDesktopBuiltins / sizeof kDesktopBuiltins[0];
    return kDesktopBuiltins;
}
