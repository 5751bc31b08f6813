// Connects the layers below to the program around them: the engine's host
// hooks and pass hooks and the virtual machine's reset and teardown stages,
// each filled with the real functions of the shell, graphics and sound.
// Start-up runs it once; tests run the same function to get the program's
// own reset.
#pragma once

void InstallProgramHooks();
