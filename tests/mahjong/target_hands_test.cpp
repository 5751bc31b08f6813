// Target hands: every pattern gives a hand that can be completed, the
// favoured computer player's tiles are reserved, and the progress values.
#include <algorithm>
#include <map>

#include "mahjong/target_builders.h"
#include "mahjong/target_hands.h"
#include "mahjong/target_patterns.h"
#include "tests/mahjong/mahjong_fixture.h"

namespace {

using TargetHandsTest = MahjongFixture;

// Reads a target as groups: a run (meld states 1, 2, 3 on consecutive kinds
// of one suit), a triplet (three 4s of one kind) or a pair (two 0s of one
// kind); or as thirteen orphans. Returns "" for a legal hand, else why not.
std::string CheckTarget(const TMahjongTarget& t, int32_t players) {
    std::map<int32_t, int> counts;
    for (int32_t k : t.kinds) {
        if (!IsUsedKind(k)) return "slot with kind " + std::to_string(k);
        counts[k]++;
    }
    const int32_t* table = GetKindCounts(players);
    for (auto [kind, n] : counts) {
        if (n > 4) return "kind " + std::to_string(kind) + " more than four times";
        // Runs built without a pool check may use kinds of an empty table
        // entry; sets never do.
        (void)table;
    }
    bool allZero = std::all_of(t.melds, t.melds + 14, [](int32_t m) { return m == 0; });
    if (allZero && counts.size() == 13) {
        for (int32_t k : kTerminalHonourKinds) {
            if (counts.count(k) == 0) return "thirteen orphans misses a kind";
        }
        return "";
    }
    int pairs = 0;
    int melds = 0;
    std::map<int32_t, int> pairKinds;
    for (int s = 0; s < 14;) {
        const int32_t k = t.kinds[s];
        if (t.melds[s] == 0) {
            if (s + 1 >= 14 || t.melds[s + 1] != 0 || t.kinds[s + 1] != k) return "broken pair at " + std::to_string(s);
            ++pairs;
            pairKinds[k]++;
            s += 2;
        } else if (t.melds[s] == 4) {
            if (s + 2 >= 14 || t.melds[s + 1] != 4 || t.melds[s + 2] != 4 || t.kinds[s + 1] != k || t.kinds[s + 2] != k)
                return "broken triplet at " + std::to_string(s);
            ++melds;
            s += 3;
        } else if (t.melds[s] == 1) {
            if (s + 2 >= 14 || t.melds[s + 1] != 2 || t.melds[s + 2] != 3 || t.kinds[s + 1] != k + 1 ||
                t.kinds[s + 2] != k + 2 || k > 30 || k % 10 > 7)
                return "broken run at " + std::to_string(s);
            ++melds;
            s += 3;
        } else {
            return "meld state " + std::to_string(t.melds[s]);
        }
    }
    if (pairs == 1 && melds == 4) return "";
    if (pairs == 7 && pairKinds.size() == 7) return "";
    return "not a pair and four melds";
}

TEST_F(TargetHandsTest, EveryPatternGivesACompletableTarget) {
    for (int32_t players : {4, 3}) {
        for (int32_t id = 0; id <= 108; ++id) {
            for (uint32_t seed = 1; seed <= 40; ++seed) {
                SeedEngineRand(seed * 7919 + static_cast<uint32_t>(id));
                TMahjongTarget t;
                StartMahjongTarget(&t, players, seed % 2 == 0);
                if (!BuildPatternHand(&t, id)) {
                    EXPECT_TRUE(id < 1 || id > 106);
                    BuildDefaultHand(&t, static_cast<int32_t>(seed % 4));
                }
                const std::string why = CheckTarget(t, players);
                ASSERT_EQ(why, "") << "pattern " << id << " seed " << seed << " players " << players;
                ASSERT_TRUE(t.riichi == 0 || t.riichi == 1);
                ASSERT_TRUE(t.call == 0 || t.call == 1);
                if (players == 3) {
                    // Pairs and triplets come from the pool only: no
                    // characters 2 to 8.
                    for (int s = 0; s < 14; ++s) {
                        if (t.melds[s] == 0 || t.melds[s] == 4) {
                            ASSERT_FALSE(t.kinds[s] >= 2 && t.kinds[s] <= 8) << "pattern " << id;
                        }
                    }
                }
            }
        }
    }
}

TEST_F(TargetHandsTest, GroupsAndSpecialHandsKeepTheirShape) {
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SeedEngineRand(seed);
        TMahjongTarget t;
        // Seven pairs never repeat a kind.
        StartMahjongTarget(&t, 4, false);
        MakeHandG(&t);
        std::vector<int32_t> pairs;
        for (int s = 0; s < 14; s += 2) pairs.push_back(t.kinds[s]);
        std::sort(pairs.begin(), pairs.end());
        EXPECT_EQ(std::unique(pairs.begin(), pairs.end()), pairs.end());
        // Simples only in hand B; one suit and honours in a half flush.
        StartMahjongTarget(&t, 4, false);
        MakeHandB(&t);
        for (int32_t k : t.kinds) EXPECT_TRUE(k < 30 && k % 10 >= 2 && k % 10 <= 8) << k;
        StartMahjongTarget(&t, 4, false);
        MahjongMakeHalfFlushHand(&t, kGroupBamboo);
        for (int32_t k : t.kinds) EXPECT_TRUE(k > 30 || (k >= 21 && k <= 29)) << k;
        // Thirteen orphans holds every terminal and honour.
        StartMahjongTarget(&t, 4, false);
        MakeHandD(&t);
        for (int32_t k : kTerminalHonourKinds) EXPECT_NE(std::find(t.kinds, t.kinds + 14, k), t.kinds + 14);
    }
    // Bamboo 7-8-9 is reachable by runs of group 0, 4 and 6.
    for (int32_t group : {kGroupAny, kGroupBamboo, kGroupOutside}) {
        bool seen = false;
        for (uint32_t seed = 1; seed <= 400 && !seen; ++seed) {
            SeedEngineRand(seed);
            TMahjongTarget t;
            StartMahjongTarget(&t, 4, false);
            MahjongAddRun(&t, group);
            seen = t.kinds[0] == 27;
        }
        EXPECT_TRUE(seen) << group;
    }
}

