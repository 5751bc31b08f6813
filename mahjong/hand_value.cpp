// Points and results (see hand_value.h).
#include "mahjong/hand_value.h"

#include <algorithm>

#include "mahjong/hands.h"
#include "mahjong/shapes.h"
#include "mahjong/yaku.h"
#include "mahjong/yaku_names.h"

namespace {

// Indexed by han 0 to 5, doubling with each han from 1 on; kLimitHan and above must go through
// LimitShare instead, or the index would leave the table.
constexpr int32_t kBasePoints[] = {0, 8, 16, 32, 64, 128};
// Applied to fu times base points: 4 han with 30 fu gives 1920 and stays, with 40 fu it gives 2560
// and is cut to 2000.
constexpr int32_t kBaseCap = 2000;
constexpr int32_t kLimitHan = 6;

// The context keeps a pointer to this list, so its indicators hold only until the next
// MahjongEvaluatePlayer call.
int32_t DoraList[kDoraListSlots];

// The dealer's payment, in units of 100, to a winner who is not the dealer; ValueReading derives
// the other amounts from it.
int32_t LimitShare(int32_t han) {
    if (han < 8) return 60;
    if (han < 11) return 80;
    if (han < 13) return 120;
    if (han < 200) return 160;
    if (han < 300) return 320;
    return 480;
}

// Takes points and gives units of 100, rounded up: 7680 becomes 77.
int32_t CeilHundredth(int64_t x) { return static_cast<int32_t>((x + 99) / 100); }

void ValueReading(const TMahjongEvalContext& context, TMahjongDecomposition* d) {
    const bool dealer = context.seatWind == 0;
    if (d->han >= kLimitHan) {
        const int32_t c = LimitShare(d->han);
        // At 6 han the share is 60: a dealer wins 180, 60 from each player; another winner gets
        // 120, made of 60 from the dealer and 30 from each other player.
        d->total = dealer ? 3 * c : 2 * c;
        d->dealerPayment = c;
        d->childPayment = dealer ? c : c / 2;
        return;
    }
    const int32_t han = std::max(d->han, 0);
    const int64_t b = std::min<int64_t>(static_cast<int64_t>(d->fu) * kBasePoints[han], kBaseCap);
    // Total and shares are rounded separately, so they need not add up. For a non-dealer with 1
    // han and 30 fu, b is 240: the total is 10, the dealer pays 5 and the others 3 each.
    d->total = CeilHundredth((dealer ? 6 : 4) * b);
    d->dealerPayment = CeilHundredth(2 * b);
    d->childPayment = dealer ? CeilHundredth(2 * b) : CeilHundredth(b);
}

// Appends the indicators of a script list up to its -1.
int AppendIndicators(int n, const int32_t* list, int capacity) {
    // Stopping one short of the end leaves the last slot as the end mark that
    // MahjongEvaluatePlayer filled in.
    for (int k = 0; k < capacity && list[k] != kEndOfList && n < kDoraListSlots - 1; ++k) DoraList[n++] = list[k];
    return n;
}

// Exhaustive-draw receipt and payment by player count and ready players.
void DrawExchange(int32_t players, int ready, int32_t* receipt, int32_t* payment) {
    *receipt = 0;
    *payment = 0;
    // With nobody or everybody ready no points move. The table is indexed by players and ready
    // count, so players must already be known to lie in 2 to 4.
    if (ready <= 0 || ready >= players) return;
    static constexpr int32_t kTable[5][4][2] = {
        {}, {}, {{0, 0}, {15, 15}}, {{0, 0}, {30, 15}, {15, 30}}, {{0, 0}, {30, 10}, {15, 15}, {10, 30}}};
    *receipt = kTable[players][ready][0];
    *payment = kTable[players][ready][1];
}

}  // namespace

// Picks among the readings by total and han. Their fu and han must be set beforehand; fu is
// rounded in place.
int32_t MahjongHandValue(TMahjongEvalContext* context) {
    context->fu = 0;
    context->han = 0;
    context->score = 0;
    context->dealerPayment = 0;
    context->childPayment = 0;
    int best = -1;
    TMahjongDecomposition* readings = GetMahjongReadings();
    for (int r = 0; r < kMaxReadings && readings[r].shape != kReadingEnd; ++r) {
        TMahjongDecomposition& d = readings[r];
        d.total = 0;
        // Rounds up to the next ten, 32 to 40, except for the fixed 25 of seven pairs.
        if (d.fu != 25) d.fu = d.fu > 0 ? (d.fu + 9) / 10 * 10 : d.fu;
        if (d.fu <= 0) break;
        ValueReading(*context, &d);
        // A later reading wins unless its total or its han is lower, so a full tie goes to the
        // later one.
        if (best >= 0 && (d.total < context->score || d.han < context->han)) continue;
        best = r;
        context->fu = d.fu;
        context->han = d.han;
        context->score = d.total;
        context->dealerPayment = d.dealerPayment;
        context->childPayment = d.childPayment;
        std::copy(GetReadingResults(r), GetReadingResults(r) + kYakuEntries, context->results);
    }
    return best >= 0 ? context->score : 0;
}

