// Registration of the full-screen built-ins: set_syukusyou,
// client_display_window, full_screen_width and full_screen_height.
#pragma once

void RegisterFullScreenBuiltins();
