// The wall: build and shuffle for each player count, the seeded sequence,
// the draws with and without reservations, returns, and the count tables
// kept against the slots through a long run of mixed operations.
#include <algorithm>
#include <map>

#include "mahjong/tiles.h"
#include "mahjong/wall.h"
#include "tests/mahjong/mahjong_fixture.h"

namespace {

class WallTest : public MahjongFixture {
protected:
    static const TMahjongWall& W() { return GetMahjongWall(); }

    // The counts the wall should hold, recomputed from its slots.
    static void ExpectCountsMatchSlots() {
        int32_t undrawn[kKindCount] = {};
        int32_t reservedCount[kKindCount] = {};
        for (int slot = W().position; slot < W().size; ++slot) {
            const int32_t kind = TileKind(W().tiles[slot]);
            ASSERT_TRUE(IsUsedKind(kind)) << "slot " << slot;
            undrawn[kind]++;
            reservedCount[kind] += W().reserved[slot];
        }
        for (int slot = 0; slot < W().position; ++slot) ASSERT_EQ(W().reserved[slot], 0) << "drawn slot " << slot;
        for (int kind = 0; kind < kKindCount; ++kind) {
            ASSERT_EQ(W().undrawnCount[kind], undrawn[kind]) << "kind " << kind;
            ASSERT_EQ(W().freeCount[kind], undrawn[kind] - reservedCount[kind]) << "kind " << kind;
        }
    }

    // Reserves tiles of the kind standing at `slot` until that very slot is
    // reserved (reservations take the highest slot of a kind first).
    static void ReserveSlot(int slot) {
        const int32_t kind = TileKind(W().tiles[slot]);
        while (W().reserved[slot] == 0) ASSERT_NE(MahjongReserveKind(kind), -1);
    }
};

TEST_F(WallTest, EachPlayerCountBuildsItsTilesAndDrawsLeft) {
    struct TCase {
        int32_t players;
        int size;
        int32_t drawsLeft;
        const int32_t* counts;
    };
    const TCase cases[] = {
        {4, 136, 70, kFourPlayerCounts},   // four of each of the 34 kinds
        {3, 108, 55, kThreePlayerCounts},  // no characters 2 to 8
        {2, 136, 40, kFourPlayerCounts},   // two players use the full set
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.players);
        Int("@M_pi_tumo_nokori@GLOBAL") = 0;
        BuildWall(c.players);
        EXPECT_EQ(Int("@M_pi_tumo_nokori@GLOBAL"), c.drawsLeft);
        EXPECT_EQ(W().position, 0);
        EXPECT_EQ(W().size, c.size);
        std::map<int32_t, int> seen;
        for (int slot = 0; slot < c.size; ++slot) seen[W().tiles[slot]]++;
        for (int slot = c.size; slot < kWallSlots; ++slot) EXPECT_EQ(W().tiles[slot], -1) << slot;
        for (int slot = 0; slot < kWallSlots; ++slot) EXPECT_EQ(W().reserved[slot], 0);
        // Every id kind*10+copy of the table exactly once, nothing else.
        int expected = 0;
        for (int kind = 0; kind < kKindCount; ++kind) {
            EXPECT_EQ(W().freeCount[kind], c.counts[kind]);
            EXPECT_EQ(W().undrawnCount[kind], c.counts[kind]);
            for (int copy = 0; copy < c.counts[kind]; ++copy) {
                EXPECT_EQ(seen[kind * 10 + copy], 1) << kind * 10 + copy;
                ++expected;
            }
        }
        EXPECT_EQ(static_cast<int>(seen.size()), expected);
        EXPECT_EQ(expected, c.size);
    }
}

TEST_F(WallTest, ASeededWallRepeatsAndIsTheTwoPassShuffle) {
    SeedEngineRand(777);
    BuildWall(4);
    const std::vector<int32_t> first(W().tiles, W().tiles + kWallSlots);
    SeedEngineRand(777);
    BuildWall(4);
    EXPECT_EQ(std::vector<int32_t>(W().tiles, W().tiles + kWallSlots), first);
    SeedEngineRand(778);
    BuildWall(4);
    EXPECT_NE(std::vector<int32_t>(W().tiles, W().tiles + kWallSlots), first);

    // The same wall from the ordered tiles: two passes of swaps of slot i
    // with rand() % size, with the engine's generator.
    std::vector<int32_t> reference;
    for (int kind = 0; kind < kKindCount; ++kind)
        for (int copy = 0; copy < kFourPlayerCounts[kind]; ++copy) reference.push_back(kind * 10 + copy);
    SeedEngineRand(777);
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 136; ++i) std::swap(reference[i], reference[EngineRand() % 136]);
    reference.resize(kWallSlots, -1);
    EXPECT_EQ(reference, first);
}

