// Whether a computer player's target hand can still be drawn from the wall.
#pragma once
#include <cstdint>

#include "mahjong/mahjong_state.h"

// 1 when every slot whose meld state in the computer player's current hand
// is concealed can take a tile of the target hand's kind in that slot from
// the undrawn tiles (each tile counted once), else 0. A computer player
// outside 0 to 2, or a target kind outside the tables, gives 0.
int32_t MahjongTargetAvailable(int32_t com);
