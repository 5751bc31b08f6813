// Winning shapes, waits, furiten and the human's riichi and kan permission.
#include "mahjong/shapes.h"

#include "tests/mahjong/hand_notation.h"
#include "tests/mahjong/mahjong_fixture.h"

namespace {

using ShapesTest = MahjongFixture;

// Code 1 is a pair with melds, 2 seven pairs, 3 thirteen orphans and 0 no win.
TEST(MahjongShapes, ShapeCodesOfConcealedHands) {
    struct TCase {
        const char* hand;
        int32_t shape;
        const char* shows;
    };
    // Several hands defeat a simple search. In 11123m the triplet must be split into the pair 11
    // and the run 123, while in 111234m it must stay whole before 234. Runs need consecutive kinds
    // of one suit: 9 of characters is kind 9 and 1 of circles is kind 11, so the two never adjoin.
    const std::vector<TCase> cases = {
        {"123m456m789m11z222z", 1, "a pair and melds"},
        {"11123m456p789s555z", 1, "the pair taken from a triplet kind, then a run"},
        {"111234m456p789s55z", 1, "a triplet first, greedily"},
        {"11m33m55p77p99s22z44z", 2, "seven pairs"},
        {"19m19p19s12345677z", 3, "thirteen orphans, pair on red"},
        {"119m19p19s1234567z", 3, "thirteen orphans, pair on 1 of characters"},
        {"19m19p19s1234567z5m", 0, "all thirteen plus another tile"},
        {"11m33m55p77p99s2z4z", 0, "five pairs and two singles"},
        {"1111m33p55p77p99s22z", 0, "four of a kind and five pairs is no seven pairs"},
        {"89m1p234p567p789s11z", 0, "no run crosses from characters into circles"},
        {"123m456m789m11z22z3z", 0, "two honours left after the pair"},
        {"123m456m78m9p11z222z", 0, "8-9 of characters cannot borrow a 9 of circles"},
    };
    for (const TCase& c : cases) {
        const TTestHand h = MakeTestHand(c.hand);
        EXPECT_EQ(MahjongIsAgari(h.hand, h.melds), c.shape) << c.shows;
    }
    // Melded slots take no part: a pon in front and 11 concealed tiles.
    const TTestHand open = MakeTestHand("123m456m11z222z", {{'p', "999s"}});
    EXPECT_EQ(MahjongIsAgari(open.hand, open.melds), 1);
}

TEST(MahjongShapes, WaitListsOfReadyHands) {
    struct TCase {
        const char* hand;
        std::vector<int32_t> waits;
        const char* shows;
    };
    // Waits are kinds in rising order: 1 to 9 characters, 11 to 19 circles, 21 to 29 bamboos and
    // 31 to 37 honours. For 3334m, the triplet 333 leaves 4 waiting for its pair, while the pair
    // 33 leaves 3-4 waiting for 2 or 5, which gives 2, 4 and 5.
    const std::vector<TCase> cases = {
        {"1112345678999m", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "nine gates waits on every number (slot 13 left out)"},
        {"19m19p19s1234567z", {1, 9, 11, 19, 21, 29, 31, 32, 33, 34, 35, 36, 37}, "thirteen-sided orphans"},
        {"1111m234p567p789s", {}, "a held fourth tile is never a wait"},
        {"3334m456p789s111z", {2, 4, 5}, "run and triplet wait"},
        {"45m456p789s11z222z", {3, 6}, "two-sided"},
        {"11m33m55p77p99s22z4z", {34}, "seven pairs single wait"},
        {"123m456m789m13p5z", {}, "not ready"},
    };
    for (const TCase& c : cases) {
        TTestHand h = MakeTestHand(c.hand);
        const int n = MahjongFindWaits(h.hand, h.melds);
        std::vector<int32_t> got;
        // The list ends at -1, so a hand that is not ready has -1 as its first entry. The returned
        // count must agree with the list.
        for (const int32_t* w = MahjongGetWaitList(); *w != -1; ++w) got.push_back(*w);
        EXPECT_EQ(got, c.waits) << c.shows;
        EXPECT_EQ(n, static_cast<int>(c.waits.size())) << c.shows;
    }
}

// Writes the hand straight into the engine copy. Built-ins run through Call load the script
// variables first, so a test using them must set the hand there as well.
void PutHumanHand(const TTestHand& h) {
    TMahjongState& s = GetMahjongState();
    std::copy(h.hand, h.hand + 14, s.myHand);
    std::copy(h.melds, h.melds + 14, s.myMeldStates);
    std::copy(h.flags, h.flags + 14, s.myCalledFlags);
}

// The hand waits on 1 and 4 of characters. A tile is its kind times 10 plus a copy number, and
// discards are compared by kind.
TEST_F(ShapesTest, FuritenLooksAtThePlayersOwnDiscardsOnly) {
    const TTestHand h = MakeTestHand("23m456p789s11z222z");
    SetElements("@M_my_pre_te#@GLOBAL", std::vector<int32_t>(h.hand, h.hand + 14));
    SetElements("@M_my_naki_flag#@GLOBAL", std::vector<int32_t>(14, 0));
    SetElements("@M_my_sute#@GLOBAL", {50, 300, -1, 40});
    EXPECT_EQ(Call("is_furiten", {3}), 0);  // the 4 after the -1 is not read
    SetElements("@M_my_sute#@GLOBAL", {50, 300, 41, -1});
    // Tile 41 is another copy of the 4 of characters and still makes the hand furiten.
    EXPECT_EQ(Call("is_furiten", {3}), 1);
    // The result is the number of waits, here two, and furiten does not lower it.
    EXPECT_EQ(Call("chk_is_tenpai", {3}), 2);
    // Another player's list, and players outside the table.
    for (int k = 0; k < 14; ++k) Element("@M_com_pre_te#@GLOBAL", 14 + k) = h.hand[k];
    // The computer players share one array with 40 discards each, so COM 1 starts at element 40;
    // its hand starts at 14 in the same way. Tile 11 is a 1 of characters, the other wait.
    Element("@M_com_sute#@GLOBAL", 40) = 11;
    Element("@M_com_sute#@GLOBAL", 41) = -1;
    EXPECT_EQ(Call("is_furiten", {1}), 1);
    EXPECT_EQ(Call("is_furiten", {7}), 0);
    EXPECT_EQ(Call("chk_is_tenpai", {-1}), 0);
}

TEST_F(ShapesTest, RiichiPermissionMarksTheReadyKeepingDiscards) {
    // 14 tiles: only discarding the drawn 5 of circles keeps it ready.
    TTestHand h = MakeTestHand("123m456m789m11z22z5p");
    PutHumanHand(h);
    TMahjongState& s = GetMahjongState();
    struct TCase {
        std::vector<int32_t> melds;
        int32_t riichi;
        int32_t result;
        const char* shows;
    };
    // Meld entries run parallel to the hand slots: the pon has 4 in its three slots, the closed
    // kan a negative value. Only the positive marks make the hand open.
    const std::vector<TCase> cases = {
        {std::vector<int32_t>(14, 0), 0, 1, "closed hand"},
        {std::vector<int32_t>(14, 0), 1, 0, "already riichi"},
        {{4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, "an open pon"},
        {{-1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 1, "a closed kan is closed"},
    };
    for (const TCase& c : cases) {
        SetElements("@M_my_pre_te#@GLOBAL", std::vector<int32_t>(h.hand, h.hand + 14));
        SetElements("@M_my_naki_flag#@GLOBAL", c.melds);
        Int("@M_my_is_reach@GLOBAL") = c.riichi;
        // The marks start at 7, a value the built-in does not produce here, so a slot it failed to
        // write would show up.
        SetElements("@M_reach_sel_stat#@GLOBAL", std::vector<int32_t>(14, 7));
        EXPECT_EQ(Call("get_player_can_reach"), c.result) << c.shows;
        const std::vector<int32_t> marks = Elements("@M_reach_sel_stat#@GLOBAL", 14);
        // Under riichi all marks are cleared. Otherwise slot 13 is marked even for the open pon,
        // whose result is 0: the marks tell which discard keeps the hand ready, the result also
        // whether riichi is allowed.
        if (c.riichi != 0) {
            EXPECT_EQ(marks, std::vector<int32_t>(14, 0)) << c.shows;
        } else {
            std::vector<int32_t> want(14, 0);
            want[13] = 1;
            EXPECT_EQ(marks, want) << c.shows;
        }
    }
    (void)s;
}

TEST_F(ShapesTest, KanPermission) {
    struct TCase {
        const char* hand;
        int32_t riichi;
        int32_t mode;
        int32_t kanCount;
        int32_t lastTile;
        int32_t result;
        const char* shows;
    };
    // Mode 0 asks only about the drawn tile in slot 13, mode 1 about any kind held four times.
    // Under riichi the waits with and without the kan must match: 3334m waits on 2, 4 and 5, but a
    // kan of 3s leaves only the wait on 4. A kan of the first honour takes a triplet that no wait
    // depends on.
    const std::vector<TCase> cases = {
        {"3334m456p789s111z3m", 0, 0, 0, 0, 1, "drawn fourth tile"},
        {"3334m456p789s111z5m", 0, 0, 0, 0, 0, "drawn tile held once"},
        {"3333m456p789s11z2z5m", 0, 1, 0, 0, 1, "any kind held four times"},
        {"3334m456p789s111z3m", 1, 0, 0, 0, 0, "under riichi the kan would change the waits"},
        {"3334m456p789s111z1z", 1, 0, 0, 0, 1, "under riichi the waits stay"},
        {"3334m456p789s111z1z", 1, 1, 0, 0, 1, "the mode does not matter under riichi"},
        {"3334m456p789s111z3m", 0, 0, -1, 0, 0, "kans stopped"},
        {"3334m456p789s111z3m", 0, 0, 0, 1, 0, "last tile"},
    };
    for (const TCase& c : cases) {
        const TTestHand h = MakeTestHand(c.hand);
        SetElements("@M_my_pre_te#@GLOBAL", std::vector<int32_t>(h.hand, h.hand + 14));
        SetElements("@M_my_naki_flag#@GLOBAL", std::vector<int32_t>(14, 0));
        Int("@M_my_is_reach@GLOBAL") = c.riichi;
        Int("@M_kan_kazu@GLOBAL") = c.kanCount;
        Int("@O_is_haitei@GLOBAL") = c.lastTile;
        // An arbitrary value that differs from the engine's total, so any store by the built-in
        // would replace it.
        Int("@M_yaku_score@GLOBAL") = 4321;
        EXPECT_EQ(Call("get_player_can_kan", {c.mode}), c.result) << c.shows;
        EXPECT_EQ(Elements("@M_my_pre_te#@GLOBAL", 14), std::vector<int32_t>(h.hand, h.hand + 14)) << c.shows;
        // Nothing is stored: the script's own value stays.
        EXPECT_EQ(Int("@M_yaku_score@GLOBAL"), 4321) << c.shows;
    }
    Call("chk_is_tenpai", {3});
    // The readiness check does store, so the engine's total of 0 replaces 4321. This shows that
    // the check inside the loop can detect a store.
    EXPECT_EQ(Int("@M_yaku_score@GLOBAL"), 0);
}

}  // namespace
