// The built-ins that wait on or read input (wait_any_trigger,
// get_any_trigger, wait_input_release), the mouse switches and the
// screen-mode switch.
#pragma once

void RegisterInputScreenBuiltins();