int32_t MahjongEvaluatePlayer(int32_t player) {
    TMahjongState& state = GetMahjongState();
    int32_t* hand = GetPlayerHand(&state, player);
    if (hand == nullptr) return 0;
    TMahjongEvalContext& context = GetMahjongEvalContext();
    context.firstTurn = state.firstTurnWin;
    context.afterKan = state.afterKan;
    context.roundWind = state.roundWind;
    context.lastTile = state.lastTile;
    context.isTsumo = state.selfDraw;
    if (player == kHumanPlayer) {
        context.seatWind = state.myWind;
        context.ippatsu = state.myRiichiFirstRound;
        context.riichi = state.myRiichi;
    } else {
        context.seatWind = state.comWinds[player];
        context.ippatsu = state.comRiichiFirstRound[player];
        context.riichi = state.comRiichi[player];
    }
    // These point into the engine state rather than copying it, so changes to the hand show
    // through the context.
    context.hand = hand;
    context.melds = GetPlayerMeldStates(&state, player);
    context.calledFlags = GetPlayerCalledFlags(&state, player);
    context.waits = MahjongGetWaitList();
    std::fill(DoraList, DoraList + kDoraListSlots, kEndOfList);
    const bool rules = state.rulesInForce != 0;
    // Without rules in force, every listed indicator counts and riichi always adds the ura list.
    const bool oneIndicator = rules && state.ruleKanDora == 0;
    int n = AppendIndicators(0, state.dora, kDoraSlots);
    if (oneIndicator && n > 1) {
        n = 1;
        // The cut entries must be overwritten, since readers of the list go by the end mark and
        // not by n.
        std::fill(DoraList + 1, DoraList + kDoraListSlots, kEndOfList);
    }
    if (context.riichi != 0 && (!rules || state.ruleUraDora != 0)) {
        const int kept = n;
        n = AppendIndicators(n, state.uraDora, kDoraSlots);
        // The limit applies to each list by itself: one dora kept and three ura appended make 4,
        // cut back to 2.
        if (oneIndicator && n > kept + 1) {
            n = kept + 1;
            std::fill(DoraList + n, DoraList + kDoraListSlots, kEndOfList);
        }
    }
    context.dora = DoraList;
    return MahjongEvaluateYaku(&context);
}

int32_t GetLimitClass(int32_t total, bool dealer) {
    // Recovers the single share from the total, the reverse of ValueReading. A total of 80 for a
    // non-dealer or 120 for a dealer gives 40, class 1.
    const int32_t x = dealer ? total / 3 : total / 2;
    if (x < 40) return 0;
    if (x < 60) return 1;
    if (x < 80) return 2;
    if (x < 120) return 3;
    if (x < 160) return 4;
    if (x < 320) return 5;
    if (x < 480) return 6;
    return 7;
}

void MahjongCopyResults(TMahjongState* state) {
    const TMahjongEvalContext& context = GetMahjongEvalContext();
    for (int k = 0; k < kYakuEntries; ++k) {
        // Written before the name is checked, so a list shorter than kYakuEntries closes itself; a
        // full one gets no end mark here.
        state->yakuNumbers[k] = kEndOfList;
        if (context.results[k].name[0] == '\0') break;
        const int32_t index = FindYakuIndex(context.results[k].name);
        state->yakuNumbers[k] = index >= 0 ? index : kYakuOther;
        state->yakuHan[k] = context.results[k].han;
    }
    state->fuTotal = context.fu;
    state->hanTotal = context.han;
    state->scoreTotal = context.score;
    state->scoreDealer = context.dealerPayment;
    state->scoreNonDealer = context.childPayment;
    state->resultSelfDraw = context.isTsumo;
    state->resultRiichi = context.riichi;
    state->resultWind = context.seatWind;
    state->limitClass = GetLimitClass(context.score, context.seatWind == 0);
}

int32_t MahjongSettleExhaustiveDraw(TMahjongState* state) {
    const int32_t players = state->players;
    if (players < 2 || players > 4) return 0;
    bool ready[4] = {};
    int count = 0;
    bool dealerReady = false;
    for (int com = 0; com < players - 1; ++com) {
        ready[com] = state->comReady[com] != 0;
        if (ready[com] && state->comWinds[com] == 0) dealerReady = true;
    }
    // Computer players are ready by their stored flag, while the human's waits are worked out now.
    ready[kHumanPlayer] = MahjongFindPlayerWaits(kHumanPlayer) > 0;
    if (ready[kHumanPlayer] && state->myWind == 0) dealerReady = true;
    for (int com = 0; com < players - 1; ++com) count += ready[com] ? 1 : 0;
    count += ready[kHumanPlayer] ? 1 : 0;
    int32_t receipt = 0;
    int32_t payment = 0;
    DrawExchange(players, count, &receipt, &payment);
    // In this mode ready players receive nothing, while the others still pay.
    if (state->specialMatch != 0) receipt = 0;
    for (int com = 0; com < players - 1; ++com) state->comScores[com] += ready[com] ? receipt : -payment;
    state->myScore += ready[kHumanPlayer] ? receipt : -payment;
    return dealerReady ? 1 : 0;
}
