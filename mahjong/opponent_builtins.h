// Registration of the opponent built-ins: set_com_end, get_nanido,
// get_game_speed.
#pragma once
#include <cstddef>

struct TBuiltinEntry;

void RegisterMahjongOpponentBuiltins();
// The table RegisterMahjongOpponentBuiltins registers (tests).
const TBuiltinEntry* GetMahjongOpponentBuiltins(size_t* count);
