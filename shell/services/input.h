// The input layer's start-up side: the chain handler that feeds the live
// input slots, the input reset, the CapsLock switch and the Space key's slot.
#pragma once
#include <cstdint>

#include "shell/services/main_window.h"

// Installs the input handler in the main window's chain (the first time)
// and clears both copies of the input slots; every reset of the virtual
// machine calls it.
void InitInput();
// The chain handler: keys through the key map (own slot, decide, cancel,
// middle, directions, erase; Tab also 128/135 or with Shift 129/134), the
// left, right and middle buttons as decide, cancel and middle, the wheel as
// stamps of slots 33 and 34, focus changes release every slot. A decide or
// cancel press ends skipping unless fast-forward is on. Returns 0.
int32_t InputMessageHandler(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam);
// Brings the keyboard's CapsLock toggle to `on` (0 off, non-zero on) with a
// synthesized CapsLock press and release when it differs.
void SetCapsLock(int on);
// 1: Space also records the erase slot 147; 0: Space also records the decide
// slot 130; other values change nothing.
void SetSpaceKeyMode(int mode);
int GetSpaceKeyMode();
