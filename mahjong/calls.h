// Calls on a hand: kan, pon and chi move three slots into the meld area at
// the front, set their meld states and flag the called tile.
#pragma once
#include <cstdint>

#include "mahjong/mahjong_state.h"

// A kan of the tile's kind by the player (0 to 2 a computer player, 3 the
// human): open when slot 13 is empty (the tile is a discard), an extended
// pon when the kind is already melded, else closed. Counts the kan and
// sets the after-kan flag. 1 for a closed kan, else 0; nothing happens for
// another player, an id that is no tile, or a hand with no room.
int32_t MahjongDeclareKan(TMahjongState* state, int32_t player, int32_t tileId);
// A pon of the called tile with two tiles of its kind from the hand; the
// hand is left unchanged when it lacks them or has no room.
void MahjongCallPon(TMahjongState* state, int32_t player, int32_t tileId);
// A chi of the called tile into the run from `firstKind`; the hand is left
// unchanged when it lacks the run's other tiles or has no room.
void MahjongCallChi(TMahjongState* state, int32_t player, int32_t tileId, int32_t firstKind);
