// system_end: the script's own way out of the program.
#include "shell/program_builtins.h"

#include "engine/dispatcher.h"
#include "engine/values.h"
#include "platform/exit.h"
#include "shell/shutdown.h"

namespace {

int SystemEndBuiltin(int /*argumentCount*/) {
    PushInt(0);
    ShutDownFromScript();
    platform::ExitProgram(0);
}

const TBuiltinEntry kProgramBuiltins[] = {
    PlainBuiltin("system_end", SystemEndBuiltin),
};

}  // namespace

void RegisterProgramBuiltins() { RegisterBuiltins(kProgramBuiltins); }
