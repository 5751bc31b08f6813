// The debug log "debugout.log" in the user-data folder: one dated line per
// entry, appended and closed each time so it can be read while the game runs.
#pragma once
#include <cstddef>
#include <ctime>
#include <string>

// Longest text of one entry (the date prefix and newline come on top).
inline constexpr size_t kDebugTextMax = 2047;

// The entry for `text` at local time `when`: "YYMMDD_HHMM " + text (cut to
// kDebugTextMax bytes) + "\n".
std::string FormatDebugLogEntry(const std::tm& when, const char* text);

// Appends one entry with the current local time, unless in release mode.
// A log that cannot be opened is skipped silently. `text` is engine text.
void DebugLog(const char* text);