TEST_F(WallTest, AnotherPlayerCountChangesNothingButStillStores) {
    BuildWall(4);
    const std::vector<int32_t> before(W().tiles, W().tiles + kWallSlots);
    ASSERT_EQ(MahjongDrawFromWall(), before[0]);
    for (int32_t players : {0, 1, 5, -4}) {
        Int("@M_pi_tumo_nokori@GLOBAL") = 12;
        GetMahjongState().scoreTotal = 4321;  // any store writes the results
        Int("@M_yaku_score@GLOBAL") = 0;
        BuildWall(players);
        EXPECT_EQ(Int("@M_pi_tumo_nokori@GLOBAL"), 12) << players;
        EXPECT_EQ(Int("@M_yaku_score@GLOBAL"), 4321) << players;
        EXPECT_EQ(std::vector<int32_t>(W().tiles, W().tiles + kWallSlots), before);
        EXPECT_EQ(W().position, 1);
    }
}

TEST_F(WallTest, BeforeTheFirstBuildEveryDrawYieldsNothing) {
    EXPECT_EQ(Call("MahjongDraw"), -1);
    EXPECT_EQ(Call("pi_get", {11}), -1);
    EXPECT_EQ(MahjongDrawFreeKind(11), -1);
    EXPECT_EQ(MahjongReserveKind(11), -1);
    EXPECT_EQ(Call("MahjongReturnTile", {110}), 0);
    EXPECT_EQ(W().position, 0);
    EXPECT_EQ(MahjongUndrawnCount(11), 0);
    EXPECT_EQ(Call("MahjongDraw"), -1);
}

TEST_F(WallTest, PlainDrawsTakeTheWallInOrderUntilItIsEmpty) {
    BuildWall(3);
    const std::vector<int32_t> order(W().tiles, W().tiles + 108);
    Int("@M_pi_tumo_nokori@GLOBAL") = 55;
    for (int k = 0; k < 108; ++k) ASSERT_EQ(Call("MahjongDraw"), order[k]) << k;
    // The engine never counts the draws of a hand: the draws left stay.
    EXPECT_EQ(Int("@M_pi_tumo_nokori@GLOBAL"), 55);
    EXPECT_EQ(Call("MahjongDraw"), -1);
    EXPECT_EQ(W().position, 108);
    for (int kind = 0; kind < kKindCount; ++kind) EXPECT_EQ(W().undrawnCount[kind], 0);
    // The slots after the wall are never read: -1 is never drawn as a tile.
    EXPECT_EQ(Call("pi_get", {0}), -1);
}

TEST_F(WallTest, APlainDrawPassesReservedTilesAndKeepsThemReserved) {
    BuildWall(4);
    ReserveSlot(0);
    ReserveSlot(1);
    const int32_t atZero = W().tiles[0];
    const int32_t atOne = W().tiles[1];
    int firstFree = 2;
    while (W().reserved[firstFree] != 0) ++firstFree;
    const int32_t expected = W().tiles[firstFree];
    EXPECT_EQ(Call("MahjongDraw"), expected);
    EXPECT_EQ(W().position, 1);
    // The reserved tile from the draw position now stands in the drawn slot.
    EXPECT_EQ(W().tiles[firstFree], atZero);
    EXPECT_EQ(W().reserved[firstFree], 1);
    EXPECT_EQ(W().tiles[1], atOne);
    EXPECT_EQ(W().reserved[1], 1);
    ExpectCountsMatchSlots();
}

TEST_F(WallTest, DrawsOfAKindPreferOrSkipReservedTiles) {
    BuildWall(4);
    constexpr int32_t kKind = 35;  // white dragon
    const int32_t reservedId = MahjongReserveKind(kKind);
    ASSERT_EQ(TileKind(reservedId), kKind);
    EXPECT_EQ(MahjongFreeCount(kKind), 3);
    EXPECT_EQ(MahjongUndrawnCount(kKind), 4);
    // A free draw of the kind never takes the reserved one.
    const int32_t freeId = MahjongDrawFreeKind(kKind);
    EXPECT_EQ(TileKind(freeId), kKind);
    EXPECT_NE(freeId, reservedId);
    EXPECT_EQ(MahjongFreeCount(kKind), 2);
    EXPECT_EQ(MahjongUndrawnCount(kKind), 3);
    // pi_get takes the reserved one first, and only the undrawn count falls.
    EXPECT_EQ(Call("pi_get", {kKind}), reservedId);
    EXPECT_EQ(MahjongFreeCount(kKind), 2);
    EXPECT_EQ(MahjongUndrawnCount(kKind), 2);
    ExpectCountsMatchSlots();
    // Kinds with no tiles, or outside the tables, give -1 and change nothing.
    const int32_t position = W().position;
    for (int32_t kind : {0, 10, 38, 39, 40, -1, 600, 1 << 30}) {
        EXPECT_EQ(Call("pi_get", {kind}), -1) << kind;
        EXPECT_EQ(MahjongDrawFreeKind(kind), -1) << kind;
        EXPECT_EQ(MahjongReserveKind(kind), -1) << kind;
        EXPECT_EQ(MahjongUndrawnCount(kind), 0) << kind;
    }
    EXPECT_EQ(W().position, position);
}

