// Meld builders and base hands of the target hands (see target_builders.h).
#include "mahjong/target_builders.h"


#include "engine/random.h"

namespace {

// Builds a target hand by filling fourteen kind slots from slot 0 up and taking the placed tiles
// out of a pool that counts each kind. StartMahjongTarget must come first, as it marks the slots
// free and fills the pool. The random adders draw kinds until one fits the group and the pool, the
// fixed-kind adders place a given kind without asking the pool, and the OrAny helpers choose
// between the two. The hand makers combine these, usually as a pair and four melds, and most also
// set the riichi and call flags.
constexpr int32_t kNorth = 34;
constexpr int32_t kWhite = 35;
constexpr int32_t kRed = 37;

bool IsSimple(int32_t kind) {
    const int32_t n = kind % 10;
    return kind < 30 && n >= 2 && n <= 8;
}
bool IsTerminalOrHonour(int32_t kind) {
    return IsUsedKind(kind) && (kind > 30 || kind % 10 == 1 || kind % 10 == 9);
}

bool IsDragon(int32_t kind) { return kind >= kWhite && kind <= kRed; }

// Whether a pair (or a triplet) of the kind belongs to the group. The two
// differ in three groups: outside pairs are terminals and honours, outside
// triplets dragons; dragon pairs and terminal triplets have no other side.
bool IsSetKind(int32_t group, int32_t kind, bool triplet) {
    // Unused kinds are refused first, so the group that takes any kind needs no test of its own.
    if (!IsUsedKind(kind)) return false;
    switch (group) {
        case kGroupAny: return true;
        case kGroupSimples: return IsSimple(kind);
        case kGroupCharacters: return kind >= 1 && kind <= 9;
        case kGroupCircles: return kind >= 11 && kind <= 19;
        case kGroupBamboo: return kind >= 21 && kind <= 29;
        case kGroupHonours: return kind >= 31 && kind <= 37;
        case kGroupOutside: return triplet ? IsDragon(kind) : IsTerminalOrHonour(kind);
        case kGroupDragons: return !triplet && IsDragon(kind);
        case kGroupTerminalTriplets: return triplet && IsTerminalOrHonour(kind);
        default: return false;
    }
}

// Judges a run by its lowest kind. Simples stop at 6 because 6 7 8 is the last run without a 9,
// and the outside group takes only 1 2 3 and 7 8 9. Groups without runs, such as honours, refuse
// every kind, and MahjongAddRun then falls back to any group.
bool IsRunFirst(int32_t group, int32_t first) {
    if (first >= 30) return false;
    const int32_t n = first % 10;
    const int32_t suit = first / 10;
    switch (group) {
        case kGroupAny:
        case kGroupDragons: return n >= 1 && n <= 7;
        case kGroupSimples: return n >= 2 && n <= 6;
        case kGroupCharacters: return suit == 0 && n >= 1 && n <= 7;
        case kGroupCircles: return suit == 1 && n >= 1 && n <= 7;
        case kGroupBamboo: return suit == 2 && n >= 1 && n <= 7;
        case kGroupOutside: return n == 1 || n == 7;
        default: return false;
    }
}

// With three players the characters are only 1 and 9: a character group
// builds as group 0.
int32_t EffectiveGroup(const TMahjongTarget* target, int32_t group) {
    return target->players == 3 && group == kGroupCharacters ? kGroupAny : group;
}

// Slots fill from 0 without gaps, so everything from the first end mark on is free.
int FirstFreeSlot(const TMahjongTarget* target) {
    for (int slot = 0; slot < kHandSlots; ++slot) {
        if (target->kinds[slot] == kEndOfList) return slot;
    }
    return kHandSlots;
}

// Puts `count` slots of the kind with the meld state at the first free
// slots; nothing when they do not fit.
void PutSame(TMahjongTarget* target, int32_t kind, int count, int32_t meld) {
    const int slot = FirstFreeSlot(target);
    if (slot + count > kHandSlots || !IsKindIndex(kind)) return;
    for (int k = 0; k < count; ++k) {
        target->kinds[slot + k] = kind;
        target->melds[slot + k] = meld;
    }
    // The pool is lowered without a test; a caller that must not overdraw it checks first.
    target->pool[kind] -= count;
}

// Draws kinds until one fits the group, the player count and the pool. After
// kFailedDrawsBeforeAnyGroup misses the group is dropped, which ends the loop for a group without
// a fitting kind, such as a triplet of the dragon group. There is no other way out, so some kind
// must still have the needed number of tiles.
int32_t DrawSetKind(TMahjongTarget* target, int32_t group, int32_t need, bool triplet) {
    group = EffectiveGroup(target, group);
    for (int failures = 0;; ++failures) {
        if (failures >= kFailedDrawsBeforeAnyGroup) group = kGroupAny;
        const int32_t k = RandBelow(kKindCount);
        if (!IsSetKind(group, k, triplet) || (k == kNorth && target->players == 3) || target->pool[k] < need) continue;
        return k;
    }
}

}  // namespace

