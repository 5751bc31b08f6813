// Setting up every computer player's target hand at the start of a hand.
#pragma once
#include <cstdint>

// Sorts the keys highest first, the seats with them; equal keys keep their
// order.
void MahjongSortSeatKeys(int32_t* keys, int32_t* seats, int count);
// For the player count in the state (2 to 4; another count builds
// nothing): strength keys, the favoured computer player, the progress
// values, each target hand with its riichi and call flags, and the
// favoured player's reservations in the wall.
void MahjongBuildTargetHands();
