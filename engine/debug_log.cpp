// The debug log writer.
#include "engine/debug_log.h"

#include <cstdio>
#include <cstring>

#include "engine/bounded_text.h"
#include "engine/errors.h"
#include "engine/script_position.h"
#include "engine/user_data_path.h"
#include "engine/values.h"
#include "platform/process.h"
#include "engine/host_hooks.h"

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

std::string FormatArgumentText(int argumentCount) {
    std::string text;
    for (int k = 0; k < argumentCount && text.size() < kDebugTextMax; ++k) {
        const TScriptValue* value = TopValue() - k;
        char number[64];
        switch (value->type) {
            case kTypeInt:
                std::snprintf(number, sizeof number, "%d", value->i);
                text += number;
                break;
            case kTypeFloat:
                std::snprintf(number, sizeof number, "%f", static_cast<double>(value->f));
                text += number;
                break;
            case kTypeString:
                text += ValueText(value);
                break;
            case kTypeIntArray:
                text += "[INT_ARRAY]";
                break;
            case kTypeFloatArray:
                text += "[FIXED_ARRAY]";
                break;
            case kTypeStringArray:
                text += "[STRING_ARRAY]";
                break;
            default:
                break;
        }
        text += ' ';
    }
    if (text.size() > kDebugTextMax) text = CutEngineText(text, kDebugTextMax);
    return text;
}

std::string DebugLogStack(int argumentCount) {
    if (GetReleaseMode() == 1) return std::string();
    std::string text = FormatArgumentText(argumentCount) + FormatCallStackText() + "\n-------------------";
    for (size_t at = text.find(".lmo"); at != std::string::npos; at = text.find(".lmo", at + 4)) {
        text[at + 3] = 's';
    }
    if (text.size() > kDebugTextMax) text = CutEngineText(text, kDebugTextMax);
    DebugLog(text.c_str());
    return text;
}

void OpenDebugLog() {
    GetHostHooks().callErrorHook();
    const char* path = MakeUserDataPath("debugout.log");
    if (path[0] == '\0') return;
    platform::OpenWithDefaultProgram(path);
}
