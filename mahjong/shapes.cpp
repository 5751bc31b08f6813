// Shape tests and the wait search (see shapes.h).
#include "mahjong/shapes.h"

#include <algorithm>

#include "mahjong/eval_context.h"
#include "mahjong/hands.h"

namespace {

// Decides whether a hand wins by counting its concealed tiles per kind and trying each possible
// pair, and finds waits by adding one tile of each kind in turn and asking again. The counts, pair
// candidates and wait list are shared by all calls, so a new count or search replaces the last
// one. The candidates must be rebuilt after the counts change, because the shape test reads both.
// Furiten compares a fresh wait list with the player's own discards.
constexpr int32_t kLastTileId = 400;  // a concealed slot at or above it holds no tile
constexpr int kLastSuitKind = 29;

int32_t Counts[kKindCount];
int32_t PairCandidates[kPairCandidateSlots];
// Starts as an empty list, so a read before the first search finds only the end mark.
int32_t WaitList[kWaitListSlots] = {kEndOfList};

bool IsThirteenOrphans(const int32_t* counts) {
    int32_t total = 0;
    for (int32_t kind : kTerminalHonourKinds) {
        if (counts[kind] == 0) return false;
        total += counts[kind];
    }
    // With all thirteen kinds present, a total of 14 means that exactly one of them is paired.
    return total == 14;
}

// A pair and melds with the candidate as the pair: runs and triplets
// greedily from the lowest suit kind, honours only as triplets.
bool FormsMelds(const int32_t* counts, int32_t pair) {
    int32_t work[kKindCount + 2] = {};
    std::copy(counts, counts + kKindCount, work);
    work[pair] -= 2;
    for (int kind = 1; kind <= kLastSuitKind; ++kind) {
        const int32_t c = work[kind];
        int runs = 0;
        // The lowest kind left can only start runs or form a triplet: 3 is a triplet, 4 a triplet
        // and a run, 2 two runs. For 2 2 3 3 4 4 the 2s start two runs, which bring 3 and 4 down
        // to 0.
        switch (c) {
            case 0:
            case 3: break;
            case 1:
            case 4: runs = 1; break;
            case 2: runs = 2; break;
            default: return false;
        }
        work[kind] = 0;
        work[kind + 1] -= runs;
        work[kind + 2] -= runs;
        if (work[kind + 1] < 0 || work[kind + 2] < 0) return false;
    }
    for (int kind = 31; kind <= 37; ++kind) {
        if (work[kind] != 0 && work[kind] != 3) return false;
    }
    return true;
}

}  // namespace

int32_t* GetShapeCounts() { return Counts; }
const int32_t* GetPairCandidates() { return PairCandidates; }
const int32_t* MahjongGetWaitList() { return WaitList; }

void MahjongBuildPairCandidates() {
    int n = 0;
    // Stops at seven entries so that the closing 0 fits; kind 0 is left out because it is the end
    // mark.
    for (int kind = 1; kind < kKindCount && n < kPairCandidateSlots - 1; ++kind) {
        if (Counts[kind] >= 2) PairCandidates[n++] = kind;
    }
    PairCandidates[n] = 0;
}

void MahjongCountHand(const int32_t* hand, const int32_t* melds) {
    std::fill(Counts, Counts + kKindCount, 0);
    for (int slot = 0; slot < kHandSlots; ++slot) {
        if (melds[slot] != kMeldConcealed) continue;
        const int32_t id = hand[slot];
        if (id < 0 || id >= kLastTileId) break;
        Counts[TileKind(id)]++;
    }
    MahjongBuildPairCandidates();
}

int32_t MahjongIsAgari(const int32_t* hand, const int32_t* melds) {
    if (hand != nullptr) MahjongCountHand(hand, melds);
    if (IsThirteenOrphans(Counts)) return kShapeThirteenOrphans;
    int pairs = 0;
    while (pairs < kPairCandidateSlots && PairCandidates[pairs] != 0) ++pairs;
    // Tested before the melds, so 1 1 2 2 3 3 7 7 8 8 9 9 with a further pair counts as seven
    // pairs although it also forms runs. Four of a kind is one candidate, not two.
    if (pairs == 7) return kShapeSevenPairs;
    for (int k = 0; k < pairs; ++k) {
        if (FormsMelds(Counts, PairCandidates[k])) return kShapeMelds;
    }
    return kShapeNone;
}

int MahjongFindWaits(int32_t* hand, const int32_t* melds) {
    const int32_t drawn = hand[kDrawnSlot];
    hand[kDrawnSlot] = kEmptySlot;
    MahjongCountHand(hand, melds);
    // Slot 13 was emptied only for the count, so the caller's hand comes back unchanged.
    hand[kDrawnSlot] = drawn;
    int n = 0;
    for (int kind = 0; kind < kKindCount && n < kWaitListSlots - 1; ++kind) {
        // A kind has four tiles, so one already held four times cannot be waited on.
        if (kValidKindFlags[kind] == 0 || Counts[kind] >= 4) continue;
        Counts[kind]++;
        MahjongBuildPairCandidates();
        if (MahjongIsAgari(nullptr, nullptr) != kShapeNone) WaitList[n++] = kind;
        Counts[kind]--;
    }
    WaitList[n] = kEndOfList;
    // Brings the candidates back in line with the restored counts.
    MahjongBuildPairCandidates();
    // The context points at the shared list, so the next search changes what it shows.
    GetMahjongEvalContext().waits = WaitList;
    return n;
}

int MahjongFindPlayerWaits(int32_t player) {
    TMahjongState& state = GetMahjongState();
    int32_t* hand = GetPlayerHand(&state, player);
    if (hand == nullptr) return 0;
    TMahjongEvalContext& context = GetMahjongEvalContext();
    context.hand = hand;
    context.melds = GetPlayerMeldStates(&state, player);
    context.calledFlags = GetPlayerCalledFlags(&state, player);
    return MahjongFindWaits(hand, context.melds);
}

int32_t MahjongIsFuriten(int32_t player) {
    TMahjongState& state = GetMahjongState();
    const int32_t* discards = player == kHumanPlayer                   ? state.myDiscards
                              : player >= 0 && player < kComCount ? state.comDiscards + player * kDiscardSlots
                                                                  : nullptr;
    if (discards == nullptr) return 0;
    MahjongFindPlayerWaits(player);
    for (int k = 0; k < kDiscardSlots && discards[k] != kEndOfList; ++k) {
        for (int w = 0; WaitList[w] != kEndOfList; ++w) {
            // One matching kind is enough: waits 2 and 5 with a discarded 5 give 1, even if no 2
            // was discarded.
            if (TileKind(discards[k]) == WaitList[w]) return 1;
        }
    }
    return 0;
}
