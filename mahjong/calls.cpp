// Kan, pon and chi on a hand (see calls.h).
#include "mahjong/calls.h"

#include <algorithm>
#include <cstdint>

#include "mahjong/hands.h"

namespace {

// Marks a slot emptied by a kan while the hand is rearranged; below every
// id, so it sorts first.
constexpr int32_t kEmptied = -2;
constexpr int kGroupStarts[] = {0, 3, 6, 9, 12};

int CountKans(const int32_t* meldStates) {
    int kans = 0;
    for (int start : kGroupStarts) {
        if (meldStates[start] == kMeldClosedKan || meldStates[start] == kMeldOpenKan) ++kans;
    }
    return kans;
}

// The slot of a three-slot meld that shows the called tile, from the
// caller's view of the discarder, or -1 outside the meld.
int CalledSlot(int32_t players, int32_t discarder, int m) {
    switch (players) {
        case 4: return discarder >= 0 && discarder <= 2 ? m + 2 - discarder : -1;
        case 3: return discarder == 0 ? m + 2 : m;
        case 2: return m + 1;
        default: return -1;
    }
}

}  // namespace

int32_t MahjongDeclareKan(TMahjongState* state, int32_t player, int32_t tileId) {
    int32_t* hand = GetPlayerHand(state, player);
    int32_t* melds = GetPlayerMeldStates(state, player);
    int32_t* flags = GetPlayerCalledFlags(state, player);
    if (hand == nullptr || !IsTileId(tileId)) return 0;
    const int32_t kind = TileKind(tileId);
    const int m = CountLeadingMeldSlots(melds);
    int melded = -1;
    for (int slot = 0; slot < m; ++slot) {
        if (TileKind(hand[slot]) == kind) {
            melded = slot;
            break;
        }
    }
    // A kan from the hand needs three meld slots and the emptied fourth.
    if (melded < 0 && m + 3 > kDrawnSlot) return 0;

    // The count is a script variable: it stops growing at the top.
    if (state->kanCount < INT32_MAX) state->kanCount++;
    state->afterKan = 1;
    if (state->kanCount == 4 && CountKans(melds) == 3) state->kanCount = -1;

    const bool open = hand[kDrawnSlot] == kEmptySlot;
    if (open) hand[kDrawnSlot] = tileId;
    if (melded >= 0 && !open) {
        // Extending a pon: the group whose first slot holds the kind
        // becomes the kan; the called-tile flag stays.
        const int group = melded - melded % kMeldSlots;
        for (int slot = 0; slot < kHandSlots; ++slot) {
            if (TileKind(hand[slot]) == kind) hand[slot] = kEmptySlot;
        }
        for (int k = 0; k < kMeldSlots; ++k) {
            hand[group + k] = kind * 10 + k;
            melds[group + k] = kMeldOpenKan;
        }
        SortHandSlots(hand, CountLeadingMeldSlots(melds));
        return 0;
    }
    if (melded >= 0 || m + 3 > kDrawnSlot) return 0;
    for (int slot = m; slot < kHandSlots; ++slot) {
        if (TileKind(hand[slot]) == kind) hand[slot] = kEmptied;
    }
    SortHandSlots(hand, m);
    const int32_t meldState = open ? kMeldOpenKan : kMeldClosedKan;
    for (int k = 0; k < kMeldSlots; ++k) {
        hand[m + k] = kind * 10 + k;
        melds[m + k] = meldState;
    }
    for (int slot = m + kMeldSlots; slot < kHandSlots; ++slot) {
        if (hand[slot] == kEmptied) hand[slot] = kEmptySlot;
    }
    if (open) {
        const int flagged = CalledSlot(state->players, state->lastDiscardPlayer, m);
        if (flagged >= m && flagged < m + kMeldSlots) flags[flagged] = 1;
    }
    SortHandSlots(hand, CountLeadingMeldSlots(melds));
    return open ? 0 : 1;
}

void MahjongCallPon(TMahjongState* state, int32_t player, int32_t tileId) {
    int32_t* hand = GetPlayerHand(state, player);
    int32_t* melds = GetPlayerMeldStates(state, player);
    int32_t* flags = GetPlayerCalledFlags(state, player);
    if (hand == nullptr || !IsTileId(tileId)) return;
    const int32_t kind = TileKind(tileId);
    const int m = CountLeadingMeldSlots(melds);
    if (m + kMeldSlots > kDrawnSlot) return;
    int held = 0;
    for (int slot = m; slot < kDrawnSlot; ++slot) held += TileKind(hand[slot]) == kind ? 1 : 0;
    if (held < 2) return;
    hand[kDrawnSlot] = tileId;
    for (int k = 0; k < kMeldSlots; ++k) {
        const int slot = m + k;
        melds[slot] = kMeldPon;
        for (int from = slot; from < kHandSlots; ++from) {
            if (TileKind(hand[from]) == kind) {
                std::swap(hand[slot], hand[from]);
                break;
            }
        }
    }
    const int flagged = CalledSlot(state->players, state->lastDiscardPlayer, m);
    if (flagged >= m && flagged < m + kMeldSlots) {
        flags[flagged] = 1;
        // The called tile stands in the last meld slot after the swaps.
        std::swap(hand[m + 2], hand[flagged]);
    }
    SortHandSlots(hand, m + kMeldSlots);
}

void MahjongCallChi(TMahjongState* state, int32_t player, int32_t tileId, int32_t firstKind) {
    int32_t* hand = GetPlayerHand(state, player);
    int32_t* melds = GetPlayerMeldStates(state, player);
    int32_t* flags = GetPlayerCalledFlags(state, player);
    if (hand == nullptr || !IsTileId(tileId)) return;
    const int m = CountLeadingMeldSlots(melds);
    if (m + kMeldSlots > kDrawnSlot) return;
    // Rearranged on a copy: a hand without the run's tiles stays as it was.
    int32_t work[kHandSlots];
    std::copy(hand, hand + kHandSlots, work);
    work[kDrawnSlot] = work[m];
    work[m] = tileId;
    bool calledFlags[kMeldSlots] = {};
    for (int j = 0; j < kMeldSlots; ++j) {
        const int slot = m + j;
        int from = slot;
        while (from < kHandSlots && TileKind(work[from]) != firstKind + j) ++from;
        if (from >= kHandSlots) return;
        std::swap(work[slot], work[from]);
        calledFlags[j] = TileKind(work[slot]) == TileKind(tileId);
    }
    std::copy(work, work + kHandSlots, hand);
    for (int j = 0; j < kMeldSlots; ++j) {
        melds[m + j] = kMeldChiFirst + j;
        if (calledFlags[j]) flags[m + j] = 1;
    }
    SortHandSlots(hand, m + kMeldSlots);
}
