// The main window's menu commands, function keys and Alt keys (see
// menu_commands.h).
#include "shell/menu_commands.h"

#include "engine/debug_log.h"
#include "engine/dev_tools.h"
#include "engine/errors.h"
#include "engine/script_position.h"
#include "engine/skip_modes.h"
#include "graphics/full_screen.h"
#include "graphics/screen_capture.h"
#include "platform/code_page_text.h"
#include "platform/input_state.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "shell/about_dialogs.h"
#include "shell/config_dialogs.h"
#include "shell/main_window_handler.h"
#include "shell/menu_state.h"
#include "shell/open_target.h"
#include "shell/save_point.h"
#include "shell/services/clipboard.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/input_state.h"
#include "shell/services/main_menu.h"
#include "shell/services/registry.h"
#include "shell/setting_dialogs.h"
#include "shell/startup.h"
#include "shell/system_requests.h"
#include "sound/movie.h"

namespace {

constexpr uint32_t kKeyC = 0x43;
constexpr int kMenuWideMode = 40049;
constexpr int kHalfHdWidth = 1280;

// The function key codes are consecutive, so number 12 gives VK_F1 + 11. Numbers start at 1.
uint32_t FunctionKey(int number) { return platform::VK_F1 + static_cast<uint32_t>(number - 1); }

// A request that is not accepted at this moment is dropped, not kept for later.
void Request(int code) {
    if (AcceptSystemRequest(code)) PostSystemRequest(code);
}

// The menu commands and keys that start a mode press the middle button
// first, so a wait that the middle button ends moves on at once.
void StartSkipMode(int mode) {
    PostMiddleClick();
    SetSkipMode(mode);
}

// Any release mode other than 1 counts as development.
bool IsDevelopmentMode() { return GetReleaseMode() != 1; }

// OPALMENU's function keys, as the keys of the table they act as.
uint32_t MapOpalKey(uint32_t key) {
    // Each key is mapped once and the result is not mapped again: F1 becomes F12 and asks for the
    // help request, while F12 itself becomes F10, which has no action. F2 becomes F4 and likewise
    // does nothing, F3 opens the configuration, F4 saves and F5 loads.
    if (key == FunctionKey(1)) return FunctionKey(12);
    if (key == FunctionKey(2)) return FunctionKey(4);
    if (key == FunctionKey(3)) return FunctionKey(9);
    if (key == FunctionKey(4)) return FunctionKey(2);
    if (key == FunctionKey(5)) return FunctionKey(3);
    if (key == FunctionKey(12)) return FunctionKey(10);
    return key;
}

// The choice is written to the registry and also applied to the running game. The menu passes 0
// for movies off, 1 for kMenuMoviesMci and 2 for kMenuMoviesDirect.
void SetMoviePlayer(int method) {
    WriteProgramRegInt("MoviePlayMethod", method);
    SetMoviePlayMethod(method);
}

void ToggleWideMode() {
    // The registry value is the state being toggled: a stored 0 gives 1 and a stored 1 gives 0. A
    // missing value reads as 0, so the first toggle switches wide mode on.
    const int wide = 1 - ReadProgramRegInt("WideMode", 0);
    WriteProgramRegInt("WideMode", wide);
    // The menu may not exist, and then only the check mark is left out; the setting and the
    // request still go through.
    if (TMenuModel* menu = GetMainMenu()) CheckMenuCommand(menu, kMenuWideMode, wide != 0);
    Request(kRequestWideMode);
}

void OpenScreenOptions() {
    CallDialogHook();
    // A client width of exactly 1280 already takes the half-HD dialog.
    ShowScreenOptionDialog(GetMainWindow(), GetEnvClientWidth() >= kHalfHdWidth ? "SCREENOPTION_HALFHD" : "SCREENOPTION");
    SetTopmost(-1);
}

void ToggleJoystick() {
    // Switching on restores the value from the environment settings, not a plain 1, so if that
    // value is 0 the joystick stays off.
    SetJoyUse(GetJoyUse() != 0 ? 0 : GetEnvJoyUse());
}

// The Page Up key is the backlog key; a press and a release go to the
// window with the focus, as from the keyboard.
void PressBacklogKey() {
    // The press must come first and be followed by the release, or the key would count as held
    // down.
    platform::SynthesizeKeyEvent(platform::VK_PRIOR, true);
    platform::SynthesizeKeyEvent(platform::VK_PRIOR, false);
}

// Development mode: the shown-text record with two line breaks goes to the
// clipboard, so the text of the next error box is appended to it.
void CopyMessageRecord() {
    if (!IsDevelopmentMode()) return;
    // The breaks are added to the record itself before it is copied, so they stay there and each
    // further press adds two more.
    AppendMessageRecord("\r\n\r\n");
    SetClipboardText(GetMessageRecord());
}

void CaptureScreenFromKey() {
    // The key captures only in windowed mode and while capturing is not disabled. The menu's
    // capture command calls SaveCaptureDialog without these tests.
    if (IsFullScreen() == 0 && GetEnvCaptureDisable() == 0) SaveCaptureDialog();
}

void HandleF11() {
    // In development the key opens the editor at the source line being shown; in a release it
    // becomes a request instead.
    if (IsDevelopmentMode()) {
        OpenEditorAtLine(GetShownSourceObject(), GetShownSourceLine());
    } else {
        Request(kRequestF11);
    }
}

}  // namespace

