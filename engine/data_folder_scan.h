// Scans a data folder (and its subfolders) into an archive record: one
// CRC-64 keyed entry per file, with the skip rules for tool and backup
// files. Builds explicit paths; the current directory is never changed.
#pragma once
#include <string>

#include "engine/archives.h"

// Appends the files below `diskFolder` (a resolved disk path) to `record`.
// Pumps window messages after every file; warns (Retry/Cancel) about a name
// already found in another folder unless it is a ".txt" file.
void ScanDataFolder(TArchive* record, const std::string& diskFolder);

// The skip rules, on engine-text names.
bool IsSkippedDataSubfolder(const std::string& name);
bool IsSkippedDataFile(const std::string& name);
