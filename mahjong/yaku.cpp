// Yaku checks (see yaku.h). Each reading is checked on its own result list;
// the points are then worked out by the hand valuation.
#include "mahjong/yaku.h"

#include <cstring>
#include <initializer_list>

#include "mahjong/decomposition.h"
#include "mahjong/hand_value.h"
#include "mahjong/mahjong_state.h"
#include "mahjong/shapes.h"
#include "mahjong/yaku_names.h"

namespace {

// Finds the yaku of a winning hand, one reading at a time. MahjongEvaluateYaku loads the tiles
// into the shared Work, then for each reading clears the list and totals, runs the checks for its
// shape and copies the entries, han and corrected fu back before the next. The checks add through
// MahjongAddYaku and ask their questions through small counters over Work. A meld reading is
// tested for yakuman first; ordinary yaku and dora follow only if none is found. MahjongHandValue
// then gives the result.
constexpr int kGroupStarts[] = {0, 3, 6, 9, 12};
// Han of a single yakuman. Double ones pass 200, and several in one reading add up.
constexpr int32_t kYakuman = 100;

// Work state of one evaluation.
struct TYakuWork {
    // Kept beside the kinds because a kind loses the copy digit: 150 and 152 are both kind 15, but
    // only 150 is a red five.
    int32_t ids[kHandSlots];
    int32_t kinds[kHandSlots];
    TMahjongYakuEntry current[kYakuEntries];
    // Han from yaku alone, while totalHan also takes in dora. Zero here means no yaku, however
    // many dora there are.
    int32_t yakuHan;
    int32_t totalHan;
    TMahjongDecomposition* reading;
    const TMahjongEvalContext* context;
    int32_t winningKind;
};

// The helpers read this instead of taking arguments, so only one evaluation can run at a time.
TYakuWork Work;

// The bound of 30 keeps out east, kind 31, which also ends in 1.
bool IsTerminal(int32_t kind) { return kind < 30 && kind > 0 && (kind % 10 == 1 || kind % 10 == 9); }
bool IsHonour(int32_t kind) { return kind >= 31 && kind <= 37; }
bool IsDragon(int32_t kind) { return kind >= 35 && kind <= 37; }
bool IsWind(int32_t kind) { return kind >= 31 && kind <= 34; }
// Without the bound of 30, kinds 32 to 37 would pass by their last digit.
bool IsSimple(int32_t kind) { return kind < 30 && kind % 10 >= 2 && kind % 10 <= 8; }
bool IsGreen(int32_t kind) {
    return kind == 22 || kind == 23 || kind == 24 || kind == 26 || kind == 28 || kind == 36;
}
// 2 for terminals, 1 for the sevens, 3 for honours, else 0.
int32_t OutsideClass(int32_t kind) {
    if (IsHonour(kind)) return 3;
    if (IsTerminal(kind)) return 2;
    if (kind == 7 || kind == 17 || kind == 27) return 1;
    return 0;
}

// A positive multiple of kOpenByDiscard leaves remainder 0, so such a meld keeps the hand closed.
// The triplet counts below ask for a code of 0 or less, so there it is not concealed.
bool IsOpenCode(int32_t code) { return code % kOpenByDiscard > 0; }
bool MeldPresent(int k) { return Work.reading->meldFirst[k] > 0; }

// Counts slots, not tiles: a kan fills three slots, so a test that holds for the whole hand gives
// kHandSlots with or without kans.
template <typename TTest>
int CountKinds(TTest test) {
    int n = 0;
    for (int32_t kind : Work.kinds) n += test(kind) ? 1 : 0;
    return n;
}

// A kan adds 3, one per slot, so three kans give 9 and four give 12.
int CountKanSlots() {
    int n = 0;
    for (int slot = 0; slot < kHandSlots; ++slot) {
        const int32_t state = Work.context->melds[slot];
        n += state == kMeldClosedKan || state == kMeldOpenKan ? 1 : 0;
    }
    return n;
}

void Add(int32_t index, int32_t han) { MahjongAddYaku(GetYakuName(index), han, true); }

bool Closed() { return MahjongIsClosedDecomposition() == -1; }

// Suits present among the 14 kinds, and whether an honour is.
int CountSuits(bool* honour) {
    bool suits[3] = {};
    *honour = false;
    for (int32_t kind : Work.kinds) {
        if (IsHonour(kind)) *honour = true;
        if (kind > 0 && kind < 30) suits[kind / 10] = true;
    }
    // Honours belong to no suit, so a hand of honours alone gives 0 and is not a flush.
    return (suits[0] ? 1 : 0) + (suits[1] ? 1 : 0) + (suits[2] ? 1 : 0);
}

// Takes out the first entry with this name and closes the gap. Both totals go down, so it suits
// only entries added as yaku, not dora. A name that is not listed changes nothing.
void RemoveYaku(int32_t index) {
    const char* name = GetYakuName(index);
    for (int k = 0; k < kYakuEntries; ++k) {
        if (std::strcmp(Work.current[k].name, name) != 0) continue;
        Work.totalHan -= Work.current[k].han;
        Work.yakuHan -= Work.current[k].han;
        for (int j = k; j + 1 < kYakuEntries; ++j) Work.current[j] = Work.current[j + 1];
        Work.current[kYakuEntries - 1] = TMahjongYakuEntry{};
        return;
    }
}

// Seat wind 0 is the dealer. A self-drawn win is tenhou for the dealer and chiihou for the others;
// a win on a discard counts only for the others, as renhou.
void CheckFirstTurn() {
    const TMahjongEvalContext& c = *Work.context;
    if (c.firstTurn == 0) return;
    if (c.isTsumo != 0) {
        Add(c.seatWind == 0 ? kYakuTenhou : kYakuChiihou, kYakuman);
    } else if (c.seatWind != 0) {
        Add(kYakuRenhou, kYakuman);
    }
}

// Compares yakuHan before and after, so a first-turn yakuman also makes it true and keeps the
// ordinary yaku out.
bool CheckYakuman() {
    const TMahjongDecomposition& d = *Work.reading;
    const int32_t w = Work.winningKind;
    const int32_t before = Work.yakuHan;
    CheckFirstTurn();
    if (CountKinds([](int32_t k) { return k > 30; }) == kHandSlots) Add(kYakuAllHonours, kYakuman);
    if (MahjongCountPungs(35, true) > 0 && MahjongCountPungs(36, true) > 0 && MahjongCountPungs(37, true) > 0)
        Add(kYakuBigDragons, kYakuman);
    int triplets = 0;
    int concealedTriplets = 0;
    int32_t lowest = 99;
    for (int k = 0; k < kMeldsPerReading; ++k) {
        if (!MeldPresent(k) || d.meldType[k] != 0) continue;
        ++triplets;
        if (d.meldOpen[k] <= 0) ++concealedTriplets;
        if (d.meldFirst[k] < lowest) lowest = d.meldFirst[k];
    }
    // Winning on the pair means the four triplets were already complete, which doubles the value
    // to 200.
    if (concealedTriplets == 4) Add(d.pairKind == w ? kYakuFourConcealedSingle : kYakuFourConcealed, d.pairKind == w ? 200 : kYakuman);
    // Four steps in a row must begin at the lowest triplet, so one start is enough. Triplets of 3,
    // 4, 5 and 6 pass; a start at 8 fails at kind 10, which is not used.
    if (triplets == 4 && lowest <= 26 && MahjongCountPungs(lowest + 1, true) > 0 && MahjongCountPungs(lowest + 2, true) > 0 &&
        MahjongCountPungs(lowest + 3, true) > 0)
        Add(kYakuFourStepTriplets, kYakuman);
    if (CountKanSlots() == 12) Add(kYakuFourKans, kYakuman);
    const int winds = CountKinds(IsWind);
    // Four wind triplets fill 12 slots; three triplets and a wind pair fill 3 * 3 + 2 = 11.
    if (winds == 12) Add(kYakuBigWinds, 200);
    if (winds == 11) Add(kYakuLittleWinds, kYakuman);
    if (CountKinds(IsTerminal) == kHandSlots) Add(kYakuAllTerminals, kYakuman);
    if (CountKinds(IsGreen) == kHandSlots) Add(kYakuAllGreen, kYakuman);
    // Two runs from 13, two from 16 and a pair of 12 make two each of the circles 2 to 8.
    if (d.pairKind == 12 && MahjongCountRuns(13, false) == 2 && MahjongCountRuns(16, false) == 2)
        Add(kYakuBigWheels, kYakuman);
    bool honour = false;
    if (Closed() && CountSuits(&honour) == 1 && !honour) {
        // The hand is in one suit here, so the first tile gives the base for all: kind 24 gives
        // 20, and its number is 4.
        const int32_t base = Work.kinds[0] / 10 * 10;
        int32_t numbers[10] = {};
        for (int32_t kind : Work.kinds) {
            const int32_t n = kind - base;
            if (n >= 0 && n <= 9) numbers[n]++;
        }
        // Three 1s, three 9s and one each of 2 to 8 make 13 tiles. The fourteenth may be any
        // number of the suit, hence the lower bounds instead of exact counts.
        bool gates = numbers[1] >= 3 && numbers[9] >= 3;
        for (int n = 2; n <= 8; ++n) gates = gates && numbers[n] >= 1;
        if (gates) Add(kYakuNineGates, kYakuman);
    }
    if (CountKinds([](int32_t k) { return k >= 1 && k <= 9; }) == kHandSlots) {
        int32_t sum = 0;
        for (int32_t kind : Work.kinds) sum += kind;
        // A kan's fourth tile is not in the hand, so its number is added here. Without kans,
        // triplets of 9, 8, 7 and 6 with a pair of 5s just reach the limit: 27 + 24 + 21 + 18 + 10
        // = 100.
        for (int start : kGroupStarts) {
            const int32_t state = Work.context->melds[start];
            if (state == kMeldClosedKan || state == kMeldOpenKan) sum += Work.kinds[start];
        }
        if (sum >= 100) Add(kYakuMillionStones, kYakuman);
    }
    return Work.yakuHan != before;
}

void CheckRiichi() {
    const TMahjongEvalContext& c = *Work.context;
    if (c.riichi == 1) Add(kYakuRiichi, 1);
    if (c.riichi == 2) Add(kYakuDoubleRiichi, 2);
    if (c.riichi != 0 && c.ippatsu != 0) Add(kYakuIppatsu, 1);
}

// With closedValues set, the reading's melds are not looked at; seven pairs uses this.
void CheckFlush(bool closedValues) {
    bool honour = false;
    if (CountSuits(&honour) != 1) return;
    const bool closed = closedValues || Closed();
    if (honour) {
        Add(kYakuHalfFlush, closed ? 3 : 2);
    } else {
        Add(kYakuFullFlush, closed ? 6 : 5);
    }
}

bool RulesInForce() { return GetMahjongState().rulesInForce != 0; }

void CheckAllSimples(bool closed) {
    if (CountKinds(IsSimple) != kHandSlots) return;
    // An open hand is refused only while the rules are in force with ruleOpenTanyao at 0;
    // otherwise it scores the same 1 han as a closed one.
    if (RulesInForce() && GetMahjongState().ruleOpenTanyao == 0 && !closed) return;
    Add(kYakuAllSimples, 1);
}

// Works on the reading's melds, so it may change with each reading of the same tiles. The outside
// test must come before the terminals and honours test, which takes its entry back.
void CheckMeldHand() {
    TMahjongDecomposition& d = *Work.reading;
    const TMahjongEvalContext& c = *Work.context;
    const int32_t w = Work.winningKind;
    const bool closed = Closed();
    CheckRiichi();
    int runs = 0;
    bool twoSided = false;
    for (int k = 0; k < kMeldsPerReading; ++k) {
        if (!MeldPresent(k) || d.meldType[k] != 1) continue;
        ++runs;
        // The winning tile must be an end of the run, with the other end open too: a 3 or 6
        // completing 4-5 counts. A 7 completing 8-9 and a 3 completing 1-2 do not, nor does a
        // middle tile.
        if ((d.meldFirst[k] == w && w % 10 != 7) || (d.meldFirst[k] == w - 2 && w % 10 != 3)) twoSided = true;
    }
    if (closed && d.pairFu == 0 && runs == 4 && twoSided) {
        const bool refused = c.isTsumo != 0 && RulesInForce() && GetMahjongState().ruleTsumoPinfu == 0;
        if (!refused) {
            Add(kYakuPinfu, 1);
            // Replaces the fu worked out earlier. The 20 survives the one-han rule in
            // MahjongEvaluateYaku because the closed self-draw adds a second han.
            d.fu = c.isTsumo != 0 ? 20 : 30;
        }
    }
    // Two dragon triplets and a dragon pair: 3 + 3 + 2 = 8 slots.
    if (CountKinds(IsDragon) == 8) Add(kYakuLittleDragons, 2);
    CheckFlush(false);
    if (CountKanSlots() == 9) Add(kYakuThreeKans, 2);
    for (int32_t n = 1; n <= 9; ++n) {
        if (MahjongCountPungs(n, true) > 0 && MahjongCountPungs(10 + n, true) > 0 && MahjongCountPungs(20 + n, true) > 0) {
            Add(kYakuThreeColourTriplets, 2);
            break;
        }
    }
    for (int32_t n = 1; n <= 7; ++n) {
        if (MahjongCountRuns(n, true) > 0 && MahjongCountRuns(10 + n, true) > 0 && MahjongCountRuns(20 + n, true) > 0) {
            Add(kYakuThreeColourRuns, closed ? 2 : 1);
            break;
        }
    }
    for (int32_t e = 1; e <= 27; ++e) {
        // Only numbers 1 to 7 can start three steps within a suit: 7 reaches 9.
        if (e % 10 == 0 || e % 10 > 7) continue;
        if (MahjongCountPungs(e, true) > 0 && MahjongCountPungs(e + 1, true) > 0 && MahjongCountPungs(e + 2, true) > 0) {
            Add(kYakuThreeStepTriplets, 2);
            break;
        }
    }
    int triplets = 0;
    int concealedTriplets = 0;
    for (int k = 0; k < kMeldsPerReading; ++k) {
        if (!MeldPresent(k) || d.meldType[k] != 0) continue;
        ++triplets;
        if (d.meldOpen[k] <= 0) ++concealedTriplets;
    }
    if (concealedTriplets == 3) Add(kYakuThreeConcealed, 2);
    if (closed) {
        int twins = 0;
        for (int k = 0; k < kMeldsPerReading; ++k) {
            // Both runs of an identical pair are counted, so one pair gives 2 and two pairs give
            // 4.
            if (MeldPresent(k) && d.meldType[k] == 1 && MahjongCountRuns(d.meldFirst[k], false) == 2) ++twins;
        }
        if (twins == 4) Add(kYakuTwoDoubleRuns, 3);
        if (twins == 2) Add(kYakuDoubleRun, 1);
    }
    if (triplets == 4) Add(kYakuAllTriplets, 2);
    for (int32_t base : {1, 11, 21}) {
        if (MahjongCountRuns(base, true) > 0 && MahjongCountRuns(base + 3, true) > 0 && MahjongCountRuns(base + 6, true) > 0) {
            Add(kYakuStraight, closed ? 2 : 1);
            break;
        }
    }
    bool outside = OutsideClass(d.pairKind) >= 2;
    bool honour = OutsideClass(d.pairKind) == 3;
    for (int k = 0; k < kMeldsPerReading && outside; ++k) {
        const int32_t cls = OutsideClass(d.meldFirst[k]);
        // Sevens pass only as the start of a run, 7-8-9; a triplet of sevens has no terminal. An
        // absent meld has first kind 0, class 0, and fails.
        outside = cls >= 2 || (cls == 1 && d.meldType[k] == 1);
        honour = honour || cls == 3;
    }
    if (outside) {
        if (honour) {
            Add(kYakuMixedOutside, closed ? 2 : 1);
        } else {
            Add(kYakuPureOutside, closed ? 3 : 2);
        }
    }
    if (CountKinds([](int32_t k) { return IsTerminal(k) || IsHonour(k); }) == kHandSlots) {
        // Triplets of terminals and honours also pass the outside test, and the two yaku do not
        // count together.
        RemoveYaku(kYakuMixedOutside);
        Add(kYakuTerminalsHonours, 2);
    }
    CheckAllSimples(closed);
    if (c.lastTile != 0) Add(kYakuLastTile, 1);
    if (c.isTsumo != 0) {
        if (c.afterKan != 0) Add(kYakuAfterKan, 1);
        if (closed) Add(kYakuSelfDraw, 1);
    }
    // Winds come from script variables: one outside 0 to 3 has no kind.
    const int32_t seat = c.seatWind >= 0 && c.seatWind <= 3 ? 31 + c.seatWind : -1;
    // The fallbacks differ from each other and are not winds, so an unusable wind scores nothing
    // below.
    const int32_t round = c.roundWind >= 0 && c.roundWind <= 3 ? 31 + c.roundWind : -2;
    if (seat == round) {
        // When both winds agree, one entry carries both han. The index sum needs the double wind
        // yaku to stand in the order of the seat winds.
        if (IsWind(seat) && MahjongCountPungs(seat, true) > 0) Add(kYakuDoubleEast + c.seatWind, 2);
    } else {
        const int32_t low = seat < round ? seat : round;
        const int32_t high = seat < round ? round : seat;
        // The lower kind goes first, so the list follows wind order: seat west with round east
        // adds east, then west.
        for (int32_t wind : {low, high}) {
            if (IsWind(wind) && MahjongCountPungs(wind, true) > 0) Add(kYakuEast + wind - 31, 1);
        }
    }
    for (int32_t dragon = 35; dragon <= 37; ++dragon) {
        if (MahjongCountPungs(dragon, true) > 0) Add(kYakuWhite + dragon - 35, 1);
    }
}

// Takes closed values throughout. It adds the dora itself, since the caller does so only for meld
// readings; all honours returns early and stands without dora.
void CheckSevenPairs() {
    const TMahjongEvalContext& c = *Work.context;
    if (CountKinds([](int32_t k) { return k > 30; }) == kHandSlots) {
        Add(kYakuAllHonours, kYakuman);
        return;
    }
    CheckRiichi();
    CheckFlush(true);
    if (CountKinds([](int32_t k) { return IsTerminal(k) || IsHonour(k); }) == kHandSlots) Add(kYakuTerminalsHonours, 2);
    Add(kYakuSevenPairs, 2);
    if (c.lastTile != 0) Add(kYakuLastTile, 1);
    CheckAllSimples(true);
    if (c.isTsumo != 0) Add(kYakuSelfDraw, 1);
    MahjongYakuDora(&c);
}

}  // namespace

