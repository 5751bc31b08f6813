// The refresh of the main menu's enabled states from the engine's flags.
#pragma once

inline constexpr int kMenuSave = 40009;
inline constexpr int kMenuSaveAs = 40011;
inline constexpr int kMenuQuickSave = 40045;
inline constexpr int kMenuPrevChoice = 40047;
inline constexpr int kMenuNextChoice = 40048;

// Refreshes the main menu model: saving (40009, 40011, 40045) is enabled
// while scripts allow saving from the menu and the mouse is not disabled;
// the next-choice (40048) and previous-choice (40047) jumps exactly while
// their flags are set. The other rows of the refresh (screen mode,
// always-on-top, movie method, difficulty and speed) come with their
// owners. No menu, no change.
void UpdateMenuState();