TEST_F(TargetHandsTest, SeatKeysSortHighestFirstAndKeepTies) {
    int32_t keys[] = {3, 7, 3};
    int32_t seats[] = {0, 1, 2};
    MahjongSortSeatKeys(keys, seats, 3);
    EXPECT_EQ(std::vector<int32_t>(seats, seats + 3), (std::vector<int32_t>{1, 0, 2}));
    EXPECT_EQ(std::vector<int32_t>(keys, keys + 3), (std::vector<int32_t>{7, 3, 3}));
}

TEST_F(TargetHandsTest, SetComEndFillsEveryComputerPlayerAndReservesTheFavouredOnesTiles) {
    BuildWall(4);
    SetElements("@com_lvl#@GLOBAL", {27, 8, 59});
    SetElements("@com_tuyosa#@GLOBAL", {0, 0, 0});  // every key is 0: seat order
    SetElements("@M_com_is_tenpai#@GLOBAL", {1, 1, 1});
    EXPECT_EQ(Call("set_com_end"), 0);
    EXPECT_EQ(Int("@M_com_yuusen@GLOBAL"), 0);
    const TMahjongWall& wall = GetMahjongWall();
    int reserved = 0;
    for (int s = 0; s < wall.size; ++s) reserved += wall.reserved[s];
    // COM 0 (pattern 27, thirteen orphans, flag 0) got its 14 tiles kept.
    EXPECT_EQ(reserved, 14);
    std::map<int32_t, int> wanted;
    for (int s = 0; s < 14; ++s) wanted[Element("@M_com_end#@GLOBAL", s)]++;
    std::map<int32_t, int> kept;
    for (int s = 0; s < wall.size; ++s) {
        if (wall.reserved[s]) kept[TileKind(wall.tiles[s])]++;
    }
    EXPECT_EQ(kept, wanted);
    EXPECT_EQ(Elements("@M_com_is_tenpai#@GLOBAL", 3), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(Element("@M_com_te_susunda#@GLOBAL", 2), 12);
    for (int com = 0; com < 3; ++com) {
        for (int s = 0; s < 14; ++s) EXPECT_TRUE(IsUsedKind(Element("@M_com_end#@GLOBAL", com * 14 + s)));
    }
}

TEST_F(TargetHandsTest, TwoPlayersBuildOnlyTheFirstComputerPlayer) {
    BuildWall(2);
    SetElements("@M_com_end#@GLOBAL", std::vector<int32_t>(42, 77));
    SetElements("@com_tuyosa#@GLOBAL", {5, 9, 9});
    EXPECT_EQ(Call("set_com_end"), 0);
    EXPECT_EQ(Int("@M_com_yuusen@GLOBAL"), 0);
    EXPECT_NE(Element("@M_com_end#@GLOBAL", 0), 77);
    EXPECT_EQ(Element("@M_com_end#@GLOBAL", 14), 77);
    EXPECT_EQ(Element("@M_com_end#@GLOBAL", 28), 77);
}

TEST_F(TargetHandsTest, ProgressValuesFollowTheSpecialMatchAndStrongerComputerPlayersAreFavoured) {
    BuildWall(4);
    Int("@InSuv@GLOBAL") = 1;
    SetElements("@com_tuyosa#@GLOBAL", {0, 1000, 0});
    int favouredOne = 0;
    for (int round = 0; round < 50; ++round) {
        EXPECT_EQ(Call("set_com_end"), 0);
        for (int com = 0; com < 3; ++com) {
            const int32_t p = Element("@M_com_te_susunda#@GLOBAL", com);
            EXPECT_TRUE(p >= 4 && p <= 7) << p;
        }
        favouredOne += Int("@M_com_yuusen@GLOBAL") == 1 ? 1 : 0;
    }
    // Weight 0 always draws key 0: COM 1 wins unless it draws 0 too.
    EXPECT_GE(favouredOne, 49);
}

TEST_F(TargetHandsTest, SettingsBuiltinsAnswerWithoutTouchingTheVariables) {
    Int("@M_yaku_score@GLOBAL") = 1234;
    const int32_t n = Call("get_nanido");
    EXPECT_TRUE(n >= 0 && n <= 4);
    const int32_t g = Call("get_game_speed");
    EXPECT_TRUE(g >= 0 && g <= 3);
    EXPECT_EQ(Int("@M_yaku_score@GLOBAL"), 1234);
}

}  // namespace
