// Joysticks as keys: once per pass the selected joysticks are read and
// every change of their six flags (left, right, up, down, button 1 or 3,
// button 2 or 4) becomes a synthesized key press or release, which reaches
// the window as an ordinary key message and goes through the key map.
// Mode 1: Esc, Enter and the arrows; mode 2: Z, X, I, M, J, L for the first
// joystick and Right, Left and numpad 8, 2, 4, 6 for the second.
#pragma once
#include <cstdint>

#include "shell/services/main_window.h"

// JoystickId values.
inline constexpr int kJoystickNone = -1;
inline constexpr int kJoystickBoth = -2;

// Once per pass, before the messages are pumped; at most every 10 ms.
void PollJoystick();
// 0 the first joystick, 1 the second, 2 both; any other kind none.
void SelectJoystick(int kind);
// Mode 2 reads both joysticks, any other mode the saved selection; no key
// a joystick pressed stays held.
void SetJoystickMode(int mode);
// Chain handler: no keys are synthesized while the window has lost the
// focus or a menu is open. Returns 0.
int32_t JoystickFocusFilter(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam);
// Removes the focus filter (at exit).
void ReleaseJoystick();
// kJoystickNone, 0, 1 or kJoystickBoth.
int GetJoystickId();

// Selection, mode, blocking and flags back to their start (tests).
void ResetJoystickState();
