// Reset of the virtual machine before every run (InitExec) and its orderly
// teardown at exit (ExecOut). The engine runs its own stages itself; the
// other layers hook theirs in at the named points of the table below, which
// the program fills once at start-up (tests fill it the same way).
#pragma once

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

// The points where other layers' stages run, in the order InitExec and
// ExecOut reach them. Stages of one point run in the order they were
// registered.
enum TVmStagePoint : int {
    kStageResetFirst,          // before the engine's own reset: requests, save flags, read marks, input
    kStageResetMedia,          // after the skip flags: sound, sprites
    kStageResetMessageWindow,  // after the unkept event handlers are purged
    kStageEngineState,         // inside ForExec (every reset and the last teardown stage)
    kStageResetPersistent,     // the first reset only, before the persistent table exists: the system file
    kStageResetSavePoint,      // after the global table is cleared
    kStageResetLast,           // after the fresh thread 0: menu states
    kStageTeardownFirst,       // first in ExecOut: read marks, system file, glyph cache, sound
    kStageTeardownThumbnail,   // labelled stages in the order of their points
    kStageTeardownSavePoint,
    kStageTeardownSprites,
    kStageTeardownFonts,
    kVmStagePointCount
};

using TVmStage = void (*)();
// Adds a stage at a point; `label` (teardown stages) is shown before it runs,
// null for none. At most 16 stages per point; false when the point is full.
bool RegisterVmStage(TVmStagePoint point, TVmStage stage, const char* label = nullptr);
// Runs the stages of one point (ForExec runs kStageEngineState).
void RunVmStages(TVmStagePoint point);
// Empties the table (tests).
void ClearVmStages();
