// Registry values of the scripts' own naming under the program key, and the
// small queries of the engine's settings.
#include "shell/services/settings_builtins.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/builtin_arguments.h"
#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/inline_builtins.h"
#include "engine/values.h"
#include "platform/code_page_text.h"
#include "shell/services/config_getters.h"
#include "shell/services/registry.h"

namespace {

// Gives scripts integer and text values under the program key, plus read-only queries for client
// size, development options and the system locale id. Each built-in takes its arguments by
// position and pushes one result on the value stack; the C++ return value is 0 throughout. The
// locale query picks a name from the environment and LcidForLocaleName maps it through a fixed
// table. The built-ins become callable once RegisterSettingsBuiltins has passed the table on.
constexpr size_t kTextCopyMax = 2047;
constexpr int32_t kLcidEnglishUs = 0x0409;

// A value name, cut as the fixed buffers cut it.
std::string ValueName(int argumentCount) {
    return platform::CutText(ArgumentText(argumentCount, 0), kTextCopyMax);
}

// The value name goes through ValueName in the readers and writers alike, so an overlong name is
// cut the same way and still finds the value written under it.
int BuiltinRegWrite(int argumentCount) {
    WriteProgramRegInt(ValueName(argumentCount).c_str(), IntArgument(argumentCount, 1));
    PushInt(0);
    return 0;
}

int BuiltinRegWriteString(int argumentCount) {
    // The name is limited to 2047 bytes, but the text value is handed on at its full length.
    WriteProgramRegString(ValueName(argumentCount).c_str(), TextArgument(argumentCount, 1).c_str());
    PushInt(0);
    return 0;
}

int BuiltinRegRead(int argumentCount) {
    // The count is tested before the second argument is touched, so a call with the name alone
    // falls back to 0.
    const int32_t fallback = argumentCount >= 2 ? IntArgument(argumentCount, 1) : 0;
    PushInt(ReadProgramRegInt(ValueName(argumentCount).c_str(), fallback));
    return 0;
}

int BuiltinRegReadText(int argumentCount) {
    const std::string fallback =
        argumentCount >= 2 ? platform::CutText(ArgumentText(argumentCount, 1), kTextCopyMax) : std::string();
    // Room for 2047 bytes and the terminator, so a fallback cut to kTextCopyMax fits whole.
    char text[kTextCopyMax + 1];
    ReadProgramRegString(ValueName(argumentCount).c_str(), fallback.c_str(), text, sizeof text);
    PushString(text);
    return 0;
}

int BuiltinClientWidth(int) {
    PushInt(GetEnvClientWidth());
    return 0;
}

int BuiltinClientHeight(int) {
    PushInt(GetEnvClientHeight());
    return 0;
}

// The development options read nothing in a shipped game.
template <int (*Getter)()>
int BuiltinDevelopmentOption(int) {
    // In release mode 1 the getter is not called at all. Taking it as a template argument gives
    // each option its own function with the plain built-in signature, as the table needs.
    PushInt(GetReleaseMode() == 1 ? 0 : Getter());
    return 0;
}

int BuiltinGetSystemDefaultLcid(int) {
    PushInt(GetSystemDefaultLcid());
    return 0;
}

const TBuiltinEntry kSettingsBuiltins[] = {
    PlainBuiltin("reg_write", BuiltinRegWrite),
    PlainBuiltin("reg_write_string", BuiltinRegWriteString),
    PlainBuiltin("reg_read", BuiltinRegRead),
    PlainBuiltin("reg_read$", BuiltinRegReadText),
    PlainBuiltin("client_width", BuiltinClientWidth),
    PlainBuiltin("client_height", BuiltinClientHeight),
    PlainBuiltin("is_report_no_voice", BuiltinDevelopmentOption<GetReportNoVoice>),
    PlainBuiltin("is_report_no_pic", BuiltinDevelopmentOption<GetReportNoPic>),
    PlainBuiltin("is_log_no_voice", BuiltinDevelopmentOption<GetLogNoVoice>),
    PlainBuiltin("is_log_no_pic", BuiltinDevelopmentOption<GetLogNoPic>),
    PlainBuiltin("get_system_default_lcid", BuiltinGetSystemDefaultLcid),
};

// One row of the locale table; the name is compared exactly, case included.
struct TLocaleId {
    const char* name;  // language, or language_TERRITORY
    int32_t lcid;
};

// Territory rows first: a language's own row serves its other territories.
const TLocaleId kLocaleIds[] = {
    {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"zh_TW", 0x0404}, {"zh_HK", 0x0C04},
    {"pt_BR", 0x0416}, {"fr_CA", 0x0C0C}, {"es_MX", 0x080A}, {"de_AT", 0x0C07}, {"de_CH", 0x0807},
    {"ja", 0x0411},    {"en", 0x0409},    {"ko", 0x0412},    {"zh", 0x0804},    {"de", 0x0407},
    {"fr", 0x040C},    {"es", 0x0C0A},    {"it", 0x0410},    {"pt", 0x0816},    {"ru", 0x0419},
    {"nl", 0x0413},    {"pl", 0x0415},    {"sv", 0x041D},    {"fi", 0x040B},    {"da", 0x0406},
    {"nb", 0x0414},    {"cs", 0x0405},    {"hu", 0x040E},    {"tr", 0x041F},    {"th", 0x041E},
    {"vi", 0x042A},    {"id", 0x0421},    {"uk", 0x0422},    {"el", 0x0408},    {"he", 0x040D},
    {"ar", 0x0401},
};

}  // namespace

// Tries the full name against every row, then the language alone. "de_AT.UTF-8" becomes "de_AT"
// and gives 0x0C07; "de_BE" has no row of its own, so "de" gives 0x0407.
int32_t LcidForLocaleName(const char* localeName) {
    if (localeName == nullptr) return kLcidEnglishUs;
    // "ll_TT.codeset@modifier": only language and territory count.
    std::string name(localeName);
    // Without a '.' or '@' the search gives npos and the whole name is kept; the same holds for
    // '_' in the next step.
    name = name.substr(0, name.find_first_of(".@"));
    const std::string language = name.substr(0, name.find('_'));
    for (const TLocaleId& row : kLocaleIds)
        if (name == row.name) return row.lcid;
    for (const TLocaleId& row : kLocaleIds)
        if (language == row.name) return row.lcid;
    return kLcidEnglishUs;
}

// The first variable that is set and not empty decides, even if its locale is unknown to the
// table: LC_ALL "C" with LANG "ja_JP.UTF-8" gives 0x0409, not 0x0411.
int32_t GetSystemDefaultLcid() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') return LcidForLocaleName(value);
    }
    return kLcidEnglishUs;
}

void RegisterSettingsBuiltins() { RegisterBuiltins(kSettingsBuiltins); }

const TBuiltinEntry* GetSettingsBuiltins(size_t* count) {
    *count = sizeof kSettingsBuiltins / sizeof kSettingsBuiltins[0];
    return kSettingsBuiltins;
}
