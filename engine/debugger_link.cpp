// Attaching the script debugger (see debugger_link.h). The socket the link
// travels over does not exist yet: a named debugger is reported on stderr
// and the game runs without it.
#include "engine/debugger_link.h"

#include <cstdio>
#include <cstring>

long long ParseDebuggerId(const char* commandLine) {
    if (commandLine == nullptr) return 0;
    const char* found = std::strstr(commandLine, "/DEBUG:");
    if (found == nullptr) return 0;
    long long id = 0;
    int digits = 0;
    for (const char* p = found + 7; *p >= '0' && *p <= '9' && digits < 13; ++p, ++digits) id = id * 10 + (*p - '0');
    return id;
}

int AttachDebugger(const char* commandLine) {
    const long long id = ParseDebuggerId(commandLine);
    if (id == 0) return 0;
    std::fprintf(stderr, "lumeto: debugger %lld named, but the debugger link is not available; running without it\n",
                 id);
    return 0;
}

int IsDebuggerAttached() { return 0; }
