// Registration of the call built-ins: pi_kan, pi_pon, pi_chi,
// MahjongComPon, MahjongComChi.
#pragma once
#include <cstddef>

struct TBuiltinEntry;

void RegisterMahjongCallBuiltins();
// The table RegisterMahjongCallBuiltins registers (tests).
const TBuiltinEntry* GetMahjongCallBuiltins(size_t* count);
