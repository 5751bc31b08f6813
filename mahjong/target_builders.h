// The pieces a computer player's target hand is built from: the work
// record of one target, the meld builders by group, and the base hands
// that the pattern builders combine.
#pragma once
#include <cstdint>
#include <span>

#include "mahjong/tiles.h"

// Draws of a random meld before it falls back to group 0, and the bound on
// the other drawing loops.
inline constexpr int kFailedDrawsBeforeAnyGroup = 100;
// White, green and red, in the order a draw from them picks.
inline constexpr int32_t kDragonKinds[] = {35, 36, 37};

// One target under construction. Kinds fill from the first free slot (-1);
// every tile put in is taken from the pool, a copy of the player count's
// count table that is independent of the wall.
struct TMahjongTarget {
    int32_t kinds[kHandSlots];
    int32_t melds[kHandSlots];  // 0 pair or free, 1-3 run, 4 triplet
    int32_t pool[kKindCount];
    int32_t riichi;
    int32_t call;
    int32_t players;
    bool favoured;  // the favoured computer player (one pattern asks)
};

// Meld groups: which kinds a pair, triplet or run may use.
enum TMahjongGroup : int32_t {
    kGroupAny = 0,
    kGroupSimples = 1,
    kGroupCharacters = 2,
    kGroupCircles = 3,
    kGroupBamboo = 4,
    kGroupHonours = 5,
    kGroupOutside = 6,  // pairs of terminals and honours, dragon triplets, runs with a terminal
    kGroupDragons = 7,  // dragon pairs, runs as group 0
    kGroupTerminalTriplets = 8,
};

// A fresh target for the player count (the pool from its count table;
// empty for a count outside 2 to 4).
void StartMahjongTarget(TMahjongTarget* target, int32_t players, bool favoured);
// Puts every target kind back into the pool and frees all slots.
void ClearMahjongTarget(TMahjongTarget* target);
// Slots still free.
int CountFreeTargetSlots(const TMahjongTarget* target);
// Whether some target slot holds the kind.
bool TargetHoldsKind(const TMahjongTarget* target, int32_t kind);

// EngineRand() % n (0 for n below 1).
int32_t RandBelow(int32_t n);

// The random meld builders of a group; each finishes (group 0 after 100
// failed draws).
void MahjongAddPair(TMahjongTarget* target, int32_t group);
void MahjongAddTriplet(TMahjongTarget* target, int32_t group);
void MahjongAddRun(TMahjongTarget* target, int32_t group);
// A meld of a fixed kind (the run from `first`), no pool check.
void AddPairOfKind(TMahjongTarget* target, int32_t kind);
void AddTripletOfKind(TMahjongTarget* target, int32_t kind);
void AddRunFromKind(TMahjongTarget* target, int32_t first);
// A pair or triplet of the kind when the pool can supply it, else one of
// group 0.
void AddPairOrAny(TMahjongTarget* target, int32_t kind);
void AddTripletOrAny(TMahjongTarget* target, int32_t kind);
// The run from `first` when the pool holds it, else one of group 0.
void AddRunOrAny(TMahjongTarget* target, int32_t first);
// `count` random runs or triplets of the group, one after the other;
// AddRunsOrTriplets draws each as a run or a triplet, 1/2 each.
void AddRuns(TMahjongTarget* target, int32_t group, int count);
void AddTriplets(TMahjongTarget* target, int32_t group, int count);
void AddRunsOrTriplets(TMahjongTarget* target, int32_t group, int count);
// Whether the pool holds `count` of each kind of the run from `first`.
bool PoolHoldsRun(const TMahjongTarget* target, int32_t first, int32_t count);
// A kind of the list drawn until the pool holds `need` of it (with `run`,
// `need` of each kind of the run from it), at most `tries` draws; -1 when
// none was found.
int32_t DrawListedKind(const TMahjongTarget* target, std::span<const int32_t> kinds, int32_t need, bool run, int tries);

// The riichi and call flags of the target.
void SetTargetFlags(TMahjongTarget* target, int32_t riichi, int32_t call);

// The suit group of a random suit (characters, circles or bamboo).
int32_t RandomSuitGroup();
// The first kind of a suit group (1, 11 or 21).
int32_t SuitGroupBase(int32_t group);

// Base hands.
void MakeHandA(TMahjongTarget* target);
void MakeHandB(TMahjongTarget* target);
void MakeHandQ(TMahjongTarget* target, int32_t suitGroup);
void MahjongMakeHalfFlushHand(TMahjongTarget* target, int32_t suitGroup);
void MakeHandD(TMahjongTarget* target);
void MakeHandE(TMahjongTarget* target);
void MakeHandF(TMahjongTarget* target);
void MakeHandG(TMahjongTarget* target);
void MakeHandH(TMahjongTarget* target);
void MakeHandI(TMahjongTarget* target);
void MakeHandJ(TMahjongTarget* target);
void MakeHandK(TMahjongTarget* target);
void MakeHandL(TMahjongTarget* target);
void MakeHandM(TMahjongTarget* target);
void MakeHandO(TMahjongTarget* target);
void MakeHandY(TMahjongTarget* target);
// The flags of Q and N: riichi 1/2, else a call with chance 1/3.
void SetHalfFlushFlags(TMahjongTarget* target);
// The composition of N for a suit group, flags untouched.
void AddHalfFlushMelds(TMahjongTarget* target, int32_t suitGroup);
// The runs 1-2-3, 4-5-6, 7-8-9 of one suit drawn until the pool holds them
// (three runs of group 0 when no suit can).
void AddStraight(TMahjongTarget* target);
// Runs from one first number in all three suits; `checked`: the number is
// drawn until the pool holds all nine tiles.
void AddMixedTripleRuns(TMahjongTarget* target, bool checked);