// An n of 0 or less gives 0 without a roll, which avoids a division by zero.
int32_t RandBelow(int32_t n) { return n > 0 ? EngineRand() % n : 0; }

void StartMahjongTarget(TMahjongTarget* target, int32_t players, bool favoured) {
    *target = TMahjongTarget{};
    // Free slots are recognised by kEndOfList, so slots left at 0 would look taken.
    for (int slot = 0; slot < kHandSlots; ++slot) target->kinds[slot] = kEndOfList;
    // Without a count table the pool stays at 0, and the random adders need a filled pool to
    // finish.
    if (const int32_t* counts = GetKindCounts(players)) {
        for (int kind = 0; kind < kKindCount; ++kind) target->pool[kind] = counts[kind];
    }
    target->players = players;
    target->favoured = favoured;
}

// Returns the tiles to the pool before it empties the slots, so another hand can be built in the
// same target. The riichi and call flags, the player count and the favoured mark stay.
void ClearMahjongTarget(TMahjongTarget* target) {
    for (int slot = 0; slot < kHandSlots; ++slot) {
        if (IsKindIndex(target->kinds[slot])) target->pool[target->kinds[slot]]++;
        target->kinds[slot] = kEndOfList;
        target->melds[slot] = 0;
    }
}

int CountFreeTargetSlots(const TMahjongTarget* target) { return kHandSlots - FirstFreeSlot(target); }

bool TargetHoldsKind(const TMahjongTarget* target, int32_t kind) {
    for (int32_t k : target->kinds) {
        if (k == kind) return true;
    }
    return false;
}

void MahjongAddPair(TMahjongTarget* target, int32_t group) {
    PutSame(target, DrawSetKind(target, group, 2, false), 2, 0);
}

void MahjongAddTriplet(TMahjongTarget* target, int32_t group) {
    PutSame(target, DrawSetKind(target, group, 3, true), 3, kMeldPon);
}

// Draws like DrawSetKind, but over the kind numbers 0 to 29. The pool must hold a tile of each of
// the three kinds, so the run it places cannot overdraw.
void MahjongAddRun(TMahjongTarget* target, int32_t group) {
    group = EffectiveGroup(target, group);
    for (int failures = 0;; ++failures) {
        if (failures >= kFailedDrawsBeforeAnyGroup) group = kGroupAny;
        const int32_t d = RandBelow(30);
        if (IsRunFirst(group, d) && PoolHoldsRun(target, d, 1)) {
            AddRunFromKind(target, d);
            return;
        }
    }
}

void AddPairOfKind(TMahjongTarget* target, int32_t kind) { PutSame(target, kind, 2, 0); }

void AddTripletOfKind(TMahjongTarget* target, int32_t kind) { PutSame(target, kind, 3, kMeldPon); }

// Gives the three slots rising chi states, so each shows its place in the run: a first kind of 12
// fills 12, 13 and 14. With fewer than three free slots it does nothing, and checking the pool is
// left to the caller.
void AddRunFromKind(TMahjongTarget* target, int32_t first) {
    const int slot = FirstFreeSlot(target);
    if (slot + 3 > kHandSlots || first < 0 || first + 2 >= kKindCount) return;
    for (int k = 0; k < 3; ++k) {
        target->kinds[slot + k] = first + k;
        target->melds[slot + k] = kMeldChiFirst + k;
        target->pool[first + k]--;
    }
}

// A kind of -1, which DrawListedKind gives when it finds none, or a kind with too few tiles left
// is replaced by a random pair, so the hand does not come out two slots short.
void AddPairOrAny(TMahjongTarget* target, int32_t kind) {
    if (IsKindIndex(kind) && target->pool[kind] >= 2) {
        AddPairOfKind(target, kind);
    } else {
        MahjongAddPair(target, kGroupAny);
    }
}

void AddTripletOrAny(TMahjongTarget* target, int32_t kind) {
    if (IsKindIndex(kind) && target->pool[kind] >= 3) {
        AddTripletOfKind(target, kind);
    } else {
        MahjongAddTriplet(target, kGroupAny);
    }
}

