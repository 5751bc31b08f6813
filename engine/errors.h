// The script error reporter and the release-mode flag.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>

#include "engine/debug_log.h"

// Reports a script error. The message is formatted printf-style from
// `format` (UTF-8 source text; arguments are engine text) and then gets the
// script position in front as plain text, so a '%' in an object name or a
// script's text is never read as a conversion. Skipping is switched off, the
// text goes to the debug log and to a Retry/Cancel box (Cancel ends the
// program with exit code -1). Does nothing in release mode.
void ReportScriptError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReportScriptErrorV(const char* format, va_list arguments);

// The position text put in front of a message for the current thread and
// frame, "" when the current code position lies in no loaded object:
//   "A.LMO(3) : ", "A.LMO(3).B.LMO(7) : ", up to three callers, and with
//   more than three callers only the innermost three, followed by " : \n".
std::string FormatScriptPosition();

// The whole text ReportScriptError logs and shows for a formatted message
// (position + message, at most kDebugTextMax bytes).
std::string ComposeScriptErrorText(const char* message);

// 1 in release mode, 0 in development mode, -2 while start-up registers the
// update and fast-data containers, -1 before start-up. Only 1 silences the
// reporter, the log and the debug features.
int GetReleaseMode();
// Folds one container registration result in: -2 sets -2, 0 (a data folder
// with files) sets 0, 2 (an archive of the newest format) sets 1; any other
// kind leaves the flag.
void UpdateReleaseMode(int kind);
// Sets the flag directly (the missing-function report forces development
// mode so that it is shown; tests).
void SetReleaseMode(int mode);
