// The environment file: the game's fixed key/value configuration, read once
// at start into an in-memory list and looked up by key with a default.
#pragma once
#include <string>
#include <vector>
#include <cstddef>

// One entry of the environment file, in file order. The list owns both
// strings. Keys and values are engine text (CP932 bytes kept as they are).
struct TEnvEntry {
    char* key;
    char* value;
    TEnvEntry* next;
};

// The name of the environment file: string resource 1 unless it begins with
// a blank (or is empty), else "lumeto.env".
const char* GetEnvFileName();

// Reads the named data file (through the data-file layer) into the entry
// list. Returns 0, or -1 when the file could not be opened.
int LoadEnvFile(const char* name);

// Parses environment-file bytes and appends their entries to the list
// (LoadEnvFile's reader; also used by tests and the fuzz target).
void ParseEnvText(const char* data, size_t length);

// Frees every entry and empties the list.
void FreeEnvFile();

// The first entry of the list (null when empty).
const TEnvEntry* GetEnvEntries();

// The value of the first entry whose key equals `key` exactly, as a decimal
// integer (sign and digits, stopping at the first other byte; no digits
// gives 0; out of range is clamped to the int range); `defaultValue` when no
// entry has that key.
int GetEnvInt(const char* key, int defaultValue);

// Copies the first matching entry's value, or `defaultValue` when there is
// none, into `buffer` (at most length - 1 bytes, zero padded, always
// terminated) and returns `buffer`. `defaultValue` may be null (empty).
char* GetEnvString(const char* key, char* buffer, int length, const char* defaultValue);

// True when an entry with that key exists.
bool HasEnvKey(const char* key);

// The decimal text-to-integer rule shared with the registry reader: leading
// white space, an optional sign, digits up to the first other byte; no
// digits gives 0; a value outside the int range is clamped to it.
int ParseDecimalInt(const char* text);

// True when `name` is one plain name: not empty, not "." or "..", no "\"
// or "/" (a trail byte of a double-byte character does not count), no
// control byte, at most 255 bytes. Names the file gives for folders and
// keys must be plain so they cannot lead outside their parent.
bool IsPlainNamePart(const char* name);

// The levels of a nested name such as "Company\Game": the parts between
// "\" or "/" separators (a trail byte of a double-byte character is no
// separator). Empty parts are kept, so a leading, trailing or doubled
// separator shows as one.
std::vector<std::string> SplitNamePath(const char* name);
// True when `name` is one or more plain names (IsPlainNamePart) joined by
// "\" or "/": nested, but never absolute, never empty at a level and never
// climbing out with "." or "..". At most 255 bytes in all.
bool IsNestedNamePath(const char* name);
