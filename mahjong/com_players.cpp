// Computer-player turns (see com_players.h).
#include "mahjong/com_players.h"

#include <algorithm>
#include <climits>

#include "engine/random.h"
#include "mahjong/hand_value.h"
#include "mahjong/hands.h"
#include "mahjong/mahjong_state.h"
#include "mahjong/shapes.h"
#include "mahjong/target_availability.h"
#include "mahjong/wall.h"

namespace {

// Plays the computer players' turns: which tile they draw, which slot they discard from, and how a
// planned target becomes a real hand. A player that is not ready draws four tiles and keeps the
// one its target needs least; a ready one gets a plain draw or, by luck, the best of four.
// Candidates not kept go back to the wall. KindTable is shared scratch: MahjongCountKinds clears
// and fills it, UnreadyDraw adjusts it, and UnreadyScore reads it, so the three depend on that
// order.
constexpr int kCandidates = 4;
constexpr int32_t kLastCountedId = 380;
constexpr int32_t kSuitWeights[10] = {0, 0, 1, 2, 3, 3, 3, 2, 1, 0};  // by number 1-9
constexpr int32_t kHonourWeights[8] = {0, 0, 0, 0, 0, 1, 1, 1};      // by honour 1-7
constexpr int32_t kLeaveOutDrawnPattern = 6;
constexpr int32_t kLeaveOutPairPattern = 62;

int32_t KindTable[kKindCount];

bool ValidCom(int32_t com) { return com >= 0 && com < kComCount; }

int32_t* Row(int32_t* field, int32_t com) { return field + com * kHandSlots; }

// The hand the computer player is evaluated with: its prepared hand when
// ready, else its target kinds as tiles of copy 0.
void RebuildComHand(TMahjongState* state, int32_t com) {
    int32_t* hand = Row(state->comHands, com);
    int32_t* melds = Row(state->comMeldStates, com);
    if (state->comReady[com] != 0) {
        std::copy(Row(state->comPreparedHands, com), Row(state->comPreparedHands, com) + kHandSlots, hand);
        std::copy(Row(state->comPreparedMelds, com), Row(state->comPreparedMelds, com) + kHandSlots, melds);
        return;
    }
    const int32_t* target = Row(state->comTargetKinds, com);
    for (int slot = 0; slot < kHandSlots; ++slot) {
        // Melded slots keep their real tiles. An id is kind times ten plus copy, so kind 25
        // becomes 250.
        if (melds[slot] == kMeldConcealed) hand[slot] = target[slot] * 10;
    }
}

// Score of a candidate for a computer player that is not ready: the lower,
// the less its target needs it.
int32_t UnreadyScore(const TMahjongState& state, int32_t id) {
    // The highest score, so a failed draw cannot beat a real tile.
    if (!IsTileId(id)) return INT_MAX;
    const int32_t k = TileKind(id);
    const int32_t* w = KindTable;
    int32_t score = 0;
    if (state.players == 3 && k < 10) {
        // Unneeded, such a kind scores -3 to 0 after the random part, while other kinds start at
        // 0, so it tends to be picked first.
        score = 15 * w[k] - 3;
    } else if (k > 30) {
        score = kHonourWeights[k - 30] + 15 * w[k];
    } else {
        const int32_t n = k % 10;
        const int32_t base = k - n;
        // Counts are doubled by now. Kind 15 with one each of 14, 15 and 16 as the suit's only
        // targets gives 3 + 4 + 2 + 2, plus 3 for the kinds present: 14 before the random part.
        score = kSuitWeights[n] + 2 * w[k];
        // The tests on n keep the neighbours within the suit.
        if (n > 1) score += w[k - 1];
        if (n < 9) score += w[k + 1];
        for (int32_t m = 1; m <= 9; ++m) score += w[base + m] != 0 ? 1 : 0;
    }
    // Adds 0 to 3, which breaks ties and can also reverse a small lead.
    return score + EngineRand() % 4;
}

int32_t UnreadyDraw(TMahjongState* state, int32_t com) {
    int32_t targetIds[kHandSlots];
    const int32_t noMelds[kHandSlots] = {};
    for (int slot = 0; slot < kHandSlots; ++slot) targetIds[slot] = Row(state->comTargetKinds, com)[slot] * 10;
    MahjongCountKinds(targetIds, noMelds);
    // Doubled so that a recent discard, added below as 1, weighs half as much as a target tile.
    for (int32_t& n : KindTable) n *= 2;
    const int32_t* discards = state->comDiscards + com * kDiscardSlots;
    int count = 0;
    while (count < kDiscardSlots && discards[count] != kEndOfList) ++count;
    // Looks at the last three discards: with five made, entries 2 to 4. Their kinds score higher
    // and are less likely to come up again.
    for (int k = std::max(0, count - 3); k < count; ++k) {
        const int32_t kind = TileKind(discards[k]);
        if (IsKindIndex(kind) && discards[k] >= 0) KindTable[kind]++;
    }
    int32_t candidates[kCandidates];
    for (int32_t& c : candidates) c = MahjongDrawFromWall();
    // Stays 0 when none of the four is a tile, so the first draw's result is passed on.
    int best = 0;
    int32_t bestScore = INT_MAX;
    for (int k = 0; k < kCandidates; ++k) {
        const int32_t score = UnreadyScore(*state, candidates[k]);
        if (score < bestScore) {
            bestScore = score;
            best = k;
        }
    }
    for (int k = 0; k < kCandidates; ++k) {
        if (k != best) MahjongReturnToWall(candidates[k]);
    }
    return candidates[best];
}

// The score of leaving out slot x: waits less ten for furiten and for each
// wait on the given tile's kind.
int32_t TrialScore(TMahjongState* state, int32_t com, int x, int32_t tileId) {
    // Undoes the previous trial, which emptied a slot and sorted the hand.
    RebuildComHand(state, com);
    int32_t* hand = Row(state->comHands, com);
    hand[x] = kEmptySlot;
    SortHandSlots(hand, CountLeadingMeldSlots(Row(state->comMeldStates, com)));
    const int waits = MahjongFindPlayerWaits(com);
    int32_t u = 0;
    for (const int32_t* w = MahjongGetWaitList(); *w != kEndOfList; ++w) u += *w == TileKind(tileId) ? 1 : 0;
    u += MahjongIsFuriten(com);
    // Three waits, one of them on the given tile, while furiten gives 3 - 20 = -17.
    return waits - 10 * u;
}

// Every concealed slot of the prepared hand takes a tile of its target kind.
void DrawPreparedHand(TMahjongState* state, int32_t com) {
    const int32_t* melds = Row(state->comMeldStates, com);
    const int32_t* target = Row(state->comTargetKinds, com);
    for (int slot = 0; slot < kHandSlots; ++slot) {
        // Melded slots already hold the tiles stored when the call was made.
        if (melds[slot] != kMeldConcealed) continue;
        Row(state->comPreparedHands, com)[slot] = MahjongDrawKind(target[slot]);
        Row(state->comPreparedMelds, com)[slot] = kMeldConcealed;
    }
}

}  // namespace

