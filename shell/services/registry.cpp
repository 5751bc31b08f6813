// The registry primitives over the platform's settings store: the program
// key's names, reads with defaults, writes, key deletion and the MPEG
// playback mapping.
#include "shell/services/registry.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/bounded_text.h"
#include "platform/code_page_text.h"
#include "platform/settings_store.h"
#include "platform/text_codec.h"
#include "shell/services/env_file.h"

namespace {

// Keeps the program's settings as string values below one program key. The shorthands take its
// level names from GetRegGlobalName and GetRegLocalName, FormatProgramKey builds the path, and
// ReadRegStringAt and WriteRegStringAt do the work on the store; integers pass through as decimal
// text. Deletion works on TRegKey records and removes children before parents. The MPEG calls move
// values between the machine root and the program key, which holds the saved mapping from
// SetMciExtensionsForRun until RestoreMciExtensions and so must not be deleted in between.
constexpr int kKeyPathSize = 512;
constexpr int kValueBufferSize = 512;  // a stored value longer than 511 bytes reads as its default
constexpr int kKeyNameSize = 2048;

constexpr const char* kDefaultRegGlobal = "LUMETO_SYSTEM";
constexpr const char* kDefaultRegLocal = "LUMETO_RUNTIME";
constexpr const char* kMciExtensionsKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\MCI Extensions";
constexpr const char* kMpegNames[] = {"mpg", "mpeg"};

// An empty first byte means not loaded yet. Callers get a pointer to the buffer itself, so
// ResetRegKeyNames also empties any name they still hold.
char RegGlobalName[kKeyNameSize];
char RegLocalName[kKeyNameSize];

const char* LoadKeyName(char* buffer, const char* envKey, const char* defaultName) {
    if (buffer[0] == '\0') {
        GetEnvString(envKey, buffer, kKeyNameSize, defaultName);
        // The value is checked once, when it is loaded: "..\Other" is replaced by the default, and
        // later calls find the buffer filled and skip this block.
        if (!IsRegKeyNamePath(buffer)) CopyBounded(buffer, kKeyNameSize, defaultName);
    }
    return buffer;
}

// "Software\<first>\<second>", cut to 511 bytes.
void FormatProgramKey(char* path, const char* first, const char* second) {
    std::snprintf(path, kKeyPathSize, "Software\\%s\\%s", first != nullptr ? first : "",
                  second != nullptr ? second : "");
}

void JoinKeyPath(char* out, const char* parent, const char* name) {
    if (parent[0] == '\0') {
        std::snprintf(out, kKeyPathSize, "%s", name);
    } else {
        std::snprintf(out, kKeyPathSize, "%s\\%s", parent, name);
    }
}

// True when `ancestor` is `path` or one of its parent keys (levels compared
// ignoring ASCII case).
bool IsKeyOrParentOf(const char* ancestor, const char* path) {
    const size_t size = std::strlen(ancestor);
    const std::string_view whole(path);
    if (size == 0 || size > whole.size()) return false;
    if (platform::CompareTextNoCase(ancestor, whole.substr(0, size)) != 0) return false;
    // A prefix counts only when it ends at a level: "Software\Microsoft" (18 bytes) is followed by
    // a backslash, "Software\Micro" (14 bytes) by an s. In double-byte text the backslash value
    // can also be the second byte of a character, which is no separator.
    return size == whole.size() || (path[size] == '\\' && !platform::IsInsideDoubleByte(whole, size));
}

// The result tells whether the key of `first` could be opened, not whether anything was deleted: a
// missing `second` still gives 0.
int DeleteProgramKey(int root, const char* first, const char* second) {
    if (!IsRegKeyNamePath(first) || !IsRegKeyNamePath(second)) return -1;
    char firstPath[kKeyPathSize];
    std::snprintf(firstPath, sizeof firstPath, "Software\\%s", first);
    TRegKey firstKey;
    if (!OpenRegKey(root, firstPath, &firstKey)) return -1;
    char programPath[kKeyPathSize];
    FormatProgramKey(programPath, first, second);
    // The machine root also holds the stand-in MCI extension key; names
    // that would reach it delete nothing.
    if (root != kRegLocalMachine || !IsKeyOrParentOf(programPath, kMciExtensionsKey)) {
        DeleteRegTree(&firstKey, second);
    }
    int subkeys = 0, values = 0;
    // `first` goes only when no subkey and no value is left in it. Its path gets its own test
    // against the extension key, since "Software\Microsoft\X" passes the earlier test while
    // "Software\Microsoft" is a parent of that key.
    if (platform::QuerySettingsKey(root, firstPath, &subkeys, &values) && subkeys == 0 && values == 0 &&
        !(root == kRegLocalMachine && IsKeyOrParentOf(firstPath, kMciExtensionsKey))) {
        TRegKey software;
        if (OpenRegKey(root, "Software", &software)) DeleteRegTree(&software, first);
    }
    return 0;
}

}  // namespace

