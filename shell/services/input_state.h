// The 256 input slots the scripts read: a live copy written by the input
// handler and a frame copy taken once per pass. Slots 130 decide, 131
// cancel, 136 middle button, 33/34 wheel forward/back, 147 erase window.
// Until the input handler records anything, nothing is pressed.
#pragma once
#include <cstdint>

#include "engine/host_hooks.h"

inline constexpr int kInputSlotCount = 256;


struct TKeySlot {
    uint8_t down;
    int32_t stamp;  // GetTick at the last press, 0 = none
};

// The input handler's side: a press stamps the slot at the pass tick and
// marks it held; a release clears the held mark.
void RecordInputPress(int slot);
void RecordInputRelease(int slot);
// A press without a held mark (the wheel): the stamp only, so a key held
// on the same slot stays held.
void RecordInputStamp(int slot);
// A middle-button press whose held mark is cleared at once.
void PostMiddleClick();

// Once per pass: the live slots (and mouse position) become the frame
// copies; while the mouse is disabled the frame slots are cleared instead.
void SnapshotInput();
// Both copies cleared (every reset of the machine).
void ClearInputSlots();

// Both queries answer 0 while the mouse is disabled (shell/mouse_state.h).
// The frame stamp when the press lies less than 60 ms from the pass tick,
// else 0; the live stamp is cleared, so the next pass no longer sees it.
uint32_t TakeInputTrigger(int slot);
// 1 while the frame slot is held, or its press lies less than 15 ms from
// the pass tick; else 0.
int IsInputDown(int slot);
