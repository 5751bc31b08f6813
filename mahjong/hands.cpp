// Hand slots: the meld area, sorting and the human's deal (see hands.h).
#include "mahjong/hands.h"

#include <algorithm>

#include "mahjong/wall.h"

namespace {

// The player's row of a field by hand slot: the human's own field, or the
// computer player's row of the shared one; null for another player.
int32_t* PlayerRow(int32_t* human, int32_t* coms, int32_t player) {
    if (player == kHumanPlayer) return human;
    if (player >= 0 && player < kComCount) return coms + player * kHandSlots;
    return nullptr;
}

}  // namespace

int32_t* GetPlayerHand(TMahjongState* state, int32_t player) {
    return PlayerRow(state->myHand, state->comHands, player);
}

int32_t* GetPlayerMeldStates(TMahjongState* state, int32_t player) {
    return PlayerRow(state->myMeldStates, state->comMeldStates, player);
}

int CountMeldSlots(const int32_t* meldStates) {
    int slots = 0;
    while (slots < kHandSlots && meldStates[slots] != kMeldConcealed) slots += kMeldSlots;
    return slots;
}

bool SortPlayerHand(TMahjongState* state, int32_t player) {
    int32_t* hand = GetPlayerHand(state, player);
    const int32_t* meldStates = GetPlayerMeldStates(state, player);
    if (hand == nullptr) return false;
    const int first = CountMeldSlots(meldStates);
    if (first < kHandSlots) std::sort(hand + first, hand + kHandSlots);
    return true;
}

void DealPlayerHand(TMahjongState* state) {
    for (int slot = 0; slot < kDrawnSlot; ++slot) state->myHand[slot] = MahjongDrawFromWall();
    state->myHand[kDrawnSlot] = kEmptySlot;
    SortPlayerHand(state, kHumanPlayer);
}

int32_t* GetPlayerCalledFlags(TMahjongState* state, int32_t player) {
    return PlayerRow(state->myCalledFlags, state->comCalledFlags, player);
}

int CountLeadingMeldSlots(const int32_t* meldStates) {
    int slots = 0;
    while (slots < kHandSlots && meldStates[slots] != kMeldConcealed) ++slots;
    return slots;
}

void SortHandSlots(int32_t* hand, int first) {
    if (first >= 0 && first < kHandSlots) std::sort(hand + first, hand + kHandSlots);
}
