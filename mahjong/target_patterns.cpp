// The pattern builders (see target_patterns.h). Chances are those of the
// builders' own draws; flags set after a hand replace the hand's own.
#include "mahjong/target_patterns.h"

#include <cstddef>
#include <initializer_list>
#include <span>

namespace {

// Serves both as a branch choice and directly as a riichi or call flag, so the result has to stay
// 0 or 1.
int32_t Coin() { return RandBelow(2); }

// Random suit half flush or flush hands.
void MakeHandN(TMahjongTarget* target) { MahjongMakeHalfFlushHand(target, RandomSuitGroup()); }
void MakeHandQRandom(TMahjongTarget* target) { MakeHandQ(target, RandomSuitGroup()); }

using THandMaker = void (*)(TMahjongTarget*);

// One of the hands, by weights out of their sum.
template <size_t N>
void MakeWeighted(TMahjongTarget* target, const THandMaker (&hands)[N], const int32_t (&weights)[N]) {
    int32_t total = 0;
    for (int32_t w : weights) total += w;
    // Each step takes the passed weight off the draw. With weights 1 and 3, a draw of 0 picks the
    // first hand, while 1 to 3 become 0 to 2, below 3, and pick the second. The weights must not
    // be negative and their sum must be above 0.
    int32_t draw = RandBelow(total);
    for (size_t k = 0; k < N; ++k) {
        if (draw < weights[k]) {
            hands[k](target);
            return;
        }
        draw -= weights[k];
    }
}

// One of the hands with equal chances.
template <size_t N>
void MakeOneOf(TMahjongTarget* target, const THandMaker (&hands)[N]) {
    // N comes from the array itself, so adding a hand to a list changes the chances of all the
    // others in it.
    hands[RandBelow(static_cast<int32_t>(N))](target);
}

// Two different suit groups.
void DrawTwoSuits(int32_t* i, int32_t* j) {
    *i = RandomSuitGroup();
    *j = kGroupCharacters + (*i - kGroupCharacters + 1 + RandBelow(2)) % 3;
}

// Patterns 53 and 55: a pair and a triplet, one of them of the special
// kind (-1: none could be found, both of group 0), then R R T of group 0.
void MakeSpecialPairOrTriplet(TMahjongTarget* target, int32_t kind) {
    if (Coin() == 0) {
        MahjongAddPair(target, kGroupAny);
        AddTripletOrAny(target, kind);
    } else {
        AddPairOrAny(target, kind);
        MahjongAddTriplet(target, kGroupAny);
    }
    // A pair, a triplet, two runs and a triplet make 2 + 3 + 6 + 3 = 14 tiles, one full target.
    AddRuns(target, kGroupAny, 2);
    MahjongAddTriplet(target, kGroupAny);
}

// The 7 of a suit whose pool holds three of it, or -1.
int32_t DrawSevenOfSuit(const TMahjongTarget* target) {
    // In the order of the suit groups, as a random suit group draws them.
    constexpr int32_t kSevens[] = {7, 17, 27};
    // Three tiles are asked for even though the kind may end up as the pair, because the coin in
    // MakeSpecialPairOrTriplet falls only after this draw.
    return DrawListedKind(target, kSevens, 3, false, kFailedDrawsBeforeAnyGroup);
}

// A kind of the list with enough in the pool, nine tries, else -1.
int32_t TryListedKind(const TMahjongTarget* target, std::span<const int32_t> kinds, int32_t need) {
    // The draws are random, so nine of them can miss a kind that the pool does hold. Callers pass
    // the -1 on to AddPairOrAny or AddTripletOrAny, which then build a meld of group 0.
    return DrawListedKind(target, kinds, need, false, 9);
}

constexpr int32_t kWhiteDragon = 35;

// With a single kind in the list every try tests the same count, so the result is simply 35 when
// the pool holds `need` whites and -1 otherwise.
int32_t WhiteIfAvailable(const TMahjongTarget* target, int32_t need) {
    constexpr int32_t kWhiteOnly[] = {kWhiteDragon};
    return TryListedKind(target, kWhiteOnly, need);
}

// Patterns 69 and 76.
void MakeWhiteTripletHand(TMahjongTarget* target) {
    MahjongAddPair(target, kGroupAny);
    // White is counted after the pair has left the pool. If that pair took two of four whites,
    // only two remain and the triplet comes from group 0 instead.
    AddTripletOrAny(target, WhiteIfAvailable(target, 3));
    AddRuns(target, kGroupAny, 3);
}

// The three dragons as two triplets and a pair; `suitedTail`: a triplet
// and a run of one random suit follow (else T(0) and R(0)).
void MakeThreeDragonsHand(TMahjongTarget* target, bool suitedTail) {
    // Each dragon is the pair with chance 1/3. The pair, two dragon triplets and the two melds of
    // the tail add up to 14 tiles.
    const int32_t pairDragon = 35 + RandBelow(3);
    for (int32_t dragon = 35; dragon <= 37; ++dragon) {
        if (dragon == pairDragon) {
            AddPairOrAny(target, dragon);
        } else {
            AddTripletOrAny(target, dragon);
        }
    }
    if (suitedTail) {
        // Drawn once and used for both melds. Calling RandomSuitGroup() for each would let the
        // tail spread over two suits.
        const int32_t suit = RandomSuitGroup();
        MahjongAddTriplet(target, suit);
        MahjongAddRun(target, suit);
    } else {
        MahjongAddTriplet(target, kGroupAny);
        MahjongAddRun(target, kGroupAny);
    }
    // Pattern 89 keeps these flags, while pattern 100 replaces them after the call.
    SetTargetFlags(target, 0, 1);
}

// Besides 91 and 94, this hand is the fallback of pattern 59 and the one that pattern 102 redraws,
// so a change here reaches all four.
void MakePattern91(TMahjongTarget* target) {
    const THandMaker hands[] = {MakeHandJ, MakeHandN, MakeHandI};
    MakeOneOf(target, hands);
    SetTargetFlags(target, 0, 1);
}

// The needs of all runs are summed before the pool is compared, so runs that share kinds are
// counted together. Firsts 1, 7, 7 need one each of 1 to 3 and two each of 7 to 9. Testing the
// runs one by one would pass with a single 7.
bool PoolHoldsAll(const TMahjongTarget* target, const int32_t* firsts, int count) {
    int32_t need[kKindCount] = {};
    for (int k = 0; k < count; ++k) {
        for (int d = 0; d < 3; ++d) need[firsts[k] + d]++;
    }
    for (int kind = 0; kind < kKindCount; ++kind) {
        if (target->pool[kind] < need[kind]) return false;
    }
    return true;
}

// Builds the low and the high run of one suit, one of them twice. With base 11 and coin 0 the
// firsts are 11, 11, 17: two of each kind from 11 to 13 and one of each from 17 to 19.
void MakePattern104Runs(TMahjongTarget* target) {
    for (int tries = 0; tries < kFailedDrawsBeforeAnyGroup; ++tries) {
        const int32_t base = SuitGroupBase(RandomSuitGroup());
        const int32_t firsts[3] = {base, Coin() == 0 ? base : base + 6, base + 6};
        // AddRunFromKind takes tiles without looking at the pool, so the test must come first. A
        // failed try draws both the suit and the doubled run anew.
        if (!PoolHoldsAll(target, firsts, 3)) continue;
        for (int32_t first : firsts) AddRunFromKind(target, first);
        return;
    }
    // Reached only when all 100 tries failed. The hand still gets its three runs, but they need
    // not share a suit.
    AddRuns(target, kGroupAny, 3);
}

// Pattern 59: thirteen orphans when the pool holds every tile of it.
bool PoolHoldsThirteenOrphans(const TMahjongTarget* target) {
    for (int32_t kind : kTerminalHonourKinds) {
        // The repeated tile may be any of them: two of each keeps every
        // choice drawable.
        if (target->pool[kind] < 2) return false;
    }
    return true;
}

// Expects a target with all slots free, since melds go into the first free ones. The cases that
// place melds themselves add one pair and four melds, 14 tiles. Cases that call a base hand set
// their flags after it, because the hand brings its own. Where no flags are set after a base hand,
// its own stay in force.
void MakeMixedPattern(TMahjongTarget* target, int32_t id) {
    switch (id) {
        case 1:
        case 4: MakeHandA(target); break;
        case 2: MakeHandJ(target); break;
        case 3: MakeHandK(target); break;
        case 5: MakeHandL(target); break;
        case 6: MakeHandG(target); break;
        case 7: MakeHandI(target); break;
        case 8:
            SetTargetFlags(target, 0, 0);
            MahjongAddPair(target, kGroupAny);
            AddRuns(target, kGroupAny, 4);
            break;
        case 9:
        case 11:
            // Both ids build the same pair and runs of group 1. Pattern 9 gets the call flag only,
            // pattern 11 the riichi flag only.
            SetTargetFlags(target, id == 11 ? 1 : 0, id == 11 ? 0 : 1);
            MahjongAddPair(target, kGroupSimples);
            AddRuns(target, kGroupSimples, 4);
            break;
        case 10:
            SetTargetFlags(target, 0, 1);
            MahjongAddPair(target, kGroupOutside);
            AddRuns(target, kGroupOutside, 3);
            MahjongAddTriplet(target, kGroupHonours);
            break;
        case 12:
            if (Coin() == 0) {
                MakeHandI(target);
            } else {
                SetTargetFlags(target, 0, 1);
                MahjongAddPair(target, kGroupAny);
                AddTriplets(target, kGroupAny, 3);
                MahjongAddRun(target, kGroupAny);
            }
            break;
        case 13: MakeHandN(target); break;
        case 14: {
            SetTargetFlags(target, 0, 1);
            MahjongAddPair(target, kGroupAny);
            const int32_t l = Coin() == 0 ? 1 : 7;
            // In one case out of four the circle run is shifted by one towards the middle. With l
            // = 7 the runs are then 7-8-9, 16-17-18 and 27-28-29. Otherwise all three suits use
            // the same numbers.
            const int32_t circles = RandBelow(4) == 0 ? (l == 1 ? 2 : 6) : l;
            AddRunFromKind(target, l);
            AddRunFromKind(target, 10 + circles);
            AddRunFromKind(target, 20 + l);
            MahjongAddTriplet(target, kGroupHonours);
            break;
        }
        case 15: {
            const THandMaker hands[] = {MakeHandB, MakeHandA, MakeHandF};
            MakeOneOf(target, hands);
            // Only the call flag is cleared; the riichi flag stays as the chosen hand set it.
            target->call = 0;
            break;
        }
        case 16: MakeHandM(target); break;
        case 17: {
            const THandMaker hands[] = {MakeHandF, MakeHandH};
            MakeOneOf(target, hands);
            break;
        }
        case 18:
            // Two times in three a pair and four runs of group 6 with the call flag, otherwise Q
            // in a random suit with the flags of that hand.
            if (RandBelow(3) < 2) {
                SetTargetFlags(target, 0, 1);
                MahjongAddPair(target, kGroupOutside);
                AddRuns(target, kGroupOutside, 4);
            } else {
                MakeHandQRandom(target);
            }
            break;
        case 19: {
            SetTargetFlags(target, 1, 0);
            int32_t i = 0;
            int32_t j = 0;
            // The second suit is one or two steps on from the first, modulo 3, so it never repeats
            // it. With i = 3 the sum 3 - 2 + 1 + draw is 2 or 3, which gives j = 4 or 2.
            DrawTwoSuits(&i, &j);
            MahjongAddPair(target, i);
            AddRuns(target, j, 3);
            MahjongAddTriplet(target, i);
            break;
        }
        case 20:
        case 24:
        case 33:
        case 35:
        case 38:
        case 41: {
            const THandMaker hands[] = {MakeHandA, MakeHandB, MakeHandN};
            MakeOneOf(target, hands);
            // Patterns 20, 24, 33 and 41 keep the flags of the hand that was drawn; 35 clears both
            // and 38 leaves only riichi.
            if (id == 35) SetTargetFlags(target, 0, 0);
            if (id == 38) SetTargetFlags(target, 1, 0);
            break;
        }
        case 21: {
            SetTargetFlags(target, 0, 1);
            // The dragon is chosen before any other meld has taken tiles. When no draw finds three
            // of one dragon, the -1 turns this into a triplet of group 0.
            AddTripletOrAny(target, DrawListedKind(target, kDragonKinds, 3, false, kFailedDrawsBeforeAnyGroup));
            MahjongAddPair(target, kGroupAny);
            AddTriplets(target, kGroupAny, 2);
            // The fourth meld is a triplet of group 0, a run of group 0 or an honour triplet, 1/3
            // each.
            switch (RandBelow(3)) {
                case 0: MahjongAddTriplet(target, kGroupAny); break;
                case 1: MahjongAddRun(target, kGroupAny); break;
                default: MahjongAddTriplet(target, kGroupHonours); break;
            }
            break;
        }
        case 22:
            SetTargetFlags(target, 0, 1);
            // The three matching runs go in first, so the triplet and the pair are drawn from what
            // they leave in the pool. With `false` the first number is not tested against the
            // pool.
            AddMixedTripleRuns(target, false);
            MahjongAddTriplet(target, kGroupAny);
            MahjongAddPair(target, kGroupAny);
            break;
        case 23:
            if (Coin() == 0) {
                MakeHandQ(target, kGroupCharacters);
            } else {
                MahjongMakeHalfFlushHand(target, kGroupCharacters);
            }
            break;
        case 25:
        case 32: {
            const THandMaker hands[] = {MakeHandA, MakeHandB};
            MakeOneOf(target, hands);
            break;
        }
        case 26:
        case 28:
        case 37: {
            const THandMaker hands[] = {MakeHandB, MakeHandN};
            MakeOneOf(target, hands);
            // Replaces the flags of B or N: the call flag is always set and riichi is added half
            // the time.
            SetTargetFlags(target, Coin(), 1);
            break;
        }
        case 27: MakeHandD(target); break;
        case 29: MakeHandO(target); break;
        case 30: {
            SetTargetFlags(target, 0, 0);
            int32_t i = 0;
            int32_t j = 0;
            DrawTwoSuits(&i, &j);
            // The pair comes from one suit and both runs from the other, with two honour triplets
            // between them.
            MahjongAddPair(target, i);
            AddTriplets(target, kGroupHonours, 2);
            AddRuns(target, j, 2);
            break;
        }
        case 31:
        case 79:
            MakeHandN(target);
            SetTargetFlags(target, 0, 1);
            break;
        case 34: {
            const THandMaker hands[] = {MakeHandQRandom, MakeHandB, MakeHandN};
            MakeOneOf(target, hands);
            SetTargetFlags(target, 0, 0);
            break;
        }
        case 36:
            SetTargetFlags(target, 1, 0);
            MahjongAddPair(target, kGroupAny);
            AddTriplets(target, kGroupAny, 3);
            // A run or a triplet, 1/2 each, so half of these hands aim for four triplets.
            AddRunsOrTriplets(target, kGroupAny, 1);
            break;
        case 39:
            switch (RandBelow(3)) {
                case 0: MakeHandD(target); break;
                case 1:
                    SetTargetFlags(target, 0, 1);
                    MahjongAddPair(target, kGroupAny);
                    // Each dragon is tested on its own. If the pair before took two of four tiles
                    // of one dragon, that triplet alone becomes one of group 0 and the other two
                    // are unaffected.
                    for (int32_t dragon = 35; dragon <= 37; ++dragon) AddTripletOrAny(target, dragon);
                    MahjongAddTriplet(target, kGroupAny);
                    break;
                default:
                    SetTargetFlags(target, 0, 0);
                    MahjongAddPair(target, kGroupAny);
                    AddTriplets(target, kGroupAny, 4);
                    break;
            }
            break;
        case 40:
            switch (RandBelow(3)) {
                case 0: MakeHandF(target); break;
                case 1: MakeHandH(target); break;
                default:
                    MahjongAddPair(target, kGroupSimples);
                    AddRuns(target, kGroupSimples, 4);
                    break;
            }
            break;
        case 42: {
            const THandMaker hands[] = {MakeHandI, MakeHandG};
            MakeOneOf(target, hands);
            break;
        }
        case 43:
            SetTargetFlags(target, 0, 1);
            MahjongAddPair(target, kGroupSimples);
            AddTriplets(target, kGroupSimples, 4);
            break;
        case 44: {
            const THandMaker hands[] = {MakeHandQRandom, MakeHandA, MakeHandB, MakeHandN};
            // Out of a sum of 6, A and B have chance 1/3 each and the two suit hands 1/6 each.
            const int32_t weights[] = {1, 2, 2, 1};
            MakeWeighted(target, hands, weights);
            break;
        }
        case 45:
        case 46:
        case 52: {
            // Only the last hand depends on the id: F for 46, H for 45 and 52. The weights sum to
            // 7, so A and B come up 2/7 each and the others 1/7.
            const THandMaker hands[] = {MakeHandY, MakeHandA, MakeHandB, MakeHandN, id == 46 ? MakeHandF : MakeHandH};
            const int32_t weights[] = {1, 2, 2, 1, 1};
            MakeWeighted(target, hands, weights);
            break;
        }
        case 47:
            SetTargetFlags(target, 0, 0);
            // The straight goes in first, while its nine tiles are least likely to have been used
            // by other melds of this target.
            AddStraight(target);
            MahjongAddPair(target, kGroupAny);
            MahjongAddTriplet(target, kGroupHonours);
            break;
        case 48:
            if (Coin() == 0) {
                MakeHandQ(target, kGroupCircles);
            } else {
                MahjongMakeHalfFlushHand(target, kGroupCircles);
            }
            break;
        case 49:
            MakeHandA(target);
            SetTargetFlags(target, 0, 1);
            break;
        case 50:
        case 57:
            SetTargetFlags(target, 0, 1);
            // This adds only the melds of the half flush and leaves the flags alone, so the pair
            // 0, 1 set before it stands. MahjongMakeHalfFlushHand here would bring flags of its
            // own.
            AddHalfFlushMelds(target, kGroupBamboo);
            break;
        case 51:
            SetTargetFlags(target, 0, 1);
            MahjongAddPair(target, kGroupAny);
            AddRuns(target, kGroupAny, 2);
            AddTriplets(target, kGroupOutside, 2);
            break;
        case 53:
            SetTargetFlags(target, 1, 1);
            MakeSpecialPairOrTriplet(target, DrawSevenOfSuit(target));
            break;
        case 54: BuildDefaultHand(target, RandBelow(4)); break;
        case 55:
            SetTargetFlags(target, 1, 1);
            MakeSpecialPairOrTriplet(target, WhiteIfAvailable(target, 3));
            break;
        case 56:
        case 60:
        case 62:
        case 64:
        case 65: {
            const THandMaker hands[] = {MakeHandJ, MakeHandE, MakeHandA, MakeHandF, MakeHandK};
            MakeOneOf(target, hands);
            // Patterns 62, 64 and 65 aim for riichi without calls, while 56 and 60 keep the flags
            // of the drawn hand.
            if (id >= 62) SetTargetFlags(target, 1, 0);
            break;
        }
        case 58:
        case 70:
            if (Coin() == 0) {
                MakeHandK(target);
            } else {
                SetTargetFlags(target, 1, 0);
                MahjongAddPair(target, kGroupSimples);
                AddRuns(target, kGroupSimples, 4);
            }
            break;
        case 59:
            if (PoolHoldsThirteenOrphans(target)) {
                MakeHandD(target);
                SetTargetFlags(target, 0, 0);
            } else {
                // A pool with fewer than two of some needed kind ends here, with the call flag set
                // instead of both flags cleared.
                MakePattern91(target);
            }
            break;
        case 61:
            SetTargetFlags(target, 1, 1);
            // Kind 11 is passed without a test here; AddPairOrAny and AddTripletOrAny check the
            // pool and fall back to group 0 themselves.
            MakeSpecialPairOrTriplet(target, 11);
            break;
        case 63: {
            SetTargetFlags(target, 1, 1);
            constexpr int32_t kKinds[] = {1, 8, 11, 18, 21, 28, 35};
            const int32_t pair = TryListedKind(target, kKinds, 2);
            AddPairOrAny(target, pair);
            // Drawn only after the pair has been taken out of the pool. A pair from four tiles
            // leaves two, so the triplet then has to find a different kind.
            const int32_t triplet = TryListedKind(target, kKinds, 3);
            AddTripletOrAny(target, triplet);
            AddRuns(target, kGroupAny, 2);
            MahjongAddTriplet(target, kGroupAny);
            break;
        }
        case 66:
            MakeHandM(target);
            SetTargetFlags(target, 1, 1);
            break;
        case 67:
            SetTargetFlags(target, 1, 1);
            // The two coins are independent, so pair and triplet can ask for the same kind. With
            // four such tiles the pair leaves two, and the triplet then falls back to group 0.
            AddPairOrAny(target, Coin() == 0 ? 15 : 37);
            AddTripletOrAny(target, Coin() == 0 ? 15 : 37);
            AddRuns(target, kGroupAny, 2);
            MahjongAddTriplet(target, kGroupAny);
            break;
        case 68: {
            const THandMaker hands[] = {MakeHandE, MakeHandF, MakeHandK, MakeHandN};
            // The weights sum to 5, so N comes up 2/5 of the time and the other three 1/5 each.
            const int32_t weights[] = {1, 1, 1, 2};
            MakeWeighted(target, hands, weights);
            break;
        }
        case 69:
        case 76:
            // The same melds serve both ids: 69 gets the call flag only, 76 the riichi flag only.
            SetTargetFlags(target, id == 76 ? 1 : 0, id == 76 ? 0 : 1);
            MakeWhiteTripletHand(target);
            break;
        case 71:
        case 75: {
            const THandMaker hands[] = {MakeHandF, MakeHandG};
            const int32_t weights[] = {1, 3};
            MakeWeighted(target, hands, weights);
            SetTargetFlags(target, 1, 0);
            break;
        }
        case 72:
        case 73:
        case 74: {
            // The third entry is the only hand that differs between the ids. Pattern 74 also
            // differs in its flags below, with both cleared where 72 and 73 set riichi.
            const THandMaker third = id == 72 ? MakeHandH : id == 73 ? MakeHandI : MakeHandY;
            const THandMaker hands[] = {MakeHandE, MakeHandF, third, MakeHandB};
            MakeOneOf(target, hands);
            SetTargetFlags(target, id == 74 ? 0 : 1, 0);
            break;
        }
        case 77: {
            const THandMaker hands[] = {MakeHandG, MakeHandI};
            const int32_t weights[] = {1, 3};
            MakeWeighted(target, hands, weights);
            SetTargetFlags(target, 0, 1);
            break;
        }
        case 78:
            if (Coin() == 0) {
                MakeHandL(target);
                SetTargetFlags(target, 1, 0);
            } else {
                MakeHandJ(target);
            }
            break;
        case 80:
        case 82: {
            const THandMaker hands[] = {MakeHandE, MakeHandB};
            MakeOneOf(target, hands);
            // Pattern 80 is fixed on riichi. Pattern 82 has riichi off and sets the call flag half
            // the time.
            if (id == 80) {
                SetTargetFlags(target, 1, 0);
            } else {
                SetTargetFlags(target, 0, Coin());
            }
            break;
        }
        case 81:
        case 99:
            MakeHandB(target);
            SetTargetFlags(target, 0, 1);
            break;
        case 83: {
            const THandMaker hands[] = {MakeHandE, MakeHandF, MakeHandI, MakeHandB};
            MakeOneOf(target, hands);
            SetTargetFlags(target, 0, 1);
            break;
        }
        case 84: {
            const THandMaker hands[] = {MakeHandN, MakeHandI};
            MakeOneOf(target, hands);
            SetTargetFlags(target, 1, 0);
            break;
        }
        case 85: {
            const THandMaker hands[] = {MakeHandJ, MakeHandE, MakeHandB};
            MakeOneOf(target, hands);
            SetTargetFlags(target, 0, 1);
            break;
        }
        case 86:
        case 103:
        case 105:
        case 106: {
            const THandMaker hands[] = {MakeHandE, MakeHandB, MakeHandK, MakeHandA, MakeHandF};
            const int32_t weights[] = {2, 1, 1, 1, 1};
            MakeWeighted(target, hands, weights);
            // Drawn into a local before Coin() is called in the argument list. C++ does not fix
            // the order in which arguments are evaluated, so two draws inside one call could swap
            // places between compilers and change the random sequence.
            const int32_t call = RandBelow(3) == 0 ? 1 : 0;
            SetTargetFlags(target, Coin(), call);
            break;
        }
        case 87: {
            // The index is kept because the flags depend on it: choice 1 is B, which keeps its
            // own, and the other three are set to riichi only.
            const int32_t choice = RandBelow(4);
            const THandMaker hands[] = {MakeHandE, MakeHandB, MakeHandA, MakeHandY};
            hands[choice](target);
            if (choice != 1) SetTargetFlags(target, 1, 0);
            break;
        }
        case 88:
        case 90: {
            const int32_t choice = RandBelow(3);
            const THandMaker hands[] = {MakeHandY, MakeHandB, MakeHandE};
            hands[choice](target);
            // Pattern 90 keeps the flags of whichever hand was drawn.
            if (id == 88) SetTargetFlags(target, 0, 1);
            break;
        }
        case 89:
            // True for the player whose strength key sorted first in MahjongBuildTargetHands. That
            // player gets a one-suit Q hand or the three dragons, 1/2 each, and the others E or B.
            if (target->favoured) {
                if (Coin() == 0) {
                    MakeHandQRandom(target);
                    SetTargetFlags(target, 0, 0);
                } else {
                    MakeThreeDragonsHand(target, true);
                }
            } else {
                const THandMaker hands[] = {MakeHandE, MakeHandB};
                MakeOneOf(target, hands);
                SetTargetFlags(target, 0, Coin());
            }
            break;
        case 91:
        case 94: MakePattern91(target); break;
        case 92:
            switch (RandBelow(3)) {
                case 0:
                    // Four melds: three would leave the target three
                    // tiles short of a hand.
                    MahjongAddPair(target, kGroupOutside);
                    for (int k = 0; k < 4; ++k) {
                        // Each of the four melds has its own coin, so any mix from four runs to
                        // four terminal triplets can come out.
                        if (Coin() == 0) {
                            MahjongAddRun(target, kGroupOutside);
                        } else {
                            MahjongAddTriplet(target, kGroupTerminalTriplets);
                        }
                    }
                    break;
                case 1: MakeHandJ(target); break;
                default:
                    MahjongAddPair(target, kGroupHonours);
                    AddTriplets(target, kGroupHonours, 2);
                    AddRuns(target, kGroupAny, 2);
                    break;
            }
            {
                const int32_t riichi = Coin();
                // Applies to all three branches above, so it also replaces the flags that J set.
                SetTargetFlags(target, riichi, Coin());
            }
            break;
        case 93: {
            SetTargetFlags(target, Coin(), 1);
            constexpr int32_t kWinds[] = {32, 34};
            AddPairOrAny(target, TryListedKind(target, kWinds, 2));
            // The pair has already left the pool. If it used two of four tiles of kind 32, only 34
            // can still supply three, and nine draws between the two kinds miss it once in 512.
            AddTripletOrAny(target, TryListedKind(target, kWinds, 3));
            AddRunsOrTriplets(target, kGroupAny, 3);
            break;
        }
        case 95: {
            const THandMaker hands[] = {MakeHandA, MakeHandN, MakeHandI};
            MakeOneOf(target, hands);
            const int32_t riichi = Coin();
            SetTargetFlags(target, riichi, Coin());
            break;
        }
        case 96: {
            const THandMaker hands[] = {MakeHandG, MakeHandI};
            MakeOneOf(target, hands);
            SetTargetFlags(target, 1, Coin());
            break;
        }
        case 97: {
            // The three runs share no kind, so one tile of each is enough and they can be tested
            // separately. The test is needed because AddRunFromKind does not look at the pool.
            if (PoolHoldsRun(target, 1, 1) && PoolHoldsRun(target, 4, 1) && PoolHoldsRun(target, 7, 1)) {
                for (int32_t first : {1, 4, 7}) AddRunFromKind(target, first);
                AddRunsOrTriplets(target, kGroupAny, 1);
                MahjongAddPair(target, kGroupAny);
            } else {
                const THandMaker hands[] = {MakeHandN, MakeHandI, MakeHandA};
                MakeOneOf(target, hands);
            }
            const int32_t riichi = Coin();
            // Set after either branch, so the fallback hand loses its own flags too. Riichi and
            // call are independent here, each with chance 1/2.
            SetTargetFlags(target, riichi, Coin());
            break;
        }
        case 98: {
            MakeHandE(target);
            const int32_t riichi = Coin();
            // A call is possible only without riichi: riichi alone has chance 1/2, call alone 1/4
            // and neither 1/4.
            SetTargetFlags(target, riichi, riichi == 0 ? Coin() : 0);
            break;
        }
        case 100: {
            switch (RandBelow(3)) {
                case 0:
                    MahjongAddPair(target, kGroupAny);
                    AddTriplets(target, kGroupOutside, 2);
                    MahjongAddRun(target, kGroupAny);
                    AddRunsOrTriplets(target, kGroupAny, 1);
                    break;
                case 1:
                    MahjongAddPair(target, kGroupDragons);
                    MahjongAddTriplet(target, kGroupOutside);
                    AddRuns(target, kGroupAny, 2);
                    AddRunsOrTriplets(target, kGroupAny, 1);
                    break;
                // The flags this hand sets are overwritten below, as all three branches share one
                // pair of random flags.
                default: MakeThreeDragonsHand(target, false); break;
            }
            const int32_t riichi = Coin();
            SetTargetFlags(target, riichi, Coin());
            break;
        }
        case 101: {
            const THandMaker hands[] = {MakeHandN, MakeHandQRandom};
            MakeOneOf(target, hands);
            const int32_t riichi = Coin();
            SetTargetFlags(target, riichi, Coin());
            break;
        }
        case 102:
            // Bounded so that a pool that keeps giving white still ends.
            for (int tries = 0; tries < 100; ++tries) {
                MakePattern91(target);
                // The first hand without a white dragon is kept, together with the flags that
                // MakePattern91 gave it.
                if (!TargetHoldsKind(target, kWhiteDragon)) break;
                // Without this the rejected hand would keep its slots and its tiles, leaving the
                // next try no room and a smaller pool.
                ClearMahjongTarget(target);
            }
            break;
        case 104:
            // The first two shapes have chance 1/4 each; values 2 and 3 share the last one, so it
            // comes up half the time.
            switch (RandBelow(4)) {
                case 0:
                    SetTargetFlags(target, 0, 1);
                    MahjongAddPair(target, kGroupOutside);
                    AddRuns(target, kGroupOutside, 3);
                    MahjongAddTriplet(target, kGroupHonours);
                    break;
                case 1:
                    SetTargetFlags(target, 1, 1);
                    MahjongAddTriplet(target, kGroupOutside);
                    MahjongAddPair(target, kGroupOutside);
                    AddRuns(target, kGroupOutside, 2);
                    MahjongAddTriplet(target, kGroupHonours);
                    break;
                default:
                    SetTargetFlags(target, 0, 0);
                    MahjongAddPair(target, kGroupHonours);
                    MahjongAddTriplet(target, kGroupHonours);
                    // The runs come last and test the pool as the pair and the triplet have left
                    // it. Both flags are cleared for this shape.
                    MakePattern104Runs(target);
                    break;
            }
            break;
        // An id without a case leaves the target as it came in, and BuildPatternHand still returns
        // true for it.
        default: break;
    }
}

}  // namespace

