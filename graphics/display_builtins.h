// Registration of the display built-ins: get_frontbuffer, set_frontbuffer,
// grp_home, grp_zoom and client_view_window.
#pragma once
#include <cstddef>

struct TBuiltinEntry;

void RegisterDisplayBuiltins();
// The table RegisterDisplayBuiltins registers (tests).
const TBuiltinEntry* GetDisplayBuiltins(size_t* count);