// Appends to the first entry with an empty name. The totals are raised before the search, so they
// stay right even when the list is full.
void MahjongAddYaku(const char* name, int32_t han, bool isYaku) {
    Work.totalHan += han;
    if (isYaku) Work.yakuHan += han;
    for (TMahjongYakuEntry& entry : Work.current) {
        if (entry.name[0] != '\0') continue;
        std::strncpy(entry.name, name, kYakuNameBytes - 1);
        entry.han = han;
        return;
    }
    // With the list full, the last entry is renamed and gathers the han, keeping what it already
    // held, so the listed han still add up to the total.
    TMahjongYakuEntry& last = Work.current[kYakuEntries - 1];
    std::strncpy(last.name, GetYakuName(kYakuOther), kYakuNameBytes - 1);
    last.han += han;
}

namespace {

// Melds of the reading of the type (1 run, 0 pung) from the kind.
int CountMeldsOfType(int32_t type, int32_t kind, bool withOpen) {
    const TMahjongDecomposition& d = *Work.reading;
    int n = 0;
    for (int k = 0; k < kMeldsPerReading; ++k) {
        if (MeldPresent(k) && d.meldType[k] == type && d.meldFirst[k] == kind && (withOpen || !IsOpenCode(d.meldOpen[k]))) ++n;
    }
    return n;
}

}  // namespace

