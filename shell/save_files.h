// The save files: slot names, the writer of a captured save point, the load
// (checked whole before the game is torn down, applied after the reset), and
// the slot-file operations the built-ins and dialogs use.
#pragma once
#include <cstdint>
#include <string>

struct TPage;

// The engine name of a slot's file: below 0 or exactly 10001 the last-play
// save, 0-9999 the numbered saves, 10000 and above the eight quick saves
// counted back from QuickNum.
std::string SlotFilePath(int slot);
// "savedata\lumeto_%04d.sav" of the number as given (delete_save, copy_save).
std::string NumberedSlotPath(int number);

// Writes the captured save point (with the current thumbnail) to the file,
// then the system file. Nothing when saving is disabled. False when the file
// could not be written (the error box has said so).
bool WriteSaveFile(const char* path);
// The same to `relative` ('/' separated, UTF-8, no "." or ".." parts) below
// the folder `diskBase`, written without following any link: the file the
// player named in the save dialog.
bool WriteSaveFileAt(const std::string& diskBase, const std::string& relative);

// do_load's check: the file is read whole and every part of it checked
// against the file and the loaded objects. True when the load can go ahead
// (the file is then kept for ApplyLoad); false, with the machine unchanged,
// when it is missing (`*missing` set) or damaged (a box has said so).
bool PrepareLoad(const char* path, bool* missing);
// A load request (do_load, the load dialogs and requests): when the file was
// prepared, the pass ends with state 2 for the run loop's reset and
// ApplyLoad, saving is enabled, a system request in progress ends and a
// movie closes. False, with nothing changed, when PrepareLoad refused.
bool RequestLoad(const char* path);
// The load of the load and quick-load requests and of load_by_name_dialog:
// checked as above, then the pass ends with state 2 and LoadRequested is
// set; the save flags, a system request in progress and a movie are left as
// they are (the run loop's reset settles them).
bool RequestLoadKeepingState(const char* path);
// The same for a file the player chose in the open dialog, wherever it lies
// (a disk path, UTF-8): only read, never written.
bool RequestChosenFileLoad(const std::string& diskPath);
// After the reset that follows a load request: rebuilds the global
// variables, thread 0 and the backlog from the prepared file. 1 when thread
// 0 was rebuilt; 0 when nothing was prepared or it no longer fits (then
// nothing was applied and the caller starts a fresh run).
int ApplyLoad();
// Restarts the music and sounds stored in the loaded save.
void LoadSoundState();
// The message-window flag stored in the loaded save (0 when none was read).
int GetSavedWindowFlag();

// The slot file's comment (empty when missing or not a save) and its time as
// "%02d/%02d/%02d %02d:%02d:%02d"; each in a buffer the next call overwrites.
const char* GetSlotComment(int slot);
const char* GetSlotDate(int slot);
// Rewrites the comment in place, keeping the file's time.
void SetSlotComment(int slot, const char* text);
// copy_save and delete_save on the numbered files.
void CopySave(int from, int to);
void DeleteSave(int number);
// Draws the slot file's thumbnail into the page at (x, y); 0, or -1 when
// there is none to draw.
int CopySlotThumbnail(int slot, TPage* page, int x, int y);

// Forgets the prepared load (tests).
void ResetSaveFiles();