// BuildTarget reads 1 as "always use the pattern's own builder" and 0 as "use a generic hand half
// the time". For example 53 and 55 give 1 but 54 gives 0. A new pattern id needs an entry here as
// well as a case in MakeMixedPattern.
int32_t GetPatternFlag(int32_t id) {
    if (id < kFirstPatternId || id > kLastPatternId) return 0;
    if (id == 35 || id == 39 || (id >= 48 && id <= 51) || id == 53 || (id >= 55 && id <= 59)) return 1;
    if ((id >= 61 && id <= 63) || id == 66 || id == 67 || (id >= 69 && id <= 80) || id == 82) return 1;
    // The open end `id >= 97` is bounded by the range test at the top, which has already turned
    // away ids above kLastPatternId.
    if ((id >= 85 && id <= 89) || (id >= 91 && id <= 93) || id >= 97) return 1;
    return 0;
}

bool BuildPatternHand(TMahjongTarget* target, int32_t id) {
    // On false the target is untouched. BuildTarget tests the same range before it calls, so it
    // does not look at the result.
    if (id < kFirstPatternId || id > kLastPatternId) return false;
    MakeMixedPattern(target, id);
    return true;
}

void BuildGenericHand(TMahjongTarget* target, int32_t choice) {
    const THandMaker hands[] = {MakeHandJ, MakeHandK, MakeHandA, MakeHandF};
    // The mask folds every value into the four entries, so no choice can index past the array: 5
    // picks entry 1 and -1 picks entry 3.
    hands[choice & 3](target);
}

// Differs from BuildGenericHand only in entry 1, E instead of K. It serves ids outside the pattern
// range and pattern 54.
void BuildDefaultHand(TMahjongTarget* target, int32_t choice) {
    const THandMaker hands[] = {MakeHandJ, MakeHandE, MakeHandA, MakeHandF};
    hands[choice & 3](target);
}
