// Ending the process with an exit code; exit routines run.
#pragma once

namespace platform {

[[noreturn]] void ExitProgram(int code);

}  // namespace platform
