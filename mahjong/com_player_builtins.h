// Registration of the computer-player built-ins: think_com_sute,
// get_sutepos, com_set_tenpai, com_set_agari, MahjongComResetHand,
// get_player_pi, MahjongAddDora.
#pragma once
#include <cstddef>

struct TBuiltinEntry;

void RegisterMahjongComPlayerBuiltins();
// The table RegisterMahjongComPlayerBuiltins registers (tests).
const TBuiltinEntry* GetMahjongComPlayerBuiltins(size_t* count);
