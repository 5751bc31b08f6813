// The main window handler (see main_window_handler.h).
#include "shell/main_window_handler.h"

#include <string>

#include "engine/dev_tools.h"
#include "engine/message_boxes.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "platform/code_page_text.h"
#include "platform/file_drop.h"
#include "platform/window.h"
#include "shell/menu_state.h"
#include "shell/save_settings.h"
#include "shell/services/config_getters.h"
#include "shell/services/desktop_builtins.h"
#include "shell/services/dropped_file.h"
#include "shell/services/env_file.h"
#include "shell/services/registry.h"
#include "shell/shutdown.h"
#include "shell/system_requests.h"
#include "sound/movie.h"

namespace {

constexpr size_t kDroppedNameMax = 259;

// Set while the close question is open, so a second close is ignored.
bool CloseInProgress = false;

int32_t HandleClose() {
    // With GUIEXITDLG the script's own exit screen asks instead.
    if (GetEnvInt("GUIEXITDLG", 0) != 0) {
        if (AcceptSystemRequest(kRequestExitDialog)) PostSystemRequest(kRequestExitDialog);
        return 1;
    }
    // A close queued behind a shutdown finds the game already torn down.
    if (CloseInProgress || IsShutdownStarted()) return 1;
    CloseInProgress = true;
    SaveSettings();
    if (AskYesNoUtf8("종료하시겠습니까?") != 0) {
        // The flag stays set: the game is going.
        ShutDownAfterSettings();
        return 1;
    }
    // The game goes on: mark it running again.
    WriteProgramRegStringFlush("AbnormalTerminateFlg", "1");
    WriteProgramRegStringFlush("WinStat", "0");
    CloseInProgress = false;
    return 1;
}

bool IsScriptSource(const std::string& name) {
    if (name.size() < 4 || platform::IsInsideDoubleByte(name, name.size() - 4)) return false;
    const std::string_view extension = std::string_view(name).substr(name.size() - 4);
    return platform::CompareTextNoCase(extension, ".lms") == 0 || platform::CompareTextNoCase(extension, ".txt") == 0;
}

// The window takes every drop; only while a script accepts dropped files
// (drag_accept_files) is the first one kept. A script source (".lms" or
// ".txt") goes to the compiler; any other file clears the name.
void HandleDroppedFiles(TWParam drop) {
    if (GetDragAccept() != 0) {
        const std::string name = platform::DragQueryFile(drop, 0);
        // A name that does not fit is not cut: a cut name is another file.
        if (!name.empty() && name.size() <= kDroppedNameMax && IsScriptSource(name)) {
            SetDroppedFile(name.c_str());
            CloseMovie();
            CompileDroppedFile(GetDroppedFile());
        } else {
            ClearDroppedFile();
        }
    }
    platform::DragFinish(drop);
}

// The compiler finished a dropped source: with drop mode 2 the run starts
// again with the recompiled objects.
void HandleCompilerDone() {
    SetCompilerDone();
    if (GetDragAccept() == 2 && GetDroppedFile()[0] != '\0') {
        EndAllThreads();
        CloseMovie();
    }
}

int32_t HandleSystemCommand(TWParam wParam) {
    const uint32_t command = static_cast<uint32_t>(wParam) & 0xFFF0;
    if (command != platform::SC_MONITORPOWER && command != platform::SC_SCREENSAVE) return 0;
    if (IsAutoMode() == 0 && GetJoyUse() == 0) return 0;
    SetMessageResult(1);
    return 1;
}

}  // namespace

int32_t MainWindowHandler(TWindowHandle window, uint32_t message, TWParam wParam, TLParam) {
    switch (message) {
        case platform::WM_KEYDOWN:
            HandleFunctionKey(static_cast<uint32_t>(wParam));
            return 0;
        case platform::WM_SYSKEYDOWN:
            HandleAltKey(static_cast<uint32_t>(wParam));
            return 0;
        case platform::WM_COMMAND: {
            const int id = static_cast<int>(platform::LowWord(wParam));
            RunMenuCommand(window, id);
            return id == kExitCommandId ? 1 : 0;
        }
        case platform::WM_SYSCOMMAND:
            return HandleSystemCommand(wParam);
        case platform::WM_CLOSE:
            return HandleClose();
        case platform::WM_INITMENU:
            UpdateMenuState();
            return 0;
        case platform::WM_DROPFILES:
            HandleDroppedFiles(wParam);
            return 0;
        // WM_SIZE is not passed on to the status bar: that is a Windows
        // child window; here the window layer lays its status bar out itself.
        // WM_TIMER (the start-up timer 0x10002) only keeps the pump turning.
        case kCompilerDoneMessage:
            HandleCompilerDone();
            return 0;
        case kCompilerDoneNoRestartMessage:
            ClearDroppedFile();
            SetCompilerDone();
            return 0;
        case kShutdownMessage:
            if (IsShutdownStarted()) return 1;
            SaveSettings();
            ShutDownAfterSettings();
            return 1;
        default:
            return 0;
    }
}

void ConfirmBackToTitle() {
    if (AskYesNoUtf8("타이틀 화면으로 돌아가시겠습니까?") != 1) return;
    CloseMovie();
    SetBackToTitleFlag();
}

bool IsCloseInProgress() { return CloseInProgress; }

void ResetMainWindowHandler() { CloseInProgress = false; }
