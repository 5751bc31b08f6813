// Registration of the scoring built-ins: chk_yaku_hantei, get_yaku_stat,
// score_chg_noten.
#pragma once
#include <cstddef>

struct TBuiltinEntry;

void RegisterMahjongScoringBuiltins();
// The table RegisterMahjongScoringBuiltins registers (tests).
const TBuiltinEntry* GetMahjongScoringBuiltins(size_t* count);