// The contents last until the next MahjongCountKinds, which UnreadyDraw also runs.
int32_t* GetKindWorkTable() { return KindTable; }

void MahjongCountKinds(const int32_t* ids, const int32_t* melds) {
    std::fill(KindTable, KindTable + kKindCount, 0);
    for (int slot = 0; slot < kHandSlots; ++slot) {
        // The id limits keep the index inside the table: the largest id counted, 379, is kind 37.
        if (ids[slot] > 0 && ids[slot] < kLastCountedId && melds[slot] == kMeldConcealed) KindTable[TileKind(ids[slot])]++;
    }
}

int32_t MahjongLuckyComDraw(int32_t com) {
    TMahjongState& state = GetMahjongState();
    // Luck is a percentage: 100 gives 400, which a roll of 0 to 399 cannot exceed, so the search
    // follows; 0 leaves one chance in 400. The 64-bit product keeps a large script value from
    // overflowing. The caller must have checked com.
    if (EngineRand() % 400 > 4 * static_cast<int64_t>(state.comLuck[com])) return MahjongDrawFromWall();
    RebuildComHand(&state, com);
    int32_t* hand = Row(state.comHands, com);
    int32_t candidates[kCandidates];
    int32_t values[kCandidates];
    for (int k = 0; k < kCandidates; ++k) {
        candidates[k] = MahjongDrawFromWall();
        hand[kDrawnSlot] = candidates[k];
        values[k] = candidates[k] >= 0 ? MahjongEvaluatePlayer(com) : 0;
    }
    int best = -1;
    for (int k = 0; k < kCandidates; ++k) {
        // A value of 1 or less does not count as a find; on a tie the earlier candidate stays.
        if (values[k] > 1 && (best < 0 || values[k] > values[best])) best = k;
    }
    for (int k = 0; k < kCandidates; ++k) {
        if (k != best) MahjongReturnToWall(candidates[k]);
    }
    hand[kDrawnSlot] = kEmptySlot;
    // Without a find all four went back, so a fresh tile is drawn.
    return best >= 0 ? candidates[best] : MahjongDrawFromWall();
}

