// The debug log writer.
#include "engine/debug_log.h"

#include <cstdio>
#include <cstring>

#include "engine/errors.h"
#include "engine/user_data_path.h"

std::string FormatDebugLogEntry(const std::tm& when, const char* text) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d_%02d%02d ", (when.tm_year + 1900) % 100, when.tm_mon + 1,
                  when.tm_mday, when.tm_hour, when.tm_min);
    std::string entry = stamp;
    if (text != nullptr) entry.append(text, strnlen(text, kDebugTextMax));
    entry += '\n';
    return entry;
}

void DebugLog(const char* text) {
    if (GetReleaseMode() == 1) return;
    const char* path = MakeUserDataPath("debugout.log");
    if (path[0] == '\0') return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string entry = FormatDebugLogEntry(local, text);
    std::FILE* file = std::fopen(path, "a");
    if (file == nullptr) return;
    std::fwrite(entry.data(), 1, entry.size(), file);
    std::fclose(file);
}
