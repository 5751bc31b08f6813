// The registry primitives: string values under the program key
// Software\<REG_GLOBAL>\<REG_LOCAL>, integers as decimal text, kept in the
// platform's settings store (no system registry on Linux).
#pragma once

// The two roots of the store. The machine root stands in for the local
// machine's values; it is private to this program and never touches the
// system.
enum TRegRoot : int {
    kRegCurrentUser = 0,
    kRegLocalMachine = 1,
};

// An opened key: its root and its path below the root ("Software\A\B").
struct TRegKey {
    int root;
    char path[512];
};

// Key levels of the program key, from the environment keys REG_GLOBAL
// (default "LUMETO_SYSTEM") and REG_LOCAL (default "LUMETO_RUNTIME"), read on
// first use. Each may name nested keys ("Company\Game"); a value that
// could climb out (IsNestedNamePath: empty or absolute, "." or ".." at a
// level) is refused and the default used, so a game cannot reach another
// program's settings.
const char* GetRegGlobalName();
const char* GetRegLocalName();
// True when `name` can serve as the key levels of one name (the rule above).
bool IsRegKeyNamePath(const char* name);
// Forgets the names read, so the next use reads them again (tests).
void ResetRegKeyNames();

// All return 0 on success and -1 on failure; failures are silent.
// Fills `buffer` with `defaultValue` (at most length - 1 bytes, always
// terminated), then with the stored value when it is a string of at most 511
// bytes.
int ReadRegStringAt(int root, const char* subkey, const char* name, const char* defaultValue,
                    char* buffer, int length);
// Creates the key when needed and stores the string; with `flush` non-zero
// the store is on disk when it returns.
int WriteRegStringAt(int root, const char* subkey, const char* name, const char* text, int flush);

// The same under the current user's Software\<first>\<second>.
int ReadRegString(const char* first, const char* second, const char* name,
                  const char* defaultValue, char* buffer, int length);
int WriteRegString(const char* first, const char* second, const char* name, const char* text);
int WriteRegStringFlush(const char* first, const char* second, const char* name, const char* text);
int WriteRegInt(const char* first, const char* second, const char* name, int value);
// The stored integer (decimal text rule of GetEnvInt), or `defaultValue`.
int ReadRegInt(const char* first, const char* second, const char* name, int defaultValue);

// Shorthands for the program key (GetRegGlobalName, GetRegLocalName).
int ReadProgramRegInt(const char* name, int defaultValue);
int WriteProgramRegInt(const char* name, int value);
int ReadProgramRegString(const char* name, const char* defaultValue, char* buffer, int length);
int WriteProgramRegString(const char* name, const char* text);
int WriteProgramRegStringFlush(const char* name, const char* text);

// Opens an existing key; false when it does not exist.
bool OpenRegKey(int root, const char* subkey, TRegKey* key);
// Deletes the subkey `name` of `key` with all its subkeys: 1 when deleted,
// 0 otherwise.
int DeleteRegTree(const TRegKey* key, const char* name);
// Delete the program key Software\<first>\<second> under the current user
// (or the machine root), and <first> too when it is then empty. 0 when
// Software\<first> existed, else -1.
int DeleteUserSettings(const char* first, const char* second);
int DeleteMachineSettings(const char* first, const char* second);

// The MPEG playback mapping. Restore puts the saved "mpg"/"mpeg" values back
// into the machine root's MCI extension key and empties the saved copies;
// SetForRun restores first, then saves the current mapping and sets both to
// "MPEGVideo" for this run.
void RestoreMciExtensions();
void SetMciExtensionsForRun();
