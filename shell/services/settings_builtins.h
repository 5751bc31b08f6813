// The built-ins that read and write the program key's values (reg_read,
// reg_read$, reg_write, reg_write_string) and the small queries of the
// engine's settings: client size, the development log and report options
// and the system's locale id.
#pragma once
#include <cstddef>
#include <cstdint>

struct TBuiltinEntry;

void RegisterSettingsBuiltins();
const TBuiltinEntry* GetSettingsBuiltins(size_t* count);

// The Windows locale id of a POSIX locale name ("ja_JP.UTF-8" gives
// 0x0411); 0x0409 (English, United States) for "C", "POSIX", an empty name
// or a language the table does not know.
int32_t LcidForLocaleName(const char* localeName);
// The locale id of the process's locale (LC_ALL, else LC_CTYPE, else LANG).
int32_t GetSystemDefaultLcid();