void AddRunOrAny(TMahjongTarget* target, int32_t first) {
    if (PoolHoldsRun(target, first, 1)) {
        AddRunFromKind(target, first);
    } else {
        MahjongAddRun(target, kGroupAny);
    }
}

void AddRuns(TMahjongTarget* target, int32_t group, int count) {
    for (int k = 0; k < count; ++k) MahjongAddRun(target, group);
}

void AddTriplets(TMahjongTarget* target, int32_t group, int count) {
    for (int k = 0; k < count; ++k) MahjongAddTriplet(target, group);
}

// Each meld has its own even roll, so two melds can be two runs, two triplets or one of each.
void AddRunsOrTriplets(TMahjongTarget* target, int32_t group, int count) {
    for (int k = 0; k < count; ++k) {
        if (RandBelow(2) == 0) {
            MahjongAddRun(target, group);
        } else {
            MahjongAddTriplet(target, group);
        }
    }
}

// A count of 2 asks whether the same run can be placed twice. Only the table bounds are checked,
// not the suit, so callers must pass a kind that can start a run.
bool PoolHoldsRun(const TMahjongTarget* target, int32_t first, int32_t count) {
    if (first < 0 || first + 2 >= kKindCount) return false;
    for (int k = 0; k < 3; ++k) {
        if (target->pool[first + k] < count) return false;
    }
    return true;
}

// Picks from the list at random, up to the given number of tries. The list must not be empty, and
// without the run option its entries index the pool directly, so they must be valid kinds. A
// result of -1 makes the OrAny helpers take any kind.
int32_t DrawListedKind(const TMahjongTarget* target, std::span<const int32_t> kinds, int32_t need, bool run, int tries) {
    for (int k = 0; k < tries; ++k) {
        const int32_t kind = kinds[RandBelow(static_cast<int32_t>(kinds.size()))];
        if (run ? PoolHoldsRun(target, kind, need) : target->pool[kind] >= need) return kind;
    }
    return -1;
}

void SetTargetFlags(TMahjongTarget* target, int32_t riichi, int32_t call) {
    target->riichi = riichi;
    target->call = call;
}

// Relies on the three suit groups having consecutive numbers from kGroupCharacters on.
int32_t RandomSuitGroup() { return kGroupCharacters + RandBelow(3); }

// The lowest kind of the suit; adding 0 to 8 reaches the rest, so circles go from 11 to 19.
int32_t SuitGroupBase(int32_t group) {
    switch (group) {
        case kGroupCircles: return 11;
        case kGroupBamboo: return 21;
        default: return 1;
    }
}

namespace {

// Twice a run (chance 2/3) or a triplet (1/3) of the group.
void AddTwoMostlyRuns(TMahjongTarget* target, int32_t group) {
    for (int k = 0; k < 2; ++k) {
        if (RandBelow(3) < 2) {
            MahjongAddRun(target, group);
        } else {
            MahjongAddTriplet(target, group);
        }
    }
}

}  // namespace

void SetHalfFlushFlags(TMahjongTarget* target) {
    const int32_t riichi = RandBelow(2);
    // The call flag is rolled only without riichi, so the two are never set together: riichi comes
    // up in 1/2 of the hands, call in 1/2 * 1/3 = 1/6 and neither in 1/3.
    SetTargetFlags(target, riichi, riichi == 0 && RandBelow(3) == 0 ? 1 : 0);
}

// The pair, two runs and two melds of either sort fill 2 + 3 + 3 + 6 = 14 slots. The outside group
// makes the second run 1 2 3 or 7 8 9, unless the draw has to fall back to any group.
void MakeHandA(TMahjongTarget* target) {
    SetTargetFlags(target, 1, 0);
    MahjongAddPair(target, kGroupAny);
    MahjongAddRun(target, kGroupAny);
    MahjongAddRun(target, kGroupOutside);
    AddRunsOrTriplets(target, kGroupAny, 2);
}

// Draws all its parts from the numbers 2 to 8 as long as the pool can serve them, and sets the
// call flag one time in three.
void MakeHandB(TMahjongTarget* target) {
    SetTargetFlags(target, 0, RandBelow(3) == 0 ? 1 : 0);
    MahjongAddPair(target, kGroupSimples);
    AddRuns(target, kGroupSimples, 2);
    AddRunsOrTriplets(target, kGroupSimples, 2);
}

