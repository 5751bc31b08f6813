// Sorting hands around their melds, the human's deal, the seat winds for
// each player count, and whether a target hand can still be drawn.
#include <algorithm>

#include "mahjong/target_availability.h"
#include "mahjong/tiles.h"
#include "tests/mahjong/mahjong_fixture.h"

namespace {

using HandsTest = MahjongFixture;

TEST_F(HandsTest, SortingLeavesTheMeldAreaAndPutsEmptySlotsLast) {
    // Two melds (a chi and a pon): slots 0 to 5 stay, 6 to 13 are sorted.
    SetElements("@M_my_pre_te#@GLOBAL", {23, 13, 3, 330, 331, 332, 600, 251, 12, 371, 600, 50, 40, 190});
    SetElements("@M_my_naki_flag#@GLOBAL", {1, 2, 3, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Call("pi_sort", {3}), 0);
    EXPECT_EQ(Elements("@M_my_pre_te#@GLOBAL", 14),
              (std::vector<int32_t>{23, 13, 3, 330, 331, 332, 12, 40, 50, 190, 251, 371, 600, 600}));

    // A computer player's row: closed kan and open kan, then a gap in the
    // meld states stops the area (slot 9 is 0, so slot 12's state is not read).
    const int row = 1 * 14;
    const std::vector<int32_t> hand = {110, 111, 112, 55, 56, 57, 600, 31, 20, 300, 600, 10, 70, 60};
    for (int k = 0; k < 14; ++k) Element("@M_com_pre_te#@GLOBAL", row + k) = hand[k];
    const std::vector<int32_t> melds = {-1, -1, -1, 5, 5, 5, 0, 0, 0, 0, 0, 0, 4, 4};
    for (int k = 0; k < 14; ++k) Element("@M_com_naki_flag#@GLOBAL", row + k) = melds[k];
    Element("@M_com_pre_te#@GLOBAL", 0) = 999;  // COM 0 keeps its row
    EXPECT_EQ(Call("pi_sort", {1}), 0);
    std::vector<int32_t> got;
    for (int k = 0; k < 14; ++k) got.push_back(Element("@M_com_pre_te#@GLOBAL", row + k));
    EXPECT_EQ(got, (std::vector<int32_t>{110, 111, 112, 55, 56, 57, 10, 20, 31, 60, 70, 300, 600, 600}));
    EXPECT_EQ(Element("@M_com_pre_te#@GLOBAL", 0), 999);
}

TEST_F(HandsTest, SortingAnotherPlayerOrAFullMeldAreaChangesNothing) {
    const std::vector<int32_t> hand = {90, 80, 70, 60, 50, 40, 30, 20, 10, 600, 5, 4, 3, 2};
    SetElements("@M_my_pre_te#@GLOBAL", hand);
    for (int32_t player : {-1, 4, 7}) {
        EXPECT_EQ(Call("pi_sort", {player}), 0);
        EXPECT_EQ(Elements("@M_my_pre_te#@GLOBAL", 14), hand) << player;
    }
    // Five melds take every slot up to 15: nothing is left to sort.
    SetElements("@M_my_naki_flag#@GLOBAL", std::vector<int32_t>(14, 4));
    EXPECT_EQ(Call("pi_sort", {3}), 0);
    EXPECT_EQ(Elements("@M_my_pre_te#@GLOBAL", 14), hand);
}

TEST_F(HandsTest, TheDealGivesTheHumanThirteenSortedDraws) {
    Int("@M_maj_mode@GLOBAL") = 4;
    ASSERT_EQ(Call("pi_kakimaze"), 0);
    std::vector<int32_t> expected(GetMahjongWall().tiles, GetMahjongWall().tiles + 13);
    std::sort(expected.begin(), expected.end());
    expected.push_back(600);
    SetElements("@M_my_naki_flag#@GLOBAL", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    SetElements("@M_my_naki_flag2#@GLOBAL", {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    EXPECT_EQ(Call("MahjongDealPlayerHand"), 0);
    EXPECT_EQ(Elements("@M_my_pre_te#@GLOBAL", 14), expected);
    EXPECT_EQ(GetMahjongWall().position, 13);
    EXPECT_EQ(Element("@M_my_naki_flag2#@GLOBAL", 1), 1);
    EXPECT_EQ(Element("@M_my_naki_flag2#@GLOBAL", 13), 7);
}

TEST_F(HandsTest, SeatWindsFollowTheFirstDealerAndTheHandCounter) {
    struct TCase {
        int32_t players, firstDealer, counter;
        int32_t com0, com1, com2, human;  // -9: not written
        const char* shows;
    };
    const TCase cases[] = {
        {4, 0, 0, 0, 1, 2, 3, "COM 0 deals"},
        {4, 0, 1, 3, 0, 1, 2, "the next hand moves the deal to COM 1"},
        {4, 2, 1, 1, 2, 3, 0, "seat (2 + 1) mod 4 = the human deals"},
        {4, 3, 6, 3, 0, 1, 2, "the counter wraps: (3 + 6) mod 4 = COM 1"},
        {4, 1, -2, 1, 2, 3, 0, "a negative sum still gives 0 to 3"},
        {3, 0, 0, 0, 1, -9, 2, "three players: COM 2 is not written"},
        {3, 3, 0, 1, 2, -9, 0, "a first dealer of 3 is seat 2, the human"},
        {3, 2, 0, 1, 2, -9, 0, "the same as a first dealer of 3"},
        {3, 0, 2, 1, 2, -9, 0, "the counter moves the deal round three seats"},
        {2, 0, 0, 0, -9, -9, 2, "two players: COM east, human west"},
        {2, 0, 1, 2, -9, -9, 0, "m = 1: the human is east"},
        {2, 1, 0, 2, -9, -9, 0, "another first dealer: the human is east"},
        {2, 3, 1, 0, -9, -9, 2, "2 + 2 = 4: COM east again"},
        {5, 0, 0, -9, -9, -9, -9, "another player count writes nothing"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.shows);
        Int("@M_maj_mode@GLOBAL") = c.players;
        Int("@M_tatioya@GLOBAL") = c.firstDealer;
        Int("@M_ba_mawari@GLOBAL") = c.counter;
        SetElements("@M_com_kaze#@GLOBAL", {-9, -9, -9});
        Int("@M_my_kaze@GLOBAL") = -9;
        EXPECT_EQ(Call("kaze_set"), 0);
        EXPECT_EQ(Elements("@M_com_kaze#@GLOBAL", 3), (std::vector<int32_t>{c.com0, c.com1, c.com2}));
        EXPECT_EQ(Int("@M_my_kaze@GLOBAL"), c.human);
    }
}

TEST_F(HandsTest, ATargetHandIsAvailableWhileItsConcealedTilesAreUndrawn) {
    Int("@M_maj_mode@GLOBAL") = 4;
    ASSERT_EQ(Call("pi_kakimaze"), 0);
    TMahjongState& s = GetMahjongState();
    const int32_t target[14] = {1, 1, 1, 2, 3, 4, 11, 11, 35, 35, 35, 36, 36, 36};
    auto setTarget = [&](int com) {
        for (int k = 0; k < 14; ++k) {
            s.comTargetKinds[com * 14 + k] = target[k];
            s.comMeldStates[com * 14 + k] = 0;
        }
    };
    setTarget(2);
    EXPECT_EQ(MahjongTargetAvailable(2), 1);
    // Draw two whites: three are needed, two are left.
    ASSERT_EQ(TileKind(MahjongDrawKind(35)), 35);
    ASSERT_EQ(TileKind(MahjongDrawKind(35)), 35);
    EXPECT_EQ(MahjongTargetAvailable(2), 0);
    // Once those slots are a pon in the current hand they need no draws.
    for (int k = 8; k < 11; ++k) s.comMeldStates[2 * 14 + k] = 4;
    EXPECT_EQ(MahjongTargetAvailable(2), 1);
    // A reserved tile still counts as undrawn.
    ASSERT_NE(MahjongReserveKind(36), -1);
    EXPECT_EQ(MahjongTargetAvailable(2), 1);
    // Kinds with no tiles or outside the tables, and players outside 0-2.
    setTarget(0);
    for (int k = 8; k < 11; ++k) s.comTargetKinds[k] = 21 + (k - 8);
    EXPECT_EQ(MahjongTargetAvailable(0), 1);
    s.comTargetKinds[5] = 600;
    EXPECT_EQ(MahjongTargetAvailable(0), 0);
    s.comTargetKinds[5] = 30;
    EXPECT_EQ(MahjongTargetAvailable(0), 0);
    s.comTargetKinds[5] = 4;
    EXPECT_EQ(MahjongTargetAvailable(0), 1);
    EXPECT_EQ(MahjongTargetAvailable(3), 0);
    EXPECT_EQ(MahjongTargetAvailable(-1), 0);
}

TEST(TileTablesTest, DoraIndicatorsPointAtTheNextKindOfTheirGroup) {
    struct TCase {
        int32_t indicator, dora;
        const char* shows;
    };
    const TCase cases[] = {
        {1, 2, "characters go up by one"},     {9, 1, "9 of characters leads back to 1"},
        {15, 16, "circles go up by one"},      {19, 11, "9 of circles leads back to 1"},
        {29, 21, "9 of bamboo leads back to 1"}, {31, 32, "east makes south dora"},
        {34, 31, "north leads back to east"},  {35, 36, "white makes green dora"},
        {37, 35, "red leads back to white"},   {0, 0, "unused kinds make nothing dora"},
        {10, 0, "unused kinds make nothing dora"}, {38, 0, "unused kinds make nothing dora"},
    };
    for (const TCase& c : cases) EXPECT_EQ(kDoraSuccessorKinds[c.indicator], c.dora) << c.shows;
    // Every used kind makes a used kind of its own group dora.
    for (int kind = 0; kind < kKindCount; ++kind) {
        EXPECT_EQ(kValidKindFlags[kind] != 0, kDoraSuccessorKinds[kind] != 0) << kind;
        if (kind < 30 && kValidKindFlags[kind]) {
            EXPECT_EQ(kDoraSuccessorKinds[kind] / 10, kind / 10) << kind;
        }
    }
    EXPECT_TRUE(IsTileId(kRedFiveFirst));
    EXPECT_EQ(TileKind(kRedFiveSecond), 15);
}

}  // namespace
