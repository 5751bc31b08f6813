// The 256 input slots the scripts read: a live copy written by the input
// handler and a frame copy taken once per pass, with the repeated-click
// filter, the event count and the last key. A key's own slot is its
// virtual-key code; above the ordinary keys 128 Tab, 129 Shift+Tab, 130
// decide, 131 cancel, 132 to 135 up, down, right, left, 136 middle and 147
// erase carry meanings, and 33/34 are also the wheel's forward/back stamps.
// Until the input handler records anything, nothing is pressed.
#pragma once
#include <cstdint>

#include "engine/host_hooks.h"

inline constexpr int kInputSlotCount = 256;
inline constexpr int kInputTab = 128;
inline constexpr int kInputShiftTab = 129;
inline constexpr int kInputUp = 132;
inline constexpr int kInputDown = 133;
inline constexpr int kInputRight = 134;
inline constexpr int kInputLeft = 135;

struct TKeySlot {
    uint8_t down;
    int32_t stamp;  // GetTick at the last press, 0 = none
};

// A press as the input handler records it: a press of decide or cancel first
// switches skipping off unless fast-forward runs; decide, cancel and middle
// then pass the repeated-click filter and are dropped when it swallows them.
// A recorded press raises the event count, holds the slot and stamps it
// with the pass tick.
void RecordInputPress(int slot);
// A press that passes neither the skip rule nor the filter (Tab's slots).
void RecordPlainInputPress(int slot);
void RecordInputRelease(int slot);
// A press without a held mark (the wheel): the stamp only, so a key held
// on the same slot stays held.
void RecordInputStamp(int slot);
// A middle-button press through the filter whose held mark is cleared at
// once (menu commands before a skip or auto switch, jump_next_choice).
void PostMiddleClick();
// Every live held mark cleared (the window gained or lost the focus).
void ReleaseEveryInputSlot();

// Once per pass: while input is enabled (or a system request is current)
// the live slots and mouse position become the frame copies; otherwise the
// frame slots are cleared. The pointer's mode is copied either way.
void SnapshotInput();
// Both copies cleared (every reset of the machine).
void ClearInputSlots();

// Both queries answer 0 while input is disabled (IsMouseDisabled).
// The frame stamp when the press lies less than 60 ms from the pass tick,
// else 0; the live stamp is cleared, so the next pass no longer sees it.
uint32_t TakeInputTrigger(int slot);
// 1 while the frame slot is held, or its press lies less than 15 ms from
// the pass tick; else 0.
int IsInputDown(int slot);

// Presses recorded since the program started.
int GetInputEventCount();

// The repeated-click filter's mask bits.
inline constexpr int kFilterDecide = 1;
inline constexpr int kFilterCancel = 2;
inline constexpr int kFilterMiddle = 4;
// Arms the filter: the next three quick presses (each less than 350 ms
// after the one before) of a button in `mask` are swallowed.
void SetClickFilter(int mask);
// 1 when the press of the button `bit` is swallowed; any other press, a slow
// one or one of an unfiltered button, ends the filter.
int FilterRepeatedClick(int bit);

// The virtual-key code of the last key pressed (0 none); taking clears it.
void SetLastKey(int code);
int TakeLastKey();

// The event count, the filter and the last key back to their start (tests).
void ResetInputCounters();
