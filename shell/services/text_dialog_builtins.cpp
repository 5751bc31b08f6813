// Built-ins that ask the player: the save dialog for text files behind
// file_write_open and the text-input dialog ENTER_STRING behind
// dialog_input$.
#include "shell/services/text_dialog_builtins.h"

#include <string_view>
#include <vector>

#include "engine/builtin_arguments.h"
#include "engine/debug_log.h"
#include "engine/dispatcher.h"
#include "engine/host_hooks.h"
#include "engine/inline_builtins.h"
#include "engine/message_boxes.h"
#include "engine/text_file_builtins.h"
#include "engine/user_data_path.h"
#include "engine/values.h"
#include "platform/code_page_text.h"
#include "platform/dialog.h"
#include "platform/path_resolver.h"
#include "platform/text_codec.h"
#include "shell/services/config_getters.h"
#include "shell/services/input.h"
#include "shell/services/main_window.h"
#include "shell/services/platform_services.h"

namespace {

// Runs two modal dialogs for scripts, one choosing a text file to write and one asking for a line
// of text. Both work alike: the caller fills a state object, DialogBox runs a template with its
// procedure, the procedure leaves its answer in the state, and the caller reads it after the run.
// Each dialog has a single state object, so a nested run of the same dialog would overwrite the
// outer one. A chosen file name passes through ResolveUserTextFile, which splits it into the
// user-data folder and a path below it, before the file is opened.
constexpr size_t kProposedNameMax = 259;
// A chosen path this long is reported, and used all the same.
constexpr size_t kLongChosenPath = 192;
constexpr size_t kInputTextMax = 2047;

platform::TControlTemplate Control(int id, platform::TControlKind kind, std::string text, platform::TRect rect,
                                   uint32_t flags = 0) {
    platform::TControlTemplate control;
    control.id = id;
    control.kind = kind;
    control.text = std::move(text);
    control.rect = rect;
    control.flags = flags;
    return control;
}

// ---- the save dialog for text files -----------------------------------

struct TSaveDialogState {
    // proposedName is the input to a run; file and choice are its outcome, written by the dialog
    // procedure and adjusted by SaveTextFileDialog.
    std::string proposedName;
    TUserTextFile file;
    TSaveChoice choice = TSaveChoice::kCancelled;
};
TSaveDialogState SaveDialog;

// The folder the dialog saves into, as the player reads it.
std::string UserFolderForDisplay() {
    // An empty base means the current folder, which is fetched in engine text and converted; the
    // user-data folder is passed on as it stands.
    const std::string base = UserDataDir();
    return base.empty() ? platform::ToUtf8(platform::GetCurrentDirectoryEngine()) : base;
}

// Built anew for each run, so the folder line shows the folder in force at that time. The name
// field starts empty here and is filled on WM_INITDIALOG.
platform::TDialogTemplate SaveDialogTemplate() {
    using platform::TControlKind;
    platform::TDialogTemplate t;
    t.name = "SAVETEXTFILE";
    t.caption = "テキストの保存";
    t.width = 420;
    t.height = 145;
    t.controls = {
        Control(platform::kStaticId, TControlKind::kStatic, "保存する場所:", {10, 10, 120, 30}),
        Control(kSaveFolderTextId, TControlKind::kStatic, UserFolderForDisplay(), {120, 10, 410, 30}),
        Control(platform::kStaticId, TControlKind::kStatic, "ファイル名:", {10, 42, 120, 62}),
        Control(kSaveNameEditId, TControlKind::kEdit, "", {120, 42, 410, 62}),
        Control(platform::kStaticId, TControlKind::kStatic, "ファイルの種類:", {10, 72, 120, 92}),
        Control(platform::kStaticId, TControlKind::kStatic, "TXT Files (*.TXT)", {120, 72, 410, 92}),
        Control(platform::IDOK, TControlKind::kButton, "保存", {230, 108, 315, 134}, platform::kControlDefault),
        Control(platform::IDCANCEL, TControlKind::kButton, "キャンセル", {325, 108, 410, 134}),
    };
    return t;
}

// The default extension: a file name without one gets ".txt".
std::string WithDefaultExtension(std::string name) {
    // Just the part after the last folder is searched, so a dot in a folder name does not count as
    // an extension: "v1.2/notes" becomes "v1.2/notes.txt". The view points into name and must not
    // be used after the append.
    const std::string_view fileName = std::string_view(name).substr(platform::FileNameStart(name));
    // A '.' byte is never the second byte of a double-byte character.
    if (fileName.find('.') == std::string_view::npos) name += ".txt";
    return name;
}

// With an empty base the relative path stands alone; a leading '/' would turn it into a path from
// the root.
std::string FullPath(const TUserTextFile& file) {
    return file.diskBase.empty() ? file.relative : file.diskBase + "/" + file.relative;
}

// OK: the name is taken; an existing file is replaced only when the player
// agrees, else the dialog stays.
void AcceptSaveName(TWindowHandle dialog) {
    std::string name = platform::CutText(platform::GetDlgItemText(dialog, kSaveNameEditId), kProposedNameMax);
    // An empty field leaves the dialog open without a message.
    if (name.empty()) return;
    name = WithDefaultExtension(name);
    TUserTextFile file;
    // Set before resolving, which does not touch it, so a refused name can still be reported by
    // the caller.
    file.name = name;
    if (!ResolveUserTextFile(name, &file)) {
        SaveDialog.file = file;
        SaveDialog.choice = TSaveChoice::kRefused;
        // A refusal also ends with IDOK, because SaveTextFileDialog turns every other result into
        // kCancelled and the kRefused set here would be lost.
        platform::EndDialog(dialog, platform::IDOK);
        return;
    }
    const std::string path = FullPath(file);
    // A folder of that name cannot be written as a file, so it takes the same way out as a refused
    // name.
    if (platform::IsDirectory(path)) {
        SaveDialog.file = file;
        SaveDialog.choice = TSaveChoice::kRefused;
        platform::EndDialog(dialog, platform::IDOK);
        return;
    }
    if (platform::IsRegularFile(path)) {
        // The name is engine text, so the UTF-8 wording is converted before the two are joined.
        // The result goes in through "%s", which keeps a '%' in the file name from being read as a
        // format.
        const std::string question = name + platform::FromUtf8(" は既に存在します。\n上書きしますか?");
        // A "no" returns before SaveDialog is changed, so the player can edit the name and press
        // OK again.
        if (AskYesNo("%s", question.c_str()) == 0) return;
    }
    SaveDialog.file = file;
    SaveDialog.choice = TSaveChoice::kChosen;
    platform::EndDialog(dialog, platform::IDOK);
}

// Returns 1 for a message it has dealt with and 0 for the rest. The low word of wParam carries the
// id of the control that sent the command.
TLResult SaveDialogProc(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam) {
    switch (message) {
        case platform::WM_INITDIALOG:
            platform::SetDlgItemText(dialog, kSaveNameEditId, SaveDialog.proposedName);
            CenterWindow(dialog, GetMainWindow());
            return 1;
        case platform::WM_COMMAND:
            if (platform::LowWord(wParam) == static_cast<uint32_t>(platform::IDOK)) {
                // This counts as handled even when AcceptSaveName keeps the dialog open.
                AcceptSaveName(dialog);
                return 1;
            }
            if (platform::LowWord(wParam) == static_cast<uint32_t>(platform::IDCANCEL)) {
                SaveDialog.choice = TSaveChoice::kCancelled;
                platform::EndDialog(dialog, platform::IDCANCEL);
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

void ShowKoreanErrorBox(const char* utf8Text) { GetHostHooks().showBox(kBoxKindError, utf8Text, true); }

// ---- ENTER_STRING --------------------------------------------------------

struct TInputDialogState {
    // prompt and initial are set before the run and copied to the controls on WM_INITDIALOG;
    // entered is written by OK alone.
    std::string prompt;
    std::string initial;
    std::string entered;
};
TInputDialogState InputDialog;

platform::TDialogTemplate InputDialogTemplate() {
    using platform::TControlKind;
    platform::TDialogTemplate t;
    t.name = "ENTER_STRING";
    // The title bar is engine text, while the template's texts are UTF-8.
    t.caption = platform::ToUtf8(GetEnvTitleBar());
    t.width = 400;
    t.height = 130;
    // Only OK ends it: no close box, and Cancel is not taken.
    t.closeBox = false;
    // The prompt and the edit field are left empty because their texts are engine text;
    // InputDialogProc sets them through SetDlgItemText.
    t.controls = {
        Control(kInputPromptId, TControlKind::kStatic, "", {10, 10, 390, 50}),
        Control(kInputEditId, TControlKind::kEdit, "", {10, 58, 390, 80}),
        Control(platform::IDOK, TControlKind::kButton, "OK", {300, 94, 390, 120}, platform::kControlDefault),
    };
    return t;
}

TLResult InputDialogProc(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam) {
    switch (message) {
        case platform::WM_INITDIALOG:
            platform::SetDlgItemText(dialog, kInputPromptId, InputDialog.prompt);
            platform::SetDlgItemText(dialog, kInputEditId, InputDialog.initial);
            CenterWindow(dialog, GetMainWindow());
            return 1;
        case platform::WM_COMMAND:
            if (platform::LowWord(wParam) == static_cast<uint32_t>(platform::IDOK)) {
                // The field is read before EndDialog, while the dialog and its control are still
                // there.
                InputDialog.entered =
                    platform::CutText(platform::GetDlgItemText(dialog, kInputEditId), kInputTextMax);
                platform::EndDialog(dialog, platform::IDOK);
            }
            // Every other command, Cancel included, leaves it open.
            return 1;
        default:
            return 0;
    }
}

// ---- built-ins -------------------------------------------------------------

int BuiltinFileWriteOpen(int argumentCount) {
    // Cut here so that the dialog and its state start from a name of at most 259 bytes.
    const std::string proposed = platform::CutText(TextArgument(argumentCount, 0), kProposedNameMax);
    TUserTextFile file;
    // Stays kNoTextFile for a cancelled or refused choice, so the script gets that value instead
    // of an open file.
    uint32_t handle = kNoTextFile;
    switch (SaveTextFileDialog(proposed, &file)) {
        case TSaveChoice::kChosen:
            // The folder and the relative path are passed separately, which lets the file be
            // opened from the folder downwards, part by part.
            handle = OpenTextFileForWriting(file.diskBase, file.relative);
            break;
        case TSaveChoice::kRefused:
            DebugLog(("file_write_open : refused a name outside the user-data folder: " + file.name).c_str());
            break;
        case TSaveChoice::kCancelled:
            break;
    }
    PushInt(static_cast<int32_t>(handle));
    return 0;
}

int BuiltinDialogInput(int argumentCount) {
    // The cut copies live in InputDialog, not in locals, because the dialog procedure has no other
    // way to reach them.
    InputDialog.prompt = platform::CutText(TextArgument(argumentCount, 0), kInputTextMax);
    InputDialog.initial =
        argumentCount >= 2 ? platform::CutText(TextArgument(argumentCount, 1), kInputTextMax) : std::string();
    InputDialog.entered.clear();
    // The input method is switched on just for the run; DisableIme follows as soon as DialogBox
    // returns, whatever the result.
    EnableIme();
    const intptr_t result = platform::DialogBox(GetMainWindow(), InputDialogTemplate(), InputDialogProc);
    DisableIme();
    // A run that ended without OK (the program quitting) leaves the text as
    // it was offered.
    const std::string& text = result == platform::IDOK ? InputDialog.entered : InputDialog.initial;
    // The length is passed along, so the text does not depend on a terminator.
    PushStringBytes(text.data(), text.size());
    return 0;
}

const TBuiltinEntry kTextDialogBuiltins[] = {
    PlainBuiltin("file_write_open", BuiltinFileWriteOpen),
    PlainBuiltin("dialog_input$", BuiltinDialogInput),
};

}  // namespace

// Splits the resolved path at the base: base "/data/user" and disk path "/data/user/log/a.txt"
// give relative "log/a.txt". On failure relative is left empty but diskBase is already set, so
// callers must go by the return value.
bool ResolveUserTextFile(const std::string& engineName, TUserTextFile* file) {
    file->diskBase = UserDataDir();
    file->relative.clear();
    std::string diskPath;
    if (!platform::ResolveContainedDiskPath(file->diskBase, engineName, &diskPath)) return false;
    std::string relative = diskPath;
    if (!file->diskBase.empty()) {
        std::string prefix = file->diskBase;
        // The closing '/' makes the comparison stop at a folder boundary; without it
        // "/data/user2/a.txt" would pass for a file below "/data/user".
        if (prefix.back() != '/') prefix += '/';
        if (diskPath.compare(0, prefix.size(), prefix) != 0) return false;
        // Taken with the prefix copied before the base is trimmed. Base "/data/user/" gives
        // relative "a.txt", and the base then becomes "/data/user", so FullPath joins them with
        // one '/'. A base of "/" is kept.
        relative = diskPath.substr(prefix.size());
        while (file->diskBase.size() > 1 && file->diskBase.back() == '/') file->diskBase.pop_back();
    }
    // An empty rest means the name led to the folder itself. A leading '/' can remain when the
    // base is empty and the path is absolute, or when the base is followed by a doubled '/'.
    if (relative.empty() || relative.front() == '/') return false;
    // The file is opened without following links, part by part: every part
    // must be a plain name.
    size_t start = 0;
    for (;;) {
        const size_t slash = relative.find('/', start);
        const std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // An empty part comes from a doubled or trailing '/', as in "log//a.txt" or "log/".
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // Stored only after the last part has passed, so a non-empty relative path is one that met all
    // the checks.
    file->relative = std::move(relative);
    return true;
}

// Resets the state, runs the dialog and settles the choice from both the result code and what the
// procedure stored. The file is copied out for every outcome, but it names something to write only
// for kChosen.
TSaveChoice SaveTextFileDialog(const std::string& proposedName, TUserTextFile* file) {
    // Nothing here changes the current folder, so there is none to restore.
    SaveDialog = TSaveDialogState{};
    SaveDialog.proposedName = platform::CutText(proposedName, kProposedNameMax);
    CallDialogHook();
    EnableIme();
    const intptr_t result = platform::DialogBox(GetMainWindow(), SaveDialogTemplate(), SaveDialogProc);
    DisableIme();
    // DialogBox gives -1 when the dialog could not be run; the player sees an error box and the
    // caller sees a cancel.
    if (result == -1) {
        ShowKoreanErrorBox("에러입니다");
        SaveDialog.choice = TSaveChoice::kCancelled;
    } else if (result != platform::IDOK) {
        // Covers Cancel and a run ended from elsewhere, so a choice is honoured only together with
        // IDOK.
        SaveDialog.choice = TSaveChoice::kCancelled;
    }
    *file = SaveDialog.file;
    // Counts the bytes of the whole path, folder included: a 180-byte folder, the '/' and
    // "notes22.txt" make 192 and bring up the box, while "notes.txt" makes 190 and does not. The
    // choice stays kChosen.
    if (SaveDialog.choice == TSaveChoice::kChosen && FullPath(*file).size() >= kLongChosenPath)
        ShowKoreanErrorBox("파일명이 너무 깁니다");
    // Reached after every outcome, cancel and failure included, and after the error boxes have
    // been shown.
    InitInput();
    return SaveDialog.choice;
}

void RegisterTextDialogBuiltins() { RegisterBuiltins(kTextDialogBuiltins); }

const TBuiltinEntry* GetTextDialogBuiltins(size_t* count) {
    *count = sizeof kTextDialogBuiltins / sizeof kTextDialogBuiltins[0];
    return kTextDialogBuiltins;
}
