// Points of readings, the best reading, limit classes, the results handed
// to scripts and the exhaustive-draw exchange.
#include "mahjong/eval_context.h"
#include "mahjong/hand_value.h"
#include "mahjong/yaku_names.h"
#include "tests/mahjong/hand_notation.h"
#include "tests/mahjong/mahjong_fixture.h"

namespace {

using PointsTest = MahjongFixture;

// Replaces the engine's list of readings with one reading for each fu and han pair, so that
// MahjongHandValue can be tested without a real hand. Shape 0 marks a reading in use and shape -1
// ends the list. Pass at most kMaxReadings pairs, because the end mark needs a slot of its own.
void SetReadings(const std::vector<std::pair<int32_t, int32_t>>& fuHan) {
    TMahjongDecomposition* r = GetMahjongReadings();
    // The loop includes index kMaxReadings, where the end mark of a full list goes, so no reading
    // of an earlier call stays behind the new ones.
    for (int k = 0; k <= kMaxReadings; ++k) r[k] = TMahjongDecomposition{};
    for (size_t k = 0; k < fuHan.size(); ++k) {
        r[k].shape = 0;
        r[k].fu = fuHan[k].first;
        r[k].han = fuHan[k].second;
        TMahjongYakuEntry* list = GetReadingResults(static_cast<int>(k));
        for (int e = 0; e < kYakuEntries; ++e) list[e] = TMahjongYakuEntry{};
        // Each reading gets a different yaku name, number k + 1, so a test can tell from
        // context.results which reading was chosen: GetYakuName(2) means the reading at index 1.
        std::snprintf(list[0].name, sizeof list[0].name, "%s", GetYakuName(static_cast<int32_t>(k) + 1));
        list[0].han = 100;
    }
    r[fuHan.size()].shape = -1;
}

TEST_F(PointsTest, PaymentsOfDealerAndNonDealer) {
    // Amounts are in hundreds of points, each rounded up on its own. The base is fu times 2 to the
    // power of han + 2. For a non-dealer with 30 fu and 1 han it is 240: the total 960 becomes 10,
    // the dealer's 480 becomes 5 and another player's 240 becomes 3. The total is therefore not
    // the sum 5 + 3 + 3.
    struct TCase {
        int32_t fu;
        int32_t han;
        bool dealer;
        int32_t total;
        int32_t dealerPayment;
        int32_t childPayment;
        int32_t limitClass;
    };
    // A dealer's total is six bases and each opponent pays two, so both payment columns are equal:
    // base 1920 gives 11520, or 116, and 3840, or 39. Han 200 and 300 stand for two and three
    // yakuman.
    const std::vector<TCase> cases = {
        {30, 1, false, 10, 5, 3, 0},     // base 240
        {28, 1, false, 10, 5, 3, 0},     // fu rounds up to 30
        {70, 3, false, 80, 40, 20, 1},   // base 2240 capped at 2000: mangan
        {30, 4, true, 116, 39, 39, 0},   // base 1920
        {40, 7, false, 120, 60, 30, 2},  // haneman
        {40, 7, true, 180, 60, 60, 2},
        {30, 13, false, 320, 160, 80, 5},   // counted yakuman
        {30, 200, false, 640, 320, 160, 6},  // double yakuman
        {30, 300, true, 1440, 480, 480, 7},
        {25, 2, false, 16, 8, 4, 0},  // seven pairs keep 25 fu
        {20, 2, true, 20, 7, 7, 0},
    };
    TMahjongEvalContext& context = GetMahjongEvalContext();
    for (const TCase& c : cases) {
        // Seat wind 0 is the dealer; 2 is just one of the other seats.
        context.seatWind = c.dealer ? 0 : 2;
        SetReadings({{c.fu, c.han}});
        EXPECT_EQ(MahjongHandValue(&context), c.total) << c.fu << " fu " << c.han << " han";
        EXPECT_EQ(context.dealerPayment, c.dealerPayment) << c.fu << " fu " << c.han << " han";
        EXPECT_EQ(context.childPayment, c.childPayment) << c.fu << " fu " << c.han << " han";
        // The class comes from the total, which is ambiguous without the dealer flag: 120 is
        // haneman for a non-dealer but mangan for a dealer.
        EXPECT_EQ(GetLimitClass(context.score, c.dealer), c.limitClass) << c.fu << " fu " << c.han << " han";
    }
}

TEST_F(PointsTest, TheBestReadingNeedsAsManyPointsAndHan) {
    TMahjongEvalContext& context = GetMahjongEvalContext();
    context.seatWind = 1;
    // Equal totals and han: the later reading's list.
    SetReadings({{30, 2}, {30, 2}});
    EXPECT_EQ(MahjongHandValue(&context), 20);
    EXPECT_STREQ(context.results[0].name, GetYakuName(2));
    // More points but fewer han does not replace.
    SetReadings({{30, 3}, {110, 2}});
    // The second reading has base 1760 and would total 71, yet the first stays with base 960, that
    // is 3840 rounded up to 39.
    EXPECT_EQ(MahjongHandValue(&context), 39);
    EXPECT_EQ(context.han, 3);
    EXPECT_STREQ(context.results[0].name, GetYakuName(1));
    // A reading without yaku ends the scan.
    SetReadings({{-1, 0}, {30, 5}});
    // The fu of -1 marks the reading without yaku. The reading behind it would be a mangan worth
    // 80, so a total of 0 shows that it was not reached.
    EXPECT_EQ(MahjongHandValue(&context), 0);
    EXPECT_EQ(context.score, 0);
}

TEST_F(PointsTest, ResultsReachTheScriptVariables) {
    // The last group, 6m, lands in slot 13 as the winning tile. It completes 4-5, a two-sided
    // wait, which pinfu requires.
    const TTestHand h = MakeTestHand("123m234p678s66p45m6m");
    SetElements("@M_my_pre_te#@GLOBAL", std::vector<int32_t>(h.hand, h.hand + 14));
    SetElements("@M_my_naki_flag#@GLOBAL", std::vector<int32_t>(14, 0));
    SetElements("@M_dora#@GLOBAL", {-1});
    Int("@M_my_kaze@GLOBAL") = 0;
    Int("@O_is_tumo@GLOBAL") = 1;
    Int("@M_my_is_reach@GLOBAL") = 1;
    EXPECT_EQ(Call("chk_yaku_hantei", {3}), 39);  // dealer: riichi, pinfu, tsumo at 20 fu
    EXPECT_EQ(Call("get_player_can_agari"), 1);
    EXPECT_EQ(Call("get_yaku_stat"), 0);
    // The list holds yaku numbers and ends at -1. The leading 39 is such a number and only happens
    // to equal the total.
    EXPECT_EQ(Elements("@M_yaku_no#@GLOBAL", 4), (std::vector<int32_t>{39, 37, 41, -1}));
    EXPECT_EQ(Elements("@M_yaku_han#@GLOBAL", 3), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(Int("@M_yaku_fu_total@GLOBAL"), 20);
    EXPECT_EQ(Int("@M_yaku_han_total@GLOBAL"), 3);
    EXPECT_EQ(Int("@M_yaku_score@GLOBAL"), 39);
    // Base 640 doubled is 1280, so each opponent pays 13, and three payments make the 39.
    EXPECT_EQ(Int("@M_yaku_score_oya@GLOBAL"), 13);
    EXPECT_EQ(Int("@M_yaku_score_ko@GLOBAL"), 13);
    EXPECT_EQ(Int("@M_yaku_is_tumo@GLOBAL"), 1);
    EXPECT_EQ(Int("@M_yaku_is_reach@GLOBAL"), 1);
    EXPECT_EQ(Int("@M_yaku_my_kaze@GLOBAL"), 0);
    // A script's write to a result variable is undone by the next store.
    Int("@M_yaku_score@GLOBAL") = 5;
    Call("is_furiten", {3});
    // The furiten check computes no points. The 39 returns from the engine copy, whose result
    // fields are stored but not loaded.
    EXPECT_EQ(Int("@M_yaku_score@GLOBAL"), 39);
    // Not a winning hand.
    Element("@M_my_pre_te#@GLOBAL", 13) = 90;
    // Slot 13 now holds a 9 of characters, which leaves 4-5 without its third tile.
    EXPECT_EQ(Call("get_player_can_agari"), 0);
}

// Works on the engine copy and calls MahjongEvaluatePlayer directly, so no script variable is
// loaded over the values set here.
TEST_F(PointsTest, UraDoraFollowTheRules) {
    const TTestHand h = MakeTestHand("123m234p678s66p45m6m");
    TMahjongState& s = GetMahjongState();
    std::copy(h.hand, h.hand + 14, s.myHand);
    std::fill(s.myMeldStates, s.myMeldStates + 14, 0);
    s.players = 4;
    s.myWind = 1;
    s.myRiichi = 1;
    // The lists hold indicators, and the dora is the next kind: tile 50 is a 5m and points to 6m.
    s.dora[0] = 50;  // 6m
    s.dora[1] = 150;  // 6p
    s.dora[2] = -1;
    s.uraDora[0] = 10;  // 2m
    s.uraDora[1] = 20;  // 3m
    s.uraDora[2] = -1;
    struct TCase {
        int32_t rules;
        int32_t uraRule;
        int32_t kanRule;
        int32_t dora;
    };
    // Dora: 6m once, 6p twice; ura: 2m once, 3m once.
    for (const TCase& c : {TCase{0, 0, 0, 5}, TCase{1, 0, 1, 3}, TCase{1, 1, 0, 2}, TCase{1, 1, 1, 5}}) {
        s.rulesInForce = c.rules;
        s.ruleUraDora = c.uraRule;
        s.ruleKanDora = c.kanRule;
        MahjongEvaluatePlayer(kHumanPlayer);
        // Riichi and pinfu are 2 han of yaku.
        EXPECT_EQ(GetMahjongEvalContext().han - 2, c.dora) << c.rules << c.uraRule << c.kanRule;
    }
}

TEST_F(PointsTest, ExhaustiveDrawExchange) {
    // Human not ready: 13 unconnected tiles.
    const TTestHand noten = MakeTestHand("159m159p159s1357z");
    const TTestHand tenpai = MakeTestHand("123m456m789m11z22z");
    // Deltas are in hundreds of points. comReady gives the computer players' readiness as flags,
    // while the human's is worked out from the tiles.
    struct TCase {
        int32_t players;
        std::vector<int32_t> comReady;
        bool humanReady;
        int32_t special;
        std::vector<int32_t> comDelta;
        int32_t humanDelta;
        int32_t result;  // the dealer (COM 0) is ready
    };
    // With three or four players the unready ones share a payment of 30 and the ready ones share
    // its receipt; with two players 15 changes hands. Nothing moves when all or none are ready.
    // Players outside the table keep their score, such as COM 2 with three players. In the special
    // case each unready player still pays 10, but COM 1 receives nothing.
    const std::vector<TCase> cases = {
        {4, {1, 0, 0}, false, 0, {30, -10, -10}, -10, 1},
        {4, {0, 1, 0}, true, 0, {-15, 15, -15}, 15, 0},
        {4, {1, 1, 1}, true, 0, {0, 0, 0}, 0, 1},
        {4, {0, 0, 0}, false, 0, {0, 0, 0}, 0, 0},
        {4, {0, 1, 0}, false, 1, {-10, 0, -10}, -10, 0},
        {3, {1, 0, 0}, false, 0, {30, -15, 0}, -15, 1},
        {3, {1, 1, 0}, false, 0, {15, 15, 0}, -30, 1},
        {2, {0, 0, 0}, true, 0, {-15, 0, 0}, 15, 0},
    };
    for (const TCase& c : cases) {
        const TTestHand& h = c.humanReady ? tenpai : noten;
        SetElements("@M_my_pre_te#@GLOBAL", std::vector<int32_t>(h.hand, h.hand + 14));
        SetElements("@M_my_naki_flag#@GLOBAL", std::vector<int32_t>(14, 0));
        Int("@M_maj_mode@GLOBAL") = c.players;
        Int("@InSuv@GLOBAL") = c.special;
        SetElements("@M_com_is_tenpai#@GLOBAL", c.comReady);
        SetElements("@M_com_kaze#@GLOBAL", {0, 1, 2});
        Int("@M_my_kaze@GLOBAL") = 3;
        // The call changes the scores, so each case starts again from 250 and the checks below
        // compare differences.
        SetElements("@M_com_score#@GLOBAL", {250, 250, 250});
        Int("@M_my_score@GLOBAL") = 250;
        EXPECT_EQ(Call("score_chg_noten"), c.result) << c.players;
        const std::vector<int32_t> scores = Elements("@M_com_score#@GLOBAL", 3);
        for (int com = 0; com < 3; ++com) EXPECT_EQ(scores[com] - 250, c.comDelta[com]) << c.players << " com " << com;
        EXPECT_EQ(Int("@M_my_score@GLOBAL") - 250, c.humanDelta) << c.players;
    }
}

}  // namespace
