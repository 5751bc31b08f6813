// The text-file built-ins: comma-separated text files read from the game
// data, text files written for the player, both reached by scripts through
// 32-bit handles from one live list (never addresses).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct TBuiltinEntry;

// No file: the handle a refused open gives, and one that finds nothing.
inline constexpr uint32_t kNoTextFile = 0;
// Open text files at most; an open beyond it is refused (handle 0), so a
// script that never closes cannot use up the process's descriptors.
inline constexpr size_t kMaxOpenTextFiles = 256;
// The longest line piece read at once; a longer line arrives in pieces.
inline constexpr size_t kTextLinePieceMax = 2047;
// The most text one written file collects; later lines are dropped.
inline constexpr size_t kWrittenTextMax = 16u << 20;

// file_open, file_puts, file_close, file_read, file_read$, file_read_line$.
// file_write_open needs the save dialog and lives with it
// (shell/services/text_dialog_builtins.h).
void RegisterTextFileBuiltins();
const TBuiltinEntry* GetTextFileBuiltins(size_t* count);

// Takes over an open file for reading: at most `extent` bytes are read from
// its position (an archive entry ends before the archive does; negative:
// to the end of the file). The handle, or kNoTextFile when the list is full
// (the file is then closed).
uint32_t AdoptTextFileForReading(std::FILE* file, int64_t extent);

// A text file written for the player: the lines are collected and written
// as the whole file `relative` ('/' separated, no "." or ".." parts) below
// the disk folder `diskBase` when the handle is closed, through a temporary
// file renamed over the old one; nothing is created before. The handle, or
// kNoTextFile when the list is full.
uint32_t OpenTextFileForWriting(const std::string& diskBase, const std::string& relative);

// The reading rules, on a handle (also the fuzz target's entry).
// The next comma field (trimmed, comments removed); false at the end of the
// file or for a handle that is not open for reading.
bool ReadTextFileField(uint32_t handle, std::string* field);
// The rest of the pending line, else the next line that is not empty; false
// at the end of the file.
bool ReadTextFileLine(uint32_t handle, std::string* line);
// Appends the text and a line end (CR LF, as every '\n' inside the text
// becomes); false for a handle that is not open for writing.
bool WriteTextFileLine(uint32_t handle, const char* text);
// Closes the file (a written one is stored now) and frees the handle;
// false when the handle finds nothing.
bool CloseTextFile(uint32_t handle);

// Whether the handle names an open text file.
bool IsTextFileOpen(uint32_t handle);
size_t GetOpenTextFileCount();
// Closes every open file, storing the written ones (process exit, tests).
void CloseAllTextFiles();
