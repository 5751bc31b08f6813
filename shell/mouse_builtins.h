// The mouse built-ins: the mouse queries, click areas (clickarea_add,
// clickarea_clear, clickarea_set_fallbacks, clickarea_poll) and gesture mode
// (mouse_capture_init, mouse_capture_end, do_mouse_capture,
// set_mouse_capture_left, set_mouse_capture_right).
#pragma once

void RegisterMouseBuiltins();
