// The computer players' pon and chi: a call is made only when the target
// hand asks for that meld and the wall can still supply its other tiles,
// which are drawn at that moment.
#pragma once
#include <cstdint>

// 1 when the computer player (0 to 2) called pon on the last discard.
int32_t MahjongComTryPon(int32_t com);
// 1 when the computer player called chi on the last discard.
int32_t MahjongComTryChi(int32_t com);
// Moves the three target slots at `source` to `destination`, the slots in
// between shifting by three (both 0 to 11; nothing otherwise).
void MahjongMoveTargetMeld(int32_t com, int destination, int source);
