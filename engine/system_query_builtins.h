// The engine's small system built-ins: is_debug, crc32str, strdate$,
// strtime$, reserved_zero, set_fast_mode_flg, and mounting and unmounting
// data archives (regist_arcfile, release_arcfile).
#pragma once
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

struct TBuiltinEntry;

void RegisterSystemQueryBuiltins();
const TBuiltinEntry* GetSystemQueryBuiltins(size_t* count);

// "yy/mm/dd" and "hh:mm:ss" of a local time.
std::string FormatScriptDate(const std::tm& when);
std::string FormatScriptTime(const std::tm& when);

// The archive name of a script's path: the file-name part without its
// extension, at most 255 bytes; empty when that leaves no name ("", "." or
// "..").
std::string ArchiveBaseName(std::string_view path);
