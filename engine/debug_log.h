// The debug log "debugout.log" in the user-data folder: one dated line per
// entry. The file is opened once (beneath the user-data folder, no link
// followed) and flushed after every entry, so it can be read while the game
// runs; it stops growing at kDebugLogLimit bytes with a last line saying so,
// so a script that errs in a loop cannot fill the disk.
#pragma once
#include <cstddef>
#include <ctime>
#include <string>

// Longest text of one entry (the date prefix and newline come on top).
inline constexpr size_t kDebugTextMax = 2047;

// The entry for `text` at local time `when`: "YYMMDD_HHMM " + text (cut to
// kDebugTextMax bytes) + "\n".
std::string FormatDebugLogEntry(const std::tm& when, const char* text);

inline constexpr long kDebugLogLimit = 16L << 20;

// Appends one entry with the current local time, unless in release mode.
// A log that cannot be opened is skipped silently. `text` is engine text.
void DebugLog(const char* text);
// Closes the open log, so the next entry opens it again (a new user-data
// folder, tests).
void CloseDebugLog();

// The argument text of a built-in call: each of the `argumentCount`
// arguments, first to last, followed by one blank: an int as "%d", a float
// as "%f", a string as its text, arrays as "[INT_ARRAY]", "[FIXED_ARRAY]"
// and "[STRING_ARRAY]". At most kDebugTextMax bytes.
std::string FormatArgumentText(int argumentCount);

// Unless in release mode: argument text + the current thread's call stack +
// "\n-------------------", with every ".lmo" written ".lms", appended as one
// entry and returned. In release mode nothing happens and "" is returned.
std::string DebugLogStack(int argumentCount);

// The menu command that opens "debugout.log" with the desktop's default
// program (after the before-error hook, which leaves full screen).
void OpenDebugLog();
