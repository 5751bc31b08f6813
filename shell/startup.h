// Start-up: everything the program prepares, in its fixed order, before the
// run loop takes over (archives, environment file, user-data folder, single
// instance, registry state, window, sound, screen, settings, main page,
// virtual machine, the start script's initialisation).
#pragma once
#include <string>
#include <vector>

#include "shell/window_placement.h"

struct TPage;

// The entry point: start-up, then the run loop. Does not return; the
// program ends through one of the shutdown paths.
[[noreturn]] void WinMain(const char* commandLine, int showCommand);

// The start-up steps alone, up to the run loop (tests drive the run loop
// themselves). Ends the process on the failures start-up cannot recover
// from (no environment file, a second instance).
void StartUp(const char* commandLine, int showCommand);

// One archive registration of start-up: name, audio-only flag, and whether
// the development archive cache runs for it first.
struct TArchiveRegistration {
    std::string name;
    int audioOnly = 0;
    bool developmentCache = false;
};
// The update and fast-data names, in registration order.
std::vector<TArchiveRegistration> GetUpdateArchiveList();
// The scenario, data, slow-data, stream and voice names, in order.
std::vector<TArchiveRegistration> GetRemainingArchiveList();
// Registers the update and fast-data names and decides the run mode from
// what they found (release mode when nothing decided).
void RegisterUpdateArchives();
void RegisterRemainingArchives();

// Creates every folder along a host path; 0 on success, 1 when a folder can
// neither be entered nor created.
int CreateFolderPath(const char* hostPath);

// The user-data folder for SAVETOMYDOC: documents folder / INSTFOL / INSTTO
// (host path), the names as GetEnvInstFol and GetEnvInstTo give them, each
// level of a nested name ("Company\Game") a folder of its own (a value that
// could climb out becomes "LumetoGames").
std::string MakeMyDocumentsDataDir(const std::string& documentsFolder);

// Always-on-top: -1 re-applies the stored state, any other value stores it;
// returns the state held before. IsTopmost returns the stored state.
int SetTopmost(int value);
int IsTopmost();
// The screen-mode requests (also the before-error hook: every error box
// first leaves full screen).
void GoWindowed();
void GoFullScreen();

// The virtual screen the main window is placed on: every monitor's bounds
// united, as the backend reports them (the primary screen alone when it
// knows no other).
TVirtualScreen MeasureScreenForPlacement();

// The main page: created at start-up with the game's screen size and kept
// for the whole run.
TPage* GetMainPage();