// Reads Work.reading, as do the next two functions, so it must not be called before an evaluation
// has set it.
int MahjongCountRuns(int32_t kind, bool withOpen) { return CountMeldsOfType(1, kind, withOpen); }

int MahjongCountPungs(int32_t kind, bool withOpen) { return CountMeldsOfType(0, kind, withOpen); }

// Returns -1 for closed and 0 for open, so the result must be compared with -1, as Closed does.
int32_t MahjongIsClosedDecomposition() {
    for (int32_t code : Work.reading->meldOpen) {
        if (IsOpenCode(code)) return 0;
    }
    return -1;
}

// Adds with isYaku false: dora raise the total but cannot give a hand its missing yaku.
void MahjongYakuDora(const TMahjongEvalContext* context) {
    int32_t count = 0;
    for (int slot = 0; slot < kHandSlots; ++slot) {
        const int32_t kind = Work.kinds[slot];
        if (!IsUsedKind(kind)) continue;
        // The first slot of a kan counts twice for the implied fourth tile, so a kan of the dora
        // kind gives 2 + 1 + 1 = 4 for each matching indicator.
        const bool kanSlot = slot % 3 == 0 && (context->melds[slot] == kMeldClosedKan || context->melds[slot] == kMeldOpenKan);
        for (int k = 0; k < kDoraListSlots && context->dora[k] != kEndOfList; ++k) {
            // Other values are passed over without ending the list, which also keeps the successor
            // table's index in range.
            if (!IsTileId(context->dora[k])) continue;
            if (kind == kDoraSuccessorKinds[TileKind(context->dora[k])]) count += kanSlot ? 2 : 1;
        }
    }
    const TMahjongState& state = GetMahjongState();
    // With two players the red fives count whatever the rules say; otherwise both the rule and
    // rulesInForce must be set.
    if (state.players == 2 || (state.ruleRedFives != 0 && state.rulesInForce != 0)) {
        for (int32_t id : Work.ids) count += id == kRedFiveFirst || id == kRedFiveSecond ? 1 : 0;
    }
    if (count > 13) count = 13;
    switch (count) {
        case 0: return;
        case 1: MahjongAddYaku(GetYakuName(kYakuDora1), 1, false); return;
        case 2: MahjongAddYaku(GetYakuName(kYakuDora2), 2, false); return;
        case 3: MahjongAddYaku(GetYakuName(kYakuDora3), 3, false); return;
        case 4: MahjongAddYaku(GetYakuName(kYakuDora4), 4, false); return;
        default: MahjongAddYaku(GetYakuName(kYakuDoraMany), count, false); return;
    }
}

