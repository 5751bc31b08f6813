// Computer players' turns, the human's biased draw and the dora pick.
#include <algorithm>

#include "mahjong/com_players.h"
#include "mahjong/player_draws.h"
#include "mahjong/shapes.h"
#include "tests/mahjong/hand_notation.h"
#include "tests/mahjong/mahjong_fixture.h"

namespace {

// Checks how the computer players prepare and draw tiles, how luck bends draws for both sides, and
// how dora indicators are picked. StartHand turns a seed into a known wall, targets and starting
// rows; the tests then call built-ins by script name and inspect the returned tile, the script
// variables or the engine state. Since a seed replays the same hand, a test can count an outcome
// over many seeds and compare totals. The tests that read targets or ready hands need StartHand
// first, because set_com_end fills the target rows there.
class ComPlayersTest : public MahjongFixture {
protected:
    // A wall, targets for the three computer players and their hands set
    // to the target kinds, as a script starts a hand.
    static void StartHand(uint32_t seed, std::vector<int32_t> levels = {1, 2, 3}) {
        // The seed comes before the shuffle and the choice of targets, so everything after it
        // repeats for that seed.
        SeedEngineRand(seed);
        BuildWall(4);
        // Levels must be in place before set_com_end runs; tests also pass pattern numbers here,
        // one for each computer player.
        SetElements("@com_lvl#@GLOBAL", levels);
        SetElements("@com_tuyosa#@GLOBAL", {1, 1, 1});
        EXPECT_EQ(Call("set_com_end"), 0);
        // 42 is three rows of 14 slots and 120 is three rows of 40 discards. Melds and discards
        // left over from an earlier seed are wiped before the hands are reset.
        SetElements("@M_com_naki_flag#@GLOBAL", std::vector<int32_t>(42, 0));
        SetElements("@M_com_sute#@GLOBAL", std::vector<int32_t>(120, -1));
        for (int com = 0; com < 3; ++com) Call("MahjongComResetHand", {com});
    }
    // Copies one player's 14 slots out of a flat 3 x 14 variable; com 1 reads elements 14 to 27.
    static std::vector<int32_t> Row(const char* name, int com) {
        std::vector<int32_t> out;
        for (int s = 0; s < 14; ++s) out.push_back(Element(name, com * 14 + s));
        return out;
    }
};

// Each turn appends two numbers, the drawn tile and then the discard slot, so 12 turns give 24
// entries with tile ids at the even indexes.
TEST_F(ComPlayersTest, ASeededComputerPlayerRepeatsItsDraws) {
    auto play = [&](uint32_t seed) {
        StartHand(seed);
        std::vector<int32_t> draws;
        for (int turn = 0; turn < 12; ++turn) {
            const int32_t com = turn % 3;
            draws.push_back(Call("think_com_sute", {com}));
            draws.push_back(Call("get_sutepos", {com}));
        }
        return draws;
    };
    const std::vector<int32_t> first = play(99);
    EXPECT_EQ(play(99), first);
    // A different seed has to change the sequence; otherwise a constant result would pass the
    // comparison above.
    EXPECT_NE(play(100), first);
    for (size_t k = 0; k < first.size(); k += 2) EXPECT_TRUE(IsTileId(first[k])) << first[k];
    // Player numbers outside 0 to 2 yield -1 instead of a tile.
    EXPECT_EQ(Call("think_com_sute", {3}), -1);
    EXPECT_EQ(Call("think_com_sute", {-2}), -1);
}

TEST_F(ComPlayersTest, ANotReadyComputerPlayerKeepsWhatItsTargetLacks) {
    int inTarget = 0;
    int candidatesInTarget = 0;
    int turns = 0;
    // 60 seeds of 5 turns make 300 turns, so 1200 candidates are looked at.
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        StartHand(seed);
        const std::vector<int32_t> target = Row("@M_com_end#@GLOBAL", 1);
        for (int turn = 0; turn < 5; ++turn) {
            // The next four plain draws are the candidates it sees.
            const TMahjongWall& wall = GetMahjongWall();
            // The peek has to happen before think_com_sute, which draws from this same wall.
            for (int k = 0; k < 4; ++k) {
                const int32_t kind = TileKind(wall.tiles[wall.position + k]);
                // A candidate counts once however many copies of its kind the target holds.
                candidatesInTarget += std::count(target.begin(), target.end(), kind) > 0 ? 1 : 0;
            }
            const int32_t drawn = Call("think_com_sute", {1});
            // Picking blindly among four would make inTarget about a quarter of
            // candidatesInTarget. The final check asks for less than a third of that: 300 wanted
            // candidates would allow at most 24 wanted draws, as 24 * 12 = 288.
            inTarget += std::count(target.begin(), target.end(), TileKind(drawn)) > 0 ? 1 : 0;
            ++turns;
        }
    }
    // Among four candidates about a quarter are wanted; the one kept (the
    // discard) is one of them far less often.
    EXPECT_LT(inTarget * 4 * 3, candidatesInTarget) << inTarget << " of " << turns;
}