TEST_F(WallTest, AKindWhoseUndrawnTilesAreAllReservedIsStillDrawnByKind) {
    BuildWall(4);
    for (int k = 0; k < 4; ++k) ASSERT_NE(MahjongReserveKind(19), -1);
    EXPECT_EQ(MahjongReserveKind(19), -1);
    EXPECT_EQ(MahjongFreeCount(19), 0);
    EXPECT_EQ(MahjongDrawFreeKind(19), -1);
    const int32_t id = Call("pi_get", {19});
    EXPECT_EQ(TileKind(id), 19);
    EXPECT_EQ(MahjongUndrawnCount(19), 3);
    EXPECT_EQ(MahjongFreeCount(19), 0);
    ExpectCountsMatchSlots();
}

TEST_F(WallTest, AReturnedTileOrTheTileItDisplacedIsDrawnNext) {
    BuildWall(4);
    for (int round = 0; round < 130; ++round) {
        SCOPED_TRACE(round);
        const int32_t drawn = Call("MahjongDraw");
        ASSERT_NE(drawn, -1);
        const std::vector<int32_t> before(W().tiles, W().tiles + kWallSlots);
        const int32_t position = W().position;
        ASSERT_EQ(Call("MahjongReturnTile", {drawn}), 0);
        ASSERT_EQ(W().position, position - 1);
        // The returned tile landed in some undrawn slot j; the tile from j
        // stands at the draw position (j is the position itself when the
        // returned tile is next).
        const int j = static_cast<int>(std::find(W().tiles + W().position, W().tiles + W().size, drawn) - W().tiles);
        ASSERT_LT(j, W().size);
        if (j != W().position) {
            EXPECT_EQ(W().tiles[W().position], before[j]);
        }
        const int32_t next = W().tiles[W().position];
        EXPECT_EQ(Call("MahjongDraw"), next);
        ExpectCountsMatchSlots();
    }
}

TEST_F(WallTest, ReturnsThatCannotBeTakenChangeNothing) {
    BuildWall(4);
    // Nothing drawn yet.
    const std::vector<int32_t> fresh(W().tiles, W().tiles + kWallSlots);
    EXPECT_EQ(Call("MahjongReturnTile", {110}), 0);
    EXPECT_EQ(std::vector<int32_t>(W().tiles, W().tiles + kWallSlots), fresh);
    EXPECT_EQ(W().position, 0);
    EXPECT_EQ(W().undrawnCount[11], 4);
    // Ids that are no tile: an empty slot, the list end, unused kinds and
    // copies, a kind beyond the tables.
    ASSERT_NE(Call("MahjongDraw"), -1);
    const std::vector<int32_t> drawnOne(W().tiles, W().tiles + kWallSlots);
    for (int32_t id : {600, -1, 0, 5, 104, 380, 4000, -150}) {
        EXPECT_EQ(Call("MahjongReturnTile", {id}), 0) << id;
        EXPECT_EQ(W().position, 1) << id;
        EXPECT_EQ(std::vector<int32_t>(W().tiles, W().tiles + kWallSlots), drawnOne) << id;
    }
    ExpectCountsMatchSlots();
}

TEST_F(WallTest, TheCountsFollowTheSlotsThroughMixedOperations) {
    for (int32_t players : {4, 3}) {
        SCOPED_TRACE(players);
        BuildWall(players);
        std::vector<int32_t> inHand;
        for (int step = 0; step < 3000; ++step) {
            const int op = EngineRand() % 6;
            const int32_t kind = 1 + EngineRand() % 37;
            int32_t id = -1;
            switch (op) {
                case 0: id = MahjongDrawFromWall(); break;
                case 1: id = MahjongDrawKind(kind); break;
                case 2: id = MahjongDrawFreeKind(kind); break;
                case 3:
                    if (W().position > 60) MahjongReserveKind(kind);
                    break;
                default:
                    if (!inHand.empty()) {
                        MahjongReturnToWall(inHand.back());
                        inHand.pop_back();
                    }
            }
            if (id != -1) {
                ASSERT_TRUE(IsTileId(id)) << id;
                if (op == 1 || op == 2) {
                    ASSERT_EQ(TileKind(id), kind);
                }
                inHand.push_back(id);
            }
            ExpectCountsMatchSlots();
            if (HasFatalFailure()) return;
        }
        // Every tile is either in the wall or in hand, once.
        std::map<int32_t, int> all;
        for (int slot = W().position; slot < W().size; ++slot) all[W().tiles[slot]]++;
        for (int32_t id : inHand) all[id]++;
        int total = 0;
        for (const auto& [id, n] : all) {
            EXPECT_EQ(n, 1) << id;
            total += n;
        }
        EXPECT_EQ(total, W().size);
    }
}

}  // namespace
