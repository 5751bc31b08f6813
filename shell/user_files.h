// The player's files below the user-data folder (saves, the system file,
// read marks): named as the engine names them ("savedata\lumeto_0001.sav"),
// read and written beneath that folder without following a link, and written
// through a temporary file renamed over the old one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The whole file, at most `limit` bytes (a longer file is refused); false
// when it is missing, not a regular file or cannot be read.
bool ReadUserFile(const char* name, std::string* bytes, size_t limit);
// The file's first `count` bytes (fewer when it is shorter); false as for
// ReadUserFile.
bool ReadUserFileStart(const char* name, std::string* bytes, size_t count);
// Replaces the file whole (its folder created when missing); false when any
// step fails, and the old file is then left as it was.
bool WriteUserFile(const char* name, const std::string& bytes);
bool UserFileExists(const char* name);
// Last-write time as a Windows file time, 0 when missing; setting it back
// is false for a missing file.
uint64_t GetUserFileTime(const char* name);
bool SetUserFileTime(const char* name, uint64_t fileTime);
// Removes the file (a link of that name itself, never its target).
bool RemoveUserFile(const char* name);
