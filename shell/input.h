// Start-up's view of the input layer: resetting the input state, the
// CapsLock switch and the Space key's slot.
#pragma once

// Resets the input state (every reset of the virtual machine calls it).
void InitInput();
// Brings the keyboard's CapsLock toggle to `on` (0 off, non-zero on) with a
// synthesized CapsLock press and release when it differs.
void SetCapsLock(int on);
// 1: Space also records the erase slot 147; 0: Space also records the decide
// slot 130; other values change nothing.
void SetSpaceKeyMode(int mode);
int GetSpaceKeyMode();
