// The readings of a winning hand and their fu.
#pragma once

#include "mahjong/eval_context.h"

// Fills the readings from the counts and pair candidates of the shape test
// run just before on the context's hand: at most three of a pair and four
// melds, else thirteen orphans, then seven pairs when room is left.
void MahjongDecompose(TMahjongEvalContext* context);
// Decomposes and gives every reading its fu.
void MahjongCalcFu(TMahjongEvalContext* context);
// Meld fu base of a kind: 2 for simples, 4 for terminals and honours (0
// outside the kinds).
int32_t GetMeldFuBase(int32_t kind);
