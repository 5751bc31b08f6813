// The refresh of the main menu's enabled states from the engine's flags.
#pragma once

inline constexpr int kMenuPrevChoice = 40047;
inline constexpr int kMenuNextChoice = 40048;

// Refreshes the main menu model: the next-choice (40048) and previous-choice
// (40047) jumps are enabled exactly while their flags are set. The other
// rows of the refresh (screen mode, saving, always-on-top, movie method,
// difficulty and speed) come with their owners. No menu, no change.
void UpdateMenuState();
