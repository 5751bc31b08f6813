// Variables by name: the decorated name's CRC-32 finds the variable in the
// persistent, global and current thread tables; set_variable picks the
// scope from the name's first character.
#include "engine/variable_builtins.h"

#include "engine/builtin_arguments.h"
#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/hash.h"
#include "engine/inline_builtins.h"
#include "engine/values.h"
#include "engine/variables.h"
#include "platform/code_page_text.h"

namespace {

constexpr std::string_view kDefaultGroup = "@GLOBAL";

// Whether an '@' character stands after the first character.
bool HasGroup(std::string_view name) {
    if (name.empty()) return false;
    for (size_t at = platform::CharWidthAt(name, 0); at < name.size();) {
        if (name[at] == '@') return true;
        at += platform::CharWidthAt(name, at);
    }
    return false;
}

// The value word a script sees: an int, a float's bits. A string or an
// array has no number of its own; it answers 1, never its address.
int32_t ValueWord(const TScriptValue& value) {
    if (value.type == kTypeInt || value.type == kTypeFloat) return value.i;
    return value.ptr != nullptr ? 1 : 0;
}

int GetVariable(int argumentCount, bool quiet) {
    const std::string name = DecorateVariableName(ArgumentText(argumentCount, 0));
    const TScriptValue* variable = FindVariableAnyScope(Crc32String(name.c_str()));
    if (variable == nullptr) {
        if (!quiet) ReportScriptError("get_variable : 変数[ %s ]は存在しません", name.c_str());
        PushInt(0);
        return 0;
    }
    PushInt(ValueWord(*variable));
    return 0;
}

int BuiltinGetVariable(int argumentCount) { return GetVariable(argumentCount, false); }
int BuiltinGetVariableQuiet(int argumentCount) { return GetVariable(argumentCount, true); }

int BuiltinSetVariable(int argumentCount) {
    const std::string name = DecorateVariableName(ArgumentText(argumentCount, 0));
    int scope = 0;
    switch (name.empty() ? '\0' : name[0]) {
        case '#': scope = kScopePersistent; break;
        case '@': scope = kScopeGlobal; break;
        case '%': scope = kScopeThread; break;
        case '_':
            ReportScriptError("set_variable : [ %s ]ローカル変数は設定できません", name.c_str());
            PushInt(0);
            return 0;
        default:
            ReportScriptError("set_variable : [ %s ]変数名が間違っています", name.c_str());
            PushInt(0);
            return 0;
    }
    // A string or array argument has no word of its own: it sets 0.
    const TScriptValue* argument = ArgumentValue(argumentCount, 1);
    const int32_t word =
        argument != nullptr && (argument->type == kTypeInt || argument->type == kTypeFloat) ? argument->i : 0;
    const uint32_t hash = Crc32String(name.c_str());
    TScriptValue* variable = FindVariable(hash, scope, nullptr);
    if (variable == nullptr) {
        TScriptValue fresh{};
        fresh.hash = hash;
        fresh.type = kTypeInt;
        fresh.scope = static_cast<int16_t>(scope);
        InitValue(&fresh);
        variable = StoreVariable(&fresh, nullptr);
        if (variable == nullptr) {
            PushInt(0);
            return 0;
        }
    }
    if (variable->type != kTypeInt && variable->type != kTypeFloat) {
        // A word is never stored as a record reference: the variable lets its
        // record go and becomes an int.
        ReleaseValue(variable);
        variable->type = kTypeInt;
    }
    variable->raw = 0;
    variable->i = word;
    PushInt(0);
    return 0;
}

const TBuiltinEntry kVariableBuiltins[] = {
    PlainBuiltin("get_variable", BuiltinGetVariable),
    PlainBuiltin("get_variable_quiet", BuiltinGetVariableQuiet),
    PlainBuiltin("set_variable", BuiltinSetVariable),
};

}  // namespace

std::string DecorateVariableName(std::string_view name) {
    std::string decorated = platform::CutText(name, kDecoratedNameMax);
    if (HasGroup(decorated)) return decorated;
    decorated = platform::CutText(name, kDecoratedNameMax - kDefaultGroup.size());
    decorated += kDefaultGroup;
    return decorated;
}

void RegisterVariableBuiltins() { RegisterBuiltins(kVariableBuiltins); }

const TBuiltinEntry* GetVariableBuiltins(size_t* count) {
    *count = sizeof kVariableBuiltins / sizeof kVariableBuiltins[0];
    return kVariableBuiltins;
}