bool IsRegKeyNamePath(const char* name) {
    return IsNestedNamePath(name);
}

const char* GetRegGlobalName() {
    return LoadKeyName(RegGlobalName, "REG_GLOBAL", kDefaultRegGlobal);
}

const char* GetRegLocalName() {
    return LoadKeyName(RegLocalName, "REG_LOCAL", kDefaultRegLocal);
}

void ResetRegKeyNames() {
    RegGlobalName[0] = '\0';
    RegLocalName[0] = '\0';
}

int ReadRegStringAt(int root, const char* subkey, const char* name, const char* defaultValue,
                    char* buffer, int length) {
    if (buffer == nullptr || length <= 0) return -1;
    // The default goes in first, so every -1 after this point leaves it in the buffer and callers
    // may ignore the result.
    CopyBounded(buffer, length, defaultValue);
    if (subkey == nullptr) return -1;
    int type = 0;
    std::string data;
    if (!platform::ReadSetting(root, subkey, name != nullptr ? name : "", &type, &data)) return -1;
    if (type != platform::kSettingString) return -1;
    // 511 bytes pass and 512 do not, whatever `length` is. A value that passes but exceeds
    // `length` - 1 is cut and still returns 0: 40 bytes into a 16-byte buffer give 15.
    if (data.size() > kValueBufferSize - 1) return -1;
    CopyBounded(buffer, length, data.c_str());
    return 0;
}

int WriteRegStringAt(int root, const char* subkey, const char* name, const char* text, int flush) {
    if (subkey == nullptr) return -1;
    // A string value ends at its terminating zero.
    std::string value = text != nullptr ? text : "";
    return platform::WriteSetting(root, subkey, name != nullptr ? name : "", platform::kSettingString,
                                  value, flush != 0);
}

int ReadRegString(const char* first, const char* second, const char* name,
                  const char* defaultValue, char* buffer, int length) {
    char path[kKeyPathSize];
    FormatProgramKey(path, first, second);
    return ReadRegStringAt(kRegCurrentUser, path, name, defaultValue, buffer, length);
}

int WriteRegString(const char* first, const char* second, const char* name, const char* text) {
    char path[kKeyPathSize];
    FormatProgramKey(path, first, second);
    return WriteRegStringAt(kRegCurrentUser, path, name, text, 0);
}

int WriteRegStringFlush(const char* first, const char* second, const char* name, const char* text) {
    char path[kKeyPathSize];
    FormatProgramKey(path, first, second);
    return WriteRegStringAt(kRegCurrentUser, path, name, text, 1);
}

int WriteRegInt(const char* first, const char* second, const char* name, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return WriteRegString(first, second, name, text);
}

