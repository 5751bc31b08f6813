// Registration of the message-window built-ins (console_set and the other
// console_ calls, the caret queries, get_last_msg$ and the voice one-shots).
#pragma once
#include <cstddef>

struct TBuiltinEntry;

void RegisterMessageBuiltins();
// The table RegisterMessageBuiltins registers (tests).
const TBuiltinEntry* GetMessageBuiltins(size_t* count);
