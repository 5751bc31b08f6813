// Registration of the input layer's built-ins: the click filter, the
// pointer-in-view test, the joystick switches, the keyboard lock, the key
// state, the event count and the CapsLock state.
#pragma once

void RegisterInputLayerBuiltins();