void RunMenuCommand(TWindowHandle window, int id) {
    // Both id ranges are inclusive and carry their setting as the offset from the first id, so
    // kMenuNanidoFirst + 2 sets 2. They are tested before the switch because they are ranges, not
    // single commands.
    if (id >= kMenuNanidoFirst && id <= kMenuNanidoLast) {
        SetNanido(id - kMenuNanidoFirst);
        return;
    }
    if (id >= kMenuGameSpeedFirst && id <= kMenuGameSpeedLast) {
        SetGameSpeed(id - kMenuGameSpeedFirst);
        return;
    }
    switch (id) {
        // The close is posted, not carried out here, so it reaches the main window handler as an
        // ordinary WM_CLOSE and takes the same path as the close box, question included.
        case kExitCommandId: platform::PostMessage(window, platform::WM_CLOSE, 0, 0); break;
        case kMenuFullScreen: RequestScreenMode(1); break;
        case kMenuWindowMode: RequestScreenMode(0); break;
        case 40004: ShowAboutBox(); break;
        case 40005: OpenSpeedConfigDialog(); break;
        case 40006: OpenVolumeConfigDialog(); break;
        case kMenuCapture: SaveCaptureDialog(); break;
        case 40008: StartSkipMode(kSkipModeForce); break;
        case kMenuSave: Request(kRequestSaveScreen); break;
        case 40010:
            // The load screen already being carried out is not asked for again.
            if (GetCurrentSystemRequest() != kRequestLoadScreen) Request(kRequestLoadScreen);
            break;
        case kMenuSaveAs: Request(kRequestSaveByName); break;
        case 40012: Request(kRequestLoadByName); break;
        case 40013: StartSkipMode(kSkipModeReadText); break;
        case 40014: StartSkipMode(kSkipModeAuto); break;
        case 40015: PressBacklogKey(); break;
        case 40017: ConfirmBackToTitle(); break;
        case 40028: OpenHelpFile(); break;
        // Any non-zero state counts as on and is switched to 0.
        case kMenuTopmost: SetTopmost(IsTopmost() != 0 ? 0 : 1); break;
        case 40030:
            // The first read of LOADSAVEDISABLE greys the save and load commands.
            GetEnvLoadSaveDisable();
            if (GetEnvNoConfig() != 0) Request(kRequestConfig);
            break;
        case 40034: OpenScreenOptions(); break;
        case 40035: OpenFontDialog(); break;
        case 40037: OpenDebugLog(); break;
        case 40038: OpenVoiceSetupDialog(); break;
        case 40039: ToggleJoystick(); break;
        case kMenuMoviesOff: SetMoviePlayer(0); break;
        case 40041: ShowUserSupportBox(); break;
        case 40042: Request(kRequestHelp); break;
        case kMenuQuickSave: Request(kRequestQuickSave); break;
        case 40046: Request(kRequestQuickLoad); break;
        case kMenuPrevChoice: Request(kRequestPrevChoice); break;
        case kMenuNextChoice: Request(kRequestNextChoice); break;
        case kMenuWideMode: ToggleWideMode(); break;
        case 40050: OpenExtraSetupDialog(); break;
        case kMenuMoviesMci: SetMoviePlayer(1); break;
        case kMenuMoviesDirect: SetMoviePlayer(2); break;
        // Unknown ids are ignored, since the handler passes every WM_COMMAND here.
        default: break;
    }
}

