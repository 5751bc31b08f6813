// The link to an external script debugger named on the command line.
#pragma once

// The debugger id after "/DEBUG:" (decimal, up to 13 digits); 0 when the
// command line names none.
long long ParseDebuggerId(const char* commandLine);
// Attaches the debugger the command line names; nothing when it names none.
// Returns 1 when a debugger is attached, else 0.
int AttachDebugger(const char* commandLine);
// 1 while a debugger is attached.
int IsDebuggerAttached();
