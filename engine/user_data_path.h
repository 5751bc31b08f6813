// The user-data folder and the paths of the files the engine writes there
// (debug log, saves, system file, read marks, glyph caches).
#pragma once
#include <cstddef>
#include <string>

// Room for the folder itself and for one finished path, terminator included.
inline constexpr size_t kUserDataDirSize = 512;
inline constexpr size_t kUserDataPathSize = 260;

// Sets the base folder of the user's files: a host path (UTF-8, '/'
// separated), or "" for "relative to the current folder". A folder that does
// not fit in kUserDataDirSize - 1 bytes is refused (false, folder unchanged).
bool SetUserDataDir(const char* hostPath);
const char* UserDataDir();

// The host path of a user file: UserDataDir + "/" + the relative path, or the
// relative path alone while UserDataDir is empty. The relative path is engine
// text as the engine names its files ("savedata\lumeto_system.lss"): it is
// converted to UTF-8 and its backslashes become '/'.
// The result lives in one static buffer that the next call overwrites. A path
// that would not fit in kUserDataPathSize - 1 bytes, an absolute relative
// path, an empty one or one with a ".." component is refused: the result is
// then "" (which no file open accepts), never a shortened path that names
// another file.
const char* MakeUserDataPath(const char* relativePath);

// The same path as a relative disk path below UserDataDir ('/'-separated,
// UTF-8), for the writers that open files beneath that folder; false for
// the paths MakeUserDataPath refuses.
bool MakeUserDataRelative(const char* relativePath, std::string* relative);
