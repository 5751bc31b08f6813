// Registration of the hand-check built-ins: get_player_can_reach,
// get_player_can_kan, get_player_can_agari, is_furiten, chk_is_tenpai.
#pragma once
#include <cstddef>

struct TBuiltinEntry;

void RegisterMahjongCheckBuiltins();
// The table RegisterMahjongCheckBuiltins registers (tests).
const TBuiltinEntry* GetMahjongCheckBuiltins(size_t* count);