TEST_F(ComPlayersTest, ReadyAndCompleteHandsComeFromTheTarget) {
    // Successes of the three preparations: ready with pattern 6, ready with another pattern,
    // complete hand. Each can fail for a given seed, so the detailed checks run only on success.
    int made[3] = {};
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        // Pattern 6 leaves out slot 13: thirteen tiles, all drawn from the wall.
        StartHand(seed, {6, 27, 40});
        int32_t undrawnBefore = 0;
        for (int k = 0; k < kKindCount; ++k) undrawnBefore += MahjongUndrawnCount(k);
        if (Call("com_set_tenpai", {0, 0}) == 1) {
            ++made[0];
            int32_t undrawnAfter = 0;
            for (int k = 0; k < kKindCount; ++k) undrawnAfter += MahjongUndrawnCount(k);
            EXPECT_EQ(undrawnBefore - undrawnAfter, 14);
            const std::vector<int32_t> prepared = Row("@M_com_end2#@GLOBAL", 0);
            // 600 marks an empty slot: a ready hand still waits for its last tile.
            EXPECT_EQ(prepared[13], 600);
            // The prepared row must also have become the current hand, which is what the ready
            // check then examines.
            EXPECT_EQ(Row("@M_com_pre_te#@GLOBAL", 0), prepared);
            EXPECT_GT(Call("chk_is_tenpai", {0}), 0) << seed;
        }
        // Another pattern leaves out a slot by trial and returns that tile.
        StartHand(seed, {6, 27, 40});
        // COM 2 plays pattern 40 here. The hand is started afresh because the preparation before
        // it already took tiles from the wall.
        if (Call("com_set_tenpai", {2, 0}) == 1) {
            ++made[1];
            EXPECT_EQ(Element("@M_com_end2#@GLOBAL", 2 * 14 + 13), 600);
            EXPECT_GT(Call("chk_is_tenpai", {2}), 0) << seed;
        }
        // A complete hand is a winning shape.
        StartHand(seed, {6, 27, 40});
        if (Call("com_set_agari", {1}) == 1) {
            ++made[2];
            TMahjongState& s = GetMahjongState();
            // Adding 14 selects COM 1's row in both flat arrays.
            EXPECT_NE(MahjongIsAgari(s.comHands + 14, s.comMeldStates + 14), 0) << seed;
        }
    }
    // At least 25 of the 30 seeds must succeed each time, so the guarded checks above cannot pass
    // by being skipped.
    for (int n : made) EXPECT_GE(n, 25);
    // A target that the wall cannot give any more: nothing changes.
    StartHand(5);
    for (int32_t kind = 0; kind < kKindCount; ++kind) {
        // The call in the condition does the work: it draws one tile of the kind per pass until a
        // negative result says none is left.
        while (MahjongDrawKind(kind) >= 0) {
        }
    }
    // Taken after the wall is emptied, so a later difference could come only from the failing
    // calls.
    const std::vector<int32_t> before = Row("@M_com_end2#@GLOBAL", 0);
    EXPECT_EQ(Call("com_set_tenpai", {0, 0}), 0);
    EXPECT_EQ(Call("com_set_agari", {0}), 0);
    EXPECT_EQ(Call("com_set_agari", {3}), 0);
    EXPECT_EQ(Row("@M_com_end2#@GLOBAL", 0), before);
}

