// Data-file queries: a game file by name, found loose in the data folder,
// in a registered archive or in a registered data folder, in one order:
// loose non-audio files first; names with a folder part loose only;
// archives in registration order; audio names (".ogg", ".wav") loose last.
// Registration itself is in engine/archives.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/archives.h"

// Size of the buffer LocateDataFile expects unless told otherwise.
inline constexpr size_t kDataFilePathSize = 260;

// An open file positioned at the data, or null. For an archive hit the file
// is the whole archive positioned at the entry's first byte; the entry's
// extent comes from GetDataFileSize, or from `extent` when given: the
// extent of the very file opened (GetDataFileSize skips audio-only data
// folders, the open does not, so the two may name different files).
FILE* OpenDataFile(const char* name, const char* mode, int64_t* extent = nullptr);

// OpenDataFile that never returns null: while it fails, the Retry/Cancel box
// "Ffopen : ファイル[%s]の読み込みで失敗しました" is shown (Cancel ends the
// program). Callers that may miss a file test DataFileExists first.
FILE* Ffopen(const char* name, const char* mode, int64_t* extent = nullptr);

// The entry's size for an archive hit, the file length for a loose or
// data-folder file, 0 when missing. Data folders registered audio-only are
// skipped for names that are not audio names.
int64_t GetDataFileSize(const char* name);

// Last-write time, as a Windows file time (100 ns units since 1601), of the
// loose or data-folder file that would be opened; 0 for an archive hit or a
// missing file.
uint64_t GetDataFileTime(const char* name);

// Writes the path that would be opened (for an archive hit, the archive's
// path) into `buffer` and returns it; on a miss (or when the path does not
// fit) writes an empty string and returns null. The path is engine text;
// open it with platform::OpenFile.
char* LocateDataFile(const char* name, char* buffer, size_t bufferSize = kDataFilePathSize);

// Whether LocateDataFile finds the name.
bool DataFileExists(const char* name);

// Whether the name's last extension (from its last dot) equals `extension`
// (".ogg" or "ogg"), ignoring case.
bool HasExtension(const char* name, const char* extension);

// The name with ASCII letters lower-cased, stepping over double-byte
// characters: the form archive keys are computed from.
std::string LowerFileName(const char* name);

// Whether the name has a folder part ('\' or '/' outside double-byte
// characters).
bool HasFolderPart(const char* name);
