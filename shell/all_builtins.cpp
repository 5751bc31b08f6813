// Registration of every subsystem's built-in tables (see all_builtins.h).
#include "shell/all_builtins.h"

#include "engine/dispatcher.h"
#include "graphics/blit_builtins.h"
#include "graphics/page_builtins.h"
#include "graphics/sprite_builtins.h"
#include "shell/input_builtins.h"
#include "shell/program_builtins.h"
#include "shell/services/dialog_builtins.h"

void RegisterAllBuiltins() {
    // Script engine: cross-object calls and events, threads and waits, skip
    // and read state.
    RegisterEngineCoreBuiltins();
    // The debug log and the message boxes.
    RegisterDebugBuiltins();
    // Input waits, the mouse switches and the screen mode; system_end.
    RegisterInputScreenBuiltins();
    RegisterProgramBuiltins();
    // Graphics: pages, rectangles, the blitters and sprites.
    RegisterPageBuiltins();
    RegisterBlitBuiltins();
    RegisterSpriteBuiltins();
}