// Asks for the same suit in all five parts. With three players a character hand loses that limit,
// because EffectiveGroup widens the group.
void MakeHandQ(TMahjongTarget* target, int32_t suitGroup) {
    SetHalfFlushFlags(target);
    MahjongAddPair(target, suitGroup);
    MahjongAddTriplet(target, suitGroup);
    MahjongAddRun(target, suitGroup);
    AddTwoMostlyRuns(target, suitGroup);
}

// The pair is asked from the honours, and two times in three the triplet as well; the runs can
// only come from the suit. No flags are set here, so a caller can choose its own.
void AddHalfFlushMelds(TMahjongTarget* target, int32_t suitGroup) {
    MahjongAddPair(target, kGroupHonours);
    if (RandBelow(3) < 2) {
        MahjongAddTriplet(target, kGroupHonours);
    } else {
        MahjongAddTriplet(target, suitGroup);
    }
    MahjongAddRun(target, suitGroup);
    AddTwoMostlyRuns(target, suitGroup);
}

void MahjongMakeHalfFlushHand(TMahjongTarget* target, int32_t suitGroup) {
    SetHalfFlushFlags(target);
    AddHalfFlushMelds(target, suitGroup);
}

void MakeHandD(TMahjongTarget* target) {
    SetTargetFlags(target, 1, 0);
    for (int32_t kind : kTerminalHonourKinds) PutSame(target, kind, 1, 0);
    // The loop placed thirteen single tiles; repeating one of them forms the pair and brings the
    // hand to 14.
    PutSame(target, kTerminalHonourKinds[RandBelow(kTerminalHonourCount)], 1, 0);
}

void MakeHandE(TMahjongTarget* target) {
    SetTargetFlags(target, 1, 0);
    MahjongAddPair(target, kGroupAny);
    AddRuns(target, kGroupAny, 4);
}

void MakeHandF(TMahjongTarget* target) {
    SetTargetFlags(target, 1, 0);
    MahjongAddPair(target, kGroupAny);
    bool placed = false;
    // Bounded: with three players no character run can be doubled.
    for (int tries = 0; tries < kFailedDrawsBeforeAnyGroup && !placed; ++tries) {
        // An offset of 0 to 6 keeps the run inside its suit: base 11 with offset 3 gives 14 15 16,
        // placed twice.
        const int32_t first = SuitGroupBase(RandomSuitGroup()) + RandBelow(7);
        if (!PoolHoldsRun(target, first, 2)) continue;
        AddRunFromKind(target, first);
        AddRunFromKind(target, first);
        placed = true;
    }
    // Two separate runs take the same six slots, so the hand still fills up.
    if (!placed) AddRuns(target, kGroupAny, 2);
    MahjongAddRun(target, kGroupAny);
    MahjongAddTriplet(target, kGroupAny);
}

void MakeHandG(TMahjongTarget* target) {
    SetTargetFlags(target, 1, 0);
    for (int pair = 0; pair < 7; ++pair) {
        int32_t kind = -1;
        for (int tries = 0; tries < kFailedDrawsBeforeAnyGroup && kind < 0; ++tries) {
            // Three times in four an honour from 31 to 37, otherwise any number of a random suit.
            const int32_t k = RandBelow(4) == 0 ? SuitGroupBase(RandomSuitGroup()) + RandBelow(9) : 31 + RandBelow(7);
            // A kind already paired has at most 2 left, so pairs never repeat.
            if (target->pool[k] >= 3) kind = k;
        }
        // If the random tries find nothing, the lowest fitting kind is taken, so a pair is left
        // out only when no used kind has three tiles left.
        for (int k = 0; k < kKindCount && kind < 0; ++k) {
            if (IsUsedKind(k) && target->pool[k] >= 3) kind = k;
        }
        if (kind >= 0) AddPairOfKind(target, kind);
    }
}

// Adds a run of the same numbers in each suit: n = 3 gives 3 4 5, 13 14 15 and 23 24 25.
// Unchecked, it places them without asking the pool. Checked, it rolls n again until all three
// runs are available, and otherwise adds three random runs, which fill the same nine slots.
void AddMixedTripleRuns(TMahjongTarget* target, bool checked) {
    int32_t n = 1 + RandBelow(7);
    if (checked) {
        bool found = false;
        for (int tries = 0; tries < kFailedDrawsBeforeAnyGroup && !found; ++tries) {
            n = 1 + RandBelow(7);
            found = PoolHoldsRun(target, n, 1) && PoolHoldsRun(target, 10 + n, 1) && PoolHoldsRun(target, 20 + n, 1);
        }
        if (!found) {
            AddRuns(target, kGroupAny, 3);
            return;
        }
    }
    AddRunFromKind(target, n);
    AddRunFromKind(target, 10 + n);
    AddRunFromKind(target, 20 + n);
}

