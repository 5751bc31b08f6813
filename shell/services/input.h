// The input layer's chain handler and its switches: the key map and its
// Space rule, the keyboard lock, the skip and auto modes from Shift, Ctrl
// and CapsLock, the CapsLock switch and the input reset.
#pragma once
#include <cstdint>

#include "shell/services/main_window.h"

// Installs the input handler in the main window's chain (the first time),
// clears both copies of the input slots and the keyboard lock and puts the
// joysticks in mode 1; every reset of the virtual machine calls it.
void InitInput();
// The chain handler: keys through the key map (and Shift, Ctrl, CapsLock
// switching the skip modes, even while the keyboard is locked), the buttons
// as decide, cancel and middle, the wheel as stamps of slots 33 and 34, the
// pointer's position and mode, focus changes releasing every slot. Returns
// 0, except 1 for an Alt key swallowed while the keyboard is locked.
int32_t InputMessageHandler(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam);
// Brings the keyboard's CapsLock toggle to `on` (0 off, non-zero on) with a
// synthesized CapsLock press and release when it differs.
void SetCapsLock(int on);
// 1: Space also records the erase slot 147; 0: Space also records the decide
// slot 130; other values change nothing.
void SetSpaceKeyMode(int mode);
// The key map's entry for a virtual-key code: bit 1 the key's own slot, 2
// decide (130), 4 cancel (131), 8 up (132), 16 down (133), 32 right (134),
// 64 left (135), 128 middle (136), 256 erase (147); 0 past 255.
int GetKeyMapEntry(int code);

// keybd_disable: key presses and releases are no longer recorded and Alt is
// swallowed; 1 when the keyboard was unlocked before, else 0.
int LockKeyboard();
