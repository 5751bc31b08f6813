// The main window handler's shutdown messages (see main_window_handler.h).
#include "shell/main_window_handler.h"

#include <cstdio>

#include "engine/debug_log.h"
#include "engine/message_boxes.h"
#include "engine/skip_modes.h"
#include "platform/file_drop.h"
#include "platform/text_codec.h"
#include "platform/window.h"
#include "shell/services/env_file.h"
#include "shell/services/registry.h"
#include "shell/save_settings.h"
#include "shell/shutdown.h"
#include "sound/movie.h"

namespace {

// Set while the close question is open, so a second close is ignored.
bool CloseInProgress = false;

// Dropped files reach a script only once it accepts them (drag_accept_files,
// with the text-file built-ins, not built yet): until then every drop is
// finished unread, and the first says so.
int32_t HandleDroppedFiles(TWParam drop) {
    static bool NoticeGiven = false;
    if (!NoticeGiven) {
        NoticeGiven = true;
        const char* notice = "lumeto: dropped files are not built yet (drag_accept_files); the drop is ignored";
        std::fprintf(stderr, "%s\n", notice);
        DebugLog(notice);
    }
    platform::DragFinish(drop);
    return 1;
}

int32_t HandleClose() {
    // With GUIEXITDLG the script's own exit screen asks instead; that goes
    // through the system requests, which come with the menus.
    if (GetEnvInt("GUIEXITDLG", 0) != 0) return 1;
    // A close queued behind a shutdown finds the game already torn down.
    if (CloseInProgress || IsShutdownStarted()) return 1;
    CloseInProgress = true;
    SaveSettings();
    if (AskYesNoUtf8("종료하시겠습니까?") != 0) {
        ShutDownAfterSettings();
        return 1;
    }
    // The game goes on: mark it running again.
    WriteProgramRegStringFlush("AbnormalTerminateFlg", "1");
    WriteProgramRegStringFlush("WinStat", "0");
    CloseInProgress = false;
    return 1;
}

}  // namespace

int32_t MainWindowHandler(TWindowHandle window, uint32_t message, TWParam wParam, TLParam) {
    switch (message) {
        case platform::WM_CLOSE:
            return HandleClose();
        case platform::WM_DROPFILES:
            return HandleDroppedFiles(wParam);
        case platform::WM_COMMAND:
            if (platform::LowWord(wParam) != kExitCommandId) return 0;
            platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
            return 1;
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

void ResetMainWindowHandler() { CloseInProgress = false; }
