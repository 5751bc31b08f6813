// Points: valuing the readings of an evaluated hand, filling the context
// for a player, the results handed to scripts, and the exchange at an
// exhaustive draw. Points are in units of 100.
#pragma once
#include <cstdint>

#include "mahjong/eval_context.h"
#include "mahjong/mahjong_state.h"

// Values every reading and keeps the best in the context; its total, or 0.
int32_t MahjongHandValue(TMahjongEvalContext* context);
// Fills the context for the player (0 to 2 a computer player, 3 the
// human) and evaluates; the best total, 0 for no win or another player.
int32_t MahjongEvaluatePlayer(int32_t player);
// Copies the context's result into the state's result fields.
void MahjongCopyResults(TMahjongState* state);
// The limit class of a total for a dealer or not: 0 below mangan to 7.
int32_t GetLimitClass(int32_t total, bool dealer);
// Applies the exhaustive-draw exchange; 1 when the dealer is ready.
int32_t MahjongSettleExhaustiveDraw(TMahjongState* state);
