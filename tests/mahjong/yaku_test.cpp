// Fu, yaku and points of known hands, evaluated for the human.
#include "mahjong/eval_context.h"
#include "mahjong/hand_value.h"
#include "mahjong/yaku_names.h"
#include "tests/mahjong/hand_notation.h"
#include "tests/mahjong/mahjong_fixture.h"

namespace {

// One hand in its situation, with the outcome expected of it. Evaluate reads nothing from total
// onwards, so tests that pass a row for its hand alone fill those fields with zeros.
struct TYakuCase {
    const char* shows;
    const char* concealed;  // winning tile last
    // The letter c marks a called run, p an open triplet and K a closed kan, which keeps the hand
    // closed and so can go with riichi.
    std::vector<TTestMeld> melds;
    int32_t tsumo;
    int32_t riichi;
    // Indicator ids, kind * 10 + copy; the kind after the indicator is the dora. 10 is a 1 of
    // characters, so each 2 of characters in the hand adds a han.
    std::vector<int32_t> dora;
    int32_t rulesInForce;  // with it: #tumopin 0, #kuitan 0, #kandora 1, #akau 1
    // Hundreds of points for a win by discard, even when tsumo is 1. With 20 fu and 2 han the base
    // is 320: four times that rounds up to 13, while the payments round to 7 and 4, so total is
    // not their sum.
    int32_t total;
    int32_t fu;
    // A yakuman counts 100 and a double one 200. Dora stop at 13: the row with fifteen expects 13
    // + 6 from its other yaku = 19.
    int32_t han;
    std::vector<int32_t> yaku;  // name indexes
    int32_t dealerPayment;
    int32_t childPayment;
};

class YakuTest : public MahjongFixture {
protected:
    // The state is shared between rows, so each input is written again here; one left over would
    // change the next hand's score. Fu, han and payments are read from the evaluation context
    // afterwards.
    static int32_t Evaluate(const TYakuCase& c) {
        TMahjongState& s = GetMahjongState();
        const TTestHand h = MakeTestHand(c.concealed, c.melds);
        std::copy(h.hand, h.hand + 14, s.myHand);
        std::copy(h.melds, h.melds + 14, s.myMeldStates);
        std::copy(h.flags, h.flags + 14, s.myCalledFlags);
        s.players = 4;
        // Not the dealer's seat, so a discard win pays four times the base instead of six.
        s.myWind = 1;
        s.roundWind = 0;
        s.selfDraw = c.tsumo;
        s.myRiichi = c.riichi;
        s.myRiichiFirstRound = 0;
        s.firstTurnWin = 0;
        s.lastTile = 0;
        s.afterKan = 0;
        // With 0 here the rule values below have no effect: a self-drawn pinfu scores although
        // ruleTsumoPinfu is 0.
        s.rulesInForce = c.rulesInForce;
        s.ruleTsumoPinfu = 0;
        s.ruleOpenTanyao = 0;
        s.ruleKanDora = 1;
        s.ruleRedFives = 1;
        s.ruleUraDora = 0;
        // -1 marks an empty slot, whereas 0 or more could be read as a tile id.
        std::fill(s.dora, s.dora + kDoraSlots, -1);
        std::fill(s.uraDora, s.uraDora + kDoraSlots, -1);
        for (size_t k = 0; k < c.dora.size(); ++k) s.dora[k] = c.dora[k];
        return MahjongEvaluatePlayer(kHumanPlayer);
    }
    // Copies the results of the last evaluation into the state first, then lists the yaku up to
    // the first -1, in the order they were entered.
    static std::vector<int32_t> ScoredYaku() {
        TMahjongState& s = GetMahjongState();
        MahjongCopyResults(&s);
        std::vector<int32_t> out;
        for (int k = 0; k < kYakuEntries && s.yakuNumbers[k] != -1; ++k) out.push_back(s.yakuNumbers[k]);
        return out;
    }
};

TEST_F(YakuTest, KnownHandsScoreTheirFuYakuAndPoints) {
    // Fu are summed, then rounded up to tens. The closed kan of winds: 30 for a closed discard win
    // + 32 = 62, so 70.
    const std::vector<TYakuCase> cases = {
        {"closed ron, all runs, two-sided: pinfu 30 fu", "123m234p678s66p45m6m", {}, 0, 0, {}, 0, 10, 30, 1, {37}, 5, 3},
        {"the same by self-draw: pinfu and tsumo, 20 fu", "123m234p678s66p45m6m", {}, 1, 0, {}, 0, 13, 20, 2, {37, 41}, 7, 4},
        {"self-draw pinfu refused by the rules: 22 fu rounds to 30", "123m234p678s66p45m6m", {}, 1, 0, {}, 1, 10, 30, 1,
         {41}, 5, 3},
        {"open tanyao by discard: 20 fu becomes 30", "456m678m88s45s3s", {{'c', "234p"}}, 0, 0, {}, 0, 10, 30, 1, {36}, 5, 3},
        {"open tanyao refused by the rules: no yaku", "456m678m88s45s3s", {{'c', "234p"}}, 0, 0, {}, 1, 0, 0, 0, {}, 0, 0},
        {"shanpon by discard: the completed triplet gives 2 and is halved", "123m456p789s11s99m9m", {}, 0, 1, {}, 0, 13,
         40, 1, {39}, 7, 4},
        {"a discard's triplet counts half: 30 + 2 pair + 2 wait + 4 + 2 is 40", "234m555p789s77z66s6s", {}, 0, 1, {}, 0,
         13, 40, 1, {39}, 7, 4},
        {"four concealed triplets won on a discard: three concealed and all triplets", "111m444p777s22p99s9s", {}, 0, 0,
         {}, 0, 80, 60, 4, {25, 27}, 40, 20},
        {"four concealed triplets on the pair: the double yakuman", "111m444p777s999s2p2p", {}, 0, 0, {}, 0, 640, 60,
         200, {15}, 320, 160},
        {"seven pairs keep 25 fu", "11m33m55p77p99s22z4z4z", {}, 0, 0, {}, 0, 16, 25, 2, {28}, 8, 4},
        {"thirteen orphans", "19m19p19s1234567z1m", {}, 0, 0, {}, 0, 320, 30, 100, {17}, 160, 80},
        {"big four winds with two open pons", "333z444z5m5m", {{'p', "111z"}, {'p', "222z"}}, 0, 0, {}, 0, 640, 50, 200,
         {13}, 320, 160},
        {"ten dora (a red five among them)", "222m333m444m567p8s8s", {}, 0, 1, {10, 20, 270, 140}, 1, 320, 50, 16,
         {39, 26, 25, 36, 60}, 160, 80},
        {"fifteen dora count thirteen", "222m333m444m567p8s8s", {}, 0, 1, {10, 20, 270, 140, 30, 271}, 1, 320, 50, 19,
         {39, 26, 25, 36, 60}, 160, 80},
        {"big wheels on the first of three readings", "22p33p44p55p66p77p8p8p", {}, 0, 0, {}, 0, 320, 30, 100, {6}, 160,
         80},
        {"dora alone is no yaku", "456p678s99s34m5m", {{'c', "123m"}}, 0, 0, {130}, 0, 0, 0, 0, {}, 0, 0},
        {"a closed kan of the dora kind counts four", "123m456p99s78s9s", {{'K', "333z"}}, 0, 1, {320}, 0, 80, 70, 5,
         {39, 55}, 40, 20},
    };
    for (const TYakuCase& c : cases) {
        EXPECT_EQ(Evaluate(c), c.total) << c.shows;
        // A complete hand without yaku still writes the context: the refused open tanyao expects
        // zeros right after a row that left 30 fu and 1 han.
        const TMahjongEvalContext& ctx = GetMahjongEvalContext();
        EXPECT_EQ(ctx.fu, c.fu) << c.shows;
        EXPECT_EQ(ctx.han, c.han) << c.shows;
        // Without a taken reading the result entries stay as they were.
        if (c.total != 0) {
            EXPECT_EQ(ScoredYaku(), c.yaku) << c.shows;
        }
        EXPECT_EQ(ctx.dealerPayment, c.dealerPayment) << c.shows;
        EXPECT_EQ(ctx.childPayment, c.childPayment) << c.shows;
    }
}

TEST_F(YakuTest, ANinthYakuMergesIntoTheEighthEntry) {
    TYakuCase c{"", "234m234m234p55p23s4s", {}, 1, 1, {10}, 0, 0, 0, 0, {}, 0, 0};
    GetMahjongState().lastTile = 0;
    // Riichi with ippatsu on the last tile: nine entries with the dora.
    auto evaluate = [&] {
        // Set after Evaluate, which clears both flags, and evaluated directly so that they stay
        // set.
        TMahjongState& s = GetMahjongState();
        s.myRiichiFirstRound = 1;
        s.lastTile = 1;
        return MahjongEvaluatePlayer(kHumanPlayer);
    };
    Evaluate(c);
    EXPECT_EQ(evaluate(), 240);
    // ScoredYaku also refreshes yakuHan in the state, so it has to run before the han are compared
    // below.
    EXPECT_EQ(ScoredYaku(), (std::vector<int32_t>{39, 40, 37, 31, 38, 36, 34, 0}));
    const TMahjongState& s = GetMahjongState();
    // The eighth entry joins self-draw (1 han) and two dora (2 han) under number 0, giving 3; the
    // sum stays 11.
    EXPECT_EQ(std::vector<int32_t>(s.yakuHan, s.yakuHan + 8), (std::vector<int32_t>{1, 1, 1, 2, 1, 1, 1, 3}));
    EXPECT_EQ(GetMahjongEvalContext().han, 11);
    EXPECT_EQ(GetMahjongEvalContext().fu, 20);
}

TEST_F(YakuTest, PairsOfTwoToEightCirclesHaveThreeReadingsAndNoSevenPairs) {
    Evaluate({"", "22p33p44p55p66p77p8p8p", {}, 0, 0, {}, 0, 0, 0, 0, {}, 0, 0});
    // The pair may be the 2, 5 or 8, with runs filling the rest: pair 5 leaves 223344 and 667788.
    // The pointer stays in use below, where the next Evaluate has replaced these readings.
    const TMahjongDecomposition* r = GetMahjongReadings();
    EXPECT_EQ(r[0].shape, 0);
    EXPECT_EQ(r[0].pairKind, 12);
    EXPECT_EQ(r[1].pairKind, 15);
    EXPECT_EQ(r[2].pairKind, 18);
    EXPECT_EQ(r[3].shape, -1);
    // Seven pairs with one standard reading also get the seven-pairs one.
    Evaluate({"", "11m22m33m44p55p66p7z7z", {}, 0, 0, {}, 0, 0, 0, 0, {}, 0, 0});
    EXPECT_EQ(r[0].shape, 0);
    EXPECT_EQ(r[1].shape, 1);
    EXPECT_EQ(r[2].shape, -1);
}

TEST_F(YakuTest, AHandWithoutAWinningShapeLeavesTheContext) {
    // Puts a score of 10 in the context first, so that an overwrite by the incomplete hand would
    // show.
    Evaluate({"", "123m234p678s66p45m6m", {}, 0, 0, {}, 0, 0, 0, 0, {}, 0, 0});
    EXPECT_EQ(GetMahjongEvalContext().score, 10);
    EXPECT_EQ(Evaluate({"", "123m234p678s55p45m9m", {}, 0, 0, {}, 0, 0, 0, 0, {}, 0, 0}), 0);
    EXPECT_EQ(GetMahjongEvalContext().score, 10);
    EXPECT_EQ(MahjongEvaluatePlayer(5), 0);
    // Winds outside 0 to 3 from the scripts name no wind and overflow nothing.
    Evaluate({"", "123m234p678s66p45m6m", {}, 0, 0, {}, 0, 0, 0, 0, {}, 0, 0});
    // Written after Evaluate, which would reset both winds. The hand has no honours, so its score
    // must remain 10.
    GetMahjongState().myWind = INT32_MAX;
    GetMahjongState().roundWind = INT32_MIN;
    EXPECT_EQ(MahjongEvaluatePlayer(kHumanPlayer), 10);
}

}  // namespace
