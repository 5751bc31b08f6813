// Ending the process through std::exit, so atexit routines and static
// destructors run as they do when a Windows program ends with ExitProcess.
#include "platform/exit.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void ExitProgram(int code) {
    std::fflush(nullptr);
    std::exit(code);
}

}  // namespace platform