void HandleFunctionKey(uint32_t key) {
    if (GetEnvOpalMenu() != 0) {
        // This has to come before the mapping. MapOpalKey turns F3 into F9, so a test made
        // afterwards would send F3 to the previous choice as well.
        if (key == FunctionKey(9)) {
            Request(kRequestPrevChoice);
            return;
        }
        key = MapOpalKey(key);
    }
    // This switch covers only F6 to F9, the skip modes and the configuration. Help, save, load,
    // capture and F11 keep working. It is applied to the key after mapping, so under OPALMENU it
    // also stops F3, which acts as F9.
    const bool functionKeysOff = GetEnvFnDisable() != 0;
    if (key == kKeyC) {
        CopyMessageRecord();
    } else if (key == FunctionKey(1)) {
        OpenHelpFile();
    } else if (key == FunctionKey(2)) {
        // F2 follows the state of the save command in the menu, so the key cannot save while that
        // command is off.
        if (IsSaveMenuEnabled()) Request(kRequestSaveScreen);
    } else if (key == FunctionKey(3)) {
        Request(kRequestLoadScreen);
    } else if (key == FunctionKey(5)) {
        CaptureScreenFromKey();
    } else if (key == FunctionKey(6)) {
        if (!functionKeysOff) StartSkipMode(kSkipModeAuto);
    } else if (key == FunctionKey(7)) {
        if (!functionKeysOff) StartSkipMode(kSkipModeReadText);
    } else if (key == FunctionKey(8)) {
        if (!functionKeysOff) StartSkipMode(kSkipModeForce);
    } else if (key == FunctionKey(9)) {
        if (!functionKeysOff && GetEnvNoConfig() != 0) Request(kRequestConfig);
    } else if (key == FunctionKey(11)) {
        HandleF11();
    } else if (key == FunctionKey(12)) {
        Request(kRequestHelp);
    }
    // F4 (the full-screen key) and F10 have no action here.
}

void HandleAltKey(uint32_t key) {
    // Any one of these four settings turns off both shortcuts, saving by name with Alt+F2 and
    // loading by name with Alt+F3.
    if (GetEnvFernMenu() != 0 || GetEnvOpalMenu() != 0 || GetEnvNoSaveAs() != 0 || GetEnvBrigMenu() != 0) return;
    if (key == FunctionKey(2)) {
        Request(kRequestSaveByName);
    } else if (key == FunctionKey(3)) {
        Request(kRequestLoadByName);
    }
}

void OpenHelpFile() {
    char helpFile[2048];
    // "none" is both the default and the value a game can set to have no help file. The comparison
    // ignores case, so "NONE" also makes the help command do nothing.
    GetEnvString("HELP_FILE", helpFile, sizeof helpFile, "none");
    if (platform::CompareTextNoCase(helpFile, "none") == 0) return;
    OpenAddressOrGameFile(helpFile);
}
