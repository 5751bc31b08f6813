// Registered data archives (".arc" files of three formats) and data folders
// standing in for them, kept in registration order.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// What a registration found.
enum TArchiveKind : int32_t {
    kArchiveMissing = -1,  // nothing of that name (or an empty folder)
    kArchiveFolder = 0,    // a data folder
    kArchiveV1V2 = 1,      // "LumetoArcV1.000" or "LumetoArcV2.000"
    kArchiveV3 = 2,        // "LumetoArcV3.000"
};

inline constexpr int kArchiveHeaderSize = 28;

// One index entry of a V1 or V2 archive (V1 is converted to this on load).
struct TArchiveEntry {
    uint32_t key;  // Crc32String of the lower-cased file name
    uint32_t offset;
    uint32_t size;
};

// One index entry of a V3 archive.
struct TArchiveEntry64 {
    uint64_t key;  // Crc64String of the lower-cased file name
    uint32_t offset;
    uint32_t size;
};

// One file found in a data folder; `directory` indexes the archive's
// folderDirectories (one string per scanned folder, shared by its files).
struct TFolderEntry {
    uint64_t key;  // Crc64String of the lower-cased file name
    int32_t directory;
};

struct TArchive {
    // The ".arc" file opened, or the data folder with a trailing backslash
    // (engine text; open it with platform::OpenFile).
    std::string path;
    std::string diskPath;                     // `path` resolved on disk (no trailing separator)
    std::string name;                         // the registered name
    uint8_t header[kArchiveHeaderSize] = {};  // as read; zero for folders
    std::vector<TArchiveEntry> index;         // V1, V2; keys ascending
    std::vector<TArchiveEntry64> index64;     // V3; keys ascending
    std::vector<TFolderEntry> folderEntries;  // data folders, in scan order
    // Absolute folder of each scanned directory, no trailing separator
    // (engine text).
    std::vector<std::string> folderDirectories;
    std::vector<std::string> folderDiskDirectories;  // the same, resolved on disk
    // (key, entry position) sorted: finds a key's entries without walking
    // them all, still in scan order.
    std::vector<std::pair<uint64_t, int32_t>> folderKeyOrder;
    int32_t folderEntryCapacity = 0;  // grows by 1000, as the scan reserves
    int32_t audioOnly = 0;            // flag given at registration
    int32_t kind = kArchiveMissing;
};

// Serialises registration and every data-file lookup (the sound stream
// thread opens data files too). Recursive: a data-folder scan pumps window
// messages while it holds it, and a handler may look a file up.
std::recursive_mutex& ArchiveLock();

// The data base folder, a disk path (UTF-8, as the file system spells it, so
// a game folder whose name the code page cannot hold still works). Empty:
// names are relative to the current directory.
void SetDataDir(const char* diskPath);
// Valid until the next SetDataDir (main thread, or under ArchiveLock).
const char* GetDataDir();

// Registers `name` (without ".arc") and returns its kind, or -1 when neither
// an archive nor a non-empty data folder of that name exists. A V1/V2
// archive already registered is not read again (result 1); anything else
// already registered is emptied and read again (data folders are rescanned).
// A damaged archive shows "ファイル[%s]が破損しています。再インストールしてください"
// and ends the program with exit code -1.
int RegisterArchive(const char* name, int audioOnly);

// Frees the record's indexes; the record stays in the list. Null when no
// record has that name (names compared ignoring case).
TArchive* UnloadArchive(const char* name);

// Reads the archive or scans the folder called `name` into `record`;
// returns the kind or -1.
int LoadArchive(const char* name, TArchive* record);

// The registered records in registration order (call under ArchiveLock).
const std::vector<TArchive*>& GetArchiveList();

// Removes every registration and clears the data folder (tests, shutdown).
void ResetArchives();
