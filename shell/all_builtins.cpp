// Registration of every subsystem's built-in tables (see all_builtins.h).
#include "shell/all_builtins.h"

#include "engine/array_builtins.h"
#include "engine/dialog_builtins.h"
#include "engine/dispatcher.h"
#include "engine/number_builtins.h"
#include "engine/string_builtins.h"

void RegisterAllBuiltins() {
    // Script engine: cross-object calls and events, threads and waits, skip
    // and read state, input waits and screen mode.
    RegisterEngineCoreBuiltins();
    // Script engine: the debug log and the message boxes.
    RegisterDebugBuiltins();
    // Script engine: numbers, arrays and strings.
    RegisterNumberBuiltins();
    RegisterArrayBuiltins();
    RegisterStringBuiltins();
}