int32_t MahjongEvaluateYaku(TMahjongEvalContext* context) {
    if (MahjongIsAgari(context->hand, context->melds) == kShapeNone) return 0;
    // Must come before the checks, which read the readings' pair fu and overwrite their fu.
    MahjongCalcFu(context);
    Work.context = context;
    for (int slot = 0; slot < kHandSlots; ++slot) {
        Work.ids[slot] = context->hand[slot];
        Work.kinds[slot] = TileKind(context->hand[slot]);
    }
    Work.winningKind = TileKind(context->hand[kDrawnSlot]);
    TMahjongDecomposition* readings = GetMahjongReadings();
    for (int r = 0; r < kMaxReadings; ++r) {
        // All result lists are cleared, not just those used now, so a hand with fewer readings
        // shows no entries from an earlier one.
        TMahjongYakuEntry* results = GetReadingResults(r);
        for (int k = 0; k < kYakuEntries; ++k) results[k] = TMahjongYakuEntry{};
    }
    for (int r = 0; r < kMaxReadings && readings[r].shape != kReadingEnd; ++r) {
        for (TMahjongYakuEntry& entry : Work.current) entry = TMahjongYakuEntry{};
        Work.yakuHan = 0;
        Work.totalHan = 0;
        Work.reading = &readings[r];
        switch (readings[r].shape) {
            case kReadingMelds:
                if (!CheckYakuman()) {
                    CheckMeldHand();
                    MahjongYakuDora(context);
                }
                break;
            case kReadingSevenPairs: CheckSevenPairs(); break;
            default:
                // Any shape other than melds or seven pairs lands here; a first-turn yakuman adds
                // to the thirteen orphans.
                CheckFirstTurn();
                Add(kYakuThirteenOrphans, kYakuman);
                break;
        }
        readings[r].han = Work.totalHan;
        // Dora do not count here: a reading with three dora and no yaku has han 3 but is marked
        // with fu -1.
        if (Work.yakuHan == 0) {
            readings[r].fu = -1;
        } else if (Work.yakuHan == 1 && readings[r].fu == 20) {
            // One yaku han at 20 fu is raised to 30, even when dora bring the total han higher.
            readings[r].fu = 30;
        }
        TMahjongYakuEntry* results = GetReadingResults(r);
        for (int k = 0; k < kYakuEntries; ++k) results[k] = Work.current[k];
    }
    return MahjongHandValue(context);
}
