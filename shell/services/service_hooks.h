// The engine's host hooks that the shell's services answer: the message-box
// presenter, the main window's pump and handler chain and caption, the
// environment file and settings store, the input slots; and their share of
// the reset stages (input, mouse and cursor). The program's own wiring
// (shell/program_hooks.h) builds on it; the services' tests use it alone.
#pragma once

void InstallServiceHooks();
