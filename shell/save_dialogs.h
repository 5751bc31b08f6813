// The save and load dialogs: LOADSAVE, the pages of save slots with a
// thumbnail preview that loadsave_dialog shows, and the dialog that saves or
// opens a save file under a name the player chooses. Both are dialog models
// on the in-window interface; headless runs drive them like the player.
#pragma once
#include <ctime>
#include <string>

// What the file dialog chose.
struct TChosenSaveFile {
    std::string diskPath;  // the file, an absolute disk path (UTF-8)
    // For a save: the user-data folder and the file below it ('/'
    // separated, "savedata/..." with no "." or ".." parts), where the file is
    // written without following any link.
    std::string folder;
    std::string relative;
};

// The save-file dialog (`saving`: a name proposed from `comment`, engine
// text; a file only below the save folder) or the open-file dialog (any
// readable file, for reading only). 0 with the choice in `output`, or 1
// when nothing was chosen: cancelled, a name of 192 bytes or more ("파일명이
// 너무 깁니다"), or a dialog that could not be shown ("에러입니다"). The
// process's current folder is never changed; the dialogs keep their own.
int SaveFileDialog(TChosenSaveFile* output, bool saving, const char* comment);
// The folder both file dialogs start in: empty until the first one opens
// (then the save folder), afterwards the folder of the file chosen last.
const std::string& GetSaveDialogFolder();
void ResetSaveDialogFolder();
// The save folder: "savedata" below the user-data folder, absolute.
std::string GetSaveFolderDisk();
// The name the save dialog proposes: the comment up to its first "㊥", each
// of \ / : , ; * ? ' < > | made its full-width form, then
// " (yy년mm월dd일 hh시mm분).sav" of the time; UTF-8, cut at a character so
// that it never passes the 258 bytes of the name field.
std::string ProposeSaveFileName(const char* comment, const std::tm& when);
// The current save comment (the one save_point stored), as a text.
std::string GetSavePointComment();
// Whether the file starts with the save file's magic.
bool ChosenFileHasSaveMagic(const std::string& diskPath);

// The LOADSAVE dialog, loading (`loading`) or saving, with `lastSlot`
// marked "NEW": the chosen slot, or -1 when cancelled. The page shown last
// is kept in the registry value LOADSAVEDLG_NumBase.
int LoadSaveDialog(bool loading, int lastSlot);
