// Fuzz target for the environment-file reader: any bytes parse into entries
// whose keys and values obey the line rules, and lookups stay in bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "shell/services/env_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FreeEnvFile();
    ParseEnvText(reinterpret_cast<const char*>(data), size);
    int entries = 0;
    for (const TEnvEntry* entry = GetEnvEntries(); entry != nullptr; entry = entry->next) {
        ++entries;
        size_t keyLength = std::strlen(entry->key);
        size_t valueLength = std::strlen(entry->value);
        // A key starts with a byte above 32 that is not "/", neither token
        // holds a separator byte, and both fit in one line.
        if (keyLength == 0 || entry->key[0] == '/' || valueLength == 0) std::abort();
        if (keyLength + valueLength > 511) std::abort();
        for (size_t i = 0; i < keyLength; ++i) {
            if (static_cast<unsigned char>(entry->key[i]) <= 32) std::abort();
        }
        for (size_t i = 0; i < valueLength; ++i) {
            auto byte = static_cast<unsigned char>(entry->value[i]);
            if (byte < 32) std::abort();
        }
        (void)GetEnvInt(entry->key, 0);
        char buffer[16];
        GetEnvString(entry->key, buffer, sizeof buffer, "x");
        if (buffer[sizeof buffer - 1] != '\0') std::abort();
    }
    if (entries > 400) std::abort();
    FreeEnvFile();
    return 0;
}