// The unchecked runs go in first; the triplet and the pair then draw on what these leave in the
// pool.
void MakeHandH(TMahjongTarget* target) {
    SetTargetFlags(target, 0, 1);
    AddMixedTripleRuns(target, false);
    MahjongAddTriplet(target, kGroupAny);
    MahjongAddPair(target, kGroupAny);
}

void MakeHandI(TMahjongTarget* target) {
    SetTargetFlags(target, 0, 1);
    MahjongAddPair(target, kGroupAny);
    AddTriplets(target, kGroupAny, 4);
}

// For a triplet the outside group means dragons, so the first triplet is asked from those and the
// second from all honours the pool still holds three of.
void MakeHandJ(TMahjongTarget* target) {
    SetTargetFlags(target, 0, 1);
    MahjongAddPair(target, kGroupAny);
    MahjongAddTriplet(target, kGroupOutside);
    MahjongAddTriplet(target, kGroupHonours);
    AddRuns(target, kGroupAny, 2);
}

// Here the pair goes in before the runs and may take tiles they need, so the runs are checked
// against the pool.
void MakeHandK(TMahjongTarget* target) {
    SetTargetFlags(target, 0, 1);
    MahjongAddPair(target, kGroupAny);
    AddMixedTripleRuns(target, true);
    MahjongAddTriplet(target, kGroupAny);
}

// Two times in three an A hand, otherwise a half flush in circles; the chosen maker sets the
// flags.
void MakeHandL(TMahjongTarget* target) {
    if (RandBelow(3) < 2) {
        MakeHandA(target);
    } else {
        MahjongMakeHalfFlushHand(target, kGroupCircles);
    }
}

void AddStraight(TMahjongTarget* target) {
    for (int tries = 0; tries < kFailedDrawsBeforeAnyGroup; ++tries) {
        const int32_t base = SuitGroupBase(RandomSuitGroup());
        // All three runs are tested before any is placed, so a failed try leaves nothing behind.
        // In circles they start at 11, 14 and 17.
        if (!PoolHoldsRun(target, base, 1) || !PoolHoldsRun(target, base + 3, 1) || !PoolHoldsRun(target, base + 6, 1))
            continue;
        for (int k = 0; k < 3; ++k) AddRunFromKind(target, base + 3 * k);
        return;
    }
    AddRuns(target, kGroupAny, 3);
}

void MakeHandM(TMahjongTarget* target) {
    SetTargetFlags(target, 0, 1);
    MahjongAddPair(target, kGroupAny);
    AddStraight(target);
    MahjongAddTriplet(target, kGroupAny);
}

namespace {

constexpr int32_t kHandOSetKinds[] = {11, 12, 13, 14, 16, 17, 18, 21, 22, 23, 24, 26, 28, 31, 32, 33, 34, 35, 36};
// Each first kind keeps its run inside one suit: the highest ones, 16 and 26, end at 18 and 28.
constexpr int32_t kHandORunFirsts[] = {11, 12, 13, 14, 16, 21, 22, 23, 24, 25, 26};

}  // namespace

void MakeHandO(TMahjongTarget* target) {
    SetTargetFlags(target, 0, 0);
    // When the listed kinds run out, the draw gives -1 and the helper takes any kind, so the hand
    // still reaches 2 + 6 + 6 = 14 slots.
    AddPairOrAny(target, DrawListedKind(target, kHandOSetKinds, 2, false, kFailedDrawsBeforeAnyGroup));
    for (int k = 0; k < 2; ++k)
        AddTripletOrAny(target, DrawListedKind(target, kHandOSetKinds, 3, false, kFailedDrawsBeforeAnyGroup));
    for (int k = 0; k < 2; ++k)
        AddRunOrAny(target, DrawListedKind(target, kHandORunFirsts, 1, true, kFailedDrawsBeforeAnyGroup));
}

// Sets no flags, so the riichi and call values already in the target stay. The dragon triplet goes
// first, before the random draws can use up the dragons.
void MakeHandY(TMahjongTarget* target) {
    AddTripletOrAny(target, DrawListedKind(target, kDragonKinds, 3, false, kFailedDrawsBeforeAnyGroup));
    MahjongAddPair(target, kGroupAny);
    AddRuns(target, kGroupAny, 2);
    MahjongAddTriplet(target, kGroupAny);
}