// Counts, over 60 seeds, how often a ready COM 0 draws a tile it waits for, once with full luck
// and once with full bad luck.
TEST_F(ComPlayersTest, LuckDecidesTheReadyComputerPlayersDraw) {
    auto winningDraws = [&](int32_t luck, int32_t unluck) {
        int wins = 0;
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            StartHand(seed, {40, 40, 40});
            Call("com_set_tenpai", {0, 0});
            // The ready flag is raised by hand, since the test wants the ready player's way of
            // drawing.
            Element("@M_com_is_tenpai#@GLOBAL", 0) = 1;
            Element("@com_luck#@GLOBAL", 0) = luck;
            Element("@com_unluck#@GLOBAL", 0) = unluck;
            const TMahjongWall& wall = GetMahjongWall();
            // The plain draw is the first tile from the wall's position that is not reserved: with
            // reserved flags 1, 1, 0 it is the third. It must be found after the hand is prepared
            // and before the draw, as both can alter the wall.
            int nextSlot = wall.position;
            while (wall.reserved[nextSlot] != 0) ++nextSlot;
            const int32_t next = wall.tiles[nextSlot];
            const int32_t drawn = Call("think_com_sute", {0});
            if (unluck >= 100) {
                EXPECT_EQ(drawn, next);  // always the plain draw
            }
            TMahjongState& s = GetMahjongState();
            s.comHands[13] = drawn;
            // The wait list ends with -1 and is copied into a vector before the drawn kind is
            // looked up in it.
            const std::vector<int32_t> waits = [&] {
                MahjongFindPlayerWaits(0);
                std::vector<int32_t> w;
                for (const int32_t* p = MahjongGetWaitList(); *p != -1; ++p) w.push_back(*p);
                return w;
            }();
            wins += std::count(waits.begin(), waits.end(), TileKind(drawn)) > 0 ? 1 : 0;
        }
        return wins;
    };
    const int lucky = winningDraws(100, 0);
    const int unlucky = winningDraws(0, 100);
    // The margin keeps a chance lead from passing: 10 unlucky wins would call for at least 16
    // lucky ones.
    EXPECT_GT(lucky, unlucky + 5) << lucky << " vs " << unlucky;
}

TEST_F(ComPlayersTest, DiscardSlotsFollowTheNumberOfDiscards) {
    std::vector<int32_t> discards(120, -1);
    // COM 1's row starts at element 40, so it has 20 discards while the other two rows stay empty.
    for (int k = 0; k < 20; ++k) discards[40 + k] = 10;
    SetElements("@M_com_sute#@GLOBAL", discards);
    int drawnSlot = 0;
    for (int k = 0; k < 1000; ++k) {
        const int32_t slot = Call("get_sutepos", {1});
        ASSERT_TRUE(slot >= 0 && slot <= 13);
        drawnSlot += slot == 13 ? 1 : 0;
    }
    // Slot 13 holds the drawn tile. The tolerance accepts roughly 650 to 750 hits in 1000, and the
    // fixture's fixed seed makes the count repeatable.
    EXPECT_NEAR(drawnSlot / 1000.0, 0.70, 0.05);
    // No discards yet: never the drawn slot.
    for (int k = 0; k < 200; ++k) EXPECT_NE(Call("get_sutepos", {0}), 13);
}

TEST_F(ComPlayersTest, LuckAndBadLuckBiasTheHumansDraw) {
    // Ready on 3 or 6 of characters.
    const TTestHand h = MakeTestHand("45m456p789s11z222z");
    auto wins = [&](int32_t luck, int32_t unluck) {
        int n = 0;
        for (uint32_t seed = 1; seed <= 150; ++seed) {
            // Every luck setting replays the same 150 seeds, so the totals differ because of luck
            // and not because of other walls.
            SeedEngineRand(seed);
            BuildWall(4);
            // The 13 tiles are written straight into the hand without leaving the wall; slot 13
            // holds 600.
            SetElements("@M_my_pre_te#@GLOBAL", std::vector<int32_t>(h.hand, h.hand + 14));
            SetElements("@M_my_naki_flag#@GLOBAL", std::vector<int32_t>(14, 0));
            Int("@M_my_luck@GLOBAL") = luck;
            Int("@M_my_unluck@GLOBAL") = unluck;
            Int("@M_my_is_reach@GLOBAL") = 1;  // the yaku of the win
            const int32_t drawn = Call("get_player_pi");
            EXPECT_TRUE(IsTileId(drawn));
            // Kinds 3 and 6 are the two tiles that complete the 4-5 of characters.
            n += TileKind(drawn) == 3 || TileKind(drawn) == 6 ? 1 : 0;
        }
        return n;
    };
    const int lucky = wins(115, 0);
    const int plain = wins(0, 0);
    const int unlucky = wins(0, 115);
    EXPECT_GT(lucky, plain);
    EXPECT_LE(unlucky, plain);
    EXPECT_EQ(unlucky, 0);
}

