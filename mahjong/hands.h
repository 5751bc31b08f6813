// A player's hand in the engine copy: the meld area, sorting the concealed
// slots, and the human's deal.
#pragma once
#include <cstdint>

#include "mahjong/mahjong_state.h"

// The player's 14 hand slots and their meld states in the engine copy
// (computer players 0 to 2, the human 3); null for another player.
int32_t* GetPlayerHand(TMahjongState* state, int32_t player);
int32_t* GetPlayerMeldStates(TMahjongState* state, int32_t player);

// Slots taken by melds: three for each non-zero meld state at slots 0, 3,
// 6, 9 and 12, up to the first 0.
int CountMeldSlots(const int32_t* meldStates);
// Sorts the slots after the meld area up to slot 13 in ascending id order
// (empty slots last). False, nothing changed, for another player.
bool SortPlayerHand(TMahjongState* state, int32_t player);
// Slots 0 to 12 of the human's hand each take one plain draw in slot
// order, slot 13 becomes empty, then the concealed slots are sorted.
void DealPlayerHand(TMahjongState* state);
// The player's 14 called-tile flags; null for another player.
int32_t* GetPlayerCalledFlags(TMahjongState* state, int32_t player);
// Length of the meld area counted slot by slot: the leading slots whose
// meld state is not 0.
int CountLeadingMeldSlots(const int32_t* meldStates);
// Sorts slots `first` to 13 ascending (nothing for `first` beyond 13).
void SortHandSlots(int32_t* hand, int first);
