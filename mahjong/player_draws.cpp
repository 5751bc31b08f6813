// The human's draw and the dora indicator pick (see player_draws.h).
#include "mahjong/player_draws.h"

#include <initializer_list>

#include "engine/random.h"
#include "mahjong/com_players.h"
#include "mahjong/hand_value.h"
#include "mahjong/mahjong_state.h"
#include "mahjong/wall.h"

namespace {

// Draws the human's tile and picks dora indicators, either by a plain draw or by taking several
// tiles from the wall, keeping one and returning the rest. MahjongPlayerDraw first counts the hand
// into the kind work table; two luck rolls then decide between the best of five, the worst of five
// and a plain draw, and MahjongTileValue ranks the candidates from that table. The indicator pick
// looks for a computer player with a listed pattern and ranks candidates by how many of its target
// tiles they would make dora.
constexpr int kPlayerCandidates = 5;
constexpr int32_t kWinValue = 1000;
constexpr int kMaxDoraIndicators = 6;

// Patterns whose dora pick is steered: extra candidates, whether fewer
// matches are wanted, and whether the scan stops at this player.
struct TDoraPattern {
    int32_t pattern;
    int extra;
    bool fewest;
    bool stops;
};
constexpr TDoraPattern kDoraPatterns[] = {
    {24, 6, false, false}, {33, 9, false, false}, {41, 4, false, false}, {65, 9, false, true},
    {90, 9, false, true},  {73, 4, false, true},  {82, 4, true, true},   {96, 10, false, true},
};

const TDoraPattern* FindDoraPattern(int32_t pattern) {
    for (const TDoraPattern& p : kDoraPatterns) {
        if (p.pattern == pattern) return &p;
    }
    return nullptr;
}

// Candidates drawn one by one; the first best kept, the others returned
// in candidate order.
int32_t DrawBestOfFive(bool highest) {
    int32_t candidates[kPlayerCandidates];
    int32_t values[kPlayerCandidates];
    for (int k = 0; k < kPlayerCandidates; ++k) {
        candidates[k] = MahjongDrawFromWall();
        values[k] = MahjongTileValue(candidates[k]);
    }
    int best = -1;
    for (int k = 0; k < kPlayerCandidates; ++k) {
        // A draw that gave no tile cannot be chosen; if all five fail, the result is kEndOfList.
        if (!IsTileId(candidates[k])) continue;
        if (best < 0 || (highest ? values[k] > values[best] : values[k] < values[best])) best = k;
    }
    for (int k = 0; k < kPlayerCandidates; ++k) {
        if (k != best) MahjongReturnToWall(candidates[k]);
    }
    return best >= 0 ? candidates[best] : kEndOfList;
}

int CountDoraMatches(int32_t com, int32_t indicator) {
    if (!IsTileId(indicator)) return 0;
    // The indicator points at the kind after it, so the target is compared with the successor
    // kind; three slots of that kind count 3.
    const int32_t dora = kDoraSuccessorKinds[TileKind(indicator)];
    const int32_t* target = GetMahjongState().comTargetKinds + com * kHandSlots;
    int n = 0;
    for (int slot = 0; slot < kHandSlots; ++slot) n += target[slot] == dora ? 1 : 0;
    return n;
}

}  // namespace

