// Registration of the backlog built-ins: the history counts and positions,
// the replay of a page or block into the message window, trimming,
// suspending and clearing the backlog, and the voice-log queries.
#pragma once
#include <cstddef>

struct TBuiltinEntry;

void RegisterBacklogBuiltins();
// The table RegisterBacklogBuiltins registers (tests).
const TBuiltinEntry* GetBacklogBuiltins(size_t* count);
