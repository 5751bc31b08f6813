// The built-ins that reach script variables by a name known only at run
// time: get_variable, get_variable_quiet and set_variable.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

struct TBuiltinEntry;

void RegisterVariableBuiltins();
const TBuiltinEntry* GetVariableBuiltins(size_t* count);

// Longest decorated name.
inline constexpr size_t kDecoratedNameMax = 2047;

// The decorated form of a variable name: "@GLOBAL" appended when the name
// holds no '@' after its first character (the first may itself be the '@'
// of the global scope). A name too long for kDecoratedNameMax bytes is cut,
// at a character boundary, before the group is appended.
std::string DecorateVariableName(std::string_view name);
