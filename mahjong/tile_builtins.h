// Registration of the wall and hand built-ins: pi_kakimaze, MahjongDraw,
// pi_get, MahjongReturnTile, kaze_set, pi_sort, MahjongDealPlayerHand.
#pragma once
#include <cstddef>

struct TBuiltinEntry;

void RegisterMahjongTileBuiltins();
// The table RegisterMahjongTileBuiltins registers (tests).
const TBuiltinEntry* GetMahjongTileBuiltins(size_t* count);
