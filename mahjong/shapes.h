// Winning shapes and waits: kind counts of a hand's concealed tiles, the
// pair candidates, the shape test, the wait search and furiten.
#pragma once
#include <cstdint>

#include "mahjong/mahjong_state.h"

inline constexpr int kPairCandidateSlots = 8;  // ascending kinds, 0 ends
inline constexpr int kWaitListSlots = 14;      // ascending kinds, -1 ends

enum TMahjongShape : int32_t {
    kShapeNone = 0,
    kShapeMelds = 1,
    kShapeSevenPairs = 2,
    kShapeThirteenOrphans = 3,
};

// Fills the shared counts from the hand's concealed slots (a concealed
// slot holding no tile ends the walk) and rebuilds the pair candidates.
void MahjongCountHand(const int32_t* hand, const int32_t* melds);
// Rebuilds the pair candidates from the shared counts.
void MahjongBuildPairCandidates();
// The shared counts (40 by kind) and pair candidates of the last count.
int32_t* GetShapeCounts();
const int32_t* GetPairCandidates();
// The shape of the hand, or of the shared counts and candidates when
// `hand` is null.
int32_t MahjongIsAgari(const int32_t* hand, const int32_t* melds);
// The kinds the hand's slots 0 to 12 wait on, into the wait list; their
// number. Slot 13 is left out of the search.
int MahjongFindWaits(int32_t* hand, const int32_t* melds);
// The wait list of the last search.
const int32_t* MahjongGetWaitList();
// 1 when a kind of the player's own discards is one of its waits.
int32_t MahjongIsFuriten(int32_t player);
// The waits of the player's hand (0 for another player).
int MahjongFindPlayerWaits(int32_t player);
