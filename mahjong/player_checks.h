// The human's permissions to declare riichi and kan.
#pragma once
#include <cstdint>

#include "mahjong/mahjong_state.h"

// Fills the ready-keeping discards; 1 when the closed, not yet riichi hand
// has at least one.
int32_t MahjongCanDeclareRiichi(TMahjongState* state);
// Whether the human may declare a kan: mode 0 with the drawn tile, another
// mode of any kind held four times; under riichi only a closed kan of the
// drawn tile that keeps the waits. The hand is left as it was.
int32_t MahjongCanDeclareKan(TMahjongState* state, int32_t mode);
