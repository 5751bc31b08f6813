// Skip, auto and fast-forward modes: the mode flags and IsSkipping, the one
// test of whether waits and text pass at once.
#pragma once
#include <cstddef>

// Modes of SetSkipMode.
enum TSkipMode : int {
    kSkipModeOff = 0,          // reset_fast_mode
    kSkipModeFast = 1,         // set_fast_mode: read text only with FastModeFlg_AR, else everything
    kSkipModeReadText = 2,     // set_fast_mode_ar
    kSkipModeAuto = 3,         // set_auto_mode
    kSkipModeForce = 4,        // set_fast_mode_force
    kSkipModeMenu = 5,         // mode 1 when FERNMENU is non-zero, else mode 4
    kSkipModeNextChoice = 6,   // jump_next_choice: fast-forward to the next choice
    kSkipModeStopForward = 7,  // stop_fast_forward
};

// Longest AlwaysReadList text.
inline constexpr size_t kAlwaysReadListMax = 2047;

// Fast-forward is cleared first; then the mode sets the flags. Other values
// change nothing more.
void SetSkipMode(int mode);

// Not skipping while SkipLock is held; skipping with skip-all or
// fast-forward; read skipping (flag or CapsLock) only while the current line
// is already read, and it ends itself at the first unread line; auto mode
// counts only with AutoSkipAllowed.
bool IsSkipping();

// The flags themselves (0 or 1).
int IsSkipAll();
int IsSkipRead();
int IsAutoFlag();
// CapsLock set for auto, or the auto flag.
int IsAutoMode();
int IsFastForward();
int IsAlreadyRead();
int IsNextChoiceEnabled();
int IsPrevChoiceEnabled();

// Already-read state of the current line (the line opcode sets and clears it).
void SetAlreadyRead(int read = 1);
void SetNextChoiceFlag(int on);
void SetPrevChoiceFlag(int on);

// set_fast_stat: skip-all = bit 0, skip-read = bit 1, auto = bit 2.
void SetFastStat(int bits);
// skip-all (1) + skip-read (2) + auto (4).
int GetFastStat();

int GetAutoSkipAllowed();
void SetAutoSkipAllowed(int allowed);

int GetFastModeFlg_AR();
// Stores the flag and writes the registry value "FastModeFlg_AR".
void SetFastModeFlg_AR(int value);
// Stores the flag as start-up read it, without writing.
void LoadFastModeFlg_AR(int value);

// fast_mode_disable: SkipLock + 1; returns 1 when it was 0, else 0.
int LockSkipping();
// fast_mode_enable: SkipLock = 0.
void UnlockSkipping();
int GetSkipLock();

// The upper-cased object names whose lines count as read everywhere
// (at most kAlwaysReadListMax bytes are kept).
void SetAlwaysReadList(const char* text);
const char* GetAlwaysReadList();
// Whether the object name (upper case, as stored in objects) occurs in it.
bool IsInAlwaysReadList(const char* objectName);

// Clears skip-all, skip-read, already-read, auto, fast-forward and the two
// choice flags (not AutoSkipAllowed, FastModeFlg_AR or SkipLock).
void ClearSkipFlags();

// The back-to-title flag: once set, the interpreter returns 5 after the
// current pass.
void SetBackToTitleFlag();
int GetBackToTitleFlag();
void ClearBackToTitleFlag();

// Engine-state reset of every VM reset and of the last teardown stage: the
// engine clock back to real time (no pause, speed 1, base and offset 0),
// SkipLock cleared, the engine-state stages of the other layers (the mouse
// enabled, the cursor shown), AlwaysReadList emptied.
void ForExec();

// Every flag and setting of this file back to its start value (tests).
void ResetSkipModeState();
