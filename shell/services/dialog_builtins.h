// Registration of the debug-log and message-box built-ins (debugout,
// debugout_dialog, dialog_ok ... dialog_error_retrycancel).
#pragma once
#include <cstddef>

struct TBuiltinEntry;

void RegisterDebugBuiltins();
// The table RegisterDebugBuiltins registers (tests).
const TBuiltinEntry* GetDebugBuiltins(size_t* count);
