// Target-hand set-up (see target_hands.h).
#include "mahjong/target_hands.h"

#include "engine/random.h"
#include "mahjong/mahjong_state.h"
#include "mahjong/target_builders.h"
#include "mahjong/target_patterns.h"
#include "mahjong/wall.h"
#include "shell/services/config_getters.h"

namespace {

// Indexed by GetNanido(), 0 to 4. The top offset 5 gives a progress of 9 to 11, still below the 12
// that pattern 59 gets.
constexpr int32_t kDifficultyOffsets[] = {0, 1, 2, 3, 5};
constexpr int32_t kThirteenOrphansPattern = 59;
constexpr int32_t kThirteenOrphansProgress = 12;

// Special matches give 5 to 7 with chance 1/3 and otherwise 4 to 6. Two-player games use 4 to 6
// whatever the difficulty, and a difficulty outside 0 to 4 counts as offset 0.
int32_t DrawProgress(const TMahjongState& state) {
    if (state.specialMatch != 0) {
        if (RandBelow(3) == 0) return 5 + RandBelow(3);
        return 4 + RandBelow(3);
    }
    if (state.players == 2) return 4 + RandBelow(3);
    const int difficulty = GetNanido();
    const int32_t offset = difficulty >= 0 && difficulty <= 4 ? kDifficultyOffsets[difficulty] : 0;
    return offset + 4 + RandBelow(3);
}

// An id out of range gets a default hand. A pattern whose flag is 0 gives way to a generic hand
// half the time, while flag 1 keeps its own builder every time.
void BuildTarget(TMahjongTarget* target, int32_t patternId) {
    if (patternId < kFirstPatternId || patternId > kLastPatternId) {
        BuildDefaultHand(target, RandBelow(4));
    } else if (GetPatternFlag(patternId) == 0 && RandBelow(4) < 2) {
        BuildGenericHand(target, RandBelow(4));
    } else {
        BuildPatternHand(target, patternId);
    }
}

}  // namespace

void MahjongSortSeatKeys(int32_t* keys, int32_t* seats, int count) {
    // Insertion sort: stable, and there are at most three seats.
    for (int i = 1; i < count; ++i) {
        const int32_t key = keys[i];
        const int32_t seat = seats[i];
        int j = i;
        // The strict comparison leaves equal keys in place: keys 3, 7, 7 with seats 0, 1, 2 become
        // 7, 7, 3 with seats 1, 2, 0.
        while (j > 0 && keys[j - 1] < key) {
            keys[j] = keys[j - 1];
            seats[j] = seats[j - 1];
            --j;
        }
        keys[j] = key;
        seats[j] = seat;
    }
}

void MahjongBuildTargetHands() {
    TMahjongState& state = GetMahjongState();
    if (GetKindCounts(state.players) == nullptr) return;
    const int comCount = state.players - 1;
    int32_t keys[kComCount] = {};
    int32_t seats[kComCount] = {};
    for (int com = 0; com < comCount; ++com) {
        const int64_t weight = state.comStrength[com] < 0 ? 0 : state.comStrength[com];
        // The modulus is at least 4, so it is never zero, and the 64-bit weight keeps 4 * weight
        // from overflowing. Strength 0 draws 0 to 3, strength 2 draws 0 to 11.
        keys[com] = static_cast<int32_t>(EngineRand() % (4 * weight + 4));
        seats[com] = com;
    }
    MahjongSortSeatKeys(keys, seats, comCount);
    state.favouredCom = seats[0];
    for (int order = 0; order < comCount; ++order) {
        const int com = seats[order];
        TMahjongTarget target;
        StartMahjongTarget(&target, state.players, order == 0);
        state.comHandProgress[com] = DrawProgress(state);
        const int32_t patternId = state.comLevels[com];
        BuildTarget(&target, patternId);
        if (patternId == kThirteenOrphansPattern) state.comHandProgress[com] = kThirteenOrphansProgress;
        // Only the player with the highest key, built first, has its target reserved in the wall.
        if (order == 0) {
            for (int32_t kind : target.kinds) MahjongReserveKind(kind);
        }
        for (int slot = 0; slot < kHandSlots; ++slot) {
            state.comTargetKinds[com * kHandSlots + slot] = target.kinds[slot];
            state.comTargetMelds[com * kHandSlots + slot] = target.melds[slot];
        }
        state.comWantsRiichi[com] = target.riichi;
        state.comCallMode[com] = target.call;
        state.comReady[com] = 0;
    }
}
