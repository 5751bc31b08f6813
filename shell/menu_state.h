// The refresh of the main menu's check marks and enabled states from the
// engine's flags and settings.
#pragma once

inline constexpr int kMenuFullScreen = 40002;
inline constexpr int kMenuWindowMode = 40003;
inline constexpr int kMenuCapture = 40007;
inline constexpr int kMenuSave = 40009;
inline constexpr int kMenuSaveAs = 40011;
inline constexpr int kMenuNanidoFirst = 40018;  // difficulty 0..4
inline constexpr int kMenuNanidoLast = 40022;
inline constexpr int kMenuGameSpeedFirst = 40023;  // game speed 0..3
inline constexpr int kMenuGameSpeedLast = 40026;
inline constexpr int kMenuTopmost = 40029;
inline constexpr int kMenuMoviesOff = 40040;
inline constexpr int kMenuQuickSave = 40045;
inline constexpr int kMenuPrevChoice = 40047;
inline constexpr int kMenuNextChoice = 40048;
inline constexpr int kMenuMoviesMci = 40052;
inline constexpr int kMenuMoviesDirect = 40053;

// Refreshes the main menu model, then hands the bar on when it is shown:
// - full screen checks 40002 and greys the capture command 40007; window
//   mode checks 40003 and enables 40007 unless CAPTUREDISABLE is 1;
// - saving (40009, 40011, 40045) is enabled while scripts allow saving from
//   the menu and the mouse is not disabled;
// - 40029 is checked while the window stays on top;
// - the next-choice (40048) and previous-choice (40047) jumps are enabled
//   exactly while their flags are set;
// - exactly one movie command is checked by the registry value
//   MoviePlayMethod (default 2): 40040 (0), 40052 (1), 40053 (2);
// - exactly the difficulty 40018 + NANIDO and the speed 40023 + GameSpeed
//   are checked.
// No menu, no change.
void UpdateMenuState();
