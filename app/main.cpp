// The lumeto executable: runs the game in the current folder (or, failing
// that, in the program's own folder). Arguments form the command line the
// debugger link reads ("/DEBUG:<id>").
#include <string>

#include "platform/backend.h"
#include "platform/program_paths.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    platform::SetProgramInvocation(argc > 0 ? argv[0] : nullptr);
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    // Choose and start the backend before anything opens a window or a box.
    platform::GetBackend();
    WinMain(commandLine.c_str(), 1);
}