int32_t MahjongTileValue(int32_t tileId) {
    if (!IsTileId(tileId)) return 0;
    TMahjongState& state = GetMahjongState();
    state.myHand[kDrawnSlot] = tileId;
    const int32_t total = MahjongEvaluatePlayer(kHumanPlayer);
    // Slot 13 is only borrowed for the trial and ends empty, so values must be taken before the
    // drawn tile is put there.
    state.myHand[kDrawnSlot] = kEmptySlot;
    if (total != 0) return kWinValue + total;
    const int32_t* w = GetKindWorkTable();
    const int32_t k = TileKind(tileId);
    // Honours form no runs: each copy held weighs 5, and each different terminal or honour kind in
    // the hand adds 1. Two copies among six such kinds give 5 * 2 + 6 = 16.
    if (k > 30) {
        int32_t present = 0;
        for (int32_t kind : kTerminalHonourKinds) present += w[kind] != 0 ? 1 : 0;
        return 5 * w[k] + present;
    }
    const int32_t n = k % 10;
    const int32_t base = k - n;
    int32_t value = 2 * w[k];
    // The bounds on n keep the neighbours in the same suit: for kind 11, k - 2 would be kind 9 of
    // another suit.
    if (n > 1) value += 2 * w[k - 1];
    if (n < 9) value += 2 * w[k + 1];
    if (n > 2) value += 2 * w[k - 2];
    if (n < 8) value += 2 * w[k + 2];
    if (n > 3) value += w[k - 3];
    if (n < 7) value += w[k + 3];
    // A bonus for filling a gap. With only a 4 and a 6 of the suit in the hand, a 5 gets 2 + 2
    // from its neighbours and 5 here, 9 in all.
    if (w[k] == 0 && n > 1 && n < 9 && w[k - 1] != 0 && w[k + 1] != 0) value += 5;
    for (int32_t m : {1, 3, 5, 7, 9}) value += w[base + m] != 0 ? 1 : 0;
    return value;
}

int32_t MahjongPlayerDraw() {
    TMahjongState& state = GetMahjongState();
    const int32_t allSlots[kHandSlots] = {};
    MahjongCountKinds(state.myHand, allSlots);
    // A luck of 23 covers 92 of the 460 remainders, about 20%, and 115 or more covers them all.
    // The 64-bit product keeps a huge script value from overflowing.
    if (EngineRand() % 460 < 4 * static_cast<int64_t>(state.myLuck)) return DrawBestOfFive(true);
    if (EngineRand() % 460 < 4 * static_cast<int64_t>(state.myUnluck)) return DrawBestOfFive(false);
    return MahjongDrawFromWall();
}

int32_t MahjongPickDoraIndicator() {
    const TMahjongState& state = GetMahjongState();
    int32_t order[kComCount] = {0, 1, 2};
    if (state.players == 4) {
        const int32_t start = EngineRand() % 3;
        for (int k = 0; k < kComCount; ++k) order[k] = (start + k) % 3;
    }
    // Only computer players are scanned: a game of three leaves players 0 and 1, and a count
    // outside 2 to 4 leaves none.
    const int scanned = state.players >= 2 && state.players <= 4 ? state.players - 1 : 0;
    int32_t chosen = -1;
    const TDoraPattern* rule = nullptr;
    for (int k = 0; k < scanned; ++k) {
        const TDoraPattern* p = FindDoraPattern(state.comLevels[order[k]]);
        if (p == nullptr) continue;
        chosen = order[k];
        rule = p;
        // Without a stop the scan goes on, and a later listed pattern takes over: 24 followed by
        // 65 steers by 65, and 65 followed by 24 does too.
        if (p->stops) break;
    }
    if (rule == nullptr) return MahjongDrawFromWall();
    int32_t kept = MahjongDrawFromWall();
    int keptMatches = CountDoraMatches(chosen, kept);
    for (int k = 0; k < rule->extra; ++k) {
        const int32_t candidate = MahjongDrawFromWall();
        const int matches = CountDoraMatches(chosen, candidate);
        // A real tile beats a failed draw, and a tie keeps the tile already held.
        const bool better = IsTileId(candidate) && (!IsTileId(kept) || (rule->fewest ? matches < keptMatches : matches > keptMatches));
        if (better) {
            MahjongReturnToWall(kept);
            kept = candidate;
            keptMatches = matches;
        } else {
            MahjongReturnToWall(candidate);
        }
    }
    return kept;
}

void MahjongAddDora() {
    TMahjongState& state = GetMahjongState();
    int count = 0;
    while (count < kDoraSlots && state.dora[count] != kEndOfList) ++count;
    // A list without its -1 within the twelve counts as full.
    if (count >= kMaxDoraIndicators) return;
    // Both lists are written at the same index, which comes from the dora list alone; the ura-dora
    // indicator is a separate pick made second.
    state.dora[count] = MahjongPickDoraIndicator();
    state.uraDora[count] = MahjongPickDoraIndicator();
}
