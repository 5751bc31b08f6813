// The screen capture's Save dialog and its path rules (see capture_dialog.h).
#include "graphics/capture_dialog.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/host_hooks.h"
#include "engine/message_boxes.h"
#include "platform/code_page_text.h"
#include "platform/contained_files.h"
#include "platform/dialog.h"
#include "platform/file_system.h"
#include "platform/lexical_paths.h"
#include "platform/path_resolver.h"
#include "resources/capture_dialog.h"
#include "shell/services/dialog_controls.h"
#include "shell/services/dialog_templates.h"
#include "shell/services/main_window.h"
#include "shell/services/platform_services.h"

namespace {

// The engine's Korean texts do not fit the code page: boxes get them as
// UTF-8.
void ShowErrorBoxUtf8(const char* utf8Text) { GetHostHooks().showBox(kBoxKindError, utf8Text, true); }

bool HasBmpExtension(const std::string& name) {
    return name.size() > 4 && platform::CompareTextNoCase(std::string_view(name).substr(name.size() - 4), ".bmp") == 0;
}

// A typed name (UTF-8) as a normal absolute path: either separator,
// relative to the folder shown, ".bmp" added to a file name without an
// extension (not to a folder, which the dialog then opens).
std::string ChosenPath(const std::string& folder, std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    std::string path = platform::MakeAbsoluteNormalPath(name.front() == '/' ? name : folder + "/" + name);
    if (platform::IsDirectory(path)) return path;
    const size_t fileName = path.rfind('/') + 1;
    if (path.find('.', fileName) == std::string::npos) path += ".bmp";
    return path;
}

// ---- the dialog ----------------------------------------------------------------

struct TCaptureDialogState {
    std::string captureFolder;
    std::string folder;    // where the dialog looks
    std::string proposed;  // UTF-8
    std::vector<std::string> listed;  // the list's file names, UTF-8
    std::string chosen;
    bool hasChoice = false;
};
TCaptureDialogState CaptureDialog;

void ShowFolder(TWindowHandle dialog) {
    platform::SetDlgItemTextUtf8(dialog, kCaptureFolderId, CaptureDialog.folder);
    platform::ListViewDeleteAllRows(dialog, kCaptureListId);
    CaptureDialog.listed.clear();
    std::vector<platform::TDirectoryItem> items;
    if (platform::ListDirectory(CaptureDialog.folder, &items)) {
        for (const platform::TDirectoryItem& item : items)
            if (item.isRegularFile && !item.hidden && HasBmpExtension(item.name)) CaptureDialog.listed.push_back(item.name);
    }
    std::sort(CaptureDialog.listed.begin(), CaptureDialog.listed.end());
    for (const std::string& name : CaptureDialog.listed) platform::ListViewInsertRowUtf8(dialog, kCaptureListId, {name});
}

// Inside the capture folder by name and, once links are followed, in fact
// (while the folder does not exist nothing below it does either).
bool IsInsideCaptureFolder(const std::string& path, bool folderItself) {
    const std::string& root = CaptureDialog.captureFolder;
    if (!(folderItself ? platform::IsPathAtOrBelow(root, path) : platform::IsPathBelow(root, path, nullptr)))
        return false;
    return !platform::IsDirectory(root) || platform::IsWithinByRealPath(root, path);
}

// OK: a name is taken, a folder opened, or the dialog stays open with a box
// saying why not.
void AcceptFileName(TWindowHandle dialog) {
    const std::string name = platform::GetDlgItemTextUtf8(dialog, kCaptureNameId);
    if (name.empty()) return;
    const std::string path = ChosenPath(CaptureDialog.folder, name);
    const bool isFolder = platform::IsDirectory(path);
    if (!IsInsideCaptureFolder(path, isFolder)) {
        ShowErrorBoxUtf8("화면은 savedata 폴더 안에만 저장할 수 있습니다");
        return;
    }
    if (isFolder) {
        CaptureDialog.folder = path;
        ShowFolder(dialog);
        platform::SetDlgItemTextUtf8(dialog, kCaptureNameId, CaptureDialog.proposed);
        return;
    }
    if (platform::PathExists(path)) {
        const std::string shown = path.substr(path.rfind('/') + 1);
        const std::string question = shown + " 은(는) 이미 있습니다.\n바꾸시겠습니까?";
        if (AskYesNoUtf8(question.c_str()) == 0) return;
    }
    CaptureDialog.chosen = path;
    CaptureDialog.hasChoice = true;
    platform::EndDialog(dialog, platform::IDOK);
}

TLResult CaptureDialogProc(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam lParam) {
    switch (message) {
        case platform::WM_INITDIALOG:
            platform::ListViewInsertColumn(dialog, kCaptureListId, GetCaptureColumnTitle(), 440);
            ShowFolder(dialog);
            platform::SetDlgItemTextUtf8(dialog, kCaptureNameId, CaptureDialog.proposed);
            CenterWindow(dialog, GetMainWindow());
            return 1;
        case platform::WM_NOTIFY:
            return HandleFileListNotify(dialog, lParam, kCaptureListId, kCaptureNameId, CaptureDialog.listed,
                                        AcceptFileName);
        case platform::WM_COMMAND:
            return HandleOkCancelCommand(dialog, wParam, AcceptFileName);
        default:
            return 0;
    }
}

}  // namespace

TCaptureChoice RunCaptureFileDialog(const std::string& captureFolder, const std::string& folder,
                                    const std::string& proposedUtf8, std::string* chosen) {
    CaptureDialog = TCaptureDialogState{};
    CaptureDialog.captureFolder = captureFolder;
    CaptureDialog.folder = folder;
    CaptureDialog.proposed = proposedUtf8;
    const intptr_t result =
        platform::DialogBox(GetMainWindow(), MakeDialogTemplate(GetCaptureFileDialog()), CaptureDialogProc);
    TCaptureChoice choice = TCaptureChoice::kCancelled;
    if (result == -1) {
        choice = TCaptureChoice::kFailed;
    } else if (result == platform::IDOK && CaptureDialog.hasChoice) {
        *chosen = CaptureDialog.chosen;
        choice = TCaptureChoice::kChosen;
    }
    CaptureDialog = TCaptureDialogState{};
    return choice;
}
