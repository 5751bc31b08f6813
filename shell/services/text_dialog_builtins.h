// The built-ins that ask the player through a dialog: file_write_open (the
// save dialog for text files) and dialog_input$ (the text-input dialog
// ENTER_STRING).
#pragma once
#include <cstddef>
#include <string>

struct TBuiltinEntry;

void RegisterTextDialogBuiltins();
const TBuiltinEntry* GetTextDialogBuiltins(size_t* count);

// Control ids of the save dialog for text files ("テキストの保存").
inline constexpr int kSaveNameEditId = 1152;
inline constexpr int kSaveFolderTextId = 1091;
// Control ids of ENTER_STRING.
inline constexpr int kInputPromptId = 1049;
inline constexpr int kInputEditId = 1011;

// Where a written text file goes: a file below the user-data folder.
struct TUserTextFile {
    std::string diskBase;  // the user-data folder (host path; "" = the current folder)
    std::string relative;  // '/' separated below it, no "." or ".." parts
    std::string name;      // the name as chosen (engine text)
};

// Resolves a name the player or a script chose (engine text) below the
// user-data folder, matching existing folders and files ignoring case.
// False for a name that would leave it: a root, a drive, any "..", a link
// out, or no file name at all.
bool ResolveUserTextFile(const std::string& engineName, TUserTextFile* file);

enum class TSaveChoice {
    kChosen,     // OK with a name inside the user-data folder
    kCancelled,  // Cancel, or the dialog could not be shown
    kRefused,    // OK with a name that leaves the user-data folder
};
// The save dialog for text files with `proposedName` in its name field;
// the chosen file in `file` for kChosen (its name also for kRefused). A name without an extension gets
// ".txt"; replacing an existing file is asked first.
TSaveChoice SaveTextFileDialog(const std::string& proposedName, TUserTextFile* file);
