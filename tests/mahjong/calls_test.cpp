// Kan, pon and chi on the human's hand through the built-ins, and the
// computer players' pon and chi decisions.
#include "mahjong/com_calls.h"
#include "tests/mahjong/mahjong_fixture.h"

namespace {

// Tiles are numbers of the form kind x 10 + copy, so 151 is a tile of kind 15, and 600 marks an
// empty hand slot. Meld codes are 0 for concealed tiles, 1 2 3 for a run, 4 for a pon, 5 for an
// open kan and -1 for a closed one. Player 3 is the human.
class CallsTest : public MahjongFixture {
protected:
// COM 1 of four players heading for a pon of red dragons and a run 3-4-5
// of circles.
    static void SetComTarget() {
    // The players' hands lie one after another in flat arrays, 14 slots each, so the slots of COM
    // 1 are 14 to 27.
    const int row = 14;
    const std::vector<int32_t> kinds = {37, 37, 37, 13, 14, 15, 21, 22, 23, 24, 25, 26, 31, 31};
    // The pon comes first and the wanted run second, in slots 17 to 19. A chi of that run
    // therefore has to move it to the front, which the chi test relies on.
    const std::vector<int32_t> melds = {4, 4, 4, 1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 0};
    for (int s = 0; s < 14; ++s) {
        Element("@M_com_end#@GLOBAL", row + s) = kinds[s];
        Element("@M_com_endnaki#@GLOBAL", row + s) = melds[s];
        Element("@M_com_naki_flag#@GLOBAL", row + s) = 0;
        Element("@M_com_naki_flag2#@GLOBAL", row + s) = 0;
        Element("@M_com_pre_te#@GLOBAL", row + s) = kinds[s] * 10;
    }
    // Discards have 40 entries for each player, and -1 ends the list. Setting the first entry of
    // COM 1 to -1 makes it empty.
    Element("@M_com_sute#@GLOBAL", 40) = -1;
    Element("@M_com_is_tenpai#@GLOBAL", 1) = 0;
    Element("@M_com_do_naki#@GLOBAL", 1) = 1;
}
};

const std::vector<int32_t> kConcealed(14, 0);

TEST_F(CallsTest, KanIsOpenOnADiscardClosedOnADrawAndExtendsAPon) {
    struct TCase {
        const char* what;
        std::vector<int32_t> hand;
        std::vector<int32_t> melds;
        int32_t tile;
        int32_t result;
        std::vector<int32_t> wantHand;
        std::vector<int32_t> wantMelds;
    };
    // A kan is stored in three slots although it has four tiles: 150, 151 and 152 stay and 153
    // leaves the list. The open kan from a discard therefore fits with slot 13 still empty, and
    // the closed one empties slot 13.
    const std::vector<TCase> cases = {
        {"discard into an empty slot 13: open kan at the front",
         {10, 20, 30, 151, 152, 153, 160, 170, 180, 190, 200, 210, 220, 600}, kConcealed, 150, 0,
         {150, 151, 152, 10, 20, 30, 160, 170, 180, 190, 200, 210, 220, 600},
         {5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"drawn fourth tile: closed kan",
         {10, 20, 30, 151, 152, 153, 160, 170, 180, 190, 200, 210, 220, 150}, kConcealed, 150, 1,
         {150, 151, 152, 10, 20, 30, 160, 170, 180, 190, 200, 210, 220, 600},
         {-1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"drawn tile of a ponned kind: the pon becomes an open kan",
         {11, 12, 13, 331, 332, 333, 160, 170, 180, 190, 200, 210, 220, 330},
         {1, 2, 3, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0}, 330, 0,
         {11, 12, 13, 330, 331, 332, 160, 170, 180, 190, 200, 210, 220, 600},
         {1, 2, 3, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        // The built-in rewrites the hand, the melds and the counters, so each case sets them all
        // again.
        SetElements("@M_my_pre_te#@GLOBAL", c.hand);
        SetElements("@M_my_naki_flag#@GLOBAL", c.melds);
        SetElements("@M_my_naki_flag2#@GLOBAL", std::vector<int32_t>(14, 0));
        Int("@M_kan_kazu@GLOBAL") = 0;
        Int("@O_is_kan_cyokugo@GLOBAL") = 0;
        Int("@M_maj_mode@GLOBAL") = 4;
        Int("@M_last_sute_pl@GLOBAL") = 1;
        // The result is 1 for the closed kan and 0 for both open ones, the extended pon included.
        EXPECT_EQ(Call("pi_kan", {3, c.tile}), c.result) << c.what;
        EXPECT_EQ(Elements("@M_my_pre_te#@GLOBAL", 14), c.wantHand) << c.what;
        EXPECT_EQ(Elements("@M_my_naki_flag#@GLOBAL", 14), c.wantMelds) << c.what;
        EXPECT_EQ(Int("@M_kan_kazu@GLOBAL"), 1) << c.what;
        EXPECT_EQ(Int("@O_is_kan_cyokugo@GLOBAL"), 1) << c.what;
    }
    // The open kan from COM 1 (across) shows the called tile in the middle.
    SetElements("@M_my_pre_te#@GLOBAL", cases[0].hand);
    SetElements("@M_my_naki_flag#@GLOBAL", kConcealed);
    SetElements("@M_my_naki_flag2#@GLOBAL", std::vector<int32_t>(14, 0));
    // Four players and discarder 1 are still set from the loop. The flag goes to the middle one of
    // the kan's three slots.
    Call("pi_kan", {3, 150});
    EXPECT_EQ(Elements("@M_my_naki_flag2#@GLOBAL", 3), (std::vector<int32_t>{0, 1, 0}));
}

// The kan count runs over the table, while the meld codes show how many kans are this player's.
// With three of their own, a fourth turns the count to -1. With two of their own and a count of 3,
// it simply becomes 4.
TEST_F(CallsTest, TheFourthKanOfOnePlayerStopsFurtherKans) {
    const std::vector<int32_t> threeKans = {10, 11, 12, 50, 51, 52, 90, 91, 92, 250, 251, 252, 600, 600};
    const std::vector<int32_t> kanMelds = {-1, -1, -1, 5, 5, 5, -1, -1, -1, 0, 0, 0, 0, 0};
    struct TCase {
        int32_t melds9;  // meld state of the fourth group: 0 no kan yet
        int32_t countBefore;
        int32_t countAfter;
    };
    for (const TCase& c : {TCase{-1, 3, -1}, TCase{0, 3, 4}}) {
        std::vector<int32_t> melds = kanMelds;
        std::vector<int32_t> hand = threeKans;
        // Slots 6 to 8 hold the player's third kan. Clearing their codes leaves the same tiles as
        // concealed ones and the player with two kans.
        if (c.melds9 == 0) melds[6] = melds[7] = melds[8] = 0;
        // Four tiles of kind 33 go to slots 9, 10, 12 and 13, with an unrelated tile in slot 11,
        // so both cases have the tiles for one more kan.
        hand[12] = 330;
        hand[13] = 331;
        hand[9] = 332;
        hand[10] = 333;
        hand[11] = 20;
        SetElements("@M_my_pre_te#@GLOBAL", hand);
        SetElements("@M_my_naki_flag#@GLOBAL", melds);
        Int("@M_kan_kazu@GLOBAL") = c.countBefore;
        Call("pi_kan", {3, 330});
        EXPECT_EQ(Int("@M_kan_kazu@GLOBAL"), c.countAfter);
    }
}

TEST_F(CallsTest, PonShowsTheCalledTileTowardTheDiscarder) {
    struct TCase {
        int32_t players;
        int32_t discarder;
        int flagged;  // slot of the flag and of the called tile, -1 none
    };
    // With four players, discarder 0 flags the last slot of the meld, 1 the middle and 2 the
    // first. Discarder 3 is the human, so nothing is flagged. With fewer players the same numbers
    // stand for other seats: discarder 1 flags slot 3 with three players.
    const std::vector<TCase> cases = {
        {4, 0, 5}, {4, 1, 4}, {4, 2, 3}, {4, 3, -1}, {3, 0, 5}, {3, 1, 3}, {2, 0, 4},
    };
    for (const TCase& c : cases) {
        SetElements("@M_my_pre_te#@GLOBAL", {21, 22, 23, 10, 220, 221, 160, 170, 180, 190, 200, 210, 300, 600});
        SetElements("@M_my_naki_flag#@GLOBAL", {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        SetElements("@M_my_naki_flag2#@GLOBAL", std::vector<int32_t>(14, 0));
        Int("@M_maj_mode@GLOBAL") = c.players;
        Int("@M_last_sute_pl@GLOBAL") = c.discarder;
        EXPECT_EQ(Call("pi_pon", {3, 223}), 0);
        const std::vector<int32_t> hand = Elements("@M_my_pre_te#@GLOBAL", 14);
        // The run already called keeps slots 0 to 2, and the new pon goes right behind it.
        EXPECT_EQ(Elements("@M_my_naki_flag#@GLOBAL", 6), (std::vector<int32_t>{1, 2, 3, 4, 4, 4}));
        for (int s = 3; s < 6; ++s) EXPECT_EQ(hand[s] / 10, 22);
        for (int s = 3; s < 6; ++s) {
            EXPECT_EQ(Element("@M_my_naki_flag2#@GLOBAL", s), s == c.flagged ? 1 : 0) << c.players << c.discarder;
        }
        // The called tile has a fixed place only where a slot is flagged. The order of the other
        // two tiles is left open, so just their kind is checked.
        if (c.flagged >= 0) {
            EXPECT_EQ(hand[c.flagged], 223) << c.players << " " << c.discarder;
        }
        // The eight tiles left move up in their old order. The called tile makes up for the empty
        // slot, so no 600 remains.
        EXPECT_EQ(std::vector<int32_t>(hand.begin() + 6, hand.end()),
                  (std::vector<int32_t>{10, 160, 170, 180, 190, 200, 210, 300}));
    }
    // Without two tiles of the kind the hand stays as it was.
    const std::vector<int32_t> lone = {10, 20, 30, 220, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600};
    SetElements("@M_my_pre_te#@GLOBAL", lone);
    SetElements("@M_my_naki_flag#@GLOBAL", kConcealed);
    Call("pi_pon", {3, 223});
    // The call needs two tiles of kind 22 and finds just 220, so neither the hand nor its order
    // may change.
    EXPECT_EQ(Elements("@M_my_pre_te#@GLOBAL", 14), lone);
}

TEST_F(CallsTest, ChiBuildsTheRunAndFlagsTheCalledTile) {
    SetElements("@M_my_pre_te#@GLOBAL", {50, 60, 130, 150, 170, 200, 210, 220, 300, 310, 320, 350, 360, 600});
    SetElements("@M_my_naki_flag#@GLOBAL", kConcealed);
    SetElements("@M_my_naki_flag2#@GLOBAL", std::vector<int32_t>(14, 0));
    // The arguments are the player, the called tile and the lowest kind of the run. Tile 141 with
    // kind 13 asks for 13, 14 and 15, of which 130 and 150 come from the hand.
    EXPECT_EQ(Call("pi_chi", {3, 141, 13}), 0);
    EXPECT_EQ(Elements("@M_my_pre_te#@GLOBAL", 14),
              (std::vector<int32_t>{130, 141, 150, 50, 60, 170, 200, 210, 220, 300, 310, 320, 350, 360}));
    EXPECT_EQ(Elements("@M_my_naki_flag#@GLOBAL", 4), (std::vector<int32_t>{1, 2, 3, 0}));
    // The flag marks 141 at its place within the run, slot 1, so the tiles stay in ascending
    // order.
    EXPECT_EQ(Elements("@M_my_naki_flag2#@GLOBAL", 4), (std::vector<int32_t>{0, 1, 0, 0}));
    // A run whose tiles are missing changes nothing; a bad player neither.
    const std::vector<int32_t> before = Elements("@M_my_pre_te#@GLOBAL", 14);
    // The run 3-4-5 would need a tile of kind 3, and the hand has just 50 from it.
    Call("pi_chi", {3, 41, 3});
    Call("pi_chi", {9, 141, 13});
    Call("pi_pon", {-4, 141});
    // A bad player gives 0, the same value as an open kan, so the result alone does not tell
    // whether a kan was made.
    EXPECT_EQ(Call("pi_kan", {99, 141}), 0);
    EXPECT_EQ(Elements("@M_my_pre_te#@GLOBAL", 14), before);
}

TEST_F(CallsTest, AComputerPlayerPonsWhatItsTargetAsksFor) {
    BuildWall(4);
    SetComTarget();
    Int("@M_com_yuusen@GLOBAL") = 0;
    Int("@M_last_sute_pl@GLOBAL") = 3;
    // Kind 15 is in the target, but as part of a run, and a pon needs a group with code 4.
    Int("@M_last_sute@GLOBAL") = 150;
    EXPECT_EQ(Call("MahjongComPon", {1}), 0);  // no pon of circles 5 wanted
    Int("@M_last_sute@GLOBAL") = 370;
    Element("@M_com_do_naki#@GLOBAL", 1) = 0;
    EXPECT_EQ(Call("MahjongComPon", {1}), 0);  // call mode 0
    Element("@M_com_do_naki#@GLOBAL", 1) = 1;
    // Tile 371 is another copy of kind 37. The refusal goes by the kind of the player's own
    // earlier discards, not by the exact tile.
    Element("@M_com_sute#@GLOBAL", 40) = 371;
    Element("@M_com_sute#@GLOBAL", 41) = -1;
    EXPECT_EQ(Call("MahjongComPon", {1}), 0);  // discarded the kind itself
    Element("@M_com_sute#@GLOBAL", 40) = -1;
    // The count is taken after the refused calls and just before the one that succeeds, so the
    // difference of two below belongs to that call alone.
    const int32_t before = MahjongFreeCount(37);
    EXPECT_EQ(Call("MahjongComPon", {1}), 1);
    // The called tile is the third of the pon. The other two are drawn from the free tiles of the
    // wall and not taken from the slots set by SetComTarget, so which copies they are is not
    // fixed.
    EXPECT_EQ(MahjongFreeCount(37), before - 2);
    EXPECT_EQ(Element("@M_com_pre_te#@GLOBAL", 14), 370);
    EXPECT_EQ(Element("@M_com_pre_te#@GLOBAL", 15) / 10, 37);
    EXPECT_EQ(Element("@M_com_pre_te#@GLOBAL", 16) / 10, 37);
    EXPECT_EQ(Elements("@M_com_naki_flag#@GLOBAL", 17)[14], 4);
    EXPECT_EQ(Element("@M_com_end2#@GLOBAL", 14), 370);
    // COM 1 calling from the human across the table: the middle slot.
    EXPECT_EQ(Elements("@M_com_naki_flag2#@GLOBAL", 17)[15], 1);
    EXPECT_EQ(Element("@M_com_naki_flag2#@GLOBAL", 14) + Element("@M_com_naki_flag2#@GLOBAL", 16), 0);
    // The wall has no two more red dragons: refused.
    SetComTarget();
    // Draws until the result is negative, which means that no free tile of kind 37 is left. The
    // target still asks for the pon, so the refusal comes from the wall.
    while (MahjongDrawFreeKind(37) >= 0) {
    }
    EXPECT_EQ(Call("MahjongComPon", {1}), 0);
}

TEST_F(CallsTest, AComputerPlayerChiPassesItsRandomGateAtTheStatedRate) {
    for (int32_t mode : {1, 2}) {
        int made = 0;
        for (int round = 0; round < 400; ++round) {
            // A chi that succeeds takes tiles and rearranges the target, so each round needs a new
            // wall and target to keep the chance the same.
            BuildWall(4);
            SetComTarget();
            Element("@M_com_do_naki#@GLOBAL", 1) = mode;
            Int("@M_com_yuusen@GLOBAL") = 0;
            Int("@M_last_sute@GLOBAL") = 141;
            made += Call("MahjongComChi", {1});
        }
        const double rate = made / 400.0;
        // Over 400 rounds the standard deviation is about 0.025 at a rate of 0.5, so the margin of
        // 0.08 is a little over three of them. Mode 2 passes with 168 to 232 calls made, mode 1
        // with 68 to 132.
        EXPECT_NEAR(rate, mode == 2 ? 0.5 : 0.25, 0.08) << mode;
    }
    // The taken chi moves the target run to the front, middle flagged.
    for (int round = 0; round < 100; ++round) {
        BuildWall(4);
        SetComTarget();
        Element("@M_com_do_naki#@GLOBAL", 1) = 2;
        Int("@M_last_sute@GLOBAL") = 141;
        // Leaves the loop at the first success, so the checks below see the state of that round.
        // At a rate of one half, 100 failures in a row are practically impossible.
        if (Call("MahjongComChi", {1}) == 1) break;
    }
    EXPECT_EQ(Elements("@M_com_end#@GLOBAL", 20)[14], 13);
    // The pon of kind 37 has given up slots 14 to 16 to the run and now starts at 17.
    EXPECT_EQ(Element("@M_com_end#@GLOBAL", 17), 37);
    EXPECT_EQ(Element("@M_com_pre_te#@GLOBAL", 15), 141);
    EXPECT_EQ(Element("@M_com_naki_flag2#@GLOBAL", 15), 1);
    EXPECT_EQ(Element("@M_com_pre_te#@GLOBAL", 14) / 10, 13);
    EXPECT_EQ(Element("@M_com_naki_flag#@GLOBAL", 16), 3);
}

TEST_F(CallsTest, MovingATargetMeldShiftsTheSlotsBetween) {
    TMahjongState& state = GetMahjongState();
    for (int s = 0; s < 14; ++s) state.comTargetKinds[s] = s;
    // The arguments are the player, the slot to move to and the slot to move from. The three slots
    // from 6 on go to the front, and the six before them shift back by three.
    MahjongMoveTargetMeld(0, 0, 6);
    EXPECT_EQ(std::vector<int32_t>(state.comTargetKinds, state.comTargetKinds + 14),
              (std::vector<int32_t>{6, 7, 8, 0, 1, 2, 3, 4, 5, 9, 10, 11, 12, 13}));
    // A meld from slot 12 would reach slot 14, past the end of the player's 14. Had the move been
    // made, slot 3 would not still hold 0.
    MahjongMoveTargetMeld(0, 3, 12);  // source outside: nothing
    MahjongMoveTargetMeld(5, 0, 3);   // bad player: nothing
    EXPECT_EQ(state.comTargetKinds[3], 0);
}

}  // namespace