TEST_F(ComPlayersTest, DoraPicksFollowThePatterns) {
    // COM 1 heads for bamboo 1s: pattern 82 wants indicators that make
    // the fewest of its tiles dora, pattern 96 the most.
    auto matches = [&](int32_t pattern) {
        int total = 0;
        for (uint32_t seed = 1; seed <= 80; ++seed) {
            SeedEngineRand(seed);
            BuildWall(4);
            SetElements("@com_lvl#@GLOBAL", {1, pattern, 1});
            std::vector<int32_t> targets(42, 5);
            // Half of COM 1's row is the 1 of characters and half the 1 of bamboo; the other two
            // rows hold only kind 5, so they do not blur the result.
            for (int s = 0; s < 14; ++s) targets[14 + s] = s < 7 ? 1 : 21;
            SetElements("@M_com_end#@GLOBAL", targets);
            // The first -1 is where the new indicator goes and the second must survive as the end
            // mark.
            SetElements("@M_dora#@GLOBAL", {-1, -1});
            SetElements("@M_dora_ura#@GLOBAL", {-1, -1});
            Call("MahjongAddDora");
            const int32_t indicator = Element("@M_dora#@GLOBAL", 0);
            EXPECT_TRUE(IsTileId(indicator));
            EXPECT_TRUE(IsTileId(Element("@M_dora_ura#@GLOBAL", 0)));
            EXPECT_EQ(Element("@M_dora#@GLOBAL", 1), -1);
            const int32_t kind = TileKind(indicator);
            // Indicator 9 makes kind 1 dora and 29 makes 21, so both kinds in COM 1's target are
            // covered.
            total += kind == 9 || kind == 29 ? 1 : 0;  // a 9 indicates the 1
        }
        return total;
    };
    const int most = matches(96);
    const int fewest = matches(82);
    const int plain = matches(1);
    // Pattern 96 must beat the neutral pattern by more than 10 of 80 picks, while pattern 82 may
    // not hit once.
    EXPECT_GT(most, plain + 10);
    EXPECT_EQ(fewest, 0);
}

TEST_F(ComPlayersTest, AddingDoraStopsAtSixIndicators) {
    BuildWall(4);
    // Six indicators precede the -1; the 77 behind it would reveal a write past the end of the
    // list.
    SetElements("@M_dora#@GLOBAL", {10, 20, 30, 40, 50, 60, -1, 77});
    SetElements("@M_dora_ura#@GLOBAL", {11, 21, 31, 41, 51, 61, -1});
    Call("MahjongAddDora");
    EXPECT_EQ(Elements("@M_dora#@GLOBAL", 8), (std::vector<int32_t>{10, 20, 30, 40, 50, 60, -1, 77}));
    // The first -1 sits at index 2, so the list counts two indicators and the new one replaces
    // that -1.
    SetElements("@M_dora#@GLOBAL", {10, 20, -1, 99});
    SetElements("@M_dora_ura#@GLOBAL", {11, 21, -1, 98});
    Call("MahjongAddDora");
    EXPECT_TRUE(IsTileId(Element("@M_dora#@GLOBAL", 2)));
    EXPECT_TRUE(IsTileId(Element("@M_dora_ura#@GLOBAL", 2)));
    EXPECT_EQ(Element("@M_dora#@GLOBAL", 3), 99);  // the script keeps the -1 beyond
    // A list without any -1 counts as full.
    SetElements("@M_dora#@GLOBAL", std::vector<int32_t>(12, 10));
    Call("MahjongAddDora");
    EXPECT_EQ(Elements("@M_dora#@GLOBAL", 12), std::vector<int32_t>(12, 10));
}

}  // namespace
