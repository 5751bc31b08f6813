// Reset of the virtual machine before every run (InitExec) and its orderly
// teardown at exit (ExecOut).
#pragma once
#include <string>
#include <vector>

// Puts the machine into its starting state: request and skip state, input,
// sound, sprites, unkept handlers, message window and engine clock reset;
// the system file read on the first call only; no global variable, and a
// fresh thread 0 as the current thread. Persistent variables survive.
void InitExec();

// Writes what must outlive the process (read marks, system file, glyph
// cache), stops sound and frees the machine in named stages. Each stage
// label goes to the development title and to the stage observer.
void ExecOut();

// Receives every teardown stage label in order (tests, the debug title).
// Labels never hold addresses.
using TTeardownObserver = void (*)(const char* label);
void SetTeardownObserver(TTeardownObserver observer);

// Whether InitExec has run since the process started (or the last ExecOut).
bool IsVmInitialised();