// The default is written as text and parsed like a stored value, so both take one path. A stored
// string that is no number is still parsed; the default applies only when the read fails.
int ReadRegInt(const char* first, const char* second, const char* name, int defaultValue) {
    char defaultText[16];
    std::snprintf(defaultText, sizeof defaultText, "%d", defaultValue);
    char buffer[kValueBufferSize];
    ReadRegString(first, second, name, defaultText, buffer, sizeof buffer);
    return ParseDecimalInt(buffer);
}

int ReadProgramRegInt(const char* name, int defaultValue) {
    return ReadRegInt(GetRegGlobalName(), GetRegLocalName(), name, defaultValue);
}

int WriteProgramRegInt(const char* name, int value) {
    return WriteRegInt(GetRegGlobalName(), GetRegLocalName(), name, value);
}

int ReadProgramRegString(const char* name, const char* defaultValue, char* buffer, int length) {
    return ReadRegString(GetRegGlobalName(), GetRegLocalName(), name, defaultValue, buffer, length);
}

int WriteProgramRegString(const char* name, const char* text) {
    return WriteRegString(GetRegGlobalName(), GetRegLocalName(), name, text);
}

int WriteProgramRegStringFlush(const char* name, const char* text) {
    return WriteRegStringFlush(GetRegGlobalName(), GetRegLocalName(), name, text);
}

bool OpenRegKey(int root, const char* subkey, TRegKey* key) {
    if (subkey == nullptr || key == nullptr) return false;
    // A path of 512 bytes or more is refused, since a cut path would name a different key. The
    // record holds just a root and a path, so there is nothing to close.
    if (std::strlen(subkey) >= sizeof key->path) return false;
    if (!platform::SettingsKeyExists(root, subkey)) return false;
    key->root = root;
    CopyBounded(key->path, sizeof key->path, subkey);
    return true;
}

int DeleteRegTree(const TRegKey* key, const char* name) {
    if (key == nullptr || name == nullptr || name[0] == '\0') return 0;
    char path[kKeyPathSize];
    JoinKeyPath(path, key->path, name);
    TRegKey subkey;
    if (!OpenRegKey(key->root, path, &subkey)) return 0;
    // Children go first, by recursion. One failure stops the walk with 0, and siblings already
    // deleted stay deleted.
    for (const std::string& child : platform::ListSettingsSubkeys(subkey.root, subkey.path)) {
        if (DeleteRegTree(&subkey, child.c_str()) == 0) return 0;
    }
    return platform::DeleteSettingsKey(subkey.root, subkey.path) == 0 ? 1 : 0;
}

int DeleteUserSettings(const char* first, const char* second) {
    return DeleteProgramKey(kRegCurrentUser, first, second);
}

int DeleteMachineSettings(const char* first, const char* second) {
    return DeleteProgramKey(kRegLocalMachine, first, second);
}

void RestoreMciExtensions() {
    const char* first = GetRegGlobalName();
    const char* second = GetRegLocalName();
    for (const char* name : kMpegNames) {
        char saved[kValueBufferSize];
        ReadRegString(first, second, name, "", saved, sizeof saved);
        // An empty saved value means nothing is waiting to be put back, so the machine value
        // stays; once the copies are emptied below, a second call changes nothing there.
        if (saved[0] != '\0') WriteRegStringAt(kRegLocalMachine, kMciExtensionsKey, name, saved, 0);
    }
    for (const char* name : kMpegNames) WriteRegString(first, second, name, "");
}

void SetMciExtensionsForRun() {
    // Restoring first matters when the last run never did: with "A" saved and "MPEGVideo" current,
    // "A" comes back and is saved again. Without this, "MPEGVideo" would be saved over "A" and the
    // old mapping lost.
    RestoreMciExtensions();
    for (const char* name : kMpegNames) {
        char current[kValueBufferSize];
        ReadRegStringAt(kRegLocalMachine, kMciExtensionsKey, name, "", current, sizeof current);
        WriteRegString(GetRegGlobalName(), GetRegLocalName(), name, current);
        WriteRegStringAt(kRegLocalMachine, kMciExtensionsKey, name, "MPEGVideo", 0);
    }
}
