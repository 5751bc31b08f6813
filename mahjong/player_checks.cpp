// Riichi and kan permission (see player_checks.h).
#include "mahjong/player_checks.h"

#include <algorithm>
#include <vector>

#include "mahjong/hands.h"
#include "mahjong/shapes.h"

namespace {

// Answers both permission questions by trial: tiles are moved in a local copy, and the wait search
// tells whether the hand is still ready. The riichi check tries each concealed discard and leaves
// its findings in readyDiscards. The kan check counts kinds and, after riichi, also compares the
// waits before and after. The search overwrites one shared wait list, so a result needed later
// must be copied first.
bool CountsForKan(int32_t meldState) { return meldState == kMeldConcealed || meldState == kMeldPon; }

int CountKindBeforeDrawn(const TMahjongState& state, int32_t kind) {
    int n = 0;
    for (int slot = 0; slot < kDrawnSlot; ++slot) {
        if (CountsForKan(state.myMeldStates[slot]) && TileKind(state.myHand[slot]) == kind) ++n;
    }
    return n;
}

std::vector<int32_t> CopyWaits() {
    std::vector<int32_t> waits;
    for (const int32_t* w = MahjongGetWaitList(); *w != kEndOfList; ++w) waits.push_back(*w);
    return waits;
}

int32_t CanKanUnderRiichi(TMahjongState* state, int32_t kind) {
    if (CountKindBeforeDrawn(*state, kind) != 3) return 0;
    if (MahjongFindWaits(state->myHand, state->myMeldStates) == 0) return 0;
    // The second search below overwrites the shared list, so these waits are copied out first.
    const std::vector<int32_t> before = CopyWaits();
    int32_t hand[kHandSlots];
    int32_t melds[kHandSlots];
    std::copy(state->myHand, state->myHand + kHandSlots, hand);
    std::copy(state->myMeldStates, state->myMeldStates + kHandSlots, melds);
    const int m = CountLeadingMeldSlots(melds);
    if (m + 3 > kDrawnSlot) return 0;
    int target = m;
    // Gathers the three matching tiles right behind the leading melds, where their slots can be
    // marked as a kan. With m = 0 and the kind in slots 4, 5 and 6, they end in slots 0, 1 and 2.
    for (int slot = 0; slot < kDrawnSlot && target < m + 3; ++slot) {
        if (slot < target || !CountsForKan(melds[slot]) || TileKind(hand[slot]) != kind) continue;
        std::swap(hand[slot], hand[target]);
        ++target;
    }
    for (int slot = m; slot < target; ++slot) melds[slot] = kMeldClosedKan;
    if (target != m + 3) return 0;
    if (MahjongFindWaits(hand, melds) == 0) return 0;
    // Both lists ascend by kind, so the same waits compare equal element by element.
    return CopyWaits() == before ? 1 : 0;
}

}  // namespace

int32_t MahjongCanDeclareRiichi(TMahjongState* state) {
    // Cleared before the riichi test, so a refused call leaves no flags of an earlier hand.
    std::fill(state->readyDiscards, state->readyDiscards + kHandSlots, 0);
    bool closed = true;
    for (int32_t meld : state->myMeldStates) closed = closed && meld <= 0;
    if (state->myRiichi != 0) return 0;
    bool any = false;
    for (int s = 0; s < kHandSlots; ++s) {
        if (state->myMeldStates[s] != kMeldConcealed) continue;
        int32_t hand[kHandSlots];
        std::copy(state->myHand, state->myHand + kHandSlots, hand);
        // Removes slot s by closing the gap: for s = 5, slots 6 to 13 move to 5 to 12. The drawn
        // tile lands in slot 12, where the wait search counts it.
        for (int k = s; k < kDrawnSlot; ++k) hand[k] = hand[k + 1];
        hand[kDrawnSlot] = kEmptySlot;
        if (MahjongFindWaits(hand, state->myMeldStates) > 0) {
            state->readyDiscards[s] = 1;
            any = true;
        }
    }
    // An open hand gets its ready flags filled too; only the permission is refused.
    return closed && any ? 1 : 0;
}

int32_t MahjongCanDeclareKan(TMahjongState* state, int32_t mode) {
    if (state->lastTile != 0 || state->kanCount == -1) return 0;
    const int32_t drawn = TileKind(state->myHand[kDrawnSlot]);
    if (state->myRiichi != 0) return CanKanUnderRiichi(state, drawn);
    if (mode == 0) return CountKindBeforeDrawn(*state, drawn) == 3 ? 1 : 0;
    int32_t counts[kKindCount] = {};
    for (int slot = 0; slot < kHandSlots; ++slot) {
        const int32_t kind = TileKind(state->myHand[slot]);
        if (!CountsForKan(state->myMeldStates[slot]) || !IsKindIndex(kind)) continue;
        // Pon slots count as well, so a pon and its fourth tile in the hand reach 4.
        if (++counts[kind] == 4) return 1;
    }
    return 0;
}
