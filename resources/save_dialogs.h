// The save and load dialogs as data: the LOADSAVE dialog (slot pages with a
// thumbnail preview) and the dialog that saves or opens a save file under a
// name, with their texts. Texts are UTF-8 (they only go to the screen).
#pragma once
#include "resources/dialog_resource.h"

// ---- LOADSAVE ----------------------------------------------------------------
inline constexpr int kLoadSaveTabId = 1048;
inline constexpr int kLoadSaveListId = 1010;
inline constexpr int kLoadSaveDateId = 1049;
inline constexpr int kLoadSaveCommentId = 1050;
inline constexpr int kLoadSaveUnusedId = 1051;  // removed when the dialog opens
inline constexpr int kLoadSavePromptId = 1052;
inline constexpr int kLoadSaveChapterId = 1057;
inline constexpr int kLoadSavePreviewId = 1090;  // the thumbnail, drawn 1:1
// Where the preview's top-left corner lies in the dialog.
inline constexpr int kLoadSavePreviewLeft = 10;
inline constexpr int kLoadSavePreviewTop = 202;

const TDialogResource& GetLoadSaveDialog();

// The texts the dialog sets as it opens, by mode.
struct TLoadSaveTexts {
    const char* title;
    const char* prompt;
    const char* okButton;
};
const TLoadSaveTexts& GetLoadSaveTexts(bool loading);
// Tabs "Page 1" to "Page 10", then (only when loading) "Auto / Quick".
inline constexpr int kLoadSaveNumberedPages = 10;
const char* GetLoadSaveTabText(int index);
// The list's columns: "No", "章題", "コメント", "日時", "NEW".
inline constexpr int kLoadSaveColumnCount = 5;
const char* GetLoadSaveColumnTitle(int column);
int GetLoadSaveColumnWidth(int column);

// ---- the file dialog ---------------------------------------------------------
inline constexpr int kSaveFileFolderId = 1091;
inline constexpr int kSaveFileListId = 1120;
inline constexpr int kSaveFileNameId = 1152;
inline constexpr int kSaveFileFilterId = 1089;

const TDialogResource& GetSaveFileDialog();

struct TSaveFileTexts {
    const char* title;  // "파일 이름을 지정하여 저장하기" / "... 불러오기"
    const char* okButton;
};
const TSaveFileTexts& GetSaveFileTexts(bool saving);
// The one column of the file list.
const char* GetSaveFileColumnTitle();
