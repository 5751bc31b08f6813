// The engine's small system built-ins: the development flag, the name hash
// of a text, the date and time texts, the fast-mode flag and the archives a
// script mounts.
#include "engine/system_query_builtins.h"

#include <cstdio>

#include "engine/archives.h"
#include "engine/builtin_arguments.h"
#include "engine/debug_log.h"
#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/hash.h"
#include "engine/inline_builtins.h"
#include "engine/skip_modes.h"
#include "engine/values.h"
#include "platform/code_page_text.h"

namespace {

constexpr size_t kTextCopyMax = 2047;
constexpr size_t kArchiveNameMax = 255;

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

int BuiltinIsDebug(int) {
    PushInt(GetReleaseMode() == 1 ? 0 : 1);
    return 0;
}

int BuiltinCrc32Str(int argumentCount) {
    std::string text = platform::CutText(ArgumentText(argumentCount, 0), kTextCopyMax);
    platform::LowerLettersInPlace(text.data(), text.size());
    PushInt(static_cast<int32_t>(Crc32String(text.c_str())));
    return 0;
}

int BuiltinStrDate(int) {
    PushString(FormatScriptDate(LocalNow()).c_str());
    return 0;
}

int BuiltinStrTime(int) {
    PushString(FormatScriptTime(LocalNow()).c_str());
    return 0;
}

int BuiltinReservedZero(int) {
    PushInt(0);
    return 0;
}

int BuiltinSetFastModeFlg(int argumentCount) {
    const int32_t value = IntArgument(argumentCount, 0);
    SetFastModeFlg_AR(value);
    PushInt(value);
    return 0;
}

int BuiltinRegistArcfile(int argumentCount) {
    const std::string name = ArchiveBaseName(ArgumentText(argumentCount, 0));
    if (name.empty()) DebugLog("regist_arcfile : the path names no archive");
    else RegisterArchive(name.c_str(), 0);
    PushInt(0);
    return 0;
}

int BuiltinReleaseArcfile(int argumentCount) {
    const std::string name = ArchiveBaseName(ArgumentText(argumentCount, 0));
    if (!name.empty()) UnloadArchive(name.c_str());
    PushInt(0);
    return 0;
}

const TBuiltinEntry kSystemQueryBuiltins[] = {
    PlainBuiltin("is_debug", BuiltinIsDebug),
    PlainBuiltin("crc32str", BuiltinCrc32Str),
    PlainBuiltin("strdate$", BuiltinStrDate),
    PlainBuiltin("strtime$", BuiltinStrTime),
    PlainBuiltin("reserved_zero", BuiltinReservedZero),
    PlainBuiltin("set_fast_mode_flg", BuiltinSetFastModeFlg),
    PlainBuiltin("regist_arcfile", BuiltinRegistArcfile),
    PlainBuiltin("release_arcfile", BuiltinReleaseArcfile),
};

}  // namespace

std::string FormatScriptDate(const std::tm& when) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", ((when.tm_year % 100) + 100) % 100, when.tm_mon + 1,
                  when.tm_mday);
    return text;
}

std::string FormatScriptTime(const std::tm& when) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", when.tm_hour, when.tm_min, when.tm_sec);
    return text;
}

std::string ArchiveBaseName(std::string_view path) {
    const std::string copy = platform::CutText(path, kTextCopyMax);
    std::string base = copy.substr(platform::FileNameStart(copy, true));
    // A '.' byte is never the second byte of a double-byte character.
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    base = platform::CutText(base, kArchiveNameMax);
    if (base == "." || base == "..") return std::string();
    return base;
}

void RegisterSystemQueryBuiltins() { RegisterBuiltins(kSystemQueryBuiltins); }

const TBuiltinEntry* GetSystemQueryBuiltins(size_t* count) {
    *count = sizeof kSystemQueryBuiltins / sizeof kSystemQueryBuiltins[0];
    return kSystemQueryBuiltins;
}
