// The debug log writer.
#include "engine/debug_log.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/bounded_text.h"
#include "engine/errors.h"
#include "engine/script_position.h"
#include "engine/user_data_path.h"
#include "engine/values.h"
#include "platform/contained_files.h"
#include "platform/process.h"
#include "platform/text_codec.h"
#include "engine/host_hooks.h"

// Builds dated log lines and appends them to one open file, flushing after each write. DebugLog
// formats its entry first, then takes LogLock, and OpenLog hands back the open file or reopens it
// when the user-data folder has changed. The file pointer, folder, byte count and full flag belong
// together and are touched only under that lock. DebugLogStack builds a longer text from script
// arguments and the call stack, then passes it through DebugLog like any other entry.
std::string FormatDebugLogEntry(const std::tm& when, const char* text) {
    char stamp[32];
    // tm_year counts from 1900 and tm_mon from 0: tm_year 124, tm_mon 2, day 5 at 14:07 gives
    // "240305_1407 ".
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d_%02d%02d ", (when.tm_year + 1900) % 100, when.tm_mon + 1,
                  when.tm_mday, when.tm_hour, when.tm_min);
    std::string entry = stamp;
    if (text != nullptr) entry.append(text, strnlen(text, kDebugTextMax));
    entry += '\n';
    return entry;
}

namespace {

// Allocated and never deleted, so the mutex still exists while static objects are destroyed at
// exit.
std::mutex& LogLock = *new std::mutex;
std::FILE* LogFile = nullptr;
std::string LogFolder;
long LogBytes = 0;
bool LogFull = false;

// The log of the current user-data folder, opened when needed.
std::FILE* OpenLog() {
    const std::string folder = UserDataDir();
    if (LogFile != nullptr && folder == LogFolder) return LogFile;
    if (LogFile != nullptr) std::fclose(LogFile);
    LogFolder = folder;
    LogFile = platform::OpenFileBeneath(folder, "debugout.log", "ab");
    LogFull = false;
    LogBytes = 0;
    // The log is opened for appending, so the limit must count what earlier runs left in it; the
    // seek makes ftell report that size.
    if (LogFile != nullptr && std::fseek(LogFile, 0, SEEK_END) == 0) LogBytes = std::ftell(LogFile);
    return LogFile;
}

}  // namespace

void DebugLog(const char* text) {
    if (GetReleaseMode() == 1) return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string entry = FormatDebugLogEntry(local, text);
    std::lock_guard<std::mutex> hold(LogLock);
    std::FILE* file = OpenLog();
    if (file == nullptr || LogFull) return;
    // With 16777200 bytes counted, a 30-byte entry would reach 16777230, past 16777216, so the
    // closing line is written in its place and later entries are dropped until the log is
    // reopened.
    if (LogBytes + static_cast<long>(entry.size()) > kDebugLogLimit) {
        static const std::string kFull =
            platform::FromUtf8("debugout.log : 上限に達したため、これ以降は記録しません");
        const std::string last = FormatDebugLogEntry(local, kFull.c_str());
        std::fwrite(last.data(), 1, last.size(), file);
        std::fflush(file);
        LogFull = true;
        return;
    }
    std::fwrite(entry.data(), 1, entry.size(), file);
    std::fflush(file);
    LogBytes += static_cast<long>(entry.size());
}

void CloseDebugLog() {
    std::lock_guard<std::mutex> hold(LogLock);
    if (LogFile != nullptr) std::fclose(LogFile);
    LogFile = nullptr;
    LogFolder.clear();
    LogBytes = 0;
    LogFull = false;
}

std::string FormatArgumentText(int argumentCount) {
    std::string text;
    for (int k = 0; k < argumentCount && text.size() < kDebugTextMax; ++k) {
        // Argument 0 is the top of the value stack and later ones lie below it.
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
    // The loop tests the size only before each argument, so one long string can overshoot the
    // limit.
    if (text.size() > kDebugTextMax) text = CutEngineText(text, kDebugTextMax);
    return text;
}

std::string DebugLogStack(int argumentCount) {
    if (GetReleaseMode() == 1) return std::string();
    std::string text = FormatArgumentText(argumentCount) + FormatCallStackText() + "\n-------------------";
    // ".lmo" and ".lms" are equally long, so one byte is changed in place and the search resumes 4
    // bytes on.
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
