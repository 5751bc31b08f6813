// The seat winds of all players from the first dealer and the hand counter.
#pragma once

#include "mahjong/mahjong_state.h"

// Writes the computer players' and the human's seat winds (0 east, the
// dealer, to 3 north) for the player count; nothing for a count outside
// 2 to 4.
void SetSeatWinds(TMahjongState* state);
