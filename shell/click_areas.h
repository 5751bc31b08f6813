// Click areas: rectangles of the display page kept in a list on each script
// thread, with enter, leave and click handlers and an optional hot key;
// one poll step compares the mouse (or the keyboard focus) with them and
// calls at most one handler. The list can be set aside while a system
// request shows its own screen.
#pragma once
#include <cstdint>

#include "engine/threads.h"

struct THandlerCalls;

enum TClickAreaState : int32_t {
    kAreaOutside = 0,
    kAreaHovered = 1,
    kAreaClicked = 2,
};

struct TClickArea {
    int32_t id;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    uint32_t enterHandler;  // name hashes of script functions
    uint32_t leaveHandler;
    uint32_t clickHandler;
    int32_t state;          // TClickAreaState
    int32_t depth;          // the thread's frame index when it was added
    int32_t hotKey;         // virtual-key code, 0 = none
    int32_t keySelected;
    TClickArea* next;
    // What the frame's current and focus words hold: areas are named by
    // this number and looked up in the thread's list, so a word left over
    // from a freed or set-aside list finds nothing.
    uint32_t serial;
};

// A thread's list holds at most this many areas; clickarea_add reports
// the ones beyond it.
inline constexpr int kMaxClickAreas = 1024;

// The calling frame's six click-area words.
enum TClickAreaWord : int {
    kWordDecideFallback = 0,
    kWordCancelFallback = 1,
    kWordMiddleFallback = 2,
    kWordWheelHandler = 3,
    kWordCurrentArea = 4,  // serial of the hovered or focused area, 0 none
    kWordFocusArea = 5,    // serial of the keyboard-focus area, 0 none
};

// Appends a copy of `area` (its next and serial are the list's) at the
// tail; returns its serial, or 0 when the list is full.
uint32_t AddClickArea(TScriptThread* thread, const TClickArea& area);
// Frees the thread's list (clickarea_clear, and every thread reset).
void FreeThreadClickAreas(TScriptThread* thread);
int CountClickAreas(const TScriptThread* thread);
// The area with that serial in the thread's list; null for 0 or a serial
// the list no longer holds.
TClickArea* FindClickArea(const TScriptThread* thread, uint32_t serial);

// clickarea_clear on the current thread and frame: frees the areas, clears
// the fallbacks and the current and focus words (the wheel handler stays),
// switches skipping off, consumes the wheel triggers, clears the last key,
// puts the pointer in mouse mode and notes the time.
void ClearClickAreas();
// One clickarea_poll step on the current thread and frame.
void PollClickAreas(THandlerCalls* calls);

// A system request's screen starts with an empty list: the thread's list is
// set aside (when one is set aside already, that one stays the list to give
// back and the thread's current areas are freed).
void SetAsideClickAreas(TScriptThread* thread);
// Frees the areas the thread made meanwhile and gives it back the list set
// aside (an empty list when none was).
void RestoreClickAreas(TScriptThread* thread);
// Frees the list set aside (a load ends the request; every reset).
void FreeSetAsideClickAreas();
// Areas in the list set aside, -1 when none is set aside.
int CountSetAsideClickAreas();

// Registers the thread reset hook that frees a thread's areas (once).
void InstallClickAreaHooks();
