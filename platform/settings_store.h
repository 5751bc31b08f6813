// The settings store that stands in for the registry: keys are folders,
// each key's values one text file, every write atomic (temporary file +
// rename). Lives under $XDG_CONFIG_HOME/lumeto/settings (else
// ~/.config/lumeto/settings) with one folder per root.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Roots of the store: the user's own values and the stand-in for the local
// machine (still private to this user and program).
enum TSettingsRoot : int {
    kSettingsUser = 0,
    kSettingsMachine = 1,
};

// Value types, numbered like the registry's.
enum TSettingType : int {
    kSettingString = 1,
    kSettingBinary = 3,
    kSettingDword = 4,
};

// Key paths are engine text (CP932) with "\" between the levels, for
// example "Software\LUMETO_SYSTEM\LUMETO_RUNTIME"; an empty path is the root.
// A level may hold any bytes but "\"; on disk it is escaped, so no level
// can name a folder outside its parent. Value names may hold any bytes and
// are compared ignoring ASCII case, like the registry's.

// Tests point the store elsewhere; an empty folder goes back to the default.
void SetSettingsFolderForTest(const std::string& folder);
// Tests make every following rename of a written file fail (the temporary
// file is then removed and the old file stays as it was).
void SetSettingsRenameFailureForTest(bool fail);

// Reads one value: true and its type and bytes when the key and the value
// exist.
bool ReadSetting(int root, std::string_view keyPath, std::string_view name, int* type,
                 std::string* data);
// Stores one value, creating the key and its parents when needed. With
// `flush` the file and its folder are synced to disk before it returns.
// 0 on success, -1 on failure.
int WriteSetting(int root, std::string_view keyPath, std::string_view name, int type,
                 std::string_view data, bool flush);
// Removes the temporary files a killed write left in the key's folder
// (each write holds the key's lock, so none of them is still wanted); their
// count.
int RemoveStaleSettingsFiles(int root, std::string_view keyPath);
// Removes one value: 0 when it existed and is gone, else -1.
int DeleteSettingValue(int root, std::string_view keyPath, std::string_view name);

bool SettingsKeyExists(int root, std::string_view keyPath);
// Counts of direct subkeys and values of an existing key; false when the
// key does not exist.
bool QuerySettingsKey(int root, std::string_view keyPath, int* subkeyCount, int* valueCount);
// Names of the direct subkeys (engine text), in no particular order.
std::vector<std::string> ListSettingsSubkeys(int root, std::string_view keyPath);
// Deletes a key that has no subkeys, with its values: 0 on success, -1 when
// it does not exist, still has subkeys or cannot be removed.
int DeleteSettingsKey(int root, std::string_view keyPath);

// The folder on disk of a key (empty when the path is not valid); for
// tests and diagnostics.
std::string GetSettingsKeyFolder(int root, std::string_view keyPath);

}  // namespace platform
