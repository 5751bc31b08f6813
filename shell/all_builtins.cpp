// Registration of every subsystem's built-in tables (see all_builtins.h).
#include "shell/all_builtins.h"

#include "engine/dialog_builtins.h"
#include "engine/dispatcher.h"
#include "graphics/blit_builtins.h"
#include "graphics/page_builtins.h"

void RegisterAllBuiltins() {
    // Script engine: cross-object calls and events, threads and waits, skip
    // and read state, input waits and screen mode.
    RegisterEngineCoreBuiltins();
    // Script engine: the debug log and the message boxes.
    RegisterDebugBuiltins();
    // Graphics: pages, rectangles and the blitters.
    RegisterPageBuiltins();
    RegisterBlitBuiltins();
}