int32_t MahjongThinkComDiscard(int32_t com) {
    if (!ValidCom(com)) return kEndOfList;
    TMahjongState& state = GetMahjongState();
    if (state.comReady[com] == 0) return UnreadyDraw(&state, com);
    // Works the other way round from luck: unluck 100 rules the lucky draw out, and 0 lets 399
    // rolls in 400 through to the luck roll.
    if (EngineRand() % 400 > 4 * static_cast<int64_t>(state.comUnluck[com])) return MahjongLuckyComDraw(com);
    return MahjongDrawFromWall();
}

int32_t MahjongGetDiscardSlot(int32_t com) {
    if (!ValidCom(com)) return kDrawnSlot;
    const int32_t* discards = GetMahjongState().comDiscards + com * kDiscardSlots;
    int n = 0;
    while (n < kDiscardSlots && discards[n] != kEndOfList) ++n;
    // The chance in percent of discarding from slots 0 to 12 falls as discards pile up: with 10
    // made it is 55, otherwise the drawn tile goes.
    const int32_t p = n < 4 ? 100 : n < 7 ? 70 : n < 14 ? 55 : n < 18 ? 40 : 30;
    if (EngineRand() % 100 < p) return EngineRand() % 13;
    return kDrawnSlot;
}

int32_t MahjongComSetReady(int32_t com, int32_t tileId) {
    if (!ValidCom(com) || MahjongTargetAvailable(com) == 0) return 0;
    TMahjongState& state = GetMahjongState();
    // Fills the whole hand first; one slot, e, is then chosen to be left out.
    DrawPreparedHand(&state, com);
    const int32_t pattern = state.comLevels[com];
    int e = kDrawnSlot;
    if (pattern == kLeaveOutPairPattern) {
        e = kDrawnSlot;
        for (int slot = 0; slot < kDrawnSlot; ++slot) {
            if (Row(state.comTargetMelds, com)[slot] == 0) {
                e = slot;
                break;
            }
        }
    } else if (pattern != kLeaveOutDrawnPattern) {
        // The cap leaves at least one slot to choose from, so the remainder is never taken by
        // zero.
        const int m = std::min(CountLeadingMeldSlots(Row(state.comMeldStates, com)), kDrawnSlot);
        const int first = m + EngineRand() % (kHandSlots - m);
        const int32_t firstScore = TrialScore(&state, com, first, tileId);
        const int second = m + EngineRand() % (kHandSlots - m);
        const int32_t secondScore = TrialScore(&state, com, second, tileId);
        // Both picks may be the same slot; on equal scores the first stays.
        e = secondScore > firstScore ? second : first;
        MahjongReturnToWall(Row(state.comPreparedHands, com)[e]);
    }
    int32_t* prepared = Row(state.comPreparedHands, com);
    // The drawn tile fills the gap, leaving the drawn slot empty. When e is the drawn slot itself,
    // its tile is simply dropped from the hand.
    prepared[e] = prepared[kDrawnSlot];
    prepared[kDrawnSlot] = kEmptySlot;
    // Also replaces what the trials left in the hand row.
    std::copy(prepared, prepared + kHandSlots, Row(state.comHands, com));
    return 1;
}

int32_t MahjongComSetComplete(int32_t com) {
    if (!ValidCom(com) || MahjongTargetAvailable(com) == 0) return 0;
    TMahjongState& state = GetMahjongState();
    DrawPreparedHand(&state, com);
    // No slot is left out here, so the drawn slot keeps its tile, unlike in MahjongComSetReady.
    std::copy(Row(state.comPreparedHands, com), Row(state.comPreparedHands, com) + kHandSlots, Row(state.comHands, com));
    return 1;
}

void MahjongComResetHand(int32_t com) {
    if (ValidCom(com)) RebuildComHand(&GetMahjongState(), com);
}
