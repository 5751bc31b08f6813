// The script error reporter and the debug log.
#pragma once

// Reports a script error: the message (formatted printf-style from `format`)
// gets the script position in front, skipping is switched off, the text goes
// to the debug log and to a Retry/Cancel box. Does nothing in release mode.
void ReportScriptError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// 1 in release mode, 0 in development mode, -2 while start-up registers the
// update and fast-data containers, -1 before start-up.
int GetReleaseMode();
void UpdateReleaseMode(int kind);

// Appends one line to "debugout.log" in the user-data folder (not in release mode).
void DebugLog(const char* text);
