// System requests (see system_requests.h).
#include "shell/system_requests.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/events.h"
#include "engine/message_boxes.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "platform/text_codec.h"
#include "shell/click_areas.h"
#include "shell/save_dialogs.h"
#include "shell/save_files.h"
#include "shell/save_format.h"
#include "shell/save_point.h"
#include "shell/services/mouse_state.h"
#include "shell/services/registry.h"
#include "shell/services/setting_words.h"
#include "shell/user_files.h"
#include "sound/movie.h"

namespace {

int CurrentRequest;
int AcceptedRequest;
int ActiveRequest;
int PendingRequest;
// A dialog of a request pumps the window's messages; a pass run from there
// must not carry out a second request inside the first.
bool Processing = false;

// Quick saves are a few megabytes; this bounds what a magic check reads.
constexpr size_t kMaxQuickSaveSize = size_t{256} << 20;

// Events are raised from the thread the pass ended on; when that one is
// gone, from thread 0 (or any thread left).
bool HaveRaisingThread() {
    if (IsThreadValid(CurrentThread)) return true;
    TScriptThread* thread = FindThread(0);
    if (thread == nullptr) thread = GetThreadListHead();
    if (thread == nullptr) return false;
    SwitchThread(thread);
    return true;
}

void RaiseRequestEvent(unsigned key) {
    if (HaveRaisingThread()) RaiseEvent(key, 0, 0);
}

void RaiseWideModeEvent() {
    if (!HaveRaisingThread()) return;
    PushInt(ReadProgramRegInt("WideMode", 0));
    RaiseEvent(kWideModeEvent, 1, 0);
}

bool StartsWithSaveMagic(const std::string& bytes) {
    return HasMagic(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kSaveMagic);
}

// Load by name: the open dialog, then the chosen file when it is a save.
// Cancel, a file that cannot be read and a file of another kind change
// nothing, silently.
bool LoadByName() {
    TChosenSaveFile chosen;
    if (SaveFileDialog(&chosen, false, nullptr) != 0) return false;
    if (!ChosenFileHasSaveMagic(chosen.diskPath)) return false;
    return RequestChosenFileLoad(chosen.diskPath);
}

// Save under a name: the save dialog proposes a name from the current
// comment; the file goes below the save folder.
void SaveByName() {
    TChosenSaveFile chosen;
    if (SaveFileDialog(&chosen, true, GetSavePointComment().c_str()) != 0) return;
    WriteSaveFileAt(chosen.folder, chosen.relative);
    SetLoadRequested(false);
}

bool QuickLoad() {
    const char* path = QuickSavePath(ReadProgramRegInt("QuickNum", 0));
    if (ReadQuickloadFailsafe() != 0 &&
        AskYesNo("%s", platform::FromUtf8("クイックロードします。よろしいですか？").c_str()) == 0)
        return false;
    std::string bytes;
    if (!ReadUserFile(path, &bytes, kMaxQuickSaveSize)) {
        if (!UserFileExists(path)) {
            ShowInfoBox("%s", platform::FromUtf8("クイックセーブされていません").c_str());
            return false;
        }
        bytes.clear();
    }
    if (!StartsWithSaveMagic(bytes)) {
        ShowInfoBox("%s", platform::FromUtf8("ロードに失敗しました").c_str());
        return false;
    }
    return RequestLoadKeepingState(path);
}

void QuickSave() {
    if (ReadQuicksaveFailsafe() != 0 &&
        AskYesNo("%s", platform::FromUtf8("クイックセーブします。よろしいですか？").c_str()) == 0)
        return;
    // A signed remainder, as QuickNum is 0..7 in practice.
    const int slot = static_cast<int>((static_cast<int64_t>(ReadProgramRegInt("QuickNum", 0)) + 1) % 8);
    WriteSaveFile(QuickSavePath(slot));
    SetLoadRequested(false);
    WriteProgramRegInt("QuickNum", slot);
    // Shown whether or not the file could be written (that failure has its
    // own box).
    ShowInfoBox("%s", platform::FromUtf8("クイックセーブしました").c_str());
}

// Carries out one code; true when it started a load.
bool CarryOut(int code) {
    switch (code) {
        case kRequestLoadScreen: RaiseRequestEvent(kLoadScreenEvent); return false;
        case kRequestLoadByName: return LoadByName();
        case kRequestSaveScreen: RaiseRequestEvent(kSaveScreenEvent); return false;
        case kRequestSaveByName: SaveByName(); return false;
        case kRequestQuickLoad: return QuickLoad();
        case kRequestQuickSave: QuickSave(); return false;
        case kRequestF11: RaiseRequestEvent(kF11Event); return false;
        case kRequestFullScreen: RaiseRequestEvent(kFullScreenEvent); return false;
        case kRequestWindowMode: RaiseRequestEvent(kWindowModeEvent); return false;
        case kRequestWideMode: RaiseWideModeEvent(); return false;
        case kRequestExitDialog: RaiseRequestEvent(kExitDialogEvent); return false;
        case kRequestNextChoice: RaiseRequestEvent(kNextChoiceEvent); return false;
        case kRequestPrevChoice: RaiseRequestEvent(kPrevChoiceEvent); return false;
        case kRequestHelp: RaiseRequestEvent(kHelpEvent); return false;
        case kRequestConfig: RaiseRequestEvent(kConfigEvent); return false;
        default: return false;  // taken off without an action
    }
}

}  // namespace

void ClearSystemRequests() {
    CurrentRequest = 0;
    AcceptedRequest = 0;
    ActiveRequest = 0;
    PendingRequest = 0;
}

int GetPendingSystemRequest() { return PendingRequest; }

int GetCurrentSystemRequest() { return CurrentRequest; }

int GetActiveSystemRequest() { return ActiveRequest; }

int AcceptSystemRequest(int code) {
    if (code == ActiveRequest) return 0;
    AcceptedRequest = 1;
    return 1;
}

void PostSystemRequest(int code) {
    const bool screenOrClose = code >= kRequestFullScreen && code <= kRequestExitDialog;
    if (screenOrClose || IsMouseDisabled() == 0) PendingRequest = code;
}

void InterruptSystemRequest() {
    if (AcceptedRequest == 0) return;
    if (ActiveRequest != 0) RaiseRequestEvent(kRequestInterruptEvent);
    AcceptedRequest = 0;
}

int ProcessSystemRequest() {
    if (Processing || ActiveRequest != 0 || PendingRequest == 0) return 0;
    Processing = true;
    const int code = PendingRequest;
    const bool loadStarted = CarryOut(code);
    CurrentRequest = code;
    // A request posted while this one showed a dialog runs on the next pass.
    if (PendingRequest == code) PendingRequest = 0;
    Processing = false;
    return loadStarted ? -1 : 0;
}

void BeginSystemRequest() {
    ActiveRequest = CurrentRequest != 0 ? CurrentRequest : kRequestUnnamed;
    CurrentRequest = 0;
    HideMovie();
    SetAsideClickAreas(CurrentThread);
}

void EndSystemRequest() {
    ActiveRequest = 0;
    CurrentRequest = 0;
    ShowMovie();
    RestoreClickAreas(CurrentThread);
}

void EndSystemRequestForLoad() {
    CurrentRequest = 0;
    ActiveRequest = 0;
    FreeSetAsideClickAreas();
}

const char* QuickSavePath(int quickNum) {
    static char Path[64];
    std::snprintf(Path, sizeof Path, "savedata\\lumeto_quick%d.sav", quickNum);
    return Path;
}
