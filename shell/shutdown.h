// The ways the program ends in order: the clean-up stage, the emergency exit
// of a cancelled error box, the orderly shutdown of message 0xA00B (which
// SIGTERM and SIGINT send too), and the screen-saver state restored at exit.
#pragma once
#include <cstdint>

// The orderly-shutdown message to the main window.
inline constexpr uint32_t kShutdownMessage = 0xA00B;

// The clean-up stage: development caption "KATAZUKE", window mode, the
// display page detached, the menu-bar auto-hide state kept, caption
// "KATAZUKE - END".
void DoKatazuke();

// The exit hook: runs when the player cancels a Retry/Cancel error box,
// before the box ends the process with exit code -1. Clears the running
// mark, tears the machine down (once) and posts the quit message.
void EmergencyExit();

// The shutdown of message 0xA00B and of a confirmed close, after the
// settings are written: teardown, objects unloaded, clean-up, quit message
// with code 0.
void ShutDownAfterSettings();

// The shutdown of the script built-in system_end: teardown, objects
// unloaded, settings written, clean-up, quit message with code 0.
void ShutDownFromScript();
// Whether a teardown has started (a second one is skipped).
bool IsShutdownStarted();

// SIGTERM and SIGINT post message 0xA00B to the main window from a watcher
// thread, so a desktop logout or Ctrl+C ends the game in order. Call before
// any other thread starts (the signals are blocked for every thread).
void InstallShutdownSignals();

// Remembers whether the screen saver may run and switches it off for the
// game; RestoreScreenSaver (an exit routine) puts it back.
void SwitchScreenSaverOff();
void RestoreScreenSaver();
